#pragma once
// Ledger settings: the key-value rows of the `settings` table. Values are
// always text. The companion inheritance-tax program reads the two keys below.
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"

namespace hb::ledger {

// "1" when the gift link is on; anything else, or no row, means off.
inline constexpr std::string_view IHT_INTEGRATION_ENABLED = "iht_integration_enabled";
// The companion program's database path as the user gave it, trimmed.
inline constexpr std::string_view IHT_DATABASE_PATH = "iht_database_path";

struct Setting {
  std::string key = {};
  std::string value = {};
};

// The stored value, or `default_value` when the key has no row (or no value).
[[nodiscard]] std::string get_setting(Db& db, std::string_view key, std::string_view default_value = "");
// Inserts the row or replaces its value.
void set_setting(Db& db, std::string_view key, std::string_view value);
// Every row, ordered by key.
[[nodiscard]] std::vector<Setting> list_settings(Db& db);

}  // namespace hb::ledger
