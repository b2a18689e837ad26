// Amounts no household ledger holds, and a change whose undo point cannot be taken.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <fstream>

#include "cli/cli_run.h"
#include "ledger/db.h"
#include "ledger/money.h"
#include "support/temp_ledger.h"

namespace {

const std::string LIMIT =
    "(the limit is \xC2\xA3"
    "1,000,000,000,000.00)";

}  // namespace

// Each imported amount is 5,000,000,000,000,000,000 pence. That fits in int64 but is past the
// £1,000,000,000,000.00 limit, and the two together would pass the int64 range, so the import must
// insert neither.
TEST(CliSafety, HugeAmountsAreRefusedWhereTheyEnterAndNothingIsWritten) {
  const hb::test::CliLedger l;
  const auto csv = l.dir / "huge.csv";
  std::ofstream(csv) << "Date,Description,Amount\n"
                        "01/04/2026,ONE,50000000000000000.00\n"
                        "02/04/2026,TWO,50000000000000000.00\n";
  const auto imported = l.json({"import", "Current Account", csv.string()});
  EXPECT_EQ(imported["inserted"].as_int(), 0);

  // Each case pairs an argument list with the exact stderr it must give.
  const struct {
    std::vector<std::string> args;
    std::string err;
  } refusals[] = {
      {{"add", "Current Account", "2026-04-01", "1000000000000.01"},
       "Amount: amount too large: '1000000000000.01' " + LIMIT + "\n"},
      {{"add", "Current Account", "2026-04-01", "-99999999999999999999"},
       "Amount: amount too large: '-99999999999999999999' " + LIMIT + "\n"},
  };
  for (const auto& r : refusals) {
    const auto result = l.run(r.args);
    EXPECT_EQ(result.code, 1);
    EXPECT_EQ(result.err, r.err);
  }
  // The count runs on a read-only connection, so the check itself cannot add rows.
  hb::ledger::Db db(l.path, SQLite::OPEN_READONLY);
  EXPECT_EQ(db.execAndGet("SELECT COUNT(*) FROM transactions").getInt64(), 0);
}

TEST(CliSafety, ALedgerAlreadyHoldingHugeRowsOpensAndSaysWhichTotalCannotBeShown) {
  const hb::test::CliLedger l;
  // This must succeed before the raw INSERT below, which reads from the accounts and categories
  // tables.
  ASSERT_EQ(l.run({"accounts"}).code, 0);
  {
    // Written by a version that let such amounts in.
    hb::ledger::Db db(l.path, SQLite::OPEN_READWRITE);
    // The cross join with the two-date subquery writes one row per date into Current Account. Each
    // row has 5,000,000,000,000,000,000 pence and the lowest-id income category, so the account's
    // sum passes the int64 range.
    db.exec(
        "INSERT INTO transactions (account_id, date, amount_pence, status, category_id) "
        "SELECT a.id, d.date, 5000000000000000000, 'normal', "
        "(SELECT id FROM categories WHERE kind = 'income' ORDER BY id LIMIT 1) "
        "FROM accounts a, (SELECT '2026-04-01' AS date UNION ALL SELECT '2026-04-02') d "
        "WHERE a.name = 'Current Account'");
  }
  // Every command that needs the overflowing sum must fail with exit code 1 and this exact message
  // alone on stderr.
  const std::string total = std::string(hb::TOTAL_TOO_LARGE) + "\n";
  for (const std::vector<std::string>& args : std::vector<std::vector<std::string>>{
           {"accounts"}, {"register", "Current Account"}, {"report", "networth"}, {"report", "income"}}) {
    const auto r = l.run(args);
    EXPECT_EQ(r.code, 1) << args.back();
    EXPECT_EQ(r.err, total) << args.back();
    // The literal is split so the hex escape does not swallow the digits. Wrapped modulo 2^64, the
    // 1e19-pence sum would read -8,446,744,073,709,551,616 pence, printed as -£84,…, so its
    // absence shows no wrapped total reached stdout.
    EXPECT_EQ(r.out.find("-\xC2\xA3"
                         "84"),
              std::string::npos)
        << r.out;
  }
  // The rest of the ledger still works.
  EXPECT_EQ(l.run({"check"}).code, 0);
}

TEST(CliSafety, AChangeWhoseSnapshotFailsGoesAheadWithAWarning) {
  const hb::test::CliLedger l;
  ASSERT_EQ(l.run({"accounts"}).code, 0);
  // A file where the backups folder should be: no snapshot can be written.
  std::filesystem::remove_all(l.dir / "backups");
  std::ofstream(l.dir / "backups") << "in the way";
  const auto r = l.run({"add", "Current Account", "2026-04-01", "-5"});
  // Failing to take the snapshot does not stop the change: the add still exits 0.
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.err.find("hearthbook-cli: warning: No snapshot could be taken before this change: "),
            std::string::npos)
      << r.err;
  EXPECT_NE(r.err.find("; Undo will go back further\n"), std::string::npos) << r.err;
}

// The memo carries an ESC OSC title sequence, an ESC CSI clear-screen and a C1 CSI written as two
// UTF-8 bytes. The register must print all three as escaped text.
TEST(CliSafety, StoredTextNeverDrivesTheTerminal) {
  const hb::test::CliLedger l;
  const std::string memo =
      "rent \x1b]0;owned\x07 \x1b[2J\xC2\x9B"
      "31m done";
  ASSERT_EQ(l.run({"add", "Current Account", "2026-04-01", "-5", "--memo", memo}).code, 0);
  const auto r = l.run({"register", "Current Account"});
  EXPECT_EQ(r.code, 0) << r.err;
  EXPECT_NE(r.out.find("rent \\x1b]0;owned\\x07 \\x1b[2J\\u009b31m done"), std::string::npos) << r.out;
  // Only C0 control bytes other than newline are rejected. Bytes 0x80 and above pass, so UTF-8
  // text such as £ is still allowed.
  for (const char c : r.out) EXPECT_TRUE(c == '\n' || static_cast<unsigned char>(c) >= 0x20) << int(c);
}

TEST(CliSafety, AMistypedLedgerPathIsRefusedUnlessCreateIsGiven) {
  const hb::test::TempDir dir;
  const std::string path = (dir / "typo.db").string();
  // Without --create a missing ledger path is an error with exit code 1, and no file may be left
  // behind.
  const auto refused = hb::test::run_cli({"--ledger", path, "accounts"});
  EXPECT_EQ(refused.code, 1);
  EXPECT_EQ(refused.err,
            "no ledger at " + path + "; check the path, or add --create to make a new ledger there\n");
  EXPECT_FALSE(std::filesystem::exists(path));
  // With --create the same path is made, and after that it opens without the flag.
  EXPECT_EQ(hb::test::run_cli({"--ledger", path, "--create", "accounts"}).code, 0);
  EXPECT_EQ(hb::test::run_cli({"--ledger", path, "accounts"}).code, 0);
}
