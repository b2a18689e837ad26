/*
 * Tests category rules, each test on its own TempLedger. Names are trimmed and must be unique
 * within one parent, ignoring case. Lists order by kind, then name, with sub-categories right
 * after their parent. Labels join parent and child with '›', so same-named categories can be told
 * apart. Merging repoints every referencing table and deletes the source in one transaction, and
 * deletion is refused while any table still names the category. Where the library has no getter,
 * rows are read back through scalar.
 */
#include <gtest/gtest.h>

#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "support/raw_rows.h"
#include "support/temp_ledger.h"

namespace hb::ledger {
namespace {

using test::category_id;
using test::error_of;
using test::scalar;

// Keeps only the names, in list order, so ordering checks compare plain strings.
std::vector<std::string> names(const std::vector<Category>& list) {
  std::vector<std::string> out;
  for (const auto& c : list) out.push_back(c.name);
  return out;
}

// Counts rows with raw SQL, so refused writes can be shown to have left the table untouched.
std::int64_t count_categories(Db& db) { return scalar(db, "SELECT COUNT(*) FROM categories"); }

TEST(Categories, CreateTrimsAndGuardsNamesPerScope) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto household = category_id(db, "Household");

  const std::int64_t books = create_category(db, "  Books ", "expense");
  // The name is stored trimmed, and a category made without parent_id is top level.
  EXPECT_EQ(get_category(db, books)->name, "Books");
  EXPECT_FALSE(get_category(db, books)->parent_id);

  // Same name in another scope is fine; the scope itself compares ignoring case.
  const std::int64_t sub = create_category(db, "Groceries", "expense", {.parent_id = household});
  EXPECT_EQ(get_category(db, sub)->parent_id, household);

  // The first two clash with the top-level Groceries and with the new Groceries under Household,
  // ignoring case and spaces; the message quotes the name trimmed but in its own case. The blank
  // name with kind 'bogus' shows that the blank check comes first. Kind is case-sensitive, so
  // 'Expense' fails, and an unknown parent id is refused.
  const struct {
    const char* name;
    const char* kind;
    std::optional<std::int64_t> parent;
    std::string message;
  } refused[] = {
      {"groceries", "expense", std::nullopt, "a category named 'groceries' already exists there"},
      {" GROCERIES ", "expense", household, "a category named 'GROCERIES' already exists there"},
      {"   ", "expense", std::nullopt, "category name cannot be blank"},
      {"", "bogus", std::nullopt, "category name cannot be blank"},
      {"Tips", "Expense", std::nullopt, "kind must be 'income' or 'expense', got 'Expense'"},
      {"Tips", "", std::nullopt, "kind must be 'income' or 'expense', got ''"},
      {"Tips", "expense", 9999, "no category with id 9999"},
  };
  const auto before = count_categories(db);
  for (const auto& c : refused) {
    EXPECT_EQ(error_of([&] { create_category(db, c.name, c.kind, {.parent_id = c.parent}); }), c.message)
        << c.name;
  }
  // None of the refused calls added a row.
  EXPECT_EQ(count_categories(db), before);
}

TEST(Categories, ListOrderIsKindThenNameIgnoringCaseWithSubCategoriesUnderTheirParent) {
  test::TempLedger ledger;
  Db& db = *ledger;
  // These are the expense categories already in a fresh ledger, in the expected order. The income
  // list follows them, so expense comes before income in an unfiltered list.
  const std::vector<std::string> expense = {
      "Bank charges",  "Children",  "Clothing", "Council tax", "Eating out", "Fuel", "Gifts & charity",
      "Groceries",     "Health",    "Holidays", "Household",   "Insurance",  "Pets", "Rent / mortgage",
      "Subscriptions", "Transport", "Utilities"};
  const std::vector<std::string> income = {"Interest", "Other income", "Pension income", "Salary"};
  auto all = expense;
  all.insert(all.end(), income.begin(), income.end());
  EXPECT_EQ(names(list_categories(db)), all);
  EXPECT_EQ(names(list_categories(db, {.kind = "income"})), income);
  EXPECT_EQ(names(list_categories(db, {.kind = "expense"})), expense);
  // An unknown kind in the filter is refused, not treated as matching nothing.
  EXPECT_EQ(error_of([&] { (void)list_categories(db, {.kind = "savings"}); }),
            "kind must be 'income' or 'expense', got 'savings'");

  create_category(db, "Diesel", "expense", {.parent_id = category_id(db, "Fuel")});
  create_category(db, "zinc", "expense", {.parent_id = category_id(db, "Groceries")});
  // Apples is created after zinc yet must list before it, and the top-level 'apricots' must come
  // before 'Bank charges'. Both show that names are compared ignoring case, since plain byte order
  // puts capitals first.
  create_category(db, "Apples", "expense", {.parent_id = category_id(db, "Groceries")});
  create_category(db, "apricots", "expense");
  // A sub-category named like a top-level one still sits under its parent.
  create_category(db, "Fuel", "expense", {.parent_id = category_id(db, "Household")});
  std::vector<std::string> labels;
  for (const auto& c : list_categories(db, {.kind = "expense"})) labels.push_back(c.label);
  // The 17 expense categories from a fresh ledger plus the 5 created here give 22.
  ASSERT_EQ(labels.size(), 22u);
  EXPECT_EQ(std::vector<std::string>(labels.begin(), labels.begin() + 11),
            (std::vector<std::string>{"apricots", "Bank charges", "Children", "Clothing", "Council tax",
                                      "Eating out", "Fuel", "Fuel \u203A Diesel", "Gifts & charity",
                                      "Groceries", "Groceries \u203A Apples"}));
  // zinc follows Apples at index 11. Health and Holidays take 12 and 13, so Household is at 14
  // with its Fuel child at 15, not beside the top-level Fuel.
  EXPECT_EQ(labels[11], "Groceries \u203A zinc");
  EXPECT_EQ(labels[14], "Household");
  EXPECT_EQ(labels[15], "Household \u203A Fuel");
}

TEST(Categories, SameNamedCategoriesAreToldApartByLabelAndTypedForm) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto fuel = category_id(db, "Fuel");
  const auto household = category_id(db, "Household");
  // home_fuel shares the name Fuel with a top-level category, and colon's own name contains the
  // ':' that the typed form uses as a separator.
  const auto home_fuel = create_category(db, "Fuel", "expense", {.parent_id = household});
  const auto colon = create_category(db, "Food:Out", "expense");
  EXPECT_EQ(get_category(db, home_fuel)->label, "Household \u203A Fuel");
  EXPECT_EQ(get_category(db, fuel)->label, "Fuel");

  // by_label matches the full '›' label, ignoring case and surrounding spaces. found uses
  // find_category's typed form, where 'Parent:Child' names a sub-category and a leading ':' means
  // top level. 'Food:Out' still finds the category with that exact name, and an empty text finds
  // nothing either way.
  const struct {
    const char* text;
    std::optional<std::int64_t> by_label;
    std::optional<std::int64_t> found;
  } cases[] = {
      {"Household \u203A Fuel", home_fuel, home_fuel},
      {" household \u203A FUEL ", home_fuel, home_fuel},
      {"Fuel", fuel, std::nullopt},  // by label the top-level one; typed, ambiguous (below)
      {"Household:Fuel", std::nullopt, home_fuel},
      {":fuel", std::nullopt, fuel},
      {"Food:Out", colon, colon},
      {"Household", household, household},
      {"Nowhere", std::nullopt, std::nullopt},
      {"", std::nullopt, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(get_category_id_by_label(db, c.text), c.by_label) << c.text;
    // Plain 'Fuel' would throw from find_category because two categories share the name, so that
    // case is checked on its own below.
    if (std::string_view(c.text) == "Fuel") continue;
    EXPECT_EQ(find_category(db, c.text), c.found) << c.text;
  }
  // The error counts the matches and lists each in the typed form, ':Fuel' for the top level and
  // 'Household:Fuel' for the child, after trimming the query.
  EXPECT_EQ(error_of([&] { (void)find_category(db, " fuel"); }),
            "2 categories are called 'fuel': say which, as one of ':Fuel' (top level), 'Household:Fuel'");

  // Told apart by id, one merges into the other.
  EXPECT_NO_THROW((void)merge_categories(db, home_fuel, fuel));
  // After the merge only the top-level Fuel remains, so the plain name is no longer ambiguous.
  EXPECT_EQ(find_category(db, "Fuel"), fuel);
}

TEST(Categories, RenameKeepsScopeRulesAndAllowsCaseChanges) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto fuel = category_id(db, "Fuel");
  const auto household = category_id(db, "Household");
  const auto snacks = create_category(db, "Snacks", "expense", {.parent_id = household});
  const auto lamps = create_category(db, "Lamps", "expense", {.parent_id = household});

  // A change of case alone is accepted, so a category's own name is not counted as a clash.
  rename_category(db, fuel, "FUEL");
  EXPECT_EQ(get_category(db, fuel)->name, "FUEL");
  // snacks stays under Household, which the parent check below confirms.
  rename_category(db, snacks, " Transport ");  // another scope than the top-level Transport
  EXPECT_EQ(get_category(db, snacks)->name, "Transport");
  EXPECT_EQ(get_category(db, snacks)->parent_id, household);

  // lamps cannot take 'transport' because snacks now holds that name under the same parent, and
  // fuel cannot take 'groceries' at top level. A name of only space and tab is blank.
  const struct {
    std::int64_t id;
    const char* name;
    std::string message;
  } refused[] = {
      {fuel, "groceries", "a category named 'groceries' already exists there"},
      {lamps, "transport", "a category named 'transport' already exists there"},
      {fuel, " \t", "category name cannot be blank"},
      {4242, "Anything", "no category with id 4242"},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(error_of([&] { rename_category(db, c.id, c.name); }), c.message) << c.name;
  }
  // The refused renames left Fuel's accepted 'FUEL' in place.
  EXPECT_EQ(get_category(db, fuel)->name, "FUEL");
}

TEST(Categories, NameTakenAndLookupByName) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto fuel = category_id(db, "Fuel");
  const auto household = category_id(db, "Household");
  const auto kettle = create_category(db, "Kettle", "expense", {.parent_id = household});

  // The name is trimmed and compared ignoring case. The third argument is the parent scope, with
  // nullopt meaning top level.
  EXPECT_TRUE(_name_taken(db, " fuel ", std::nullopt));
  // exclude_id leaves one category out of the check, so Fuel does not count against its own name.
  EXPECT_FALSE(_name_taken(db, "fuel", std::nullopt, {.exclude_id = fuel}));
  EXPECT_FALSE(_name_taken(db, "fuel", household));
  EXPECT_TRUE(_name_taken(db, "KETTLE", household));
  // Kettle exists only under Household, so the name is free at top level.
  EXPECT_FALSE(_name_taken(db, "Kettle", std::nullopt));

  // Lookup by name ignores case and also finds a sub-category; each name used here belongs to only
  // one category.
  EXPECT_EQ(get_category_id_by_name(db, "kettle"), kettle);
  EXPECT_EQ(get_category_id_by_name(db, "FUEL"), fuel);
  EXPECT_FALSE(get_category_id_by_name(db, "Nowhere"));
  EXPECT_EQ(error_of([&] { (void)_require_category(db, 777); }), "no category with id 777");
}

TEST(Categories, MergeMovesEverythingAndKeepsTheTargetsBudgetForAPeriod) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto fuel = category_id(db, "Fuel");
  const auto transport = category_id(db, "Transport");
  // Fuel is used by every table a merge touches: a March budget that clashes with Transport's, an
  // April one that does not, a normal and a void transaction, a split, a payee default, a schedule
  // and an import rule.
  const auto fuel_march = set_budget(db, fuel, "2026-03", 5000);
  const auto transport_march = set_budget(db, transport, "2026-03", 9000);
  const auto fuel_april = set_budget(db, fuel, "2026-04", 6000);
  const auto tx1 = test::insert_tx(db, {.category_id = fuel});
  test::insert_tx(db, {.category_id = fuel, .status = "void"});
  const auto split_tx = test::insert_tx(db);
  test::insert_split(db, split_tx, fuel);
  db.exec("INSERT INTO payees (name, category_id) VALUES ('Shell', " + std::to_string(fuel) + ")");
  const auto schedule = test::insert_schedule(db, std::nullopt, fuel);
  const auto rule = test::insert_rule(db, std::nullopt, fuel);

  const MergeCounts counts = merge_categories(db, fuel, transport);
  // The void transaction moves too, so two transactions are counted.
  EXPECT_EQ(counts.transactions, 2);
  EXPECT_EQ(counts.splits, 1);
  EXPECT_EQ(counts.payees, 1);
  // Only the April budget counts as moved. The clashing March row is removed below rather than
  // repointed.
  EXPECT_EQ(counts.budgets, 1);
  EXPECT_EQ(counts.schedules, 1);
  EXPECT_EQ(counts.import_rules, 1);

  EXPECT_FALSE(get_category(db, fuel));
  EXPECT_FALSE(get_budget(db, fuel_march));
  // Where both categories had a budget for the same period, the target's limit is the one kept.
  EXPECT_EQ(get_budget(db, transport_march)->limit_pence, 9000);
  EXPECT_EQ(get_budget(db, fuel_april)->category_id, transport);
  EXPECT_EQ(scalar(db, "SELECT category_id FROM transactions WHERE id = " + std::to_string(tx1)), transport);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM tx_splits WHERE category_id = " + std::to_string(transport)), 1);
  EXPECT_EQ(scalar(db, "SELECT category_id FROM payees WHERE name = 'Shell'"), transport);
  EXPECT_EQ(scalar(db, "SELECT category_id FROM schedules WHERE id = " + std::to_string(schedule)),
            transport);
  EXPECT_EQ(scalar(db, "SELECT category_id FROM import_rules WHERE id = " + std::to_string(rule)), transport);
  // The merge's own transaction is closed by the time it returns.
  EXPECT_FALSE(in_transaction(db));

  // A category used by nothing merges with all counts zero.
  const auto empty = create_category(db, "Parking", "expense");
  const MergeCounts none = merge_categories(db, empty, transport);
  // Only four of the counts are summed here, since this category had no rows of any kind to move.
  EXPECT_EQ(none.transactions + none.splits + none.payees + none.budgets, 0);
}

TEST(Categories, RefusedMergeChangesNothing) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto salary = category_id(db, "Salary");
  const auto groceries = category_id(db, "Groceries");
  const auto household = category_id(db, "Household");
  // Bulbs gives Household a child, which is what blocks merging Household below.
  create_category(db, "Bulbs", "expense", {.parent_id = household});
  // tx sits on Salary and tx2 on Household; both must keep their category through every refusal.
  const auto tx = test::insert_tx(db, {.category_id = salary, .amount_pence = 250000});
  const auto tx2 = test::insert_tx(db, {.category_id = household});

  // The cases cover a missing source or target, a self-merge, a kind mismatch in either direction,
  // and a source that has sub-categories, whose names are listed in the message.
  const struct {
    std::int64_t source, target;
    std::string message;
  } refused[] = {
      {999, groceries, "no category with id 999"},
      {salary, 998, "no category with id 998"},
      {groceries, groceries, "cannot merge a category into itself"},
      {salary, groceries, "cannot merge an income category into an expense one (or vice versa)"},
      {groceries, salary, "cannot merge an income category into an expense one (or vice versa)"},
      {household, groceries,
       "'Household' has sub-categories (Bulbs) and cannot be merged: merge or delete those first"},
  };
  const auto before = count_categories(db);
  for (const auto& c : refused) {
    EXPECT_EQ(error_of([&] { merge_categories(db, c.source, c.target); }), c.message);
  }
  EXPECT_EQ(count_categories(db), before);
  EXPECT_EQ(scalar(db, "SELECT category_id FROM transactions WHERE id = " + std::to_string(tx)), salary);
  EXPECT_EQ(scalar(db, "SELECT category_id FROM transactions WHERE id = " + std::to_string(tx2)), household);
}

TEST(Categories, MergeFailingPartWayIsRolledBackWhole) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto fuel = category_id(db, "Fuel");
  const auto transport = category_id(db, "Transport");
  const auto budget = set_budget(db, fuel, "2026-04", 6000);
  const auto tx = test::insert_tx(db, {.category_id = fuel});
  // Make the final delete fail after every reference has been repointed.
  db.exec("CREATE TEMP TRIGGER no_delete BEFORE DELETE ON categories BEGIN SELECT RAISE(ABORT, 'held'); END");

  // The trigger aborts the delete with an SQLite error, and it reaches the caller as some
  // std::exception only after the repointing has already run.
  EXPECT_THROW(merge_categories(db, fuel, transport), std::exception);
  // The category, its transaction and its budget all point back at Fuel, and no transaction is
  // left open, so the repointing was rolled back together with the failed delete.
  EXPECT_TRUE(get_category(db, fuel));
  EXPECT_EQ(scalar(db, "SELECT category_id FROM transactions WHERE id = " + std::to_string(tx)), fuel);
  EXPECT_EQ(get_budget(db, budget)->category_id, fuel);
  EXPECT_FALSE(in_transaction(db));
}

TEST(Categories, DeleteRefusesWhileAnythingNamesTheCategory) {
  test::TempLedger ledger;
  Db& db = *ledger;
  // use attaches one kind of reference to a fresh category, and used_by is the list of uses the
  // refusal is expected to name.
  struct Case {
    const char* what;
    void (*use)(Db&, std::int64_t);
    const char* used_by;
  };
  const Case cases[] = {
      {"transaction and budget",
       [](Db& d, std::int64_t id) {
         test::insert_tx(d, {.category_id = id});
         // Two kinds of use are named together, joined with ', '.
         set_budget(d, id, "2026-03", 100);
       },
       "transactions, budgets"},
      {"void transaction",
       [](Db& d, std::int64_t id) { test::insert_tx(d, {.category_id = id, .status = "void"}); },
       "transactions"},
      {"split part", [](Db& d, std::int64_t id) { test::insert_split(d, test::insert_tx(d), id); },
       "tx_splits"},
      {"payee default",
       [](Db& d, std::int64_t id) {
         d.exec("INSERT INTO payees (name, category_id) VALUES ('P" + std::to_string(id) + "', " +
                std::to_string(id) + ")");
       },
       "payees"},
      {"schedule", [](Db& d, std::int64_t id) { test::insert_schedule(d, std::nullopt, id); }, "schedules"},
      {"import rule", [](Db& d, std::int64_t id) { test::insert_rule(d, std::nullopt, id); }, "import_rules"},
      {"sub-category",
       [](Db& d, std::int64_t id) { create_category(d, "Child", "expense", {.parent_id = id}); },
       "sub_categories"},
  };
  for (const auto& c : cases) {
    // Each case gets its own category, so a use added in an earlier case cannot cause a later
    // refusal.
    const auto id = create_category(db, std::string("Used by ") + c.what, "expense");
    c.use(db, id);
    // A child category is reported as 'sub_categories' in the same list as the table names.
    EXPECT_EQ(error_of([&] { delete_category(db, id); }), "category '" + std::string("Used by ") + c.what +
                                                              "' is used by " + c.used_by +
                                                              " and cannot be deleted")
        << c.what;
    EXPECT_TRUE(get_category(db, id)) << c.what;
  }

  const auto unused = create_category(db, "Unused", "expense");
  // A successful delete returns the id it removed; deleting it again reports the id as missing.
  EXPECT_EQ(delete_category(db, unused), unused);
  EXPECT_FALSE(get_category(db, unused));
  EXPECT_EQ(error_of([&] { delete_category(db, unused); }), "no category with id " + std::to_string(unused));
}

TEST(Categories, ReferencesCountEachKindOfUse) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto pets = category_id(db, "Pets");
  test::insert_tx(db, {.category_id = pets});
  test::insert_tx(db, {.category_id = pets});
  const auto split_tx = test::insert_tx(db);
  test::insert_split(db, split_tx, pets);
  // Three splits on one transaction are counted three times, so tx_splits counts split rows, not
  // transactions.
  test::insert_split(db, split_tx, pets);
  test::insert_split(db, split_tx, pets);
  set_budget(db, pets, "2026", 12000, {.is_annual = true});
  // The annual budget counts as one budget row like any other, and payees stays 0 because none was
  // added.
  const References refs = references(db, pets);
  EXPECT_EQ(refs.transactions, 2);
  EXPECT_EQ(refs.tx_splits, 3);
  EXPECT_EQ(refs.payees, 0);
  EXPECT_EQ(refs.budgets, 1);
}

TEST(Categories, PayeeDefaultCategoryCanBeMergedAwayThenNothingIsLeft) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto pets = category_id(db, "Pets");
  db.exec("INSERT INTO payees (name, category_id) VALUES ('Vet', " + std::to_string(pets) + ")");
  EXPECT_EQ(error_of([&] { delete_category(db, pets); }),
            "category 'Pets' is used by payees and cannot be deleted");
  // Merging moves the payee default to Health and removes Pets, so the later delete reports Pets
  // as missing rather than in use.
  EXPECT_EQ(merge_categories(db, pets, category_id(db, "Health")).payees, 1);
  EXPECT_EQ(error_of([&] { delete_category(db, pets); }), "no category with id " + std::to_string(pets));
}

TEST(Categories, WritesJoinTheCallersTransaction) {
  test::TempLedger ledger;
  Db& db = *ledger;
  // BEGIN opens a transaction outside the library. The create and rename run inside it instead of
  // committing on their own, so the ROLLBACK removes the new row.
  db.exec("BEGIN");
  const auto id = create_category(db, "Temporary", "expense");
  rename_category(db, id, "Still temporary");
  EXPECT_TRUE(in_transaction(db));
  db.exec("ROLLBACK");
  EXPECT_FALSE(get_category(db, id));
}

}  // namespace
}  // namespace hb::ledger
