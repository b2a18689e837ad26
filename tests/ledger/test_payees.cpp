/*
 * Tests creating, renaming, listing and deleting payees, each against a fresh temporary ledger.
 * Names are compared ignoring case after trimming, and role flags decide both list filtering and
 * the label shown. Refusals are checked by exact message through error_of, and scalar reads raw
 * columns to confirm that nothing moved. Deleting a payee that transactions, schedules or import
 * rules still name is refused unless a target payee takes them over. Create runs inside a
 * transaction the caller has already begun.
 */
#include <gtest/gtest.h>

#include <map>

#include "ledger/categories.h"
#include "ledger/payees.h"
#include "support/raw_rows.h"
#include "support/temp_ledger.h"

namespace hb::ledger {
namespace {

using test::category_id;
using test::error_of;
using test::scalar;

// Keeps only the names, so a list can be compared with a literal vector in order.
std::vector<std::string> names(const std::vector<PayeeRow>& rows) {
  std::vector<std::string> out;
  for (const auto& r : rows) out.push_back(r.name);
  return out;
}

std::int64_t payee_of(Db& db, std::int64_t tx_id) {
  // The id is joined into the SQL; it is always an integer that insert_tx returned.
  return scalar(db, "SELECT payee_id FROM transactions WHERE id = " + std::to_string(tx_id));
}

TEST(Payees, CreateAndRenameGuardNamesIgnoringCase) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto groceries = category_id(db, "Groceries");
  // Leading and trailing spaces are trimmed before the name is stored, as the check below shows.
  const auto shop = create_payee(db, "  Corner Shop ",
                                 {.category_id = groceries, .is_supplier = true, .is_income_source = false});
  const auto payee = get_payee(db, shop);
  ASSERT_TRUE(payee);
  EXPECT_EQ(payee->name, "Corner Shop");
  EXPECT_EQ(payee->category_id, groceries);
  EXPECT_TRUE(payee->is_supplier);
  EXPECT_FALSE(payee->is_income_source);
  const auto other = create_payee(db, "Employer Ltd");

  const struct {
    const char* name;
    std::optional<std::int64_t> category;
    std::string message;
  } refused_create[] = {
      {"corner shop", std::nullopt, "a payee named 'corner shop' already exists"},
      {" CORNER SHOP", std::nullopt, "a payee named 'CORNER SHOP' already exists"},
      {"\t ", std::nullopt, "payee name cannot be blank"},
      {"New Payee", 999, "no category with id 999"},
  };
  for (const auto& c : refused_create) {
    EXPECT_EQ(error_of([&] { create_payee(db, c.name, {.category_id = c.category}); }), c.message) << c.name;
  }
  // The refused creates added nothing; only the two successful payees exist.
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM payees"), 2);

  // A payee can be renamed to a case variant of its own name, so the duplicate check leaves the
  // payee itself out.
  rename_payee(db, shop, "corner shop");
  EXPECT_EQ(get_payee(db, shop)->name, "corner shop");
  const struct {
    std::int64_t id;
    const char* name;
    std::string message;
  } refused_rename[] = {
      {other, "CORNER shop", "a payee named 'CORNER shop' already exists"},
      {other, "  ", "payee name cannot be blank"},
      {555, "Anyone", "no payee with id 555"},
  };
  for (const auto& c : refused_rename) {
    EXPECT_EQ(error_of([&] { rename_payee(db, c.id, c.name); }), c.message) << c.name;
  }
  // The failed renames left the other payee's name unchanged.
  EXPECT_EQ(get_payee(db, other)->name, "Employer Ltd");
}

TEST(Payees, RolesFilterTheListAndNameTheLabel) {
  test::TempLedger ledger;
  Db& db = *ledger;
  create_payee(db, "both", {.is_supplier = true, .is_income_source = true});
  create_payee(db, "Shop", {.is_supplier = true});
  create_payee(db, "Employer", {.is_income_source = true});
  const auto neither = create_payee(db, "Aunt May");

  // The order is alphabetical ignoring case: lower-case "both" sorts between "Aunt May" and
  // "Employer".
  EXPECT_EQ(names(list_payees(db)), (std::vector<std::string>{"Aunt May", "both", "Employer", "Shop"}));
  EXPECT_EQ(names(list_payees(db, {.role = "supplier"})), (std::vector<std::string>{"both", "Shop"}));
  EXPECT_EQ(names(list_payees(db, {.role = "income"})), (std::vector<std::string>{"both", "Employer"}));
  // The role filter matches case exactly, so "Supplier" is refused.
  EXPECT_EQ(error_of([&] { (void)list_payees(db, {.role = "Supplier"}); }),
            "role must be 'supplier' or 'income', got 'Supplier'");

  std::map<std::string, std::string> labels;
  for (const auto& row : list_payees(db)) labels[row.name] = role_label(row);
  EXPECT_EQ(labels["both"], "Supplier & income");
  EXPECT_EQ(labels["Shop"], "Supplier");
  EXPECT_EQ(labels["Employer"], "Income source");
  // A payee with neither role is labelled with a dash only.
  EXPECT_EQ(labels["Aunt May"], "\u2014");

  // The two flags are set independently; clearing supplier leaves income source set.
  set_supplier(db, neither, true);
  set_income_source(db, neither, true);
  EXPECT_EQ(role_label(*get_payee(db, neither)), "Supplier & income");
  set_supplier(db, neither, false);
  EXPECT_EQ(role_label(*get_payee(db, neither)), "Income source");
  EXPECT_EQ(error_of([&] { set_supplier(db, 404, true); }), "no payee with id 404");
  EXPECT_EQ(error_of([&] { set_income_source(db, 404, true); }), "no payee with id 404");
}

TEST(Payees, ListCountsEveryTransactionNamingThePayee) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto shop = create_payee(db, "Shop");
  create_payee(db, "Unused");
  // The void transaction still counts, giving Shop 2. The transaction with no payee counts for no
  // one.
  test::insert_tx(db, {.payee_id = shop});
  test::insert_tx(db, {.payee_id = shop, .status = "void"});
  test::insert_tx(db);
  const auto rows = list_payees(db);
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0].name, "Shop");
  EXPECT_EQ(rows[0].tx_count, 2);
  EXPECT_EQ(rows[1].tx_count, 0);
}

// Setting, clearing and checking the default category. A deleted category is refused, and a failed
// call leaves the cleared value in place.
TEST(Payees, DefaultCategoryIsSetClearedAndChecked) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto shop = create_payee(db, "Shop");
  const auto gone = create_category(db, "Gone soon", "expense");
  set_default_category(db, shop, gone);
  EXPECT_EQ(get_payee(db, shop)->category_id, gone);
  set_default_category(db, shop, std::nullopt);
  EXPECT_FALSE(get_payee(db, shop)->category_id);
  delete_category(db, gone);
  EXPECT_EQ(error_of([&] { set_default_category(db, shop, gone); }),
            "no category with id " + std::to_string(gone));
  EXPECT_EQ(error_of([&] { set_default_category(db, 321, std::nullopt); }), "no payee with id 321");
  EXPECT_FALSE(get_payee(db, shop)->category_id);
}

TEST(Payees, DeleteMovesTransactionsOnlyWithATarget) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto old_shop = create_payee(db, "Old Shop");
  const auto new_shop = create_payee(db, "New Shop");
  const std::vector<std::int64_t> txs = {test::insert_tx(db, {.payee_id = old_shop}),
                                         test::insert_tx(db, {.payee_id = old_shop, .status = "void"}),
                                         test::insert_tx(db, {.payee_id = old_shop})};

  // The count of 3 includes the void transaction. The payee survives the refusal.
  EXPECT_EQ(error_of([&] { delete_payee(db, old_shop); }),
            "'Old Shop' is used by 3 transactions \u2014 choose another payee to take them over.");
  EXPECT_TRUE(get_payee(db, old_shop));

  // A missing payee is reported before the target is checked, so row two names 999 and not the
  // valid new_shop.
  const struct {
    std::int64_t payee;
    std::optional<std::int64_t> target;
    std::string message;
  } refused[] = {
      {999, std::nullopt, "no payee with id 999"},
      {999, new_shop, "no payee with id 999"},
      {old_shop, 998, "no payee with id 998"},
      {old_shop, old_shop, "A payee cannot take over its own transactions \u2014 pick another."},
  };
  for (const auto& c : refused) {
    EXPECT_EQ(error_of([&] { delete_payee(db, c.payee, {.reassign_to = c.target}); }), c.message);
  }
  // The refused deletes moved no transaction.
  for (auto tx : txs) EXPECT_EQ(payee_of(db, tx), old_shop);

  EXPECT_EQ(delete_payee(db, old_shop, {.reassign_to = new_shop}).moved, 3);
  EXPECT_FALSE(get_payee(db, old_shop));
  for (auto tx : txs) EXPECT_EQ(payee_of(db, tx), new_shop);
  // After the delete, the connection is no longer inside a transaction.
  EXPECT_FALSE(in_transaction(db));

  // Nothing names it: no target needed, and a target moves nothing.
  const auto unused = create_payee(db, "Unused");
  EXPECT_EQ(delete_payee(db, unused).moved, 0);
  const auto unused2 = create_payee(db, "Unused 2");
  // A target is allowed even when nothing needs moving. Only New Shop remains afterwards.
  EXPECT_EQ(delete_payee(db, unused2, {.reassign_to = new_shop}).moved, 0);
  EXPECT_EQ(scalar(db, "SELECT COUNT(*) FROM payees"), 1);
}

TEST(Payees, DeleteHandsSchedulesAndImportRulesToTheTarget) {
  test::TempLedger ledger;
  Db& db = *ledger;
  const auto gym = create_payee(db, "Gym");
  const auto new_gym = create_payee(db, "New Gym");
  const auto schedule = test::insert_schedule(db, gym, std::nullopt);
  const auto rule = test::insert_rule(db, gym, std::nullopt);

  // The message lists only the kinds that are in use, uses the singular for 1, and joins the last
  // kind with "and".
  EXPECT_EQ(
      error_of([&] { delete_payee(db, gym); }),
      "'Gym' is used by 1 recurring schedule and 1 import rule \u2014 choose another payee to take them "
      "over.");
  test::insert_tx(db, {.payee_id = gym});
  EXPECT_EQ(
      error_of([&] { delete_payee(db, gym); }),
      "'Gym' is used by 1 transaction, 1 recurring schedule and 1 import rule \u2014 choose another payee to "
      "take them over.");

  // The result reports how many transactions, schedules and import rules moved, each counted
  // separately.
  const DeletePayeeResult result = delete_payee(db, gym, {.reassign_to = new_gym});
  EXPECT_EQ(result.moved, 1);
  EXPECT_EQ(result.schedules, 1);
  EXPECT_EQ(result.import_rules, 1);
  EXPECT_EQ(scalar(db, "SELECT payee_id FROM schedules WHERE id = " + std::to_string(schedule)), new_gym);
  EXPECT_EQ(scalar(db, "SELECT payee_id FROM import_rules WHERE id = " + std::to_string(rule)), new_gym);
}

// create_payee does not commit on its own: rolling back the caller's transaction removes the new
// payee.
TEST(Payees, CreateJoinsTheCallersTransaction) {
  test::TempLedger ledger;
  Db& db = *ledger;
  db.exec("BEGIN");
  const auto id = create_payee(db, "Imported Payee");
  EXPECT_TRUE(get_payee(db, id));
  db.exec("ROLLBACK");
  EXPECT_FALSE(get_payee(db, id));
}

}  // namespace
}  // namespace hb::ledger
