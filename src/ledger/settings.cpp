/*
 * Reads and writes text values by key in the `settings` table. Reads fall back to a caller's
 * default, writes replace any existing value in one upsert under a WriteScope, and listing returns
 * all rows in key order.
 */
#include "ledger/settings.h"

namespace hb::ledger {

std::string get_setting(Db& db, std::string_view key, std::string_view default_value) {
  SQLite::Statement st(db, "SELECT value FROM settings WHERE key = ?");
  st.bind(1, std::string(key));
  // A missing key and a stored NULL both give the default.
  if (!st.executeStep() || st.getColumn("value").isNull()) return std::string(default_value);
  return st.getColumn("value").getString();
}

void set_setting(Db& db, std::string_view key, std::string_view value) {
  WriteScope scope(db);
  SQLite::Statement st(db,
                       "INSERT INTO settings (key, value) VALUES (?, ?) "
                       "ON CONFLICT (key) DO UPDATE SET value = excluded.value");
  st.bind(1, std::string(key));
  st.bind(2, std::string(value));
  st.exec();
  scope.commit();
}

std::vector<Setting> list_settings(Db& db) {
  // Every stored row comes back, ordered by key text.
  SQLite::Statement st(db, "SELECT key, value FROM settings ORDER BY key");
  std::vector<Setting> rows;
  while (st.executeStep()) {
    rows.push_back(
        Setting{.key = st.getColumn("key").getString(), .value = st.getColumn("value").getString()});
  }
  return rows;
}

}  // namespace hb::ledger
