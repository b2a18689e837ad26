/*
 * Checks the settings store end to end: a new ledger holds the gift-link flag as "0" and an empty
 * path, get_setting falls back to its default only when the key has no row, and set_setting
 * replaces values by exact key, stores them as text and is seen by a second, read-only connection.
 */
#include <gtest/gtest.h>

#include "ledger/settings.h"
#include "support/raw_rows.h"
#include "support/temp_ledger.h"

namespace hb::ledger {
namespace {

TEST(Settings, NewLedgerHasTheGiftLinkOff) {
  test::TempLedger ledger;
  Db& db = *ledger;
  EXPECT_EQ(get_setting(db, IHT_INTEGRATION_ENABLED), "0");
  // The path row exists with an empty value, so the "unset" default is not used.
  EXPECT_EQ(get_setting(db, IHT_DATABASE_PATH, "unset"), "");
  db.exec("DELETE FROM settings");
  EXPECT_EQ(get_setting(db, IHT_INTEGRATION_ENABLED), "");
  EXPECT_EQ(get_setting(db, IHT_INTEGRATION_ENABLED, "0"), "0");
}

TEST(Settings, SetInsertsOrReplacesAsTextAndIsVisibleToOtherReaders) {
  test::TempLedger ledger;
  Db& db = *ledger;
  set_setting(db, IHT_INTEGRATION_ENABLED, "1");
  set_setting(db, IHT_DATABASE_PATH, "/home/me/gifts.db");
  set_setting(db, IHT_DATABASE_PATH, "/home/me/it's.db");
  set_setting(db, "Iht_Integration_Enabled", "x");  // keys compare exactly

  Db other(ledger.path, SQLite::OPEN_READONLY);
  EXPECT_EQ(get_setting(other, IHT_INTEGRATION_ENABLED), "1");
  EXPECT_EQ(get_setting(other, IHT_DATABASE_PATH), "/home/me/it's.db");
  EXPECT_EQ(test::scalar(db, "SELECT COUNT(*) FROM settings WHERE typeof(value) <> 'text'"), 0);

  std::vector<std::string> keys;
  for (const auto& s : list_settings(db)) keys.push_back(s.key + "=" + s.value);
  // The capitalised key sorts first, as a byte-wise comparison of keys would place it.
  EXPECT_EQ(keys, (std::vector<std::string>{"Iht_Integration_Enabled=x", "iht_database_path=/home/me/it's.db",
                                            "iht_integration_enabled=1"}));
}

}  // namespace
}  // namespace hb::ledger
