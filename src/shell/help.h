#pragma once
// The help viewer: the help text's sections listed beside the chosen
// section's body, opened on the section for the screen the user is on.
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "updater/online_texts.h"

namespace hb::shell {

// Screen id -> the help section opened for it; any other screen opens "Accounts".
extern const std::map<std::string, std::string, std::less<>> _SCREEN_TO_HELP_SECTION;
inline constexpr std::string_view HELP_FALLBACK_SECTION = "Accounts";
[[nodiscard]] std::string help_section_for(std::string_view screen);

// The fourteen sections built into the program.
[[nodiscard]] const std::string& builtin_help_text();

namespace help {
inline constexpr const char* SECTIONS = "-HELP-SECTIONS-";
inline constexpr const char* BODY = "-HELP-BODY-";
inline constexpr const char* CLOSE = "-HELP-CLOSE-";
}  // namespace help

// The section shown first: the first one titled `wanted`, else the first one;
// none when there are no sections.
[[nodiscard]] std::optional<std::size_t> default_help_section(
    const std::vector<updater::HelpSection>& sections, const std::optional<std::string>& wanted);

// The viewer's rows for these sections, opened on `shown`.
[[nodiscard]] gui::Layout help_viewer_layout(const std::string& title,
                                             const std::vector<updater::HelpSection>& sections,
                                             std::optional<std::size_t> shown);

// Fetches the text (download, cache, `fallback`), shows the modal viewer and
// returns once it is closed. Without the toolkit it returns at once.
void show_help_viewer(const std::string& title, const std::string& url, const std::string& fallback,
                      const std::optional<std::string>& default_section = std::nullopt);

// "Hearthbook — Help", on the section for `screen`.
void show_help_window(const std::string& screen = "HOME");

}  // namespace hb::shell
