#pragma once
// The small modal pop-ups every action handler shares. Each returns only once
// the user has answered.
#include <optional>
#include <string>
#include <string_view>

#include "ledger/version.h"

namespace hb::shell {

// True only for an explicit Yes; No or closing the pop-up is false.
[[nodiscard]] bool _confirm(std::string_view message, std::string_view title);

// A message pop-up, or an error pop-up with `error`, kept above other windows.
void _alert(std::string_view message, bool error = false, std::string_view title = APP_NAME);

// The text typed into a one-line prompt prefilled with `default_text`, or
// nothing when cancelled. Without the toolkit: the default text.
[[nodiscard]] std::optional<std::string> _prompt(std::string_view message,
                                                 std::string_view default_text = {});

// A save-as chooser for "report.<extension>" offering one file type; nothing
// when cancelled or left empty.
[[nodiscard]] std::optional<std::string> _save_dialog(std::string_view filter_label,
                                                      std::string_view extension);

}  // namespace hb::shell
