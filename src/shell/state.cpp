/*
 * Implements the reads of the UI state record and the pruning of per-screen notes and filters.
 * Text and flag reads go through the typed get and value_or templates, so a key holding a value of
 * another type throws instead of reading as absent. clear_pane_state walks a fixed table of
 * screens and their keys, and erases the keys of every screen except the one named.
 */
#include "shell/state.h"

#include <array>

namespace hb::shell {

// The map is ordered, so the keys come back sorted.
std::vector<std::string> UiState::keys() const {
  std::vector<std::string> out;
  out.reserve(values_.size());
  for (const auto& [key, value] : values_) out.push_back(key);
  return out;
}

std::optional<std::string> UiState::text(const std::string& key) const {
  const std::string* v = get<std::string>(key);
  if (!v) return std::nullopt;
  return *v;
}

std::string UiState::text_or(const std::string& key, std::string fallback) const {
  return value_or<std::string>(key, std::move(fallback));
}

bool UiState::flag(const std::string& key, bool fallback) const { return value_or<bool>(key, fallback); }

std::string current_screen(const UiState& state) { return state.text_or(KEY_SCREEN, "HOME"); }

namespace {
struct PaneKeys {
  std::string_view screen;
  std::array<const char*, 3> keys;  // unused slots are null
};

// Whose state is dropped when the user goes anywhere else.
constexpr std::array<PaneKeys, 8> PANE_STATE = {{
    {"IMPORT", {"import_preview", "import_result", "import_flip"}},
    {"SCHEDULES", {"schedule_note", "schedule_edit", nullptr}},
    {"PAYEES", {"payee_note", "pay_role", nullptr}},
    {"ACCOUNTS", {"account_note", "accounts_filter", nullptr}},
    {"CATEGORIES", {"category_note", nullptr, nullptr}},
    {"BUDGETS", {"budget_note", nullptr, nullptr}},
    {"SETTINGS", {"channel_note", nullptr, nullptr}},
    {"HOME", {"home_note", nullptr, nullptr}},
}};
}  // namespace

// For "IMPORT" the three import keys survive and every other listed key is erased. A screen
// missing from the table, such as "REPORTS", keeps nothing, because every listed key is erased.
// Null slots are skipped, and erasing a key that is absent does nothing.
UiState& clear_pane_state(UiState& state, std::string_view screen) {
  for (const auto& pane : PANE_STATE) {
    if (pane.screen == screen) continue;
    for (const char* key : pane.keys) {
      if (key) state.erase(key);
    }
  }
  return state;
}

}  // namespace hb::shell
