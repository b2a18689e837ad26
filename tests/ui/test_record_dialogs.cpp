// The seven record dialogs driven offscreen with scripted events: titles,
// start values, refusals to open, the keyboard, the budget dialog's annual
// tick, and a refused save keeping the form as typed.
#include <gtest/gtest.h>

#include <QWidget>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/payees.h"
#include "ledger/schedules.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/dialogs/records.h"
#include "ui/screens/accounts.h"
#include "ui/screens/budgets.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"

namespace hb::ui {
namespace {

namespace act = gui::act;
namespace rk = record_keys;
using Names = std::vector<std::string>;

// The field's value must hold a bool; std::get throws if it does not.
bool ticked(gui::Window& w, const char* key) { return std::get<bool>(w.value(key)); }

// The keyed widgets in the order Tab visits them, starting at `first`.
Names tab_order(gui::Window& w, const std::string& first, const std::set<std::string>& keys) {
  // Follows Qt's focus chain from `first` and keeps only keyed, enabled widgets that take Tab
  // focus.
  Names order;
  QWidget* start = w.element_widget(first);
  QWidget* at = start;
  do {
    const std::string name = at->objectName().toStdString();
    if (keys.count(name) && (at->focusPolicy() & Qt::TabFocus) && at->isEnabled() &&
        (order.empty() || order.back() != name)) {
      order.push_back(name);
    }
    at = at->nextInFocusChain();
  } while (at && at != start && order.size() < keys.size());
  return order;
}

struct RecordDialogTest : ::testing::Test {
  test::FixtureLedger l;
  test::PopupRecorder popups;
  // Today is pinned to 31 March 2026, so the default budget month and period lists are fixed.
  clock::Pinned day{"2026-03-31"};
};

TEST_F(RecordDialogTest, DialogsRefuseToOpenOnAMissingRecord) {
  const auto payees_before = l.count("payees");
  const auto pets = l.id_of("categories", "Pets");
  // The only expense category left is Pets; the income side has four.
  for (const auto& category : ledger::list_categories(*l, {.kind = std::string("expense")})) {
    // Plain SQL removes the categories directly, leaving Pets as the only expense category.
    if (category.id != pets) l->exec("DELETE FROM categories WHERE id = " + std::to_string(category.id));
  }
  const struct {
    // Each opener returns the dialog's status text, or nullopt when it refuses.
    std::function<std::optional<std::string>()> open;
    const char* message;
  } cases[] = {
      {[&] { return payee_dialog(*l, 9999); }, "That payee no longer exists — reload the screen."},
      {[&] { return delete_payee_dialog(*l, std::nullopt); }, "Pick a payee first."},
      {[&] { return delete_payee_dialog(*l, 9999); }, "Pick a payee first."},
      {[&] { return account_dialog(*l, 9999); }, "That account no longer exists — reload the screen."},
      {[&] { return category_dialog(*l, 9999); }, "That category no longer exists — reload the screen."},
      {[&] { return merge_category_dialog(*l, std::nullopt); },
       "Pick the category to merge from the list first."},
      {[&] { return merge_category_dialog(*l, pets); },
       "There is no other expense category to merge “Pets” into. Add one first."},
      {[&] { return budget_dialog(*l, 9999); }, "That budget no longer exists — reload the screen."},
  };
  for (const auto& c : cases) {
    // Each refusal returns nullopt and raises an error popup with the expected text as the latest
    // one.
    EXPECT_EQ(c.open(), std::nullopt) << c.message;
    ASSERT_FALSE(popups.shown.empty());
    EXPECT_EQ(popups.shown.back().message, c.message);
    EXPECT_EQ(popups.shown.back().kind, gui::PopupKind::Error);
  }
  // Once Pets is gone too there is no expense category, so even a new budget is refused.
  l->exec("DELETE FROM categories WHERE id = " + std::to_string(pets));
  EXPECT_EQ(budget_dialog(*l), std::nullopt);
  EXPECT_EQ(popups.shown.back().message,
            "A limit needs an expense category to hang off. Add one on the Categories screen first.");
  // With every account archived, no account is left to take an opening balance.
  l->exec("UPDATE accounts SET archived = 1");
  EXPECT_EQ(opening_balances_dialog(*l), std::nullopt);
  EXPECT_EQ(popups.shown.back().message, "There are no accounts to record an opening balance against yet.");
  // None of the refusals created a payee.
  EXPECT_EQ(l.count("payees"), payees_before);
}

TEST_F(RecordDialogTest, AccountDialogStartsFromTheAccountAndKeepsARefusedFormAsTyped) {
  namespace k = account_keys;
  // 25000 pence is the £250.00 the opening field must show.
  l.set_opening(l.card, 25000);
  gui::Script script{
      act::expect_window("Edit account"),
      act::inspect([&](gui::Window& w) {
        test::screenshot(w, "account_dialog");
        EXPECT_EQ(w.focused_key(), k::NAME) << "the first field has the focus";
        EXPECT_EQ(w.text(k::NAME), "Credit Card");
        EXPECT_EQ(w.text(k::KIND), "Credit card");
        EXPECT_EQ(w.items(k::KIND).size(), 13u);
        EXPECT_EQ(w.text(k::GROUP), "Credit & loans");
        EXPECT_EQ(w.items(k::GROUP),
                  (Names{"Credit & loans", "Credit & loans", "Everyday", "Savings", "(no group)"}));
        EXPECT_TRUE(ticked(w, k::LIABILITY));
        EXPECT_EQ(w.text(k::OPENING), "£250.00");
        // Tab must visit the fields top to bottom and then Save and Cancel, with nothing skipped
        // or out of order.
        EXPECT_EQ(tab_order(w, k::NAME,
                            {k::NAME, k::KIND, k::GROUP, k::LIABILITY, k::OPENING, rk::SAVE, rk::CANCEL}),
                  (Names{k::NAME, k::KIND, k::GROUP, k::LIABILITY, k::OPENING, rk::SAVE, rk::CANCEL}));
      }),
      act::set(k::NAME, "Mortgage"),
      act::set(k::OPENING, "300"),
      act::enter(k::NAME),
      act::inspect([&](gui::Window& w) {
        EXPECT_EQ(w.text(k::NAME), "Mortgage") << "the form stays as typed";
        EXPECT_EQ(w.text(k::OPENING), "300");
      }),
      act::set(k::NAME, "Joint card"),
      act::press(rk::SAVE)};
  // The second save succeeds. The dialog returns its status line, and the only popup was the
  // earlier refusal.
  EXPECT_EQ(account_dialog(*l, l.card), "Saved Joint card.");
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].title, "Can't save");
  EXPECT_EQ(popups.shown[0].message, "an account named 'Mortgage' already exists");
  const auto card = ledger::get_account(*l, l.card);
  EXPECT_EQ(card->name, "Joint card");
  // The opening field is read in pounds: "300" becomes 30000 pence.
  EXPECT_EQ(card->opening_balance_pence, 30000);
  EXPECT_EQ(script.remaining(), 0u);
}

TEST_F(RecordDialogTest, AddAccountStartsEmptyAndEscapeCancels) {
  namespace k = account_keys;
  const auto before = l.count("accounts");
  gui::Script script{
      act::expect_window("Add an account"), act::inspect([&](gui::Window& w) {
        EXPECT_EQ(w.text(k::NAME), "");
        EXPECT_EQ(w.text(k::KIND), "Current account");
        EXPECT_EQ(w.text(k::GROUP), "(no group)");
        EXPECT_EQ(w.items(k::GROUP), (Names{"Credit & loans", "Everyday", "Savings", "(no group)"}));
        EXPECT_FALSE(ticked(w, k::LIABILITY));
        EXPECT_EQ(w.text(k::OPENING), "");
      }),
      act::set(k::NAME, "Holiday fund"), act::escape()};
  // Escape closes without saving: nullopt, and the account count is unchanged.
  EXPECT_EQ(account_dialog(*l), std::nullopt);
  EXPECT_EQ(l.count("accounts"), before);
}

TEST_F(RecordDialogTest, ChoosingATypeOfMoneyOwedTicksMoneyIOweAndTheUserMayUntickIt) {
  namespace k = account_keys;
  gui::Script script{
      act::set(k::NAME, "Visa"),
      act::set(k::KIND, "Credit card"),
      act::inspect([&](gui::Window& w) { EXPECT_TRUE(ticked(w, k::LIABILITY)); }),
      act::set(k::KIND, "Savings"),
      act::inspect([&](gui::Window& w) { EXPECT_TRUE(ticked(w, k::LIABILITY)) << "left as it is"; }),
      act::set(k::KIND, "Mortgage"),
      act::press(rk::SAVE)};
  EXPECT_EQ(account_dialog(*l), "Added Visa.");
  EXPECT_TRUE(ledger::get_account(*l, l.id_of("accounts", "Visa"))->is_liability);
  for (const char* owed : {"Credit card", "Store card", "Loan", "Mortgage", "Liability"}) {
    EXPECT_TRUE(_kind_is_owed(owed)) << owed;
  }
  for (const char* held : {"Current account", "Savings", "Cash in hand", "Property", "Pension"}) {
    EXPECT_FALSE(_kind_is_owed(held)) << held;
  }

  // Unticked by hand after choosing a card, it stays unticked.
  gui::Script untick{act::set(k::NAME, "Prepaid"), act::set(k::KIND, "Credit card"),
                     act::tick(k::LIABILITY, false), act::press(rk::SAVE)};
  EXPECT_EQ(account_dialog(*l), "Added Prepaid.");
  EXPECT_FALSE(ledger::get_account(*l, l.id_of("accounts", "Prepaid"))->is_liability);
}

TEST_F(RecordDialogTest, AnAccountOfAnUnknownKindShowsItAndCannotBeSavedUntilOneIsPicked) {
  namespace k = account_keys;
  // A stored kind outside the list is shown in readable form, but it cannot be saved until a kind
  // is picked from the list.
  l->exec("UPDATE accounts SET kind = 'foreign_CURRENCY' WHERE id = " + std::to_string(l.cash));
  gui::Script script{act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(k::KIND), "Foreign currency"); }),
                     act::press(rk::SAVE), act::set(k::KIND, "Cash in hand"), act::press(rk::SAVE)};
  EXPECT_EQ(account_dialog(*l, l.cash), "Saved Cash in Hand.");
  EXPECT_EQ(popups.messages(),
            Names{"Pick the account type from the list — 'Foreign currency' is not one of them."});
  // "Cash in hand" is stored as the kind code "cash".
  EXPECT_EQ(ledger::get_account(*l, l.cash)->kind, "cash");
}

TEST_F(RecordDialogTest, OpeningBalancesListLiveAccountsFilledWithTheirValues) {
  l.set_opening(l.savings, 150000);
  ledger::archive_account(*l, l.isa);
  // Each account's opening box is keyed by opening_key of its id.
  const std::string savings = opening_key(l.savings);
  gui::Script script{act::expect_window("Record opening balances"),
                     act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "opening_balances_dialog");
                       // 150000 pence shows as £1,500.00.
                       EXPECT_EQ(w.text(savings), "£1,500.00");
                       EXPECT_EQ(w.text(opening_key(l.current)), "£0.00");
                       EXPECT_FALSE(w.has(opening_key(l.isa))) << "live accounts only";
                       // Focus starts on the first box in table order, which is Cash in Hand's.
                       EXPECT_EQ(w.focused_key(), opening_key(l.cash)) << "the first box, in table order";
                     }),
                     act::set(savings, "nope"),
                     act::press(rk::SAVE),
                     act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(savings), "nope"); }),
                     act::set(savings, "1600"),
                     act::enter(savings)};
  EXPECT_EQ(opening_balances_dialog(*l), "Recorded opening balances for 6 account(s).");
  EXPECT_EQ(popups.messages(), Names{"'nope' is not an amount I can read for Savings Account."});
  EXPECT_EQ(ledger::get_account(*l, l.savings)->opening_balance_pence, 160000);
}

TEST_F(RecordDialogTest, CategoryDialogAddsUnderAParentAndRenameLocksKindAndParent) {
  namespace k = category_keys;
  gui::Script add{act::expect_window("Add a category"), act::inspect([&](gui::Window& w) {
                    test::screenshot(w, "category_dialog");
                    EXPECT_EQ(w.focused_key(), k::NAME);
                    EXPECT_EQ(w.text(k::KIND), "Expense");
                    EXPECT_EQ(w.items(k::KIND), (Names{"Income", "Expense"}));
                    // The parent starts blank; its list is the blank entry plus every top-level
                    // category.
                    EXPECT_EQ(w.text(k::PARENT), "");
                    EXPECT_EQ(w.items(k::PARENT).size(), 22u) << "blank, then the 21 top-level categories";
                    EXPECT_TRUE(w.is_enabled(k::KIND));
                  }),
                  act::set(k::NAME, "Bonus"), act::set(k::PARENT, "Salary"), act::press(rk::SAVE)};
  // The kind field still read Expense, yet the saved kind is income, following the parent Salary.
  EXPECT_EQ(category_dialog(*l), "Added Bonus.");
  // A child is found by parent and name joined with the separator character.
  const auto bonus = _category_named(*l, "Salary \u203A Bonus");
  ASSERT_TRUE(bonus);
  EXPECT_EQ(bonus->kind, "income");

  gui::Script rename{act::expect_window("Rename category"),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(k::NAME), "Bonus");
                       EXPECT_EQ(w.text(k::KIND), "Income");
                       EXPECT_EQ(w.text(k::PARENT), "Salary");
                       // When renaming, kind and parent are shown but cannot be changed.
                       EXPECT_FALSE(w.is_enabled(k::KIND));
                       EXPECT_FALSE(w.is_enabled(k::PARENT));
                     }),
                     act::set(k::NAME, "overtime"),
                     act::press(rk::SAVE),
                     act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(k::NAME), "overtime"); }),
                     act::set(k::NAME, "Bonuses"),
                     act::press(rk::SAVE)};
  (void)ledger::create_category(*l, "Overtime", "income", {.parent_id = l.salary});
  EXPECT_EQ(category_dialog(*l, bonus->id), "Renamed Bonus to Bonuses.");
  EXPECT_EQ(popups.messages(), Names{"a category named 'overtime' already exists there"});
  EXPECT_EQ(popups.shown[0].title, "Can't save");
}

TEST_F(RecordDialogTest, MergeDialogOffersOnlyTheSameKindAndRefusesInPlace) {
  namespace k = category_keys;
  const auto fuel = l.id_of("categories", "Fuel");
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -4000, {.category_id = fuel});
  gui::Script script{act::expect_window("Merge category"), act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "merge_dialog");
                       // No target is preselected; pressing Merge without one is refused while the
                       // dialog stays open.
                       EXPECT_EQ(w.text(k::MERGE_TARGET), "") << "the user picks the target";
                       EXPECT_EQ(w.items(k::MERGE_TARGET).size(), 16u) << "the other expense categories";
                       EXPECT_EQ(w.focused_key(), k::MERGE_TARGET);
                     }),
                     act::press(rk::MERGE), act::escape()};
  // The refusal followed by Escape leaves Fuel in place.
  EXPECT_EQ(merge_category_dialog(*l, fuel), std::nullopt);
  EXPECT_EQ(popups.messages(), Names{"Pick the category to merge into."});
  EXPECT_TRUE(ledger::get_category(*l, fuel));

  gui::Script merge{act::set(k::MERGE_TARGET, "Transport"), act::press(rk::MERGE)};
  // The merge moves Fuel's one transaction to Transport and deletes Fuel.
  EXPECT_EQ(merge_category_dialog(*l, fuel), "Merged Fuel into Transport — 1 transaction(s) moved.");
  EXPECT_FALSE(ledger::get_category(*l, fuel));
}

TEST_F(RecordDialogTest, TheAnnualTickSwitchesThePeriodListAndAnOldMonthIsStillShown) {
  namespace k = budget_keys;
  const auto old = ledger::set_budget(*l, l.groceries, "2024-02", 20000);
  gui::Script script{act::expect_window("Edit budget"),
                     act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "budget_dialog");
                       EXPECT_EQ(w.focused_key(), k::CATEGORY);
                       EXPECT_EQ(w.text(k::CATEGORY), "Groceries");
                       EXPECT_FALSE(ticked(w, k::ANNUAL));
                       EXPECT_EQ(w.text(k::PERIOD_LABEL), "Month");
                       // The list holds the 12 months before March 2026, this month and the next
                       // 3, which is 16. The stored 2024-02 is added to make 17.
                       EXPECT_EQ(w.text(k::PERIOD), "2024-02")
                           << "the stored month, though the list holds the last 12 and next 3";
                       EXPECT_EQ(w.items(k::PERIOD).size(), 17u);
                       EXPECT_EQ(w.text(k::LIMIT), "£200.00");
                     }),
                     act::tick(k::ANNUAL),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(k::PERIOD_LABEL), "Year");
                       EXPECT_EQ(w.items(k::PERIOD),
                                 (Names{"2021", "2022", "2023", "2024", "2025", "2026", "2027", "2028"}));
                       // Switching to annual picks the pinned year, not the stored budget's 2024.
                       EXPECT_EQ(w.text(k::PERIOD), "2026");
                     }),
                     act::set(k::PERIOD, "2027"),
                     act::tick(k::ANNUAL, false),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(k::PERIOD_LABEL), "Month");
                       EXPECT_EQ(w.items(k::PERIOD).size(), 16u);
                       EXPECT_EQ(w.items(k::PERIOD).front(), "2025-03");
                       // Switching back picks the pinned month, not the year chosen a moment ago.
                       // The list now has just the 16 months.
                       EXPECT_EQ(w.text(k::PERIOD), "2026-03");
                     }),
                     act::tick(k::ANNUAL),
                     act::set(k::LIMIT, "2400"),
                     act::press(rk::SAVE)};
  // The budget is saved as annual for 2026 at £2,400.00.
  EXPECT_EQ(budget_dialog(*l, old), "Groceries: £2,400.00 — annual budget for 2026.");
  const auto ids = budget_ids(*l);
  // Saving replaced the old monthly limit instead of adding a second budget.
  ASSERT_EQ(ids.size(), 1u) << "the old month limit moved";
  EXPECT_TRUE(ledger::get_budget(*l, ids[0])->is_annual);
}

TEST_F(RecordDialogTest, ANewBudgetStartsOnThisMonthAndARefusalKeepsTheForm) {
  namespace k = budget_keys;
  gui::Script script{act::expect_window("Add / update a budget"),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(k::CATEGORY), "Bank charges");
                       // A new budget starts on the pinned month with no limit.
                       EXPECT_EQ(w.text(k::PERIOD), "2026-03");
                       EXPECT_EQ(w.text(k::LIMIT), "");
                     }),
                     act::set(k::CATEGORY, "Pets"),
                     act::set(k::LIMIT, "-5"),
                     act::enter(k::LIMIT),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(k::CATEGORY), "Pets");
                       EXPECT_EQ(w.text(k::LIMIT), "-5");
                     }),
                     act::press(rk::CANCEL)};
  EXPECT_EQ(budget_dialog(*l), std::nullopt);
  EXPECT_EQ(popups.messages(), Names{"a budget limit must be more than nothing"});
  EXPECT_EQ(popups.shown[0].title, "Can't save");
  // Cancel returns nullopt and no budget was stored.
  EXPECT_EQ(l.count("budgets"), 0);
}

TEST_F(RecordDialogTest, PayeeDialogEditsTicksAndDefaultCategory) {
  namespace k = payee_keys;
  ledger::set_default_category(*l, l.tesco, l.groceries);
  ledger::set_supplier(*l, l.tesco, true);
  gui::Script script{act::expect_window("Edit payee"),
                     act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "payee_dialog");
                       EXPECT_EQ(w.focused_key(), k::NAME);
                       EXPECT_EQ(w.text(k::NAME), "Tesco");
                       EXPECT_TRUE(ticked(w, k::SUPPLIER));
                       EXPECT_FALSE(ticked(w, k::INCOME));
                       EXPECT_EQ(w.text(k::CATEGORY), "Groceries");
                       EXPECT_EQ(w.items(k::CATEGORY).front(), "");
                       // A blank choice comes first, then the same 22 entries as before.
                       EXPECT_EQ(w.items(k::CATEGORY).size(), 22u);
                     }),
                     act::set(k::NAME, "Tesco Extra"),
                     act::tick(k::INCOME),
                     act::set(k::CATEGORY, ""),
                     act::press(rk::SAVE)};
  // The summary names both ticks. A blank category removes the payee's default.
  EXPECT_EQ(payee_dialog(*l, l.tesco), "Updated Tesco Extra — Supplier & income.");
  EXPECT_EQ(ledger::get_payee(*l, l.tesco)->category_id, std::nullopt);

  gui::Script add{act::expect_window("Add a supplier / payee / income source"),
                  act::inspect([&](gui::Window& w) {
                    EXPECT_EQ(w.text(k::NAME), "");
                    EXPECT_FALSE(ticked(w, k::SUPPLIER));
                    EXPECT_EQ(w.text(k::CATEGORY), "");
                  }),
                  act::set(k::NAME, "Corner Shop"), act::tick(k::SUPPLIER), act::enter(k::NAME)};
  EXPECT_EQ(payee_dialog(*l), "Added Corner Shop — Supplier.");
}

TEST_F(RecordDialogTest, DeletingAPayeeInUseAsksWhereItsTransactionsGo) {
  namespace k = payee_keys;
  const auto row = ledger::add_transaction(*l, l.current, "2026-03-01", -500, {.payee_id = l.tesco});
  (void)ledger::void_transaction(*l, row);
  // A voided transaction still counts as a use of the payee.
  EXPECT_EQ(ledger::payee_uses(*l, l.tesco).transactions, 1) << "void rows count";
  gui::Script script{act::expect_window("Delete payee"), act::inspect([&](gui::Window& w) {
                       test::screenshot(w, "delete_payee_dialog");
                       // Every other payee can take over; the one being deleted is never offered.
                       // Here that leaves only Acme Ltd.
                       EXPECT_EQ(w.items(k::REASSIGN), Names{"Acme Ltd"});
                       EXPECT_EQ(w.text(k::REASSIGN), "Acme Ltd");
                     }),
                     act::press(rk::DELETE)};
  EXPECT_EQ(delete_payee_dialog(*l, l.tesco), "Deleted Tesco — 1 transaction moved to Acme Ltd.");
  // The voided row now belongs to Acme Ltd, the fixture's employer.
  EXPECT_EQ(ledger::get_transaction(*l, row)->payee_id, l.employer);

  // With nothing to hand over, no reassign field is built and Delete simply deletes.
  gui::Script unused{act::inspect([&](gui::Window& w) { EXPECT_FALSE(w.has(k::REASSIGN)); }),
                     act::press(rk::DELETE)};
  const auto nobody = l.add_payee("Nobody");
  EXPECT_EQ(delete_payee_dialog(*l, nobody), "Deleted Nobody.");
}

TEST_F(RecordDialogTest, APayeeOnlyASchedulePaysIsDeletedByMovingTheSchedule) {
  namespace k = payee_keys;
  const auto gym = l.add_payee("Gym");
  const auto schedule = ledger::create_schedule(*l, "monthly", l.current, -2000, {.payee_id = gym});
  gui::Script script{act::inspect([&](gui::Window& w) {
                       // A schedule alone makes the payee in use, so the reassign field appears.
                       EXPECT_TRUE(w.has(k::REASSIGN)) << "a schedule is something to hand over";
                     }),
                     act::set(k::REASSIGN, "Acme Ltd"), act::press(rk::DELETE)};
  EXPECT_EQ(delete_payee_dialog(*l, gym), "Deleted Gym — 1 recurring schedule moved to Acme Ltd.");
  EXPECT_TRUE(popups.shown.empty());
  EXPECT_FALSE(ledger::get_payee(*l, gym));
  // The schedule, not a transaction, moves to the new payee, and no popup was raised.
  EXPECT_EQ(ledger::get_schedule(*l, schedule)->payee_id, l.employer);
}

TEST_F(RecordDialogTest, DeletingTheOnlyPayeeInUseIsRefusedAndTheDialogStaysOpen) {
  // Removing Acme Ltd leaves no other payee to take Tesco's transaction.
  ledger::delete_payee(*l, l.employer);
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -500, {.payee_id = l.tesco});
  gui::Script script{act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.items(payee_keys::REASSIGN), Names{});
                       EXPECT_EQ(w.text(payee_keys::REASSIGN), "");
                     }),
                     act::press(rk::DELETE), act::expect_window("Delete payee"), act::press(rk::CANCEL)};
  EXPECT_EQ(delete_payee_dialog(*l, l.tesco), std::nullopt);
  EXPECT_EQ(popups.messages(),
            Names{"'Tesco' is used by 1 transaction — choose another payee to take them over."});
  EXPECT_EQ(popups.shown[0].title, "Can't delete");
  // Refused and cancelled, Tesco remains.
  EXPECT_TRUE(ledger::get_payee(*l, l.tesco));
}

}  // namespace
}  // namespace hb::ui
