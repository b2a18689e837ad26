/*
 * Tests import rules. add_rule checks and stores a rule, list_rules orders rules by priority and
 * then age, and delete_rule removes one. rule_match returns the first rule in that order whose
 * text occurs in the row's memo or payee cell. get_or_create_payee finds payees regardless of
 * case.
 */
#include <gtest/gtest.h>

#include <initializer_list>
#include <utility>

#include "ledger/import_rules.h"
#include "support/fixture_ledger.h"

using hb::ledger::add_rule;
using hb::ledger::Field;
using hb::ledger::ParsedRow;
using hb::test::error_of;

namespace {

// Sets only the named cells of a row, indexed by the Field's numeric value.
ParsedRow make_row(std::initializer_list<std::pair<Field, const char*>> cells) {
  ParsedRow row;
  for (const auto& [field, text] : cells) row.cells[static_cast<std::size_t>(field)] = text;
  return row;
}

}  // namespace

// The field name must match exactly, so Memo fails, and when both field and text are bad the field
// message shows it is checked first. An unknown category id is refused too, and the final count
// shows no failed call left a row.
TEST(ImportRules, RefusesBadRulesAndWritesNothing) {
  hb::test::FixtureLedger l;
  const struct {
    const char* text;
    const char* field;
    std::optional<std::int64_t> category;
    const char* message;
  } cases[] = {
      {"TESCO", "amount", std::nullopt, "match_field must be 'memo' or 'payee'"},
      {"   ", "Memo", std::nullopt, "match_field must be 'memo' or 'payee'"},  // the field is checked first
      {" \t ", "payee", std::nullopt, "match_text is required"},
      {"TESCO", "memo", 999999, "no category with id 999999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { (void)add_rule(*l, c.text, c.category, {.match_field = c.field}); }), c.message);
  }
  EXPECT_EQ(l.count("import_rules"), 0);
}

// Higher priority comes first and equal priority goes in creation order; match_field defaults to
// memo and priority to 0. Deleting an id that is not there raises nothing.
TEST(ImportRules, ListsByPriorityThenAgeAndDeletes) {
  hb::test::FixtureLedger l;
  const auto low = add_rule(*l, "  corner  shop ", l.groceries);
  const auto high =
      add_rule(*l, "SALARY", l.salary, {.match_field = "payee", .payee_id = l.employer, .priority = 5});
  const auto low2 = add_rule(*l, "water", l.utilities);

  auto rules = hb::ledger::list_rules(*l);
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].id, high);
  EXPECT_EQ(rules[0].match_field, "payee");
  EXPECT_EQ(rules[0].payee_id, l.employer);
  EXPECT_EQ(rules[0].priority, 5);
  EXPECT_EQ(rules[1].id, low);
  EXPECT_EQ(rules[1].match_text, "corner  shop");  // trimmed, inside left as typed
  EXPECT_EQ(rules[1].match_field, "memo");
  EXPECT_EQ(rules[1].priority, 0);
  EXPECT_EQ(rules[2].id, low2);

  hb::ledger::delete_rule(*l, low);
  hb::ledger::delete_rule(*l, 424242);  // not there: nothing to do
  rules = hb::ledger::list_rules(*l);
  ASSERT_EQ(rules.size(), 2u);
  EXPECT_EQ(rules[1].id, low2);
}

// Text matches ignoring case, so "tesco" finds "Tesco" inside a longer memo. A rule without a
// category still counts as a match and ends the search, so the priority-3 petrol rule beats the
// priority-0 "tesco petrol". A payee rule reads only the payee cell, whose surrounding spaces do
// not stop the match.
TEST(ImportRules, TheFirstMatchingRuleDecides) {
  hb::test::FixtureLedger l;
  const auto older = add_rule(*l, "tesco", l.groceries);
  (void)add_rule(*l, "TESCO STORES", l.household);  // same priority, newer: loses
  const auto silent = add_rule(*l, "petrol", std::nullopt, {.priority = 3});
  (void)add_rule(*l, "tesco petrol", l.utilities);  // below the silent rule
  const auto by_payee = add_rule(*l, "acme", l.salary, {.match_field = "payee", .priority = 1});

  const struct {
    const char* name;
    ParsedRow row;
    std::optional<std::int64_t> rule;
  } cases[] = {
      {"equal priority: the older rule", make_row({{Field::memo, "CARD PAYMENT  Tesco   Stores 123"}}),
       older},
      {"a higher rule without a category still stops the search",
       make_row({{Field::memo, "TESCO PETROL STATION"}}), silent},
      {"a payee rule reads the payee cell", make_row({{Field::memo, "x"}, {Field::payee, " ACME LTD "}}),
       by_payee},
      {"a payee rule never falls back to the memo", make_row({{Field::memo, "ACME LTD salary"}}),
       std::nullopt},
      {"nothing matches", make_row({{Field::memo, "Corner shop"}}), std::nullopt},
  };
  for (const auto& c : cases) {
    const auto rule = hb::ledger::rule_match(*l, c.row);
    EXPECT_EQ(rule ? std::optional<std::int64_t>(rule->id) : std::nullopt, c.rule) << c.name;
  }
  // The match returns the rule itself with category_id empty, so a caller can tell a silent match
  // from no match.
  const auto silent_rule = hb::ledger::rule_match(*l, make_row({{Field::memo, "petrol"}}));
  ASSERT_TRUE(silent_rule);
  EXPECT_EQ(silent_rule->category_id, std::nullopt);
}

// The name is stored trimmed and looked up ignoring case, so another spelling returns the first id
// and an existing payee is found. A blank name gives nullopt and adds nothing.
TEST(ImportRules, GetsOrCreatesAPayeeIgnoringCase) {
  hb::test::FixtureLedger l;
  const auto before = l.count("payees");
  const auto shop = hb::ledger::get_or_create_payee(*l, "  Corner Shop ");
  ASSERT_TRUE(shop);
  EXPECT_EQ(l.count("payees"), before + 1);
  EXPECT_EQ(hb::ledger::get_or_create_payee(*l, "CORNER SHOP"), shop);
  EXPECT_EQ(hb::ledger::get_or_create_payee(*l, "tesco"), l.tesco);
  EXPECT_EQ(hb::ledger::get_or_create_payee(*l, " \t "), std::nullopt);
  EXPECT_EQ(l.count("payees"), before + 1);
  EXPECT_EQ(l.id_of("payees", "Corner Shop"), *shop);
}
