#pragma once
// The twelve screens in sidebar order. Qt-free: start-up checks "--screen="
// against this list before the toolkit is touched.
#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace hb::shell {

struct Screen {
  const char* id;
  const char* label;
};

inline constexpr std::array<Screen, 12> SCREENS = {{
    {"HOME", "Home"},
    {"REGISTER", "Register"},
    {"ACCOUNTS", "Accounts"},
    {"TRANSACTIONS", "Transactions"},
    {"TRANSFERS", "Transfers"},
    {"IMPORT", "Import"},
    {"SCHEDULES", "Recurring"},
    {"REPORTS", "Reports"},
    {"BUDGETS", "Budgets"},
    {"CATEGORIES", "Categories"},
    {"PAYEES", "Payees"},
    {"SETTINGS", "Settings"},
}};

[[nodiscard]] bool is_screen_id(std::string_view id);
// The sidebar label of a screen id, or nothing for an unknown id.
[[nodiscard]] std::optional<std::string> screen_label(std::string_view id);
// "HOME, REGISTER, ..." in sidebar order.
[[nodiscard]] std::string screen_ids_joined();

}  // namespace hb::shell
