/*
 * Maps a screen id to a help section title, lays out the viewer and runs it as a modal window.
 * show_help_window supplies the title, the help URL, the built-in text and the screen's section.
 * show_help_viewer fetches the text, splits it into sections, picks the first section shown
 * through default_help_section, then reads events until Close or the window closes, replacing the
 * body whenever a list row is picked.
 */
#include "shell/help.h"

#include <QApplication>

#include "builtin_help.h"
#include "gui/window.h"
#include "ledger/version.h"
#include "shell/window.h"
#include "ui/theme.h"

namespace hb::shell {

// REGISTER and TRANSACTIONS share one section. The transparent std::less<> lets find take a
// string_view without building a std::string.
const std::map<std::string, std::string, std::less<>> _SCREEN_TO_HELP_SECTION = {
    {"HOME", "Home"},
    {"ACCOUNTS", "Accounts"},
    {"REGISTER", "Transactions and the Register"},
    {"TRANSACTIONS", "Transactions and the Register"},
    {"TRANSFERS", "Transfers"},
    {"PAYEES", "Payees"},
    {"IMPORT", "Import"},
    {"SCHEDULES", "Recurring Transactions"},
    {"REPORTS", "Reports"},
    {"SETTINGS", "Settings"},
    {"BUDGETS", "Budgets"},
    {"CATEGORIES", "Categories"},
};

std::string help_section_for(std::string_view screen) {
  const auto it = _SCREEN_TO_HELP_SECTION.find(screen);
  // For example, "IMPORT" gives "Import", while an id not in the map gives HELP_FALLBACK_SECTION.
  return it == _SCREEN_TO_HELP_SECTION.end() ? std::string(HELP_FALLBACK_SECTION) : it->second;
}

const std::string& builtin_help_text() {
  // Built once on first call, so every caller gets a reference to the same string.
  static const std::string text = BUILTIN_HELP_TEXT;
  return text;
}

std::optional<std::size_t> default_help_section(const std::vector<updater::HelpSection>& sections,
                                                const std::optional<std::string>& wanted) {
  if (sections.empty()) return std::nullopt;
  if (wanted) {
    for (std::size_t i = 0; i < sections.size(); ++i) {
      if (sections[i].first == *wanted) return i;
    }
  }
  // No title asked for, or a title that matches no section, gives index 0.
  return 0;
}

gui::Layout help_viewer_layout(const std::string& title, const std::vector<updater::HelpSection>& sections,
                               std::optional<std::size_t> shown) {
  std::vector<std::string> titles;
  for (const auto& section : sections) titles.push_back(section.first);
  // An untitled section (a text with no headings) is shown but not marked as chosen.
  gui::Rows selected;
  if (shown && !sections[*shown].first.empty()) selected.push_back(static_cast<int>(*shown));
  // With no section shown, the body starts empty.
  const std::string body = shown ? sections[*shown].second : std::string();
  return {
      {gui::Text(title, {.font = gui::sans(14, gui::FontStyle::Bold)})},
      {gui::Listbox(help::SECTIONS, std::move(titles), std::move(selected),
                    {.width = 28, .height = 10, .events = true}),
       gui::Multiline(help::BODY, body, {.width = 70, .height = 22})},
      {gui::Button("Close", help::CLOSE, ui::QUIET_BUTTON)},
  };
}

void show_help_viewer(const std::string& title, const std::string& url, const std::string& fallback,
                      const std::optional<std::string>& default_section) {
  // Returns at once unless the running application is a QApplication, so nothing is fetched or
  // shown without a widget toolkit.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  const std::string text = updater::get_help_text_for(url, fallback);
  const auto sections = updater::parse_help_sections(text);
  gui::Window window(help_viewer_layout(title, sections, default_help_section(sections, default_section)),
                     {.title = title, .modal = true});
  while (true) {
    const gui::Event event = window.read();
    if (event.closed() || event.key == help::CLOSE) break;
    if (event.key != help::SECTIONS) continue;
    const gui::Rows rows = gui::value_rows(event.values, help::SECTIONS);
    // An empty selection, or a row outside the sections list, is ignored.
    if (rows.empty() || rows.front() < 0 || static_cast<std::size_t>(rows.front()) >= sections.size())
      continue;
    // Titles need not be unique: the first section of that title is shown.
    const std::string& wanted = sections[static_cast<std::size_t>(rows.front())].first;
    for (const auto& section : sections) {
      if (section.first == wanted) {
        window.update(help::BODY, {.value = section.second});
        break;
      }
    }
  }
  // Reached on both ways out of the loop, Close and the window's own close.
  window.close();
}

void show_help_window(const std::string& screen) {
  show_help_viewer(std::string(APP_NAME) + " — Help", updater::help_url(), builtin_help_text(),
                   help_section_for(screen));
}

}  // namespace hb::shell
