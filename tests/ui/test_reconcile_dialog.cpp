// The reconcile dialog driven offscreen: loading, the live difference, and
// marking and unmarking rows.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/dialogs/reconcile.h"

namespace hb::ui {
namespace {

namespace act = gui::act;
namespace r = reconcile;

// The Current Account: opening £100.00, three uncleared rows, one cleared
// earlier and one void.
struct ReconcileTest : ::testing::Test {
  test::FixtureLedger l;
  test::PopupRecorder popups;
  std::int64_t pay, shop, fee, earlier, voided;

  // Balances traced below: the register is 100 + 500 − 25 − 3 − 10 = £562.00, with the void
  // excluded. Cleared is 100 − 10 = £90.00.
  ReconcileTest() {
    l.set_opening(l.current, 10000);
    pay = ledger::add_transaction(*l, l.current, "2026-03-01", 50000, {.payee_id = l.employer});
    shop = ledger::add_transaction(*l, l.current, "2026-03-05", -2500, {.category_id = l.groceries});
    fee = ledger::add_transaction(*l, l.current, "2026-03-07", -300, {.memo = "fee"});
    earlier = ledger::add_transaction(*l, l.current, "2026-02-01", -1000);
    voided = ledger::add_transaction(*l, l.current, "2026-03-08", -999);
    // set_cleared takes the ids as a contiguous list, here just the one earlier row.
    const std::int64_t cleared[] = {earlier};
    (void)ledger::set_cleared(*l, cleared);
    (void)ledger::void_transaction(*l, voided);
  }

  // Reads the row back from the ledger each call, so it sees what the dialog wrote.
  bool is_cleared(std::int64_t id) { return ledger::get_transaction(*l, id)->cleared; }
};

TEST_F(ReconcileTest, OpensOnTheAccountWithItsBalanceAndTheLiveDifference) {
  gui::Script script{
      act::expect_window("Reconcile"),
      act::inspect([&](gui::Window& w) {
        test::screenshot(w, "reconcile");
        EXPECT_EQ(w.text(r::ACCOUNT), "Current Account");
        // The statement field starts at the register balance, so DIFF (statement minus register)
        // starts at nothing.
        EXPECT_EQ(w.text(r::STATEMENT), "£562.00");
        EXPECT_EQ(w.text(r::DIFF), "£0.00");
        EXPECT_EQ(w.text(r::CLEARED), "£90.00") << "the opening balance and the row cleared earlier";
        // Statement minus cleared: 562 − 90 = 472.
        EXPECT_EQ(w.text(r::CLEARED_DIFF), "£472.00");
        EXPECT_EQ(w.text(r::INFO), "3 uncleared rows for Current Account.");
        ASSERT_EQ(w.row_count(r::TABLE), 3u);
        // Newest first. The second column shows whichever of memo, category or payee the row has.
        EXPECT_EQ(w.row(r::TABLE, 0), (std::vector<std::string>{"2026-03-07", "fee", "-£3.00"}));
        EXPECT_EQ(w.row(r::TABLE, 1), (std::vector<std::string>{"2026-03-05", "Groceries", "-£25.00"}));
        EXPECT_EQ(w.row(r::TABLE, 2), (std::vector<std::string>{"2026-03-01", "Acme Ltd", "£500.00"}));
      }),
      act::set(r::STATEMENT, "572"),
      act::inspect([&](gui::Window& w) {
        // Typing 572 moves both differences up by £10.00.
        EXPECT_EQ(w.text(r::DIFF), "£10.00");
        EXPECT_EQ(w.text(r::CLEARED_DIFF), "£482.00");
      }),
      act::set(r::STATEMENT, "57x"),
      act::inspect(
          [&](gui::Window& w) { EXPECT_EQ(w.text(r::DIFF), "£10.00") << "the last difference stays"; }),
      act::set(r::STATEMENT, ""),
      act::inspect([&](gui::Window& w) { EXPECT_EQ(w.text(r::DIFF), "-£562.00"); }),
      act::set(r::STATEMENT, "100"),
      act::set(r::ACCOUNT, "Cash in Hand"),
      act::inspect([&](gui::Window& w) {
        EXPECT_EQ(w.text(r::STATEMENT), "100") << "a typed figure is kept across accounts";
        // Cash in Hand has a register of nothing here, so a typed 100 is £100.00 apart.
        EXPECT_EQ(w.text(r::DIFF), "£100.00");
        EXPECT_EQ(w.text(r::INFO), "0 uncleared rows for Cash in Hand.");
      }),
      act::press(r::CLOSE)};
  // The script drives the dialog while it runs. No remaining steps afterwards means every step was
  // reached.
  reconcile_dialog(*l, std::string("Current Account"));
  EXPECT_EQ(script.remaining(), 0u);
  EXPECT_TRUE(popups.shown.empty());
}

TEST_F(ReconcileTest, MarksSelectedOrAllAndUnmarksEveryClearedRow) {
  gui::Script script{act::press(r::CLEAR_SEL),
                     act::inspect([&](gui::Window& w) {
                       // Marking with no selection changes nothing.
                       EXPECT_EQ(w.row_count(r::TABLE), 3u) << "nothing selected: no change";
                     }),
                     act::select(r::TABLE, {0, 2}),
                     act::press(r::CLEAR_SEL),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_TRUE(is_cleared(fee));
                       EXPECT_TRUE(is_cleared(pay));
                       EXPECT_FALSE(is_cleared(shop));
                       EXPECT_EQ(w.row(r::TABLE, 0).at(1), "Groceries");
                       EXPECT_EQ(w.text(r::DIFF), "£0.00") << "marking never changes the register's";
                       // 90 + 500 − 3 = 587. Against the £562.00 statement that is −£25.00, the
                       // unticked shop.
                       EXPECT_EQ(w.text(r::CLEARED), "£587.00");
                       EXPECT_EQ(w.text(r::CLEARED_DIFF), "-£25.00") << "the shop is not ticked yet";
                     }),
                     act::press(r::CLEAR_ALL),
                     act::inspect([&](gui::Window& w) {
                       EXPECT_EQ(w.text(r::CLEARED_DIFF), "£0.00") << "every row ticked: reconciled";
                       EXPECT_EQ(w.row_count(r::TABLE), 0u);
                       EXPECT_EQ(w.text(r::INFO), "0 uncleared rows for Current Account.");
                     }),
                     act::press(r::UNCLEAR_ALL),
                     act::inspect([&](gui::Window& w) {
                       // Unmarking brings back every cleared row, including the one cleared before
                       // the dialog opened. The void stays out.
                       EXPECT_EQ(w.row_count(r::TABLE), 4u)
                           << "the row cleared in an earlier reconciliation too";
                     }),
                     act::close()};
  reconcile_dialog(*l, std::string("Current Account"));
  // The marks persist in the ledger after the dialog closes.
  EXPECT_FALSE(is_cleared(earlier));
  EXPECT_FALSE(is_cleared(pay));
}

TEST_F(ReconcileTest, NoLiveAccountShowsTheErrorAndNoDialog) {
  test::FixtureLedger empty(false);
  // The script has no steps, so nothing is there to answer a window.
  gui::Script script;
  reconcile_dialog(*empty);
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].message, "Add an account first.");
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
}

}  // namespace
}  // namespace hb::ui
