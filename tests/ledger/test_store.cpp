// The ledger store: connecting, migrations, the schema they build, the
// integrity check, the starter chart, opening at start-up and the per-user folders.
#include <SQLiteCpp/Exception.h>
#include <gtest/gtest.h>
#include <sqlite3.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <set>

#include "ledger/accounts.h"
#include "ledger/db.h"
#include "ledger/embedded.h"
#include "ledger/error.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "ledger/reconcile.h"
#include "ledger/schedules.h"
#include "ledger/seed.h"
#include "ledger/transactions.h"
#include "support/temp_ledger.h"

namespace fs = std::filesystem;
using namespace hb::ledger;
using hb::test::TempDir;
using hb::test::TempLedger;

namespace {

// Shipped migration names in full-name order, the order migrate applies and records them; files
// sharing a number prefix are ordered by the rest of the name. Tests slice this list by position,
// so "the first 3" means the first three entries here, not numbers 0001 to 0003.
const std::vector<std::string> ALL_MIGRATIONS = {
    "0001_init.sql",
    "0002_iht_settings.sql",
    "0002_import_rules.sql",
    "0003_budgets_annual.sql",
    "0003_payee_roles.sql",
    "0004_imports_account_id.sql",
    "0004_transfer_direction.sql",
    "0005_register_index.sql",
    "0007_schedule_day_of_month.sql",
    "0008_statement_ids.sql",
    "0009_household_people.sql",
};

// Binary and truncate so the file holds exactly the given text, replacing any earlier contents; a
// migration can then be rewritten in place between two migrate calls.
void write_text(const fs::path& p, const std::string& text) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out << text;
}

// A migrations folder holding copies of the first `count` shipped files.
void copy_migrations(const fs::path& to, std::size_t count = ALL_MIGRATIONS.size()) {
  // The target folder must exist before copying. copy_file with default options fails if the
  // target file already exists, so each call needs a fresh folder.
  fs::create_directories(to);
  for (std::size_t i = 0; i < count; ++i) {
    // Files are picked by list position, so a count of 6 copies up to and including
    // 0004_imports_account_id.
    fs::copy_file(hb::test::source_migrations() / ALL_MIGRATIONS[i], to / ALL_MIGRATIONS[i]);
  }
}

// Sorted by version text, so the result compares directly with ALL_MIGRATIONS.
std::vector<std::string> recorded(Db& db) {
  std::vector<std::string> versions;
  SQLite::Statement q(db, "SELECT version FROM schema_migrations ORDER BY version");
  while (q.executeStep()) versions.push_back(q.getColumn(0).getString());
  return versions;
}

// executeStep returns true only when the lookup yields a row, so this is false for an index, a
// view or an absent name.
bool has_table(Db& db, const std::string& name) {
  SQLite::Statement q(db, "SELECT 1 FROM sqlite_master WHERE type = 'table' AND name = ?");
  q.bind(1, name);
  return q.executeStep();
}

// Reads the first column of the first row, so it also serves for queries that select a single
// value rather than a COUNT.
std::int64_t count(Db& db, const std::string& sql) { return db.execAndGet(sql).getInt64(); }

// A ledger whose integrity check fails while every table still reads: an
// index whose recorded definition no longer matches its entries.
void damage_an_index(const fs::path& path) {
  // The connection closes when db leaves scope, so the damage is on disk before the ledger is
  // reopened.
  Db db(path, SQLite::OPEN_READWRITE | SQLite::OPEN_CREATE);
  db.exec("CREATE TABLE scratch (a INTEGER, b INTEGER); CREATE INDEX scratch_a ON scratch (a);");
  db.exec("INSERT INTO scratch VALUES (1, 100), (2, 200), (3, 300)");
  // writable_schema lets the UPDATE below rewrite sqlite_master directly.
  db.exec("PRAGMA writable_schema = ON");
  // The index entries were built from column a, but its recorded definition now names column b, so
  // the integrity check finds entries that do not match the definition.
  db.exec("UPDATE sqlite_master SET sql = 'CREATE INDEX scratch_a ON scratch (b)' WHERE name = 'scratch_a'");
}

}  // namespace

// ---- connect -----------------------------------------------------------------

TEST(StoreConnect, EnforcesForeignKeysAndRefusesAMissingFileWithoutCreate) {
  TempDir dir;
  const fs::path missing = dir / "missing.db";
  // Without create, opening must throw and name the path it tried, and must leave no file behind.
  try {
    (void)connect(missing, false);
    ADD_FAILURE() << "opened a missing file";
  } catch (const std::runtime_error& e) {
    EXPECT_NE(std::string(e.what()).find(missing.string()), std::string::npos) << e.what();
  }
  EXPECT_FALSE(fs::exists(missing));

  // The default create flag makes the file.
  auto db = connect(missing);
  EXPECT_TRUE(fs::exists(missing));
  // SQLite leaves foreign keys off on each new connection unless asked, so connect must switch
  // them on every time.
  EXPECT_EQ(db->execAndGet("PRAGMA foreign_keys").getInt(), 1);
}

// ---- migrate -------------------------------------------------------------------

TEST(StoreMigrate, AppliesEverySqlFileOnceInNameOrder) {
  // The fixture has already migrated this ledger, so a second migrate finds nothing left to apply.
  TempLedger ledger(false);  // already migrated once by the fixture
  EXPECT_EQ(recorded(*ledger), ALL_MIGRATIONS);
  EXPECT_TRUE(migrate(*ledger, hb::test::source_migrations()).empty());

  TempDir dir;
  auto db = connect(dir / "fresh.db");
  // migrate returns the names it applied in this call, in the order applied.
  EXPECT_EQ(migrate(*db, hb::test::source_migrations()), ALL_MIGRATIONS);
  // Each underscore in LIKE matches exactly one character, so every recorded row must carry an
  // applied_at shaped as date, space, then time.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM schema_migrations WHERE applied_at LIKE '____-__-__ __:__:__'"),
            static_cast<std::int64_t>(ALL_MIGRATIONS.size()));
  // Running again applies nothing and records no duplicate versions.
  EXPECT_TRUE(migrate(*db, hb::test::source_migrations()).empty());
  EXPECT_EQ(recorded(*db).size(), ALL_MIGRATIONS.size());
}

// The program carries the migrations folder as it is: every file, byte for
// byte, in name order, so a file added there is never missed.
TEST(StoreMigrate, TheCompiledInMigrationsAreTheFolderAsItIs) {
  std::vector<std::pair<std::string, std::string>> folder;
  // Only .sql files are compared, matching what migrate itself reads.
  for (const auto& entry : fs::directory_iterator(hb::test::source_migrations())) {
    if (entry.path().extension() != ".sql") continue;
    std::ifstream in(entry.path(), std::ios::binary);
    folder.emplace_back(entry.path().filename().string(),
                        std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()));
  }
  // directory_iterator gives no particular order, so the folder's files are sorted by name, then
  // contents, before comparing.
  std::sort(folder.begin(), folder.end());
  std::vector<std::pair<std::string, std::string>> embedded;
  // Names and contents must match pair for pair, so an edited file counts as a difference just
  // like an added one.
  for (const auto& file : embedded_migrations()) embedded.emplace_back(file.name, file.data);
  EXPECT_EQ(embedded, folder);

  TempDir dir;
  auto db = connect(dir / "fresh.db");
  // With no folder given, migrate uses the compiled-in files.
  EXPECT_EQ(migrate(*db), ALL_MIGRATIONS);
  EXPECT_EQ(ledger_kind(*db), LedgerKind::ledger);
}

TEST(StoreMigrate, AnOlderLedgerGetsTheRestAndKeepsItsRows) {
  TempDir dir;
  // The first three files build an older schema; the rows below are written in its shape before
  // the later files run.
  copy_migrations(dir / "old", 3);
  auto db = connect(dir / "old.db");
  ASSERT_EQ(migrate(*db, dir / "old"),
            (std::vector<std::string>(ALL_MIGRATIONS.begin(), ALL_MIGRATIONS.begin() + 3)));
  db->exec(
      "INSERT INTO accounts (id, name, kind, is_liability) VALUES (1, 'Old', 'current', 0);"
      "INSERT INTO categories (id, name, kind) VALUES (1, 'Food', 'expense');"
      "INSERT INTO budgets (category_id, period, limit_pence) VALUES (1, '2025-01', 5000);"
      "INSERT INTO payees (name) VALUES ('Shop');"
      "INSERT INTO imports (filename, source) VALUES ('old.csv', 'csv');");

  // Only the files after the first three are applied, in order.
  EXPECT_EQ(migrate(*db, hb::test::source_migrations()),
            (std::vector<std::string>(ALL_MIGRATIONS.begin() + 3, ALL_MIGRATIONS.end())));
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM accounts WHERE name = 'Old'"), 1);
  // The existing budget row reads as not annual once the column that records this has been added.
  EXPECT_EQ(count(*db, "SELECT is_annual FROM budgets WHERE period = '2025-01' AND limit_pence = 5000"), 0);
  // Both flags added to existing payees read as 0, so their sum is 0.
  EXPECT_EQ(count(*db, "SELECT is_supplier + is_income_source FROM payees WHERE name = 'Shop'"), 0);
  // The import keeps its row and has no account.
  EXPECT_EQ(count(*db, "SELECT COUNT(*) FROM imports WHERE account_id IS NULL"), 1);
}

TEST(StoreMigrate, ExistingTransferPairsKeepTheirDirection) {
  TempDir dir;
  // The first six files stop just before 0004_transfer_direction, so these transfer rows already
  // exist when that file runs and it must work out each pair's direction from them.
  copy_migrations(dir / "old", 6);
  auto db = connect(dir / "old.db");
  (void)migrate(*db, dir / "old");
  // Pairs 1 and 3 paid out of their canonical leg, pair 5 is a promoted row
  // that brought money in, pair 7 no longer balances (a tick changed since).
  db->exec(
      "INSERT INTO accounts (id, name, kind, is_liability) VALUES (1, 'Cur', 'current', 0), "
      "(2, 'Sav', 'savings', 0), (3, 'Card', 'credit_card', 1);"
      "INSERT INTO transactions (id, account_id, date, amount_pence, transfer_id) VALUES "
      "(1, 1, '2026-01-01', -500, 1), (2, 2, '2026-01-01', 500, 1),"
      "(3, 1, '2026-01-01', -700, 3), (4, 3, '2026-01-01', -700, 3),"
      "(5, 2, '2026-01-01', 400, 5), (6, 1, '2026-01-01', -400, 5),"
      "(7, 3, '2026-01-01', -900, 7), (8, 1, '2026-01-01', 900, 7);");
  // The remaining files, starting with 0004_transfer_direction, run over the rows just inserted.
  EXPECT_EQ(migrate(*db, hb::test::source_migrations()),
            (std::vector<std::string>(ALL_MIGRATIONS.begin() + 6, ALL_MIGRATIONS.end())));
  // Read as text: "5,7" read as a number would pass as 5.
  EXPECT_EQ(
      db->execAndGet("SELECT group_concat(id) FROM (SELECT id FROM transactions WHERE is_transfer_in = 1 "
                     "ORDER BY id)")
          .getString(),
      "5");
}

TEST(StoreMigrate, AFailingFileLeavesNothingOfItselfAndIsTriedAgain) {
  TempDir dir;
  const fs::path folder = dir / "migrations";
  copy_migrations(folder);
  // The CREATE succeeds and the INSERT then fails, so any trace of half_done would show that the
  // file was not applied as a whole.
  write_text(folder / "0098_broken.sql",
             "CREATE TABLE half_done (x INTEGER);\nINSERT INTO no_such_table VALUES (1);\n");
  write_text(folder / "0099_later.sql", "CREATE TABLE later (x INTEGER);");
  auto db = connect(dir / "ledger.db");

  // The broken file stops the run; 0099_later comes after it and is not reached.
  EXPECT_THROW(migrate(*db, folder), SQLite::Exception);
  EXPECT_EQ(recorded(*db), ALL_MIGRATIONS);  // earlier files stay applied
  // The table the failed file created is gone, so that file ran inside a transaction that was
  // rolled back.
  EXPECT_FALSE(has_table(*db, "half_done"));
  EXPECT_FALSE(has_table(*db, "later"));
  // The failure leaves no transaction open on the connection, so later work on it starts clean.
  EXPECT_FALSE(in_transaction(*db));

  write_text(folder / "0098_broken.sql", "CREATE TABLE half_done (x INTEGER);");
  // Once fixed, only the two unrecorded files run, in name order.
  EXPECT_EQ(migrate(*db, folder), (std::vector<std::string>{"0098_broken.sql", "0099_later.sql"}));
  EXPECT_TRUE(has_table(*db, "half_done"));
}

TEST(StoreMigrate, IgnoresWhatIsNotASqlFileAndRefusesAMissingFolder) {
  TempDir dir;
  const fs::path folder = dir / "migrations";
  copy_migrations(folder);
  // The extension check is case-sensitive: ".SQL" is not read.
  write_text(folder / "0005_x.SQL", "CREATE TABLE upper_case (x);");
  // The extension of "0005_y.sql.bak" is ".bak", so a backup copy beside the real files is
  // skipped.
  write_text(folder / "0005_y.sql.bak", "CREATE TABLE backup_copy (x);");
  write_text(folder / "README.txt", "notes");
  auto db = connect(dir / "ledger.db");
  // Only the shipped files are applied; none of the three extra files adds anything.
  EXPECT_EQ(migrate(*db, folder), ALL_MIGRATIONS);
  EXPECT_FALSE(has_table(*db, "upper_case"));
  EXPECT_FALSE(has_table(*db, "backup_copy"));

  try {
    // A missing folder raises the library's own Error with the exact message below, not a SQLite
    // exception.
    migrate(*db, dir / "nowhere");
    ADD_FAILURE() << "migrated from a missing folder";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), "no migrations directory: " + (dir / "nowhere").string());
  }
}

// ---- the schema ----------------------------------------------------------------

// What the program writes it reads back whole, and the file holds it in the
// columns other tools read it from.
TEST(StoreSchema, ARowWrittenThroughTheCoreReadsBackWhole) {
  TempLedger ledger;
  // Every optional field is set, so each one is checked by the read-back below.
  const std::int64_t account = create_account(
      *ledger, "Joint", {.kind = "savings", .group = "Family", .opening_pence = 12345, .colour = "#aa0000"});
  const std::int64_t payee =
      ledger->execAndGet("INSERT INTO payees (name) VALUES ('Corner shop') RETURNING id").getInt64();
  // The category comes from the starter chart that the seeded ledger holds.
  const std::int64_t category =
      ledger->execAndGet("SELECT id FROM categories WHERE name = 'Groceries'").getInt64();
  // The amount is in pence and negative for money going out.
  const std::int64_t row =
      add_transaction(*ledger, account, "2026-02-28", -4321,
                      {.payee_id = payee, .category_id = category, .memo = "milk, bread"});
  const std::int64_t rows[] = {row};
  (void)set_cleared(*ledger, rows);

  const auto a = get_account(*ledger, account);
  ASSERT_TRUE(a);
  // Tying the fields and comparing them as one tuple checks all of them at once, including the
  // optional group and colour.
  EXPECT_EQ(
      std::tie(a->name, a->kind, a->group_name, a->opening_balance_pence, a->colour, a->archived),
      std::make_tuple(std::string("Joint"), std::string("savings"), std::optional<std::string>("Family"),
                      hb::Pence{12345}, std::optional<std::string>("#aa0000"), false));
  const auto t = get_transaction(*ledger, row);
  ASSERT_TRUE(t);
  EXPECT_EQ(std::tie(t->account_id, t->date, t->amount_pence, t->payee_id, t->category_id, t->memo, t->status,
                     t->cleared),
            std::make_tuple(account, std::string("2026-02-28"), hb::Pence{-4321},
                            std::optional<std::int64_t>(payee), std::optional<std::int64_t>(category),
                            std::optional<std::string>("milk, bread"), std::string("normal"), true));
  // The same row as another program reading the file by column name sees it.
  SQLite::Statement raw(*ledger,
                        "SELECT account_id, date, amount_pence, payee_id, category_id, memo, status, cleared "
                        "FROM transactions WHERE id = ?");
  raw.bind(1, row);
  ASSERT_TRUE(raw.executeStep());
  EXPECT_EQ(raw.getColumn("account_id").getInt64(), account);
  EXPECT_EQ(raw.getColumn("date").getString(), "2026-02-28");
  EXPECT_EQ(raw.getColumn("amount_pence").getInt64(), -4321);
  EXPECT_EQ(raw.getColumn("payee_id").getInt64(), payee);
  EXPECT_EQ(raw.getColumn("category_id").getInt64(), category);
  EXPECT_EQ(raw.getColumn("memo").getString(), "milk, bread");
  EXPECT_EQ(raw.getColumn("status").getString(), "normal");
  EXPECT_EQ(raw.getColumn("cleared").getInt(), 1);
}

// A row another program adds with only what it must say gets the usual
// meaning: an open account with nothing at the start, a normal row not yet
// reconciled that counts in the balance, a schedule that runs.
TEST(StoreSchema, ARowAddedWithOnlyTheNeededColumnsReadsAsExpected) {
  TempLedger ledger;
  // Only name, kind and is_liability are given, so every other column takes its default.
  const std::int64_t account =
      ledger
          ->execAndGet(
              "INSERT INTO accounts (name, kind, is_liability) VALUES ('Outside', 'current', 0) RETURNING id")
          .getInt64();
  const std::int64_t row =
      ledger
          ->execAndGet("INSERT INTO transactions (account_id, date, amount_pence) VALUES (" +
                       std::to_string(account) + ", '2026-01-02', 700) RETURNING id")
          .getInt64();
  const std::int64_t schedule =
      ledger
          ->execAndGet(
              "INSERT INTO schedules (frequency, next_date, from_account_id, amount_pence) VALUES "
              "('monthly', '2026-02-01', " +
              std::to_string(account) + ", -500) RETURNING id")
          .getInt64();

  const auto a = get_account(*ledger, account);
  ASSERT_TRUE(a);
  EXPECT_FALSE(a->archived);
  EXPECT_EQ(a->opening_balance_pence, 0);
  // An opening balance of 0 plus the single row of 700 gives 700.
  EXPECT_EQ(balance_map(*ledger).at(account), 700) << "the row counts in the balance";
  const auto t = get_transaction(*ledger, row);
  ASSERT_TRUE(t);
  EXPECT_EQ(t->status, "normal");
  EXPECT_FALSE(t->cleared);
  // A row inserted without transfer details is not a transfer leg.
  EXPECT_FALSE(t->is_transfer_leg());
  const auto s = get_schedule(*ledger, schedule);
  ASSERT_TRUE(s);
  EXPECT_TRUE(s->enabled);
  EXPECT_TRUE(s->active);
}

TEST(StoreSchema, ReferencesPointWhereTheyShould) {
  // Only the schema matters here, so the unseeded ledger is enough.
  TempLedger ledger(false);
  // (table, column) -> (referenced table, on delete)
  const std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> expected = {
      {{"transactions", "account_id"}, {"accounts", "RESTRICT"}},
      {{"transactions", "payee_id"}, {"payees", "RESTRICT"}},
      {{"transactions", "category_id"}, {"categories", "RESTRICT"}},
      {{"transactions", "import_id"}, {"imports", "RESTRICT"}},
      {{"tx_splits", "transaction_id"}, {"transactions", "CASCADE"}},
      {{"tx_splits", "category_id"}, {"categories", "RESTRICT"}},
      {{"categories", "parent_id"}, {"categories", "RESTRICT"}},
      {{"payees", "category_id"}, {"categories", "RESTRICT"}},
      {{"budgets", "category_id"}, {"categories", "RESTRICT"}},
      {{"schedules", "from_account_id"}, {"accounts", "RESTRICT"}},
      {{"schedules", "to_account_id"}, {"accounts", "RESTRICT"}},
      {{"schedules", "payee_id"}, {"payees", "RESTRICT"}},
      {{"schedules", "category_id"}, {"categories", "RESTRICT"}},
      {{"imports", "account_id"}, {"accounts", "RESTRICT"}},
      {{"import_rules", "category_id"}, {"categories", "RESTRICT"}},
      {{"import_rules", "payee_id"}, {"payees", "RESTRICT"}},
      {{"statement_accounts", "account_id"}, {"accounts", "RESTRICT"}},
      {{"tx_tags", "transaction_id"}, {"transactions", "CASCADE"}},
      {{"tx_tags", "tag_id"}, {"tags", "CASCADE"}},
      {{"account_holders", "account_id"}, {"accounts", "RESTRICT"}},
      {{"account_holders", "person_id"}, {"people", "RESTRICT"}},
      {{"account_isa", "account_id"}, {"accounts", "RESTRICT"}},
      {{"account_isa", "person_id"}, {"people", "RESTRICT"}},
  };
  std::map<std::pair<std::string, std::string>, std::pair<std::string, std::string>> actual;
  SQLite::Statement q(*ledger,
                      "SELECT m.name AS tbl, f.\"from\" AS col, f.\"table\" AS ref, f.on_delete AS del "
                      "FROM sqlite_master m, pragma_foreign_key_list(m.name) f WHERE m.type = 'table'");
  while (q.executeStep()) {
    actual[{q.getColumn("tbl").getString(), q.getColumn("col").getString()}] = {
        q.getColumn("ref").getString(), q.getColumn("del").getString()};
  }
  // The whole map must match, so an added or dropped reference, or a changed ON DELETE action,
  // fails the test.
  EXPECT_EQ(actual, expected);
}

TEST(StoreSchema, TheDatabaseRefusesWhatBreaksAConstraint) {
  TempLedger ledger;  // seeded: account 1, category 5 ("Groceries", expense)
  // These rows give each refused statement below something to collide with: the payee, the budget
  // for 2026-03, the tag and its link, and the child category Veg.
  ledger->exec(
      "INSERT INTO payees (name) VALUES ('Tesco');"
      "INSERT INTO budgets (category_id, period, limit_pence) VALUES (5, '2026-03', 100);"
      "INSERT INTO transactions (account_id, date, amount_pence) VALUES (1, '2026-03-01', -5);"
      "INSERT INTO tags (name) VALUES ('gift');"
      "INSERT INTO tx_tags (transaction_id, tag_id) VALUES (1, 1);"
      "INSERT INTO categories (parent_id, name, kind) VALUES (5, 'Veg', 'expense');");
  // Each statement either duplicates a row inserted above, refers to an id that does not exist,
  // uses a value its column refuses (a zero limit, kind 'transfer', status 'deleted', frequency
  // 'daily'), or deletes an account that a transaction still uses.
  const char* refused[] = {
      "INSERT INTO transactions (account_id, date, amount_pence) VALUES (999, '2026-03-01', -5)",
      "INSERT INTO transactions (account_id, date, amount_pence, payee_id) VALUES (1, '2026-03-01', -5, 999)",
      "INSERT INTO payees (name) VALUES ('Tesco')",
      "INSERT INTO budgets (category_id, period, limit_pence) VALUES (5, '2026-03', 200)",
      "INSERT INTO budgets (category_id, period, limit_pence) VALUES (5, '2026-04', 0)",
      "INSERT INTO tags (name) VALUES ('gift')",
      "INSERT INTO tx_tags (transaction_id, tag_id) VALUES (1, 1)",
      "INSERT INTO categories (parent_id, name, kind) VALUES (5, 'Veg', 'expense')",
      "INSERT INTO categories (name, kind) VALUES ('Odd', 'transfer')",
      "INSERT INTO transactions (account_id, date, amount_pence, status) VALUES (1, '2026-03-01', -5, "
      "'deleted')",
      "INSERT INTO schedules (frequency, next_date, from_account_id, amount_pence) VALUES ('daily', "
      "'2026-03-01', 1, 5)",
      "DELETE FROM accounts WHERE id = 1",
  };
  // Each statement runs on its own and must throw by itself; the SQL is printed with any that gets
  // through.
  for (const char* sql : refused) {
    EXPECT_THROW(ledger->exec(sql), SQLite::Exception) << sql;
  }
  // Names differing only in case are not the database's to refuse; the core guards them.
  EXPECT_NO_THROW(ledger->exec("INSERT INTO tags (name) VALUES ('Gift')"));
  // settings: an insert meeting an existing key updates it.
  ledger->exec(
      "INSERT INTO settings (key, value) VALUES ('iht_database_path', '/x') "
      "ON CONFLICT(key) DO UPDATE SET value = excluded.value");
  EXPECT_EQ(ledger->execAndGet("SELECT value FROM settings WHERE key = 'iht_database_path'").getString(),
            "/x");
}

// ---- integrity -----------------------------------------------------------------

TEST(StoreIntegrity, HealthyIsOkDamagedIsItsFirstLine) {
  TempLedger ledger;
  EXPECT_EQ(integrity_check(*ledger), "ok");
  // The fixture's connection is closed before damage_an_index opens the file for writing.
  ledger.db.reset();

  damage_an_index(ledger.path);
  auto db = connect(ledger.path);
  // Only the first line of the check's output is returned.
  const std::string result = integrity_check(*db);
  EXPECT_NE(result, "ok");
  EXPECT_FALSE(result.empty());
  EXPECT_EQ(result.find('\n'), std::string::npos) << result;
  // The finding itself, not the heading that opens the report.
  EXPECT_EQ(result.find("*** in database"), std::string::npos) << result;
  db.reset();

  // open_ledger runs the same check and refuses the file, quoting that line in its message.
  try {
    (void)open_ledger(ledger.path);
    ADD_FAILURE() << "opened a damaged ledger";
  } catch (const Error& e) {
    EXPECT_EQ(e.what(), ledger.path.string() + " failed its integrity check (" + result +
                            "); restore a snapshot from the backups folder");
  }
}

TEST(StoreOpen, SqlitesBareErrorsNameTheFileAndWhatToDo) {
  hb::test::TempDir dir;
  const auto text = dir / "shopping.txt";
  // A non-empty file that lacks SQLite's header is refused as "file is not a database"; an empty
  // file would open as a new, empty database.
  std::ofstream(text) << std::string(4096, 'x');
  const auto folder = dir / "a-folder";
  std::filesystem::create_directory(folder);
  const struct {
    std::filesystem::path path;
    std::string message;
  } cases[] = {
      {text, text.string() + " is not a Hearthbook ledger (file is not a database); choose the ledger file, "
                             "or restore a snapshot from the backups folder"},
      // Refused before SQLite is asked (which would leave a journal beside a device).
      {folder, folder.string() + " is not a ledger file (it is not a regular file); choose the ledger file"},
      {"/dev/null", "/dev/null is not a ledger file (it is not a regular file); choose the ledger file"},
  };
  // Each bad path must be refused with its exact message, so a change to the wording fails here.
  for (const auto& c : cases) {
    try {
      (void)open_ledger(c.path);
      ADD_FAILURE() << "opened " << c.path;
    } catch (const Error& e) {
      EXPECT_EQ(e.what(), c.message);
    }
  }
  // Another program holding the write lock: refused plainly once the wait runs out.
  TempLedger ledger;
  // A second connection taking an exclusive transaction holds the write lock until the rollback
  // below.
  Db other(ledger.path, SQLite::OPEN_READWRITE);
  other.exec("BEGIN EXCLUSIVE");
  // A 10 ms busy timeout makes the insert give up quickly rather than wait out the other program.
  ledger->setBusyTimeout(10);
  try {
    ledger->exec("INSERT INTO tags (name) VALUES ('x')");
    ADD_FAILURE() << "wrote past the lock";
  } catch (const std::exception& e) {
    // user_message turns the busy error into a message naming the ledger and what to do.
    EXPECT_EQ(user_message(e, ledger.path), "The ledger is in use by another program (" +
                                                ledger.path.string() + "); close it and try again");
  }
  // The lock is released before the fixtures clean up the files.
  other.exec("ROLLBACK");
}

// ---- open_ledger and the per-user folders --------------------------------------

TEST(StoreOpen, DefaultPathCreatesMigratesAndSeeds) {
  hb::test::TempHome home;
  // With no path given, open_ledger uses the per-user data folder under the temporary home.
  const auto opened = open_ledger();
  const fs::path data = home.dir() / "data" / "hearthbook";
  EXPECT_EQ(opened.path, data / "hearthbook.db");
  EXPECT_TRUE(fs::exists(opened.path));
  EXPECT_EQ(recorded(*opened.db), ALL_MIGRATIONS);
  // The starter chart's seven accounts are there, so the new ledger was seeded.
  EXPECT_EQ(count(*opened.db, "SELECT COUNT(*) FROM accounts"), 7);
  EXPECT_EQ(hb::paths::backups_dir(), data / "backups");
  // open_ledger creates the backups folder beside the ledger.
  EXPECT_TRUE(fs::is_directory(data / "backups"));
  EXPECT_EQ(hb::paths::config_dir(), home.dir() / "home" / ".hearthbook");
}

TEST(StorePaths, DataAndConfigFoldersPerPlatform) {
  using Env = std::map<std::string, std::string>;
  const struct {
    bool windows;
    Env env;
    const char* data;
    const char* config;
  } cases[] = {
      {false, {{"XDG_DATA_HOME", "/xdg"}}, "/xdg/hearthbook", "/home/u/.hearthbook"},
      {false, {{"XDG_DATA_HOME", ""}}, "/home/u/.local/share/hearthbook", "/home/u/.hearthbook"},
      {false, {}, "/home/u/.local/share/hearthbook", "/home/u/.hearthbook"},
      {false, {{"APPDATA", "/roaming"}}, "/home/u/.local/share/hearthbook", "/home/u/.hearthbook"},
      {true, {{"APPDATA", "/roaming"}}, "/roaming/Hearthbook", "/roaming/Hearthbook"},
      {true, {{"APPDATA", ""}}, "/home/u/Hearthbook", "/home/u/Hearthbook"},
      {true, {{"XDG_DATA_HOME", "/xdg"}}, "/home/u/Hearthbook", "/home/u/Hearthbook"},
  };
  for (const auto& c : cases) {
    // Each case builds the platform by hand, so both the Windows and the other rules run on any
    // machine.
    hb::paths::Platform p;
    p.windows = c.windows;
    p.home = "/home/u";
    // The lambda keeps its own copy of the case's variables; a name not listed reads as unset,
    // which differs from one set to the empty string.
    p.getenv = [env = c.env](const std::string& name) -> std::optional<std::string> {
      const auto it = env.find(name);
      if (it == env.end()) return std::nullopt;
      return it->second;
    };
    // Off Windows, a non-empty XDG_DATA_HOME is used; an empty or unset one falls back to
    // .local/share under home, and APPDATA is ignored. On Windows, APPDATA is used when set and
    // non-empty, with home as the fallback, and XDG_DATA_HOME is ignored.
    EXPECT_EQ(hb::paths::data_dir_for(p), fs::path(c.data)) << c.windows << " " << c.data;
    // Off Windows the config folder is always .hearthbook under home; on Windows it is the same
    // folder as the data.
    EXPECT_EQ(hb::paths::config_dir_for(p), fs::path(c.config)) << c.windows << " " << c.config;
  }
}

// ---- the starter chart ---------------------------------------------------------

TEST(StoreSeed, ANewLedgerGetsTheStarterChartOnce) {
  TempLedger ledger(false);
  // With false the ledger starts with no accounts, as this assertion checks, so the starter chart
  // can be applied.
  ASSERT_TRUE(is_empty(*ledger));
  const auto counts = seed_defaults(*ledger);
  EXPECT_EQ(counts.accounts, 7);
  EXPECT_EQ(counts.categories, 21);

  std::vector<std::string> accounts;
  // Each account is flattened into one string; the final field is 1 when no colour was set.
  SQLite::Statement a(
      *ledger,
      "SELECT name || '|' || kind || '|' || is_liability || '|' || group_name || '|' || "
      "opening_balance_pence || '|' || archived || '|' || (colour IS NULL) FROM accounts ORDER BY id");
  while (a.executeStep()) accounts.push_back(a.getColumn(0).getString());
  EXPECT_EQ(accounts, (std::vector<std::string>{
                          "Current Account|current|0|Everyday|0|0|1",
                          "Cash in Hand|cash|0|Everyday|0|0|1",
                          "Savings Account|savings|0|Savings|0|0|1",
                          "Cash ISA|invest|0|Savings|0|0|1",
                          "Credit Card|credit|1|Credit & loans|0|0|1",
                          "Mortgage|mortgage|1|Credit & loans|0|0|1",
                          "Personal Loan|loan|1|Credit & loans|0|0|1",
                      }));
  std::vector<std::string> categories;
  SQLite::Statement c(*ledger, "SELECT name, kind, parent_id FROM categories ORDER BY id");
  while (c.executeStep()) {
    // Every starter category is top-level.
    EXPECT_TRUE(c.getColumn("parent_id").isNull());
    categories.push_back(c.getColumn("name").getString() + "|" + c.getColumn("kind").getString());
  }
  // The list is fixed at 21 entries; only the ends and the income/expense boundary at positions 3
  // and 4 are spot-checked.
  ASSERT_EQ(categories.size(), 21u);
  EXPECT_EQ(categories.front(), "Salary|income");
  EXPECT_EQ(categories[3], "Other income|income");
  EXPECT_EQ(categories[4], "Groceries|expense");
  EXPECT_EQ(categories.back(), "Bank charges|expense");

  // A seeded ledger is no longer empty, so a second call adds nothing.
  const auto again = seed_defaults(*ledger);
  EXPECT_EQ(again.accounts, 0);
  EXPECT_EQ(again.categories, 0);
  EXPECT_EQ(count(*ledger, "SELECT COUNT(*) FROM accounts"), 7);
  EXPECT_EQ(count(*ledger, "SELECT COUNT(*) FROM categories"), 21);
}

TEST(StoreSeed, OnlyALedgerWithoutAnyAccountIsSeeded) {
  TempLedger archived_only(false);
  archived_only->exec(
      "INSERT INTO accounts (name, kind, is_liability, archived) VALUES ('Old', 'cash', 0, 1)");
  // An archived account still counts, so the ledger is not empty and neither accounts nor
  // categories are seeded.
  EXPECT_FALSE(is_empty(*archived_only));
  const auto none = seed_defaults(*archived_only);
  EXPECT_EQ(none.accounts + none.categories, 0);
  EXPECT_EQ(count(*archived_only, "SELECT COUNT(*) FROM accounts"), 1);
  EXPECT_EQ(count(*archived_only, "SELECT COUNT(*) FROM categories"), 0);

  // Given accounts with an empty category list: those accounts and the starter categories.
  TempLedger given(false);
  given->exec("INSERT INTO categories (name, kind) VALUES ('Groceries', 'expense')");
  // The given accounts replace the starter accounts; the starter categories are still added
  // because an explicit empty category list was not passed.
  const auto counts =
      seed_defaults(*given, {{"Joint", "current", false, "Everyday"}, {"Amex", "credit", true, ""}});
  EXPECT_EQ(counts.accounts, 2);
  EXPECT_EQ(counts.categories, 21);
  // Each given account keeps its liability flag.
  EXPECT_EQ(count(*given,
                  "SELECT COUNT(*) FROM accounts WHERE (name, is_liability) IN (VALUES ('Joint', 0), "
                  "('Amex', 1))"),
            2);
  // At least rather than exactly 21, because the Groceries row inserted earlier stays alongside
  // the starter chart.
  EXPECT_GE(count(*given, "SELECT COUNT(*) FROM categories"), 21);
}

TEST(StoreSeed, AFailureRollsTheWholeSeedingBack) {
  TempLedger failing_account(false);
  // The trigger aborts only the insert of "Bad", which comes after "Good".
  failing_account->exec(
      "CREATE TRIGGER refuse BEFORE INSERT ON accounts WHEN NEW.name = 'Bad' BEGIN SELECT RAISE(ABORT, "
      "'no'); END");
  EXPECT_THROW(seed_defaults(*failing_account, {{"Good", "cash", false, ""}, {"Bad", "cash", false, ""}}),
               SQLite::Exception);
  // "Good" and the categories are gone too, so seeding runs as one transaction.
  EXPECT_EQ(count(*failing_account, "SELECT COUNT(*) FROM accounts"), 0);
  EXPECT_EQ(count(*failing_account, "SELECT COUNT(*) FROM categories"), 0);

  // Only a duplicate category is skipped; a category the database refuses for
  // anything else is a failure, not a silent gap in the chart.
  TempLedger bad_kind(false);
  // "Food" is inserted before "Odd" is refused, and is rolled back with it.
  EXPECT_THROW(seed_defaults(*bad_kind, {}, {{"Food", "expense"}, {"Odd", "transfer"}}), SQLite::Exception);
  EXPECT_EQ(count(*bad_kind, "SELECT COUNT(*) FROM categories"), 0);

  TempLedger duplicate(false);
  // This index makes the second "Food" a conflict, which seeding skips rather than fails on.
  duplicate->exec("CREATE UNIQUE INDEX top_level_names ON categories (name) WHERE parent_id IS NULL");
  const auto counts =
      seed_defaults(*duplicate, {}, {{"Food", "expense"}, {"Food", "expense"}, {"Pay", "income"}});
  // The count is 3 although only 2 rows exist: the skipped duplicate is still counted.
  EXPECT_EQ(counts.categories, 3);
  EXPECT_EQ(count(*duplicate, "SELECT COUNT(*) FROM categories"), 2);
  // An empty account list still yields the seven starter accounts.
  EXPECT_EQ(count(*duplicate, "SELECT COUNT(*) FROM accounts"), 7);
}

TEST(StoreStatementCache, ReusesStatementsWithoutCarryingValuesAndLeavesNoneOpen) {
  TempLedger l;
  const char* sql = "SELECT ?1 AS value";
  {
    // The cache serves Prepared statements for this connection while it is alive.
    StatementCache cache(*l);
    SQLite::Statement* first = nullptr;
    {
      Prepared st(*l, sql);
      // The underlying statement's address is kept so a later reuse can be recognised.
      first = &*st;
      st->bind(1, 42);
      ASSERT_TRUE(st->executeStep());
      // Asked for again while the first is still stepping: a statement of its own.
      Prepared nested(*l, sql);
      // A statement that is still stepping is not handed out twice, so the nested request gets
      // another one.
      EXPECT_NE(&*nested, first);
    }
    Prepared again(*l, sql);
    // Once the first Prepared is released, the same statement comes back for the same SQL.
    EXPECT_EQ(&*again, first);  // prepared once
    ASSERT_TRUE(again->executeStep());
    // ?1 reads as NULL, so the cache clears earlier bindings before handing a statement out again.
    EXPECT_TRUE(again->getColumn("value").isNull());  // nothing left bound from the last use
  }
  // Without a cache each use prepares afresh; with the cache gone nothing stays prepared.
  EXPECT_EQ(sqlite3_next_stmt(l->getHandle(), nullptr), nullptr);
}
