/*
 * Tests for importing CSV bank statements, each on a fresh FixtureLedger with its accounts, payees
 * and categories. preview_import and plan_rows only plan, and import_csv writes; the tests feed
 * them the same text and read back what the ledger holds through rows_of or table counts. Together
 * they pin down how duplicates are judged against the ledger and within the file, and how payees
 * and categories are chosen. They also fix the error text for each unreadable row, check that a
 * refused or failed import writes nothing, and check that rollback only voids rows.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <string>
#include <vector>

#include "ledger/clock.h"
#include "ledger/import_csv.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"

using hb::ledger::import_csv;
using hb::ledger::PlanStatus;
using hb::ledger::preview_import;
using hb::test::error_of;

namespace {

// One transaction as read back, with payee and category turned into names, so tests compare whole
// rows by name rather than by id.
struct Row {
  std::string date;
  hb::Pence pence;
  std::string memo;
  std::string payee;     // "" when none
  std::string category;  // "" when none
  std::string status;
  // Defaulted equality over every field lets EXPECT_EQ compare whole vectors of rows.
  bool operator==(const Row&) const = default;
};

// Lets gtest print a Row when a comparison fails; the quotes around memo, payee and category make
// empty or space-padded names visible.
std::ostream& operator<<(std::ostream& os, const Row& r) {
  return os << r.date << " " << r.pence << " '" << r.memo << "' '" << r.payee << "' '" << r.category << "' "
            << r.status;
}

// The account's rows as the ledger holds them, in the order written.
std::vector<Row> rows_of(hb::test::FixtureLedger& l, std::int64_t account_id) {
  // The LEFT JOINs with COALESCE keep rows that have no payee or category, giving "" in their
  // place, so there is one Row per transaction of the account, void ones included.
  SQLite::Statement st(
      *l,
      "SELECT t.date, t.amount_pence, COALESCE(t.memo, '') AS memo, COALESCE(p.name, '') AS payee, "
      "COALESCE(c.name, '') AS category, t.status FROM transactions t "
      "LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = t.category_id "
      "WHERE t.account_id = ? ORDER BY t.id");
  st.bind(1, account_id);
  std::vector<Row> rows;
  while (st.executeStep()) {
    rows.push_back({st.getColumn("date").getString(), st.getColumn("amount_pence").getInt64(),
                    st.getColumn("memo").getString(), st.getColumn("payee").getString(),
                    st.getColumn("category").getString(), st.getColumn("status").getString()});
  }
  return rows;
}

// Money Out and Money In are separate columns, so 2500.00 in becomes +250000 pence and 4.50 out
// becomes -450; the last row's date does not exist, giving the only error, reported as row 5
// because the header is row 1.
const std::string STATEMENT =
    "Date,Description,Money Out,Money In\n"
    "01/03/2026,SALARY MARCH,,2500.00\n"
    "02/03/2026,  Corner shop  ,4.50,\n"
    "03/03/2026,CORNER SHOP,3.20,\n"
    "31/02/2026,Bad date,12.50,\n";

}  // namespace

TEST(ImportCsv, ImportsAStatementOnceAndSkipsItTheSecondTime) {
  hb::test::FixtureLedger l;
  const auto first = import_csv(*l, l.current, STATEMENT, {.filename = "march.csv"});
  // lines counts the four data rows, the bad one included, but not the header.
  EXPECT_EQ(first.lines, 4);
  EXPECT_EQ(first.inserted, 3);
  EXPECT_EQ(first.duplicate, 0);
  EXPECT_EQ(first.errors,
            (std::vector<std::string>{"row 5: could not read date/amount ('31/02/2026' / '12.50')"}));
  // A memo-only file makes one payee per description, letter case aside, named as first met.
  EXPECT_EQ(rows_of(l, l.current), (std::vector<Row>{
                                       {"2026-03-01", 250000, "SALARY MARCH", "SALARY MARCH", "", "normal"},
                                       {"2026-03-02", -450, "Corner shop", "Corner shop", "", "normal"},
                                       {"2026-03-03", -320, "CORNER SHOP", "Corner shop", "", "normal"},
                                   }));
  // Every inserted row carries the id of the import that wrote it.
  EXPECT_EQ(
      l->execAndGet("SELECT COUNT(*) FROM transactions WHERE import_id = " + std::to_string(first.import_id))
          .getInt64(),
      3);

  // Preview gives the counts an import would give without writing, so against the ledger it now
  // reports all three rows as duplicates.
  const auto again = preview_import(*l, l.current, STATEMENT);
  EXPECT_EQ(again.inserted, 0);
  EXPECT_EQ(again.duplicate, 3);
  // The second import still records an import of its own with nothing inserted, which is why
  // list_imports returns two entries below.
  const auto second = import_csv(*l, l.current, STATEMENT);
  EXPECT_EQ(second.inserted, 0);
  EXPECT_EQ(second.duplicate, 3);
  EXPECT_EQ(rows_of(l, l.current).size(), 3u);

  const auto imports = hb::ledger::list_imports(*l);
  ASSERT_EQ(imports.size(), 2u);
  EXPECT_EQ(imports[0].id, second.import_id);  // newest first
  // The older entry keeps the filename, source, counts and account name it was written with, and
  // has no rollback time.
  EXPECT_EQ(imports[1].filename, "march.csv");
  EXPECT_EQ(imports[1].source, "csv");
  EXPECT_EQ(imports[1].lines, 4);
  EXPECT_EQ(imports[1].inserted, 3);
  EXPECT_EQ(imports[1].account_name, "Current Account");
  EXPECT_EQ(imports[1].rolled_back_at, std::nullopt);
}

TEST(ImportCsv, PlansDuplicatesWithinTheFileAndAgainstTheLedger) {
  hb::test::FixtureLedger l;
  // Entered by hand: payee Tesco, no memo. A file row naming the same payee
  // (any case, any spacing) on the same day for the same amount is the same row.
  (void)hb::ledger::add_transaction(*l, l.current, "2026-03-04", -1999, {.payee_id = l.tesco});
  // A void row takes no part.
  const auto voided = hb::ledger::add_transaction(*l, l.current, "2026-03-05", -100, {.memo = "Bus"});
  (void)hb::ledger::void_transaction(*l, voided);
  // The same row in another account is not a duplicate here.
  (void)hb::ledger::add_transaction(*l, l.savings, "2026-03-06", -700, {.memo = "Milk"});
  // One milk already here: of three identical milk lines, only the first is it.
  (void)hb::ledger::add_transaction(*l, l.current, "2026-03-06", -700, {.memo = "Milk"});

  const std::string text =
      "Date,Amount,Payee,Memo\n"
      "04/03/2026,-19.99, TESCO ,\n"
      "05/03/2026,-1.00,,Bus\n"
      "06/03/2026,-7.00,,Milk\n"
      "06/03/2026,-7.00,,  milk \n"
      "06/03/2026,-7.00,,MILK\n"
      "06/03/2026,0.00,,Milk\n";
  // plan_rows gives one entry per data row in file order, each with a status, a fingerprint and
  // any error, without writing anything.
  const auto plan = hb::ledger::plan_rows(*l, l.current, text);
  std::vector<PlanStatus> statuses;
  for (const auto& e : plan.entries) statuses.push_back(e.status);
  // Row 2 matches the hand-entered Tesco row despite spaces and case; Bus is new because the
  // ledger's Bus row is void; of the three milks only the first pairs with the one milk already in
  // this account; a zero amount is unreadable.
  EXPECT_EQ(statuses,
            (std::vector<PlanStatus>{PlanStatus::duplicate, PlanStatus::new_row, PlanStatus::duplicate,
                                     PlanStatus::new_row, PlanStatus::new_row, PlanStatus::error}));
  EXPECT_EQ(plan.entries[5].error, "row 7: could not read date/amount ('06/03/2026' / '0.00')");
  // Milk and '  milk ' share a fingerprint, so trimming and letter case do not enter it; that
  // fingerprint is what allow_duplicates is given below.
  EXPECT_EQ(plan.entries[2].fingerprint, plan.entries[3].fingerprint);
  EXPECT_EQ(plan.entries[2].payee_id, std::nullopt);  // planning creates no payee

  // Letting the duplicate milk through writes it, without a category; Tesco stays out.
  (void)hb::ledger::add_rule(*l, "milk", l.groceries);
  // With on_duplicate set to error, a duplicate that is not let through is listed in errors as
  // already in the ledger; allow_duplicates names the fingerprint to let through.
  const auto result = import_csv(
      *l, l.current, text,
      {.on_duplicate = hb::ledger::OnDuplicate::error, .allow_duplicates = {*plan.entries[2].fingerprint}});
  EXPECT_EQ(result.inserted, 4);  // bus, the milk let through, and the two further milks
  EXPECT_EQ(result.matched, 2);
  EXPECT_EQ(result.duplicate, 1);
  EXPECT_EQ(result.errors,
            (std::vector<std::string>{"row 2: already in the ledger",
                                      "row 7: could not read date/amount ('06/03/2026' / '0.00')"}));
  const auto rows = rows_of(l, l.current);
  // The three rows entered by hand here (the void Bus included) plus the four inserted, in id
  // order, so the imported milks sit at 4, 5 and 6.
  ASSERT_EQ(rows.size(), 7u);
  // The milk let through gets no category while the two further milks get Groceries from the rule
  // added after planning; all three share the payee Milk, named as first met.
  EXPECT_EQ(rows[4], (Row{"2026-03-06", -700, "Milk", "Milk", "", "normal"}));
  EXPECT_EQ(rows[5], (Row{"2026-03-06", -700, "milk", "Milk", "Groceries", "normal"}));
  EXPECT_EQ(rows[6], (Row{"2026-03-06", -700, "MILK", "Milk", "Groceries", "normal"}));
}

TEST(ImportCsv, PreviewKeepsTheFirstDuplicatesAskedForAndStreamingPlansAsPlanRows) {
  hb::test::FixtureLedger l;
  (void)hb::ledger::add_rule(*l, "bread", l.groceries);
  // Three Milk rows on the 6th and one Bread on the 7th already exist, so the file's three milks
  // and its first bread are duplicates: four in all.
  for (int i = 0; i < 3; ++i)
    (void)hb::ledger::add_transaction(*l, l.current, "2026-03-06", -700, {.memo = "Milk"});
  (void)hb::ledger::add_transaction(*l, l.current, "2026-03-07", -200, {.memo = "Bread"});
  const std::string text =
      "Date,Amount,Memo\n"
      "06/03/2026,-7.00,Milk\n"
      "06/03/2026,-7.00,milk\n"
      "07/03/2026,-2.00,Bread\n"
      "06/03/2026,-7.00,MILK\n"
      "xx,1,bad\n"
      "07/03/2026,-2.00,bread\n";
  // duplicates caps how many duplicate entries are kept, the first ones in file order; the
  // duplicate count still covers all four.
  const auto preview = preview_import(*l, l.current, text, {.duplicates = 2});
  EXPECT_EQ(preview.duplicate, 4);
  ASSERT_EQ(preview.duplicate_entries.size(), 2u);
  EXPECT_EQ(preview.duplicate_entries[0].row.memo, "Milk");
  EXPECT_EQ(preview.duplicate_entries[1].row.memo, "milk");
  // Without a cap every duplicate entry is kept.
  EXPECT_EQ(preview_import(*l, l.current, text).duplicate_entries.size(), 4u);

  const auto plan = hb::ledger::plan_rows(*l, l.current, text);
  std::vector<hb::ledger::PlanEntry> streamed;
  // for_each_planned hands each entry to the callback in turn and returns the header part; every
  // field checked must equal plan_rows' entry at the same index.
  const auto head = hb::ledger::for_each_planned(*l, l.current, text, {},
                                                 [&](hb::ledger::PlanEntry& e) { streamed.push_back(e); });
  EXPECT_EQ(head.mapping, plan.mapping);
  ASSERT_EQ(streamed.size(), plan.entries.size());
  for (std::size_t i = 0; i < streamed.size(); ++i) {
    EXPECT_EQ(streamed[i].status, plan.entries[i].status) << i;
    EXPECT_EQ(streamed[i].fingerprint, plan.entries[i].fingerprint) << i;
    EXPECT_EQ(streamed[i].category_name, plan.entries[i].category_name) << i;
    EXPECT_EQ(streamed[i].error, plan.entries[i].error) << i;
  }
  // Index 5 because the unreadable xx row still takes index 4.
  EXPECT_EQ(streamed[5].status, PlanStatus::new_row);  // the second bread: the ledger holds one
  EXPECT_EQ(streamed[5].category_name, "Groceries");
}

TEST(ImportCsv, MatchesLongPayeeNamesIgnoringCaseAsShortOnes) {
  hb::test::FixtureLedger l;
  // Names past the length held in memory are matched by hash and confirmed.
  const std::string known = "CARD PAYMENT TO THE CORNER SHOP LIMITED ON HIGH STREET REF 0001 AT 12:00";
  const std::string fresh = "DIRECT DEBIT TO A VERY LONG NAMED ENERGY SUPPLIER FOR ACCOUNT 99887766 MARCH";
  // The known payee has a default category, so its lower-cased form in the file should find it and
  // come out as Groceries.
  const auto shop = hb::ledger::create_payee(*l, known, {.category_id = l.groceries});
  const auto payees = [&] { return l->execAndGet("SELECT COUNT(*) FROM payees").getInt64(); };
  const auto before = payees();
  const auto lower = [](std::string name) {
    for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name;
  };
  // The fresh name appears twice, once as written and once lower-cased, and should make only one
  // new payee.
  const std::string text = "Date,Amount,Memo\n01/03/2026,-4.50," + lower(known) + "\n02/03/2026,-9.00," +
                           fresh + "\n03/03/2026,-9.00," + lower(fresh) + "\n";

  const auto preview = preview_import(*l, l.current, text);
  // Only the known payee's row is categorised; the fresh name has no default and no rule matches
  // it.
  EXPECT_EQ(preview.categorised, 1);
  EXPECT_EQ(preview.samples.at(0).category, "Groceries");
  const auto result = import_csv(*l, l.current, text);
  EXPECT_EQ(result.inserted, 3);
  EXPECT_EQ(payees(), before + 1);  // the new name once, the known one reused
  // Exactly one row, the lower-cased known name, went to the existing payee.
  EXPECT_EQ(
      l->execAndGet("SELECT COUNT(*) FROM transactions WHERE payee_id = " + std::to_string(shop)).getInt64(),
      1);
}

TEST(ImportCsv, ResolvesCategoriesFromTheColumnThePayeeAndTheRules) {
  hb::test::FixtureLedger l;
  // The rows show the order tried: the Category column first, then the payee's default, then rules
  // on memo or payee.
  hb::ledger::set_default_category(*l, l.tesco, l.groceries);
  (void)hb::ledger::add_rule(*l, "water", l.utilities);
  (void)hb::ledger::add_rule(*l, "acme", l.salary, {.match_field = "payee"});
  const std::string text =
      "Date,Amount,Payee,Memo,Category\n"
      "01/03/2026,-10,Tesco,water,household\n"   // the column, any case
      "02/03/2026,-11,Tesco,water,Householdz\n"  // unknown: the payee's default
      "03/03/2026,-12,Tesco,water, Household\n"  // not trimmed, so unknown too
      "04/03/2026,-13,Corner,water bill,\n"      // no payee default: the rules
      "05/03/2026,-14,Acme Ltd,pay,\n"           // a payee rule; the sign is not checked
      "06/03/2026,-15,Corner,tea,\n";            // nothing at all
  const auto preview = preview_import(*l, l.current, text);
  std::vector<std::string> categories;
  for (const auto& s : preview.samples) categories.push_back(s.category);
  // Five rows get a category, so categorised is 5; the last matches nothing and gives "".
  EXPECT_EQ(categories,
            (std::vector<std::string>{"Household", "Groceries", "Groceries", "Utilities", "Salary", ""}));
  EXPECT_EQ(preview.categorised, 5);
  // A whole-pound amount such as -10 is shown with pence, the sign before the pound sign.
  EXPECT_EQ(preview.samples[0].amount, "-£10.00");
  EXPECT_EQ(preview.samples[0].payee, "Tesco");

  // With rules off, the water bill and Acme rows lose their category, leaving the three set by the
  // column or Tesco's default.
  const auto plain = preview_import(*l, l.current, text, {.use_rules = false});
  EXPECT_EQ(plain.samples[3].category, "");
  EXPECT_EQ(plain.categorised, 3);
}

TEST(ImportCsv, PreviewsWithoutWriting) {
  hb::test::FixtureLedger l;
  std::string text = "Date,Amount,Memo\n";
  // Row i falls on day i % 28 + 1, so row 1 is on the 2nd at -1 and is the first sample.
  for (int i = 1; i <= 40; ++i)
    text +=
        std::to_string(i % 28 + 1) + "/01/2026,-" + std::to_string(i) + ",Row " + std::to_string(i) + "\n";
  text += "02/01/2026,-1,Row 1\n";  // the first row again: a second such spend, not a duplicate
  text += "x,y,z\n";
  // Counted first, since preview must create no payee even for names it has not seen.
  const auto before = l.count("payees");
  const auto preview = preview_import(*l, l.current, text);
  // 42 data lines: 40 generated, the repeat and the bad one, which is row 43 counting the header.
  EXPECT_EQ(preview.lines, 42);
  EXPECT_EQ(preview.inserted, 41);
  // By default 25 samples are kept; the sample option sets another cap.
  EXPECT_EQ(preview.samples.size(), 25u);
  EXPECT_EQ(preview.samples[0].date, "2026-01-02");
  EXPECT_EQ(preview.samples[0].amount, "-£1.00");
  EXPECT_TRUE(preview.duplicate_entries.empty());
  // Identical lines within the file are both new when the ledger holds neither, and the note says
  // so.
  EXPECT_EQ(preview.note, "2 identical lines, both new.");
  EXPECT_EQ(preview.errors, (std::vector<std::string>{"row 43: could not read date/amount ('x' / 'y')"}));
  EXPECT_EQ(preview_import(*l, l.current, text, {.sample = 3}).samples.size(), 3u);
  EXPECT_EQ(l.count("transactions"), 0);
  EXPECT_EQ(l.count("imports"), 0);
  EXPECT_EQ(l.count("payees"), before);

  // Flipping signs shows every amount with the other sign, and nothing else changes.
  const auto plain = preview_import(*l, l.current, text);
  const auto flipped = preview_import(*l, l.current, text, {.flip_signs = true});
  ASSERT_EQ(flipped.samples.size(), plain.samples.size());
  // Gives the other sign of a shown amount, for amounts shown as -£x or £x.
  const auto other_sign = [](const std::string& amount) {
    return amount.starts_with('-') ? amount.substr(1) : "-" + amount;
  };
  for (std::size_t i = 0; i < plain.samples.size(); ++i) {
    EXPECT_EQ(flipped.samples[i].amount, other_sign(plain.samples[i].amount)) << "sample " << i;
    EXPECT_EQ(flipped.samples[i].date, plain.samples[i].date);
  }
  EXPECT_EQ(flipped.inserted, plain.inserted);
  // One positive and one negative amount check both directions of the flip.
  const auto mixed =
      preview_import(*l, l.current, "Date,Amount\n01/01/2026,5\n02/01/2026,-3\n", {.flip_signs = true});
  ASSERT_EQ(mixed.samples.size(), 2u);
  EXPECT_EQ(mixed.samples[0].amount, "-£5.00") << "money in turned out";
  EXPECT_EQ(mixed.samples[1].amount, "£3.00") << "money out turned in";
}

TEST(ImportCsv, QuotesUnreadableCellsOrNamesMissingColumns) {
  hb::test::FixtureLedger l;
  // Each case is a file with one bad row and the exact error expected: cells are quoted as read; a
  // column missing from the header or an empty single Amount cell shows None; empty Debit and
  // Credit show ''; a cell holding an apostrophe is shown in double quotes.
  const struct {
    std::string text;
    std::string message;
  } cases[] = {
      {"Date,Amount\n31/02/2026,12.50\n", "row 2: could not read date/amount ('31/02/2026' / '12.50')"},
      {"Memo,Amount\nx,12.50\n", "row 2: could not read date/amount (None / '12.50')"},
      {"Date,Debit,Credit\n1/3/2026,,\n", "row 2: could not read date/amount ('1/3/2026' / '')"},
      {"Date,Debit,Credit\n1/3/2026,,oops\n", "row 2: could not read date/amount ('1/3/2026' / 'oops')"},
      {"Date,Amount,Debit\n1/3/2026,,x\n", "row 2: could not read date/amount ('1/3/2026' / 'x')"},
      {"Date,Amount\n1/3/2026,\n", "row 2: could not read date/amount ('1/3/2026' / None)"},
      {"Date,Amount\n1/3/2026,\"it's\"\n", "row 2: could not read date/amount ('1/3/2026' / \"it's\")"},
  };
  for (const auto& c : cases) {
    const auto preview = preview_import(*l, l.current, c.text);
    ASSERT_EQ(preview.errors.size(), 1u) << c.text;
    EXPECT_EQ(preview.errors[0], c.message);
  }
}

TEST(ImportCsv, RefusesBeforeWritingAnything) {
  hb::test::FixtureLedger l;
  // An unrecognised header gives preview an empty mapping rather than an error, while import_csv
  // throws.
  EXPECT_TRUE(preview_import(*l, l.current, "Foo,Bar\n1,2\n").mapping.empty());  // the caller reports it
  EXPECT_EQ(error_of([&] { (void)import_csv(*l, l.current, "Foo,Bar\n1,2\n"); }),
            "no recognisable columns in the CSV header");
  EXPECT_EQ(error_of([&] { (void)import_csv(*l, 999999, STATEMENT); }), "no account with id 999999");
  // An unclosed quote runs to the end of the text and is refused before any row is written.
  EXPECT_EQ(error_of([&] { (void)import_csv(*l, l.current, "Date,Memo\n1/3/2026,\"open\n"); }),
            "CSV line 2: a quoted cell is not closed before the end of the text");
  // None of the three refusals leaves an import or a transaction behind.
  EXPECT_EQ(l.count("imports"), 0);
  EXPECT_EQ(l.count("transactions"), 0);
}

TEST(ImportCsv, AFailureWhileWritingLeavesNoTrace) {
  hb::test::FixtureLedger l;
  const auto payees = l.count("payees");
  // The trigger aborts the insert of the BOOM row, the third, after the first two rows and their
  // new payees would already have gone in.
  l->exec(
      "CREATE TEMP TRIGGER refuse_boom BEFORE INSERT ON transactions WHEN NEW.memo = 'BOOM' "
      "BEGIN SELECT RAISE(ABORT, 'disk says no'); END");
  const std::string text =
      "Date,Amount,Memo\n1/3/2026,-1,New payee one\n2/3/2026,-2,New payee two\n3/3/2026,-3,BOOM\n";
  try {
    (void)import_csv(*l, l.current, text);
    ADD_FAILURE() << "the import went through";
  } catch (const std::exception& e) {
    EXPECT_STREQ(e.what(), "disk says no");
  }
  // Nothing from the first two rows survives, their payees included, so the whole import is undone
  // with the failing row.
  EXPECT_EQ(l.count("imports"), 0);
  EXPECT_EQ(l.count("transactions"), 0);
  EXPECT_EQ(l.count("payees"), payees);
}

TEST(ImportCsv, RollsBackThenImportsAgain) {
  hb::test::FixtureLedger l;
  const auto first = import_csv(*l, l.current, STATEMENT, {.filename = "march.csv"});
  // One imported row later became a transfer leg: rolling back takes its partner too.
  const auto salary_row = l->execAndGet("SELECT id FROM transactions WHERE memo = 'SALARY MARCH'").getInt64();
  {
    // Setting transfer_id to the row's own id and adding a savings row that points at it makes the
    // salary row one leg of a transfer.
    SQLite::Statement st(*l, "UPDATE transactions SET transfer_id = id WHERE id = ?");
    st.bind(1, salary_row);
    st.exec();
    SQLite::Statement mirror(*l,
                             "INSERT INTO transactions (account_id, date, amount_pence, transfer_id) "
                             "VALUES (?, '2026-03-01', -250000, ?)");
    mirror.bind(1, l.savings);
    mirror.bind(2, salary_row);
    mirror.exec();
  }

  {
    // Pinning the clock fixes the stamp that list_imports reports as rolled_back_at.
    hb::clock::Pinned at(std::chrono::system_clock::from_time_t(1774872000));  // 2026-03-30 12:00:00 UTC
    // 3 is returned though four rows end up void: the import's three and the savings partner.
    EXPECT_EQ(hb::ledger::rollback_import(*l, first.import_id), 3);
  }
  for (const auto& row : rows_of(l, l.current)) EXPECT_EQ(row.status, "void");
  EXPECT_EQ(rows_of(l, l.savings).at(0).status, "void");
  EXPECT_EQ(hb::ledger::list_imports(*l).at(0).rolled_back_at, "2026-03-30 12:00:00");
  EXPECT_EQ(l.count("transactions"), 4);  // nothing deleted

  // Void rows are not duplicates, so the same file comes in again in full.
  const auto again = import_csv(*l, l.current, STATEMENT);
  EXPECT_EQ(again.inserted, 3);
  EXPECT_EQ(again.duplicate, 0);

  // A second rollback of the first import voids nothing and stamps the time
  // again (the Import screen refuses it before it gets here); the second
  // import's rows stay as they are.
  {
    hb::clock::Pinned at(std::chrono::system_clock::from_time_t(1774958400));  // 2026-03-31 12:00:00 UTC
    EXPECT_EQ(hb::ledger::rollback_import(*l, first.import_id), 0);
  }
  auto imports = hb::ledger::list_imports(*l);
  EXPECT_EQ(imports.at(1).rolled_back_at, "2026-03-31 12:00:00");
  EXPECT_EQ(imports.at(0).rolled_back_at, std::nullopt);
  // The three normal rows are the second import's; the mirror row stays void.
  EXPECT_EQ(l->execAndGet("SELECT COUNT(*) FROM transactions WHERE status = 'normal'").getInt64(), 3);

  // An unknown id voids nothing and updates nothing.
  EXPECT_EQ(hb::ledger::rollback_import(*l, 999999), 0);
  // Still the same two imports, with their stamps unchanged.
  EXPECT_EQ(l.count("imports"), 2);
  imports = hb::ledger::list_imports(*l);
  EXPECT_EQ(imports.at(1).rolled_back_at, "2026-03-31 12:00:00");
  EXPECT_EQ(imports.at(0).rolled_back_at, std::nullopt);
  EXPECT_EQ(l->execAndGet("SELECT COUNT(*) FROM transactions WHERE status = 'normal'").getInt64(), 3);
}

TEST(ImportCsv, RenamingAnImportedPayeeMakesTheRowNewAgain) {
  hb::test::FixtureLedger l;
  const std::string text = "Date,Amount,Memo\n01/03/2026,-4.50,CARD PAYMENT TO CORNER SHOP LONDON\n";
  (void)import_csv(*l, l.current, text);
  // After the rename, the file's memo no longer matches the row's payee name, so preview counts
  // the row as new.
  hb::ledger::rename_payee(*l, l.id_of("payees", "CARD PAYMENT TO CORNER SHOP LONDON"), "Corner Shop");
  EXPECT_EQ(preview_import(*l, l.current, text).inserted, 1);
}

TEST(ImportCsv, ListsImportsWhoseAccountIsUnknown) {
  hb::test::FixtureLedger l;
  l->exec("INSERT INTO imports (filename, lines) VALUES ('', 0)");  // from before imports named their account
  const auto imports = hb::ledger::list_imports(*l);
  ASSERT_EQ(imports.size(), 1u);
  // An import with no account gives nullopt for both account id and name, and its empty filename
  // reads back empty.
  EXPECT_EQ(imports[0].account_id, std::nullopt);
  EXPECT_EQ(imports[0].account_name, std::nullopt);
  EXPECT_EQ(imports[0].filename, "");
}

TEST(ImportCsv, ReadsAStatementFile) {
  hb::test::TempDir dir;
  // Writes the bytes unchanged into the temporary folder and returns the path.
  const auto write = [&](const std::string& name, const std::string& bytes) {
    std::ofstream(dir / name, std::ios::binary) << bytes;
    return dir / name;
  };
  // The three leading bytes are dropped and the \r\n line endings are kept as they are.
  EXPECT_EQ(hb::ledger::read_statement_file(write("bom.csv",
                                                  "\xEF\xBB\xBF"
                                                  "Date,Amount\r\n1/3/2026,5\r\n")),
            "Date,Amount\r\n1/3/2026,5\r\n");
  // Bytes that are not UTF-8 come back as written: the reader decodes them.
  EXPECT_EQ(hb::ledger::read_statement_file(write("latin1.csv",
                                                  "Date,Amount\n1/3/2026,\xA3"
                                                  "5\n")),
            "Date,Amount\n1/3/2026,\xA3"
            "5\n");
  // A missing file gives the system's own message; a folder is refused with a message of its own.
  EXPECT_EQ(error_of([&] { (void)hb::ledger::read_statement_file(dir / "missing.csv"); }),
            "No such file or directory");
  EXPECT_EQ(error_of([&] { (void)hb::ledger::read_statement_file(dir.path()); }),
            "it is a folder, not a file");
}

// The example shipped for users to copy must itself import cleanly.
TEST(ImportCsv, TheShippedExampleImportsCleanly) {
  hb::test::FixtureLedger l;
  const auto text = hb::ledger::read_statement_file(std::filesystem::path(HB_TEST_DATA_DIR) / ".." / ".." /
                                                    "resources" / "example.csv");
  const auto preview = preview_import(*l, l.current, text);
  EXPECT_TRUE(preview.errors.empty());
  // The example should map six columns, read all ten rows without error and categorise eight.
  EXPECT_EQ(preview.mapping.size(), 6u);
  EXPECT_EQ(preview.inserted, 10);
  EXPECT_EQ(preview.categorised, 8);
  // Large amounts are shown with a thousands separator.
  EXPECT_EQ(preview.samples[0].amount, "£2,450.00");
  EXPECT_EQ(preview.samples[1].amount, "-£68.40");
}

// A card statement says money out for a purchase; on the card, whose rows are
// stored in the debt frame, that purchase raises what is owed, exactly as the
// same purchase typed into the transaction dialog, which it also matches.
TEST(ImportCsv, ImportsIntoALiabilityInItsDebtFrame) {
  hb::test::FixtureLedger l;
  // A £19.99 purchase typed by hand: stored +1999, the debt goes up.
  (void)hb::ledger::add_transaction(*l, l.card, "2026-03-02", 1999, {.payee_id = l.tesco, .memo = "Tesco"});
  const std::string text =
      "Date,Description,Money Out,Money In\n"
      "01/03/2026,AMAZON MARKETPLACE,45.00,\n"
      "02/03/2026,TESCO,19.99,\n"
      "05/03/2026,PAYMENT RECEIVED THANK YOU,,100.00\n";
  // The hand-typed +1999 matches the TESCO row, so only Amazon and the payment are new.
  const auto preview = preview_import(*l, l.card, text);
  EXPECT_EQ(preview.inserted, 2);
  EXPECT_EQ(preview.duplicate, 1);
  EXPECT_EQ(preview.samples[0].amount, "-£45.00");  // as the statement shows it

  (void)import_csv(*l, l.card, text);
  const auto rows = rows_of(l, l.card);
  ASSERT_EQ(rows.size(), 3u);
  // In the debt frame 45.00 out is stored +4500 and 100.00 in is -10000; row 0 is the hand-typed
  // purchase.
  EXPECT_EQ(rows[1].pence, 4500);
  EXPECT_EQ(rows[2].pence, -10000);
  // Importing again finds all three, the hand-typed one included, as duplicates.
  EXPECT_EQ(import_csv(*l, l.card, text).duplicate, 3);
}
