// categories and merge-categories end to end.
#include <gtest/gtest.h>

#include <algorithm>

#include "cli/cli_run.h"
#include "ledger/db.h"
#include "support/temp_ledger.h"

namespace {

using Ledger = hb::test::CliLedger;

// Eating out in every place a category is named, and a March budget that
// Groceries has as well.
void file_eating_out(const Ledger& l) {
  // Setup: two whole transactions on Eating out (-12.50 and -30), one split part of -15 beside
  // Groceries -25, Eating out budgets of 100 and 120, one schedule and one rule.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"add", "Current Account", "2026-03-02", "-12.50", "--category", "Eating out", "--payee", "Cafe"},
           {"add", "Current Account", "2026-03-09", "-30", "--category", "Eating out"},
           {"add", "Current Account", "2026-03-10", "-40", "--split", "Eating out=-15", "--split",
            "Groceries=-25"},
           {"budget", "Eating out", "2026-03", "100"},
           {"budget", "Eating out", "2026-04", "120"},
           {"budget", "Groceries", "2026-03", "300"},
           {"add-schedule", "monthly", "Current Account", "-20", "--next", "2026-04-01", "--category",
            "Eating out"},
           {"add-rule", "PIZZA", "--category", "Eating out"},
       }) {
    const auto r = l.run(args);
    // ASSERT_EQ inside this helper returns from the helper only, so a failed setup step still lets
    // the calling test go on.
    ASSERT_EQ(r.code, 0) << args.front() << ": " << r.err;
  }
}

// Opens a fresh read-only connection on every call, so each count sees what the tool last wrote,
// and reads the first column of the first row.
std::int64_t count(const Ledger& l, const std::string& sql) {
  hb::ledger::Db db(l.path, SQLite::OPEN_READONLY);
  return db.execAndGet(sql).getInt64();
}

}  // namespace

TEST(CliCategories, MergeMovesEverythingOntoTheTargetAndDeletesTheSource) {
  const Ledger l;
  file_eating_out(l);
  // Taken before the merge, so the merge's own undo point can be counted.
  const auto snapshots_before = l.json({"backups"}).size();

  // "eating OUT" finds "Eating out" regardless of case, and the reply names each side as it is
  // stored.
  const auto merged = l.json({"merge-categories", "eating OUT", "Groceries"});
  EXPECT_EQ(merged["source"]["name"].as_string(), "Eating out");
  EXPECT_EQ(merged["target"]["name"].as_string(), "Groceries");
  const auto& moved = merged["moved"];
  EXPECT_EQ(moved["transactions"].as_int(), 2);
  // The -40 transaction carries its Eating out part as a split, so it is counted here and not
  // among the two transactions.
  EXPECT_EQ(moved["splits"].as_int(), 1);
  EXPECT_EQ(moved["payees"].as_int(), 0);
  EXPECT_EQ(moved["budgets"].as_int(), 1);  // March kept Groceries' own limit
  EXPECT_EQ(moved["schedules"].as_int(), 1);
  EXPECT_EQ(moved["import_rules"].as_int(), 1);

  EXPECT_EQ(count(l, "SELECT COUNT(*) FROM categories WHERE name = 'Eating out'"), 0);
  EXPECT_EQ(count(l,
                  "SELECT COUNT(*) FROM transactions t JOIN categories c ON c.id = t.category_id "
                  "WHERE c.name = 'Groceries'"),
            2);
  // Eating out's March limit of 10000 was dropped and its April limit of 12000 moved, so Groceries
  // now holds 30000 + 12000.
  EXPECT_EQ(count(l,
                  "SELECT SUM(b.limit_pence) FROM budgets b JOIN categories c ON c.id = b.category_id "
                  "WHERE c.name = 'Groceries'"),
            30000 + 12000);
  // A change like any other: the undo point was taken first.
  EXPECT_EQ(l.json({"backups"}).size(), snapshots_before + 1);

  // The text form says what moved, as the Categories screen does.
  const auto text = l.run({"merge-categories", "Pets", "Household"});
  ASSERT_EQ(text.code, 0) << text.err;
  // Pets had nothing filed against it, which gives the "nothing else moved" wording.
  EXPECT_EQ(text.out, "Merged Pets into Household — nothing else moved.\n");
}

TEST(CliCategories, MergeRefusalsChangeNothing) {
  const Ledger l;
  file_eating_out(l);
  {
    // Takeaway is inserted straight into the table as a child of Holidays, and the block closes
    // that connection before the tool runs.
    hb::ledger::Db db(l.path, SQLite::OPEN_READWRITE);
    db.exec(
        "INSERT INTO categories (parent_id, name, kind) "
        "SELECT id, 'Takeaway', 'expense' FROM categories WHERE name = 'Holidays'");
  }
  // Refusals by the ledger exit 1, while a blank or missing TARGET is a usage error with exit 2. "
  // eating out " resolves to the source itself once it is trimmed and case-folded.
  const struct {
    std::vector<std::string> args;
    int code;
    std::string message;
  } cases[] = {
      {{"Eating out", "Nowhere"}, 1, "no category named"},
      {{"Eating out", " eating out "}, 1, "cannot merge a category into itself"},
      {{"Eating out", "Salary"}, 1, "cannot merge an income category into an expense one"},
      {{"Holidays", "Eating out"}, 1, "'Holidays' has sub-categories (Takeaway) and cannot be merged"},
      {{"Eating out", ""}, 2, "TARGET must name a category"},
      {{"Eating out"}, 2, "TARGET"},
  };
  for (const auto& c : cases) {
    std::vector<std::string> args = {"merge-categories"};
    args.insert(args.end(), c.args.begin(), c.args.end());
    const auto r = l.run(args);
    EXPECT_EQ(r.code, c.code) << c.message;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << r.err;
    EXPECT_TRUE(r.out.empty()) << r.out;
  }
  // Both Eating out transactions and both of its budgets are still in place, so no refused merge
  // moved anything before failing.
  EXPECT_EQ(count(l,
                  "SELECT COUNT(*) FROM transactions t JOIN categories c ON c.id = t.category_id "
                  "WHERE c.name = 'Eating out'"),
            2);
  EXPECT_EQ(count(l,
                  "SELECT COUNT(*) FROM budgets b JOIN categories c ON c.id = b.category_id "
                  "WHERE c.name = 'Eating out'"),
            2);
}

// A sub-category named like a top-level one: "Parent:Child" picks it, ":Name"
// the top-level one, and the bare name is refused with both spelled out.
TEST(CliCategories, SameNamedCategoriesAreNamedParentColonChild) {
  const Ledger l;
  ASSERT_EQ(l.run({"accounts"}).code, 0);  // makes the ledger
  {
    hb::ledger::Db db(l.path, SQLite::OPEN_READWRITE);
    // Adds a second Fuel under Household beside the seeded top-level one, so the bare name now
    // matches two categories.
    db.exec(
        "INSERT INTO categories (parent_id, name, kind) "
        "SELECT id, 'Fuel', 'expense' FROM categories WHERE name = 'Household'");
  }
  const char* choices = "say which, as one of ':Fuel' (top level), 'Household:Fuel'";
  // "Fuel" and "fuel" alike match both categories, so add, merge and budget each refuse with exit
  // 1 and spell out both choices.
  for (const auto& args : std::vector<std::vector<std::string>>{
           {"add", "Current Account", "2026-03-02", "-12.50", "--category", "fuel"},
           {"merge-categories", "Fuel", "Transport"},
           {"budget", "Fuel", "2026-03", "100"},
       }) {
    const auto r = l.run(args);
    EXPECT_EQ(r.code, 1) << args.front();
    EXPECT_NE(r.err.find(choices), std::string::npos) << r.err;
  }
  EXPECT_EQ(count(l, "SELECT COUNT(*) FROM transactions"), 0);

  ASSERT_EQ(l.run({"add", "Current Account", "2026-03-02", "-12.50", "--category", "Household:Fuel"}).code,
            0);
  ASSERT_EQ(l.run({"add", "Current Account", "2026-03-03", "-20", "--category", ":Fuel"}).code, 0);
  // Only the -12.50 transaction, filed as Household:Fuel, sits on the child.
  EXPECT_EQ(count(l,
                  "SELECT COUNT(*) FROM transactions t JOIN categories c ON c.id = t.category_id "
                  "WHERE c.name = 'Fuel' AND c.parent_id IS NOT NULL AND t.amount_pence = -1250"),
            1);
  const auto merged = l.run({"merge-categories", "Household:Fuel", ":Fuel"});
  ASSERT_EQ(merged.code, 0) << merged.err;
  // The text output names the child as parent › child and counts the one transaction that moved.
  EXPECT_EQ(merged.out, "Merged Household \u203A Fuel into Fuel \u2014 1 transaction(s) moved.\n");
  // A single Fuel is left, the top-level one, and the next check shows it carries both
  // transactions.
  EXPECT_EQ(count(l, "SELECT COUNT(*) FROM categories WHERE name = 'Fuel'"), 1);
  EXPECT_EQ(count(l,
                  "SELECT COUNT(*) FROM transactions t JOIN categories c ON c.id = t.category_id "
                  "WHERE c.name = 'Fuel' AND c.parent_id IS NULL"),
            2);
}

TEST(CliCategories, TheListNamesEveryCategoryExpenseFirst) {
  const Ledger l;
  // On a ledger made by --create, the list is read from the JSON reply's categories array.
  const auto listed = l.json({"--create", "categories"})["categories"].as_array();
  ASSERT_FALSE(listed.empty());
  std::vector<std::string> kinds;
  bool groceries = false;
  for (const auto& c : listed) {
    kinds.push_back(c["kind"].as_string());
    groceries = groceries || c["name"].as_string() == "Groceries";
    EXPECT_TRUE(c["parent"].is_null()) << c["name"].as_string();
  }
  EXPECT_TRUE(groceries);
  // Sorted strings put every "expense" before every "income", since "expense" sorts first. The
  // front and back checks make sure both kinds are there.
  EXPECT_TRUE(std::is_sorted(kinds.begin(), kinds.end())) << "expense, then income";
  EXPECT_EQ(kinds.front(), "expense");
  EXPECT_EQ(kinds.back(), "income");

  const auto table = l.run({"categories"});
  ASSERT_EQ(table.code, 0) << table.err;
  EXPECT_NE(table.out.find("Groceries"), std::string::npos) << table.out;
}
