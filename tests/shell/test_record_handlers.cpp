// The Accounts, Categories, Budgets and Payees handlers and the Home screen's
// opening balances, through the real dispatch table with scripted dialogs and
// the pop-up responder, and one walk per screen through the window loop.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/budgets.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/payees.h"
#include "ledger/transactions.h"
#include "shell/handlers/records.h"
#include "shell/loop.h"
#include "support/fixture_ledger.h"
#include "support/handler_fixture.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/dialogs/records.h"
#include "ui/home.h"
#include "ui/screens/accounts.h"
#include "ui/screens/budgets.h"
#include "ui/screens/categories.h"
#include "ui/screens/payees.h"

namespace hb::shell {
namespace {

namespace act = gui::act;
namespace rk = ui::record_keys;
using Names = std::vector<std::string>;

// Returns the index of id in ids by subtracting begin from the result of std::find; when id is
// absent, find yields end and the result is ids.size(). For ids {5, 9, 12}, id 9 gives 1 and id 7
// gives 3.
template <class Id>
int row_of(const std::vector<Id>& ids, Id id) {
  return static_cast<int>(std::find(ids.begin(), ids.end(), id) - ids.begin());
}

// Adds nothing to the shared handler fixture, whose ledger l, state, popups and act_on every test
// below uses.
struct RecordHandlerTest : test::HandlerFixture {};

// For each screen, the selection is missing or does not name a record, and the handler answers
// with exactly one pop-up. Accounts, Categories and Budgets navigate back to their own screen,
// while Payees returns nullopt and stays put.
TEST_F(RecordHandlerTest, WithoutASelectionEachScreenAsksForOne) {
  // The table pairs the event and pane with the selection sent, the expected outcome, and the one
  // pop-up's text and kind. Row 40 on Accounts is far past the list and is treated as no
  // selection. Row 2 on Payees is past the two fixture payees (Acme Ltd, Tesco), yet it gives the
  // not-found Error instead.
  const struct {
    const char* event;
    gui::Layout pane;
    gui::Values selection;
    std::optional<Outcome> outcome;
    const char* message;
    bool error;
  } cases[] = {
      {"ACT:EDIT_ACCOUNT",
       ui::accounts_pane(*l),
       {},
       Outcome::nav("ACCOUNTS"),
       "Select an account from the list first.",
       false},
      {"ACT:ARCHIVE_ACCOUNT",
       ui::accounts_pane(*l),
       {{ui::ACCOUNTS_TABLE, gui::Rows{40}}},
       Outcome::nav("ACCOUNTS"),
       "Select an account from the list first.",
       false},
      {"ACT:EDIT_CAT",
       ui::categories_pane(*l),
       {},
       Outcome::nav("CATEGORIES"),
       "Select a category from the list first.",
       false},
      {"ACT:MERGE_CAT",
       ui::categories_pane(*l),
       {},
       Outcome::nav("CATEGORIES"),
       "Select a category from the list first.",
       false},
      {"ACT:DEL_BUDGET",
       ui::budgets_pane(*l),
       {},
       Outcome::nav("BUDGETS"),
       "Select a budget from the list first.",
       false},
      {"ACT:EDIT_PAYEE", ui::payees_pane(*l), {}, std::nullopt, "Select a payee from the list first.", false},
      {"ACT:DELETE_PAYEE",
       ui::payees_pane(*l),
       {},
       std::nullopt,
       "Select a payee from the list first.",
       false},
      {"ACT:EDIT_PAYEE",
       ui::payees_pane(*l),
       {{ui::PAY_TABLE, gui::Rows{2}}},
       std::nullopt,
       "That payee could not be found — reload the screen.",
       true},
  };
  for (const auto& c : cases) {
    // Clearing before each case means the size check below counts only that case's pop-up.
    popups.shown.clear();
    EXPECT_EQ(act_on(c.event, c.pane, c.selection), c.outcome) << c.event;
    // ASSERT stops the case before shown[0] is read from an empty list.
    ASSERT_EQ(popups.shown.size(), 1u) << c.event;
    EXPECT_EQ(popups.shown[0].message, c.message);
    EXPECT_EQ(popups.shown[0].kind, c.error ? gui::PopupKind::Error : gui::PopupKind::Message);
  }
}

// Archiving a live account needs a Yes. Running the same action on an archived account, picked
// from the full list, restores it without asking.
TEST_F(RecordHandlerTest, ArchivingAsksFirstAndBringingBackDoesNot) {
  // A note set beforehand lets the No branch show that the note is left as it was.
  state.set(KEY_ACCOUNT_NOTE, "earlier");
  // The row is looked up in the live list because the pane below is built without archived
  // accounts.
  const gui::Values pick_card = {{ui::ACCOUNTS_TABLE, gui::Rows{row_of(ui::account_ids(*l), l.card)}}};
  // The responder replies No to the next confirmation, so the account must stay live.
  popups.answer_no();
  EXPECT_EQ(act_on("ACT:ARCHIVE_ACCOUNT", ui::accounts_pane(*l), pick_card), Outcome::nav("ACCOUNTS"));
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].title, "Archive account");
  EXPECT_EQ(popups.shown[0].message,
            "Archive “Credit Card”?\n\nIts history stays exactly as it is and it can be brought back at any "
            "time. It "
            "just drops off the home screen and out of your balances.");
  EXPECT_FALSE(ledger::get_account(*l, l.card)->archived);
  EXPECT_EQ(state.text(KEY_ACCOUNT_NOTE), "earlier") << "No leaves the note as it was";

  // With Yes the same selection archives the card and replaces the note.
  popups.answer_yes();
  EXPECT_EQ(act_on("ACT:ARCHIVE_ACCOUNT", ui::accounts_pane(*l), pick_card), Outcome::nav("ACCOUNTS"));
  EXPECT_TRUE(ledger::get_account(*l, l.card)->archived);
  EXPECT_EQ(state.text(KEY_ACCOUNT_NOTE),
            "Archived Credit Card — switch Show to “All (incl. archived)” to bring it back.");

  // The Show filter: the handler keeps the label, and selections map through the full list.
  EXPECT_EQ(act_on(ui::ACCT_FILTER, ui::accounts_pane(*l),
                   {{ui::ACCT_FILTER, std::string("All (incl. archived)")}}),
            Outcome::nav("ACCOUNTS"));
  // The filter event stores the label text itself in state, not a code.
  EXPECT_EQ(state.text(KEY_ACCOUNTS_FILTER), "All (incl. archived)");
  // Passing true includes archived accounts, so the card's row is found in the same list the full
  // pane shows.
  const auto all = ui::account_ids(*l, true);
  EXPECT_EQ(act_on("ACT:ARCHIVE_ACCOUNT", ui::accounts_pane(*l, true),
                   {{ui::ACCOUNTS_TABLE, gui::Rows{row_of(all, l.card)}}}),
            Outcome::nav("ACCOUNTS"));
  // The count is still two (one No, one Yes), so the restore added no question.
  EXPECT_EQ(popups.shown.size(), 2u) << "bringing back asks nothing";
  EXPECT_FALSE(ledger::get_account(*l, l.card)->archived);
  EXPECT_EQ(state.text(KEY_ACCOUNT_NOTE),
            "Brought Credit Card back — it counts towards your balances again.");
  // The helper is called directly with an id absent from the ledger. It returns nullopt and
  // reports the not-found message.
  EXPECT_EQ(_archive_account(*l, 9999), std::nullopt);
  EXPECT_EQ(popups.shown.back().message, "That account could not be found — reload the screen.");
}

// With Current Account archived and the filter showing all, row 2 is Cash ISA. In the live list it
// would be Savings Account, so the name in the dialog proves the row was mapped through the full
// list.
TEST_F(RecordHandlerTest, EditingTheThirdRowOfTheFullListEditsTheThirdAccountShown) {
  ledger::archive_account(*l, l.current);
  state.set(KEY_ACCOUNTS_FILTER, "All (incl. archived)");
  gui::Script script{
      act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(ui::account_keys::NAME), "Cash ISA"); }),
      act::press(rk::CANCEL)};
  // Live: Cash in Hand, Cash ISA, Savings Account; with archived: Cash in Hand, Current Account, Cash ISA.
  EXPECT_EQ(act_on("ACT:EDIT_ACCOUNT", ui::accounts_pane(*l, true), {{ui::ACCOUNTS_TABLE, gui::Rows{2}}}),
            Outcome::nav("ACCOUNTS"));
  // Zero remaining steps shows the dialog opened and consumed both scripted steps.
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_FALSE(state.contains(KEY_ACCOUNT_NOTE)) << "a cancelled dialog leaves no note";
}

// A budget whose category row no longer exists is named "(a deleted category)" in both the
// question and the note.
TEST_F(RecordHandlerTest, RemovingABudgetAsksAndNamesADeletedCategory) {
  (void)ledger::set_budget(*l, l.groceries, "2026-03", 25000);
  // Foreign keys are switched off only so a budget can point at category 9999, which does not
  // exist, and switched back on straight after.
  l->exec("PRAGMA foreign_keys = OFF");
  l->exec(
      "INSERT INTO budgets (category_id, period, limit_pence, is_annual) VALUES (9999, '2026', 12000, 1)");
  l->exec("PRAGMA foreign_keys = ON");
  // The orphan is expected at row 1, after the Groceries March budget, so removing it leaves that
  // one.
  const gui::Values orphan = {{ui::BUDGETS_TABLE, gui::Rows{1}}};
  popups.answer_no();
  EXPECT_EQ(act_on("ACT:DEL_BUDGET", ui::budgets_pane(*l), orphan), Outcome::nav("BUDGETS"));
  EXPECT_EQ(popups.shown.back().title, "Remove budget");
  // 12000 pence is shown as £120.00, and the annual budget's period is the bare year 2026.
  EXPECT_EQ(popups.shown.back().message, "Remove the £120.00 limit on (a deleted category) for 2026?");
  // No leaves both budgets in place.
  EXPECT_EQ(ui::budget_ids(*l).size(), 2u);

  popups.answer_yes();
  EXPECT_EQ(act_on("ACT:DEL_BUDGET", ui::budgets_pane(*l), orphan), Outcome::nav("BUDGETS"));
  EXPECT_EQ(ui::budget_ids(*l).size(), 1u);
  EXPECT_EQ(state.text(KEY_BUDGET_NOTE), "Removed the (a deleted category) limit for 2026.");
}

// ADD_BUDGET with a row selected opens "Edit budget" filled from that row. Without a selection it
// opens the empty "Add / update a budget" dialog. 9000 pence appears as £90.00.
TEST_F(RecordHandlerTest, AddOrUpdateABudgetOpensOnTheSelectedRowOrEmpty) {
  (void)ledger::set_budget(*l, l.utilities, "2026-02", 9000);
  gui::Script script{
      act::expect_window("Edit budget"),
      act::inspect([](gui::Window& w) { EXPECT_EQ(w.text(ui::budget_keys::LIMIT), "£90.00"); }),
      act::press(rk::CANCEL), act::expect_window("Add / update a budget"), act::press(rk::CANCEL)};
  EXPECT_EQ(act_on("ACT:ADD_BUDGET", ui::budgets_pane(*l), {{ui::BUDGETS_TABLE, gui::Rows{0}}}),
            Outcome::nav("BUDGETS"));
  EXPECT_EQ(act_on("ACT:ADD_BUDGET", ui::budgets_pane(*l)), Outcome::nav("BUDGETS"));
  EXPECT_TRUE(popups.shown.empty()) << "no alert without a selection";
}

// The role is changed by the filter's own event. The edit then maps row 1 through the list
// narrowed to income sources.
TEST_F(RecordHandlerTest, ThePayeeFilterIsAppliedOnlyByItsButtonAndSelectionsFollowIt) {
  const auto pension = ledger::create_payee(*l, "Pension Co", {.is_income_source = true});
  (void)ledger::create_payee(*l, "Bakery", {.is_supplier = true});
  ledger::set_income_source(*l, l.employer, true);
  // The label "Income sources" is stored as the role code "income".
  EXPECT_EQ(act_on("ACT:PAY_FILTER", ui::payees_pane(*l), {{ui::PAY_FILTER, std::string("Income sources")}}),
            Outcome::nav("PAYEES"));
  EXPECT_EQ(state.text(KEY_PAY_ROLE), "income");

  // Row 1 of the narrowed list (Acme Ltd, Pension Co) is Pension Co, not Bakery.
  gui::Script script{
      act::inspect([](gui::Window& w) { EXPECT_EQ(w.text(ui::payee_keys::NAME), "Pension Co"); }),
      act::set(ui::payee_keys::NAME, "Pension Trust"), act::press(rk::SAVE)};
  EXPECT_EQ(act_on("ACT:EDIT_PAYEE", ui::payees_pane(*l, std::nullopt, std::string("income")),
                   {{ui::PAY_TABLE, gui::Rows{1}}}),
            Outcome::nav("PAYEES"));
  // The saved rename reached Pension Co, so row 1 did not resolve to Bakery from the unfiltered
  // list.
  EXPECT_EQ(ledger::get_payee(*l, pension)->name, "Pension Trust");
  EXPECT_EQ(state.text(KEY_PAYEE_NOTE), "Updated Pension Trust — Income source.");

  // "Everyone" removes the role key instead of storing a value.
  EXPECT_EQ(act_on("ACT:PAY_FILTER", ui::payees_pane(*l), {{ui::PAY_FILTER, std::string("Everyone")}}),
            Outcome::nav("PAYEES"));
  EXPECT_FALSE(state.contains(KEY_PAY_ROLE));
}

// A saved opening-balances dialog from Home navigates back to Home and writes the Home note.
TEST_F(RecordHandlerTest, OpeningBalancesFromHomeLeaveAHomeNote) {
  state.set(KEY_SCREEN, "HOME");
  // The amount with a thousands comma, "1,234.56", is read as 123456 pence.
  gui::Script script{act::set(ui::opening_key(l.current), "1,234.56"), act::press(rk::SAVE)};
  EXPECT_EQ(act_on("ACT:OPENING", ui::home::layout(*l)), Outcome::nav("HOME"));
  // The note counts 7 accounts, all the fixture's live accounts, although only one field was
  // changed.
  EXPECT_EQ(state.text(KEY_HOME_NOTE), "Recorded opening balances for 7 account(s).");
  EXPECT_EQ(ledger::get_account(*l, l.current)->opening_balance_pence, 123456);
}

// ---- one walk per screen through the window loop -----------------------------------

TEST_F(RecordHandlerTest, AccountsWalkAddsEditsAndArchives) {
  // The recorded screen decides which screen the window loop opens on.
  state.set(KEY_SCREEN, "ACCOUNTS");
  {
    gui::Script script{act::press("ACT:ADD_ACCOUNT"),
                       act::expect_window("Add an account"),
                       act::set(ui::account_keys::NAME, "Holiday Fund"),
                       act::set(ui::account_keys::KIND, "Savings"),
                       act::set(ui::account_keys::GROUP, "Savings"),
                       act::set(ui::account_keys::OPENING, "400"),
                       act::press(rk::SAVE)};
    // Each walk runs the real loop until the script's steps are used. The outcome names the screen
    // it returns to.
    EXPECT_EQ(run(*l, state), Outcome::nav("ACCOUNTS"));
  }
  const auto fund = ledger::get_raw(*l, "Holiday Fund");
  ASSERT_TRUE(fund);
  // "400" is whole pounds, so it is stored as 40000 pence.
  EXPECT_EQ(fund->opening_balance_pence, 40000);
  EXPECT_EQ(fund->group_name, "Savings");
  EXPECT_EQ(state.text(KEY_ACCOUNT_NOTE), "Added Holiday Fund.");
  {
    // The row is found after the add because the new account's position depends on the list's
    // ordering.
    const int row = row_of(ui::account_ids(*l), fund->id);
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "accounts_window");
                         EXPECT_EQ(w.text(ui::ACCT_NOTE), "Added Holiday Fund.");
                         // Column 0 of a table row holds the account name.
                         EXPECT_EQ(w.row(ui::ACCOUNTS_TABLE, row).at(0), "Holiday Fund");
                       }),
                       act::select(ui::ACCOUNTS_TABLE, {row}),
                       act::press("ACT:EDIT_ACCOUNT"),
                       act::expect_window("Edit account"),
                       act::set(ui::account_keys::NAME, "Holiday Pot"),
                       act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("ACCOUNTS"));
  }
  EXPECT_EQ(ledger::get_account(*l, fund->id)->name, "Holiday Pot");
  // Renaming leaves the opening balance as it was.
  EXPECT_EQ(ledger::get_account(*l, fund->id)->opening_balance_pence, 40000);
  {
    popups.answer_yes();
    gui::Script script{act::select(ui::ACCOUNTS_TABLE, {row_of(ui::account_ids(*l), fund->id)}),
                       act::press("ACT:ARCHIVE_ACCOUNT")};
    EXPECT_EQ(run(*l, state), Outcome::nav("ACCOUNTS"));
  }
  EXPECT_TRUE(ledger::get_account(*l, fund->id)->archived);
  // The archived fund drops out of the live list, leaving the fixture's 7 accounts.
  EXPECT_EQ(ui::account_ids(*l).size(), 7u);
}

// Adds a category, renames it, then merges it into Pets, which moves its transactions.
TEST_F(RecordHandlerTest, CategoriesWalkAddsRenamesAndMerges) {
  state.set(KEY_SCREEN, "CATEGORIES");
  {
    gui::Script script{act::press("ACT:ADD_CAT"), act::set(ui::category_keys::NAME, "Vet"),
                       act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("CATEGORIES"));
  }
  const auto vet = ui::_category_named(*l, "Vet");
  ASSERT_TRUE(vet);
  // A category added with only a name comes out as kind "expense".
  EXPECT_EQ(vet->kind, "expense");
  (void)ledger::add_transaction(*l, l.current, "2026-03-10", -6000, {.category_id = vet->id});
  {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "categories_window");
                         EXPECT_EQ(w.text(ui::CAT_NOTE), "Added Vet.");
                       }),
                       act::select(ui::CATEGORIES_TABLE, {row_of(ui::category_ids(*l), vet->id)}),
                       act::press("ACT:EDIT_CAT"),
                       act::expect_window("Rename category"),
                       act::set(ui::category_keys::NAME, "Vet bills"),
                       act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("CATEGORIES"));
  }
  // The rename keeps the category's id.
  EXPECT_EQ(ledger::get_category(*l, vet->id)->name, "Vet bills");
  {
    gui::Script script{act::select(ui::CATEGORIES_TABLE, {row_of(ui::category_ids(*l), vet->id)}),
                       act::press("ACT:MERGE_CAT"), act::expect_window("Merge category"),
                       act::set(ui::category_keys::MERGE_TARGET, "Pets"), act::press(rk::MERGE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("CATEGORIES"));
  }
  // After the merge the source category no longer exists.
  EXPECT_FALSE(ledger::get_category(*l, vet->id));
  EXPECT_EQ(state.text(KEY_CATEGORY_NOTE), "Merged Vet bills into Pets — 1 transaction(s) moved.");
  // This is the only transaction in the ledger, so the front row is the one that was moved.
  EXPECT_EQ(ledger::recent_transactions(*l).front().category_name, "Pets");
}

TEST_F(RecordHandlerTest, BudgetsWalkAddsUpdatesAndRemoves) {
  state.set(KEY_SCREEN, "BUDGETS");
  {
    gui::Script script{act::press("ACT:ADD_BUDGET"), act::set(ui::budget_keys::CATEGORY, "Groceries"),
                       act::set(ui::budget_keys::LIMIT, "250"), act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("BUDGETS"));
  }
  // "250" becomes a single budget of 25000 pence shown as £250.00.
  ASSERT_EQ(ui::budget_ids(*l).size(), 1u);
  const auto id = ui::budget_ids(*l).front();
  EXPECT_EQ(ledger::get_budget(*l, id)->period, "2026-03");
  {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "budgets_window");
                         EXPECT_EQ(w.text(ui::BUD_NOTE), "Groceries: £250.00 — budget for 2026-03.");
                       }),
                       act::select(ui::BUDGETS_TABLE, {0}),
                       act::press("ACT:ADD_BUDGET"),
                       act::expect_window("Edit budget"),
                       act::set(ui::budget_keys::PERIOD, "2026-04"),
                       act::set(ui::budget_keys::LIMIT, "275"),
                       act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("BUDGETS"));
  }
  // One budget remains, now on April at 27500 pence, and March has none.
  ASSERT_EQ(ui::budget_ids(*l).size(), 1u) << "moved to April, not copied";
  EXPECT_EQ(ledger::get_budget_for_month(*l, l.groceries, "2026-04"), 27500);
  EXPECT_EQ(ledger::get_budget_for_month(*l, l.groceries, "2026-03"), std::nullopt);
  {
    popups.answer_yes();
    gui::Script script{act::select(ui::BUDGETS_TABLE, {0}), act::press("ACT:DEL_BUDGET")};
    EXPECT_EQ(run(*l, state), Outcome::nav("BUDGETS"));
  }
  // The question quotes the updated limit and period, so it reads the budget as it now stands.
  EXPECT_EQ(popups.shown.back().message, "Remove the £275.00 limit on Groceries for 2026-04?");
  EXPECT_TRUE(ui::budget_ids(*l).empty());
  EXPECT_EQ(state.text(KEY_BUDGET_NOTE), "Removed the Groceries limit for 2026-04.");
}

// The Tesco transaction written first gives the delete something to reassign to the new payee.
TEST_F(RecordHandlerTest, PayeesWalkAddsEditsAndDeletes) {
  state.set(KEY_SCREEN, "PAYEES");
  const auto row = ledger::add_transaction(*l, l.current, "2026-03-10", -1500, {.payee_id = l.tesco});
  {
    gui::Script script{act::press("ACT:ADD_PAYEE"), act::set(ui::payee_keys::NAME, "Corner Shop"),
                       act::tick(ui::payee_keys::SUPPLIER), act::set(ui::payee_keys::CATEGORY, "Groceries"),
                       act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("PAYEES"));
  }
  auto ids = ui::payee_ids(*l);
  ASSERT_EQ(ids.size(), 3u);
  const auto shop = ids[1];  // Acme Ltd, Corner Shop, Tesco
  // The category picked by name in the add dialog is stored as the Groceries id.
  EXPECT_EQ(ledger::get_payee(*l, shop)->category_id, l.groceries);
  {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "payees_window");
                         EXPECT_EQ(w.text(ui::PAY_NOTE), "Added Corner Shop — Supplier.");
                       }),
                       act::select(ui::PAY_TABLE, {1}),
                       act::press("ACT:EDIT_PAYEE"),
                       act::expect_window("Edit payee"),
                       act::tick(ui::payee_keys::INCOME),
                       act::press(rk::SAVE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("PAYEES"));
  }
  // Ticking Income on edit adds that role to the supplier.
  EXPECT_TRUE(ledger::get_payee(*l, shop)->is_income_source);
  {
    // Row 2 is Tesco. The delete dialog reassigns its transactions to Corner Shop before removing
    // it.
    gui::Script script{act::select(ui::PAY_TABLE, {2}), act::press("ACT:DELETE_PAYEE"),
                       act::expect_window("Delete payee"), act::set(ui::payee_keys::REASSIGN, "Corner Shop"),
                       act::press(rk::DELETE)};
    EXPECT_EQ(run(*l, state), Outcome::nav("PAYEES"));
  }
  EXPECT_FALSE(ledger::get_payee(*l, l.tesco));
  // The transaction now points at Corner Shop's id, and the note counts one moved row.
  EXPECT_EQ(ledger::get_transaction(*l, row)->payee_id, shop);
  EXPECT_EQ(state.text(KEY_PAYEE_NOTE), "Deleted Tesco — 1 transaction moved to Corner Shop.");
}

}  // namespace
}  // namespace hb::shell
