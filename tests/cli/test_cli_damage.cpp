// A damaged ledger is refused by every command, even though a file verified
// before and unchanged since is not read in full again.
#include <SQLiteCpp/Transaction.h>
#include <gtest/gtest.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "cli/cli_run.h"
#include "ledger/db.h"
#include "ledger/transactions.h"

namespace {

using Ledger = hb::test::CliLedger;

// Overwrites the header of the transactions table's root page, which every
// read of that table passes through.
void damage_transactions_table(const std::string& path) {
  std::int64_t page = 0, page_size = 0;
  {
    auto db = hb::ledger::connect(path, false);
    page = db->execAndGet("SELECT rootpage FROM sqlite_master WHERE name = 'transactions'").getInt64();
    page_size = db->execAndGet("PRAGMA page_size").getInt64();
  }
  std::fstream file(path, std::ios::in | std::ios::out | std::ios::binary);
  file.seekp((page - 1) * page_size);
  const char junk[8] = {'\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f', '\x7f'};
  file.write(junk, sizeof junk);
}

TEST(CliDamage, EveryCommandRefusesADamagedPage) {
  const Ledger l;
  ASSERT_EQ(l.run({"accounts"}).code, 0);
  {
    auto db = hb::ledger::connect(l.path, false);
    SQLite::Transaction tx(*db);
    for (int i = 0; i < 400; ++i)
      (void)hb::ledger::add_transaction(
          *db, 1, "2026-01-01", -100 - i,
          {.memo = "a memo long enough to fill a few pages " + std::to_string(i)});
    tx.commit();
  }
  // Verified and recorded as sound; then damaged from outside.
  ASSERT_EQ(l.run({"accounts"}).code, 0);
  // File times tick in steps of a few milliseconds; a real damaging write
  // comes long after the last change.
  std::this_thread::sleep_for(std::chrono::milliseconds(50));
  damage_transactions_table(l.path);

  struct Case {
    std::vector<std::string> args;
  };
  for (const auto& c : std::vector<Case>{{{"accounts"}},
                                         {{"search", "memo"}},
                                         {{"register", "Current Account"}},
                                         {{"report", "income"}},
                                         {{"add", "Current Account", "2026-02-01", "-5"}},
                                         {{"check"}}}) {
    const auto r = l.run(c.args);
    EXPECT_EQ(r.code, 1) << c.args[0] << "\n" << r.out << r.err;
    EXPECT_FALSE(r.err.empty()) << c.args[0];
    EXPECT_EQ(r.out.find("£"), std::string::npos) << c.args[0] << " printed figures from a damaged file:\n"
                                                  << r.out;
  }
}

}  // namespace
