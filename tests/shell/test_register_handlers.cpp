// The Register, Transactions and Transfers handlers, driven through the real
// dispatch table with scripted windows and the pop-up responder, and one walk
// through the window loop: add, edit, void, transfer, reconcile.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/clock.h"
#include "ledger/paths.h"
#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "shell/handlers/register.h"
#include "shell/loop.h"
#include "support/fixture_ledger.h"
#include "support/handler_fixture.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/screens/register.h"
#include "ui/screens/transactions.h"
#include "ui/screens/transfers.h"

namespace hb::shell {
namespace {

namespace act = gui::act;
using Names = std::vector<std::string>;

// Adds ledger queries used as evidence: live transaction count, newest id and undo snapshots.
struct HandlerTest : test::HandlerFixture {
  // Counts rows whose status is 'normal', so each void lowers it by one per row.
  std::int64_t count_normal() {
    return l->execAndGet("SELECT COUNT(*) FROM transactions WHERE status = 'normal'").getInt64();
  }
  // The highest id is the row written last, because new rows get larger ids.
  std::int64_t last_id() { return l->execAndGet("SELECT MAX(id) FROM transactions").getInt64(); }
  // Counts backups labelled "pre-action", the undo points taken before a changing action. Each
  // match adds 1 through the bool-to-int conversion.
  int pre_action_snapshots() {
    int n = 0;
    for (const auto& entry : ledger::list_backups(paths::backups_dir())) n += entry.label == "pre-action";
    return n;
  }
};

// Builds a complete transfer form with a fixed valid date. The memo defaults to empty so the
// handler's default memos apply.
gui::Values transfer_form(const char* from, const char* to, const char* amount, const char* memo = "") {
  return {{"-FROM-", std::string(from)},
          {"-TO-", std::string(to)},
          {"-AMOUNT-", std::string(amount)},
          {"-DATE-", std::string("2026-03-31")},
          {"-MEMO-", std::string(memo)}};
}

// Each bad form makes do_transfer return nullopt with an Error pop-up. The "Nowhere"/"Nowhere"
// case is refused as the same account before any lookup, while "Gone" reaches the lookup.
TEST_F(HandlerTest, DoTransferRefusesBadFormsAndWritesNothing) {
  const struct {
    gui::Values form;
    const char* message;
  } cases[] = {
      {transfer_form("", "Savings Account", "10"), "Choose both a 'From' and a 'To' account."},
      {transfer_form("Nowhere", "Nowhere", "10"), "A transfer needs two different accounts."},
      {transfer_form("Current Account", "Gone", "10"),
       "That account could not be found — reload the screen."},
      {transfer_form("Current Account", "Savings Account", "abc"), "Amount: bad amount: 'abc'"},
      {transfer_form("Current Account", "Savings Account", ""), "Amount: amount is empty"},
      {transfer_form("Current Account", "Savings Account", "0"), "The amount must be more than zero."},
      {transfer_form("Current Account", "Savings Account", "-5"), "The amount must be more than zero."},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(do_transfer(*l, c.form), std::nullopt) << c.message;
    ASSERT_FALSE(popups.shown.empty());
    EXPECT_EQ(popups.shown.back().message, c.message);
    EXPECT_EQ(popups.shown.back().kind, gui::PopupKind::Error);
  }
  // An impossible date passes the form checks and fails later. Its message carries the "Transfer
  // failed:" prefix, which the form checks do not use.
  gui::Values bad_date = transfer_form("Current Account", "Savings Account", "10");
  bad_date["-DATE-"] = std::string("31/02/2026");
  EXPECT_EQ(do_transfer(*l, bad_date), std::nullopt);
  EXPECT_TRUE(popups.shown.back().message.starts_with("Transfer failed: Date: could not read '31/02/2026'"))
      << popups.shown.back().message;
  // None of the refused forms wrote a row.
  EXPECT_EQ(l.count("transactions"), 0);
}

// "£250" is accepted with its pound sign. The status names accounts only, and empty memos become
// "Transfer to …" and "Transfer from …".
TEST_F(HandlerTest, DoTransferWritesThePairWithDefaultMemos) {
  const auto status = do_transfer(*l, transfer_form("Current Account", "Savings Account", "£250"));
  // The mirror leg is the last row written, and the canonical leg is taken as the one id below it.
  const auto mirror = last_id();
  const auto canonical = mirror - 1;
  ASSERT_TRUE(status);
  EXPECT_EQ(*status, "Transferred £250.00 from Current Account to Savings Account.") << "no internal ids";
  EXPECT_EQ(ledger::get_transaction(*l, canonical)->memo, "Transfer to Savings Account");
  EXPECT_EQ(ledger::get_transaction(*l, mirror)->memo, "Transfer from Current Account");
  EXPECT_EQ(ledger::get_transaction(*l, mirror)->account_id, l.savings);
  EXPECT_TRUE(popups.shown.empty());
}

TEST_F(HandlerTest, MakeTransferNavigatesOnSuccessAndKeepsTheScreenOnARefusal) {
  state.set(KEY_SCREEN, "TRANSFERS");
  const gui::Layout pane = ui::transfers_pane(*l);
  // Only the amount is passed, and the reported fault is the zero amount, not a missing account.
  // So From and To are filled here without being passed.
  EXPECT_EQ(act_on("ACT:DO_TRANSFER", pane, {{"-AMOUNT-", std::string("0")}}), std::nullopt);
  EXPECT_EQ(popups.messages(), Names{"The amount must be more than zero."});

  // The memo " pot " is stored trimmed as "pot".
  EXPECT_EQ(
      act_on("ACT:DO_TRANSFER", pane, {{"-AMOUNT-", std::string("12")}, {"-MEMO-", std::string(" pot ")}}),
      Outcome::nav("TRANSFERS"));
  EXPECT_EQ(popups.shown.size(), 1u) << "success is told on the status line, not in a box";
  EXPECT_TRUE(state.text_or(KEY_STATUS_NOTE).starts_with("Transferred £12.00 from "))
      << state.text_or(KEY_STATUS_NOTE);
  EXPECT_EQ(ledger::get_transaction(*l, last_id())->memo, "pot");
  // The refused transfer changed nothing, so its undo point is the next one's too.
  EXPECT_EQ(pre_action_snapshots(), 1) << "a changing action, refused or not";
  // The newest undo snapshot is opened read-only. It has no "pot" row, so it was taken before the
  // transfer wrote.
  ledger::Db undo_point(*ledger::newest_snapshot(paths::backups_dir()), SQLite::OPEN_READONLY);
  EXPECT_EQ(undo_point.execAndGet("SELECT COUNT(*) FROM transactions WHERE memo = 'pot'").getInt(), 0);
}

// Voiding a transfer leg also voids its partner, and the total counts each row once.
TEST_F(HandlerTest, VoidingSelectedRowsTakesTransferPartnersAlong) {
  state.set(KEY_SCREEN, "REGISTER");
  const auto a = ledger::add_transaction(*l, l.current, "2026-03-01", -100);
  const auto b = ledger::add_transaction(*l, l.current, "2026-03-02", -200);
  const auto pair = ledger::make_transfer(*l, l.current, l.savings, "2026-03-03", 300);
  (void)a;
  (void)b;
  const gui::Layout pane = ui::register_pane(*l, "Current Account");
  // The register lists newest first: the transfer's canonical leg dated 03-03, then b, then a.
  ASSERT_EQ(ui::register_ids(*l, "Current Account"), (std::vector<std::int64_t>{pair.canonical_id, b, a}));

  popups.answer_no();
  EXPECT_EQ(act_on("ACT:VOID_TX", pane, {{ui::REG_TABLE, gui::Rows{0, 1, 2}}}), std::nullopt);
  EXPECT_EQ(popups.shown.at(0).title, "Void transaction");
  EXPECT_EQ(
      popups.shown.at(0).message,
      "Void 3 transactions?\n\nThis keeps your books balanced. You can step back afterwards with Undo last "
      "change on the Settings screen.");
  // No leaves all four rows live: a, b and both transfer legs.
  EXPECT_EQ(count_normal(), 4) << "No leaves everything";

  popups.answer_yes();
  // Row 7 is past the three shown rows and adds nothing. The four voided rows are a, b and both
  // legs.
  EXPECT_EQ(act_on("ACT:VOID_TX", pane, {{ui::REG_TABLE, gui::Rows{0, 1, 2, 7}}}), Outcome::nav("REGISTER"));
  EXPECT_EQ(state.text(KEY_STATUS_NOTE), "Voided 4 transactions.") << "the partner leg counts once";
  // Only the two confirmations were shown, one answered No and one answered Yes.
  EXPECT_EQ(popups.shown.size(), 2u) << "only the two questions";
  EXPECT_EQ(count_normal(), 0);
}

// When both legs are selected, the partner already among the picks is not counted again, so the
// total is 2.
TEST_F(HandlerTest, VoidingBothLegsCountsTwoAndNothingSelectedIsRefused) {
  const auto pair = ledger::make_transfer(*l, l.current, l.savings, "2026-03-03", 300);
  const gui::Layout pane = ui::transactions_pane(*l);
  // With no selection the handler refuses with a message and returns nullopt.
  EXPECT_EQ(act_on("ACT:VOID_TX", pane), std::nullopt);
  EXPECT_EQ(popups.messages(), Names{"Select a transaction to void first."});

  popups.answer_yes();
  EXPECT_EQ(act_on("ACT:VOID_TX", pane, {{ui::TX_TABLE, gui::Rows{0, 1}}}), Outcome::nav("TRANSACTIONS"))
      << "TRANSACTIONS when no screen is recorded";
  EXPECT_EQ(state.text(KEY_STATUS_NOTE), "Voided 2 transactions.");
  EXPECT_TRUE(ledger::get_transaction(*l, pair.mirror_id)->is_void());
}

// No selection, a row past the single-row table, and an empty layout all give the same request.
TEST_F(HandlerTest, EditWithoutASelectionAsksForOneAndKeepsTheWindow) {
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -100);
  EXPECT_EQ(act_on("ACT:EDIT_TX", ui::register_pane(*l, "Current Account")), std::nullopt);
  EXPECT_EQ(act_on("ACT:EDIT_TX", ui::transactions_pane(*l), {{ui::TX_TABLE, gui::Rows{5}}}), std::nullopt);
  EXPECT_EQ(act_on("ACT:EDIT_TX", gui::Layout{}), std::nullopt);
  EXPECT_EQ(popups.messages(),
            (Names{"Select a transaction to edit first.", "Select a transaction to edit first.",
                   "Select a transaction to edit first."}));
}

// With voided rows hidden, the shown rows are top, second and first, so row 2 is first.
TEST_F(HandlerTest, EditingTheThirdShownRowOfAFilteredRegisterEditsThatRow) {
  state.set(KEY_SCREEN, "REGISTER");
  state.set(KEY_REGISTER_HIDE_VOIDED, true);
  const auto first = ledger::add_transaction(*l, l.current, "2026-03-01", -100);
  const auto second = ledger::add_transaction(*l, l.current, "2026-03-02", -200);
  const auto hidden = ledger::add_transaction(*l, l.current, "2026-03-03", -300);
  const auto top = ledger::add_transaction(*l, l.current, "2026-03-04", -400);
  (void)ledger::void_transaction(*l, hidden);
  (void)top;
  (void)second;
  // The dialog shows first's -100 pence as 1.00. Entering 1.50 keeps it an expense, so the stored
  // value is -150.
  gui::Script script{act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text("-AMOUNT-"), "1.00"); }),
                     act::set("-AMOUNT-", "1.50"), act::press("-SAVE-")};
  EXPECT_EQ(act_on("ACT:EDIT_TX", ui::register_pane(*l, "Current Account"), {{ui::REG_TABLE, gui::Rows{2}}}),
            Outcome::nav("REGISTER"));
  EXPECT_EQ(ledger::get_transaction(*l, first)->amount_pence, -150);
  EXPECT_TRUE(popups.shown.empty());
  EXPECT_EQ(state.text(KEY_STATUS_NOTE), "Transaction updated.");
}

// Editing a cleared row needs a Yes. No keeps it cleared and unedited, and a changed amount then
// clears the tick.
TEST_F(HandlerTest, EditingAReconciledRowAsksFirstAndANewAmountClearsItsTick) {
  state.set(KEY_SCREEN, "REGISTER");
  const auto row = ledger::add_transaction(*l, l.current, "2026-03-01", -100);
  // set_cleared is passed an array of ids.
  const std::int64_t ticked[] = {row};
  (void)ledger::set_cleared(*l, ticked);
  popups.answer_no();
  EXPECT_EQ(act_on("ACT:EDIT_TX", ui::register_pane(*l, "Current Account"), {{ui::REG_TABLE, gui::Rows{0}}}),
            std::nullopt);
  EXPECT_EQ(popups.shown.at(0).title, "Edit reconciled transaction");
  EXPECT_TRUE(ledger::get_transaction(*l, row)->cleared);

  popups.answer_yes();
  gui::Script script{act::set("-AMOUNT-", "1.50"), act::press("-SAVE-")};
  EXPECT_EQ(act_on("ACT:EDIT_TX", ui::register_pane(*l, "Current Account"), {{ui::REG_TABLE, gui::Rows{0}}}),
            Outcome::nav("REGISTER"));
  EXPECT_EQ(ledger::get_transaction(*l, row)->amount_pence, -150);
  EXPECT_FALSE(ledger::get_transaction(*l, row)->cleared) << "it no longer matches the statement";
}

// The dialog opens on the row's own account, Credit Card. A positive 4000 there is shown with
// Income unticked.
TEST_F(HandlerTest, TheTransactionsTableEditsOnTheRowsOwnAccount) {
  state.set(KEY_SCREEN, "TRANSACTIONS");
  const auto card_row = ledger::add_transaction(*l, l.card, "2026-03-01", 4000);
  gui::Script script{act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text("-ACCOUNT-"), "Credit Card");
                       EXPECT_FALSE(std::get<bool>(w.value("-INCOME-"))) << "a purchase on the card";
                     }),
                     act::press("-SAVE-")};
  // Double-click: the table's own event, which edits the row and so takes its undo point.
  EXPECT_EQ(act_on(ui::TX_TABLE, ui::transactions_pane(*l), {{ui::TX_TABLE, gui::Rows{0}}}),
            Outcome::nav("TRANSACTIONS"));
  // Saving without changes keeps the amount but still takes one undo point.
  EXPECT_EQ(ledger::get_transaction(*l, card_row)->amount_pence, 4000);
  EXPECT_EQ(pre_action_snapshots(), 1);
}

// Each control's event stores its value. Calling flag with the opposite default proves the key was
// written, since an absent key would return that default.
TEST_F(HandlerTest, ThePickerAndTicksAreRememberedAndRebuildTheRegister) {
  const gui::Layout pane = ui::register_pane(*l);
  EXPECT_EQ(act_on(ui::REG_ACCOUNT, pane, {{ui::REG_ACCOUNT, std::string("Savings Account")}}),
            Outcome::nav("REGISTER"));
  EXPECT_EQ(state.text(KEY_REGISTER_ACCOUNT), "Savings Account");
  EXPECT_EQ(act_on(ui::REG_HIDE_VOIDED, pane, {{ui::REG_HIDE_VOIDED, false}}), Outcome::nav("REGISTER"));
  EXPECT_FALSE(state.flag(KEY_REGISTER_HIDE_VOIDED, true));
  EXPECT_EQ(act_on(ui::REG_UNRECONCILED, pane, {{ui::REG_UNRECONCILED, true}}), Outcome::nav("REGISTER"));
  EXPECT_TRUE(state.flag(KEY_REGISTER_UNRECONCILED_ONLY, false));
}

// One script serves two calls. The first cancels and returns nullopt; the second saves and returns
// to the recorded Home screen.
TEST_F(HandlerTest, AddStartsOnThePickersAccountAndCancelStaysPut) {
  state.set(KEY_SCREEN, "HOME");
  gui::Script script{act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text("-ACCOUNT-"), "Savings Account"); }),
                     act::press("-CANCEL-"), act::set("-AMOUNT-", "9"), act::press("-SAVE-")};
  const gui::Layout pane = ui::register_pane(*l, "Savings Account");
  EXPECT_EQ(act_on("ACT:ADD_TX", pane), std::nullopt);
  EXPECT_EQ(act_on("ACT:ADD_TX", pane), Outcome::nav("HOME")) << "back to the current screen";
  EXPECT_TRUE(popups.shown.empty()) << "no box to dismiss after a save";
  EXPECT_FALSE(state.text_or(KEY_STATUS_NOTE).empty());
  // The new row lands on Savings Account, the account the picker started on.
  EXPECT_EQ(ledger::get_transaction(*l, last_id())->account_id, l.savings);
}

// One user's session through the real window loop.
TEST_F(HandlerTest, EndToEndAddEditVoidTransferReconcile) {
  // Each block runs the loop with its own script, and the balances are checked between blocks.
  state.set(KEY_SCREEN, "REGISTER");
  state.set(KEY_REGISTER_ACCOUNT, "Current Account");

  {  // Add a purchase.
    gui::Script script{
        act::press("ACT:ADD_TX"),     act::expect_window("Add transaction"), act::set("-AMOUNT-", "45.99"),
        act::set("-PAYEE-", "Tesco"), act::set("-CATEGORY-", "Groceries"),   act::press("-SAVE-")};
    EXPECT_EQ(run(*l, state), Outcome::nav("REGISTER"));
  }
  const auto shop = last_id();
  // A purchase entered as 45.99 is stored as -4599 pence.
  EXPECT_EQ(ledger::get_transaction(*l, shop)->amount_pence, -4599);
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), -4599);

  {  // Edit it by pressing Return on its row.
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "register_window");
                         // Column 5 of the register row shows the signed amount "-£45.99".
                         EXPECT_EQ(w.row(ui::REG_TABLE, 0).at(5), "-£45.99");
                       }),
                       act::select(ui::REG_TABLE, {0}),
                       act::enter(ui::REG_TABLE),
                       act::expect_window("Edit transaction"),
                       act::set("-AMOUNT-", "40"),
                       act::press("-SAVE-")};
    EXPECT_EQ(run(*l, state), Outcome::nav("REGISTER"));
  }
  EXPECT_EQ(ledger::get_transaction(*l, shop)->amount_pence, -4000);

  {  // Transfer from the Transfers screen.
    state.set(KEY_SCREEN, "TRANSFERS");
    gui::Script script{act::set("-TO-", "Savings Account"), act::set("-FROM-", "Current Account"),
                       act::set("-AMOUNT-", "100"), act::press("ACT:DO_TRANSFER")};
    EXPECT_EQ(run(*l, state), Outcome::nav("TRANSFERS"));
  }
  // 10000 pence moves into Savings, and Current goes from -4000 to -14000.
  EXPECT_EQ(ledger::accrued_balance(*l, l.savings), 10000);
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), -14000);

  {  // Void the shop.
    state.set(KEY_SCREEN, "REGISTER");
    popups.answer_yes();
    // Row 0 is now the newer transfer leg, so the shop is row 1.
    gui::Script script{act::select(ui::REG_TABLE, {1}), act::press("ACT:VOID_TX")};
    EXPECT_EQ(run(*l, state), Outcome::nav("REGISTER"));
  }
  EXPECT_TRUE(ledger::get_transaction(*l, shop)->is_void());
  // Voiding the -4000 purchase leaves only the transfer's -10000 on Current.
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), -10000);

  {  // Reconcile everything left.
    gui::Script script{act::press("ACT:RECONCILE"), act::expect_window("Reconcile"),
                       act::press("-CLEAR-ALL-"), act::press("-CLOSE-")};
    EXPECT_EQ(run(*l, state), Outcome::nav("REGISTER"));
  }
  EXPECT_TRUE(ledger::uncleared_rows(*l, l.current).empty());
  // With both trailing flags set, the register lists no rows for Current Account.
  EXPECT_EQ(ui::register_ids(*l, "Current Account", true, true), std::vector<std::int64_t>{});

  // Only the void asked a question. The other actions reported success on the status line.
  EXPECT_EQ(popups.shown.size(), 1u) << "only the void question: saves are told on the status line";
  EXPECT_EQ(pre_action_snapshots(), 5) << "add, transfer, void, reconcile, and the edit by Return on a row";
}

}  // namespace
}  // namespace hb::shell
