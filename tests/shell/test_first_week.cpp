// A household's first week through the real window loop, offscreen: two new
// accounts with opening balances, a bill and a salary scheduled, processed
// late, reconciled by ticking the rows a statement shows, and the reports,
// where the salary without a category still counts as money in.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/reconcile.h"
#include "ledger/report_charts.h"
#include "ledger/schedules.h"
#include "shell/handlers/register.h"
#include "shell/handlers/reports.h"
#include "shell/handlers/schedules.h"
#include "shell/loop.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "support/temp_ledger.h"
#include "ui/dialogs/reconcile.h"
#include "ui/dialogs/records.h"
#include "ui/screens/accounts.h"
#include "ui/screens/reports.h"
#include "ui/screens/schedules.h"

namespace hb::shell {
namespace {

namespace act = gui::act;
namespace k = ui::account_keys;
namespace r = ui::reconcile;

struct FirstWeek : ::testing::Test {
  test::TempHome home;
  test::FixtureLedger l;
  test::PopupRecorder popups;
  UiState state;

  // One window of `screen`, driven by the script's actions until it yields.
  Outcome on(const char* screen, gui::Script& script) {
    state.set(KEY_SCREEN, screen);
    (void)script;
    return run(*l, state);
  }
};

TEST_F(FirstWeek, AccountsSchedulesProcessedLateReconcileByTicksAndReports) {
  std::optional<clock::Pinned> day;
  day.emplace("2026-10-01");

  // Two accounts; the card ticks "Money I owe" by itself.
  {
    gui::Script script{act::press("ACT:ADD_ACCOUNT"), act::expect_window("Add an account"),
                       act::set(k::NAME, "Joint account"), act::set(k::OPENING, "1,200.00"),
                       act::press(ui::record_keys::SAVE)};
    EXPECT_EQ(on("ACCOUNTS", script), Outcome::nav("ACCOUNTS"));
  }
  {
    gui::Script script{
        act::press("ACT:ADD_ACCOUNT"),
        act::set(k::NAME, "Visa"),
        act::set(k::KIND, "Credit card"),
        act::inspect([](gui::Window& w) { EXPECT_TRUE(std::get<bool>(w.value(k::LIABILITY))); }),
        act::set(k::OPENING, "150"),
        act::press(ui::record_keys::SAVE)};
    EXPECT_EQ(on("ACCOUNTS", script), Outcome::nav("ACCOUNTS"));
  }
  const std::int64_t joint = l.id_of("accounts", "Joint account");
  const std::int64_t visa = l.id_of("accounts", "Visa");
  ASSERT_TRUE(joint && visa);
  EXPECT_TRUE(ledger::get_account(*l, visa)->is_liability);

  // A bill (money out by default) and a salary (money in, no category).
  {
    gui::Script script{act::set(ui::SCH_FROM, "Joint account"), act::set(ui::SCH_AMOUNT, "10.99"),
                       act::set(ui::SCH_NEXT, "15/10/2026"),    act::set(ui::SCH_PAYEE, "Netflix"),
                       act::set(ui::SCH_CATEGORY, "Household"), act::press("ACT:ADD_SCHEDULE")};
    EXPECT_EQ(on("SCHEDULES", script), Outcome::nav("SCHEDULES"));
    EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Recurring monthly £10.99 out of Joint account scheduled.");
  }
  {
    gui::Script script{act::set(ui::SCH_FROM, "Joint account"),
                       act::set(ui::SCH_AMOUNT, "2,150"),
                       act::tick(ui::SCH_IN),
                       act::set(ui::SCH_NEXT, "2026-11-28"),
                       act::set(ui::SCH_PAYEE, "Employer"),
                       act::press("ACT:ADD_SCHEDULE")};
    EXPECT_EQ(on("SCHEDULES", script), Outcome::nav("SCHEDULES"));
    EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Recurring monthly £2,150.00 into Joint account scheduled.");
  }

  // Processed late, on the 17th of December: every missed month, each on its day.
  day.reset();
  day.emplace("2026-12-17");
  popups.answer_yes();
  {
    gui::Script script{act::inspect([](gui::Window& w) { test::screenshot(w, "first_week_schedules"); }),
                       act::press("ACT:SCH_DUE")};
    EXPECT_EQ(on("SCHEDULES", script), Outcome::nav("SCHEDULES"));
  }
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].message,
            "3 rows for Netflix: 15 Oct, 15 Nov, 15 Dec\n1 row for Employer: 28 Nov\n\nPost them now?");
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Created 4 transactions from 2 due schedules.");
  {
    gui::Script again{act::press("ACT:SCH_DUE")};
    EXPECT_EQ(on("SCHEDULES", again), Outcome::nav("SCHEDULES"));
    EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Nothing due on or before 2026-12-17.") << "harmless twice";
  }
  EXPECT_EQ(ledger::accrued_balance(*l, joint), 120000 + 215000 - 3 * 1099);

  // The statement shows October's and November's bills and the salary: tick
  // those three until the difference from cleared is nothing.
  state.set(KEY_REGISTER_ACCOUNT, std::string("Joint account"));
  {
    gui::Script script{act::press("ACT:RECONCILE"),
                       act::expect_window("Reconcile"),
                       act::set(r::STATEMENT, "3,328.02"),
                       act::inspect([](gui::Window& w) {
                         EXPECT_EQ(w.text(r::DIFF), "£10.99") << "against the whole register";
                         EXPECT_EQ(w.text(r::CLEARED_DIFF), "£2,128.02");
                         ASSERT_EQ(w.row_count(r::TABLE), 4u);
                         EXPECT_EQ(w.row(r::TABLE, 0).at(0), "2026-12-15");
                       }),
                       act::select(r::TABLE, {1, 2, 3}),
                       act::press(r::CLEAR_SEL),
                       act::inspect([](gui::Window& w) {
                         test::screenshot(w, "first_week_reconcile");
                         EXPECT_EQ(w.text(r::CLEARED_DIFF), "£0.00");
                         EXPECT_EQ(w.row_count(r::TABLE), 1u) << "December's bill is on the next statement";
                       }),
                       act::press(r::CLOSE)};
    EXPECT_EQ(on("REGISTER", script), Outcome::nav("REGISTER"));
  }

  // Reports: the salary has no category, yet it is money in.
  state.set(KEY_REPORT, std::string("Income vs expense"));
  {
    gui::Script script{act::inspect([](gui::Window& w) {
                         test::screenshot(w, "first_week_reports");
                         ASSERT_EQ(w.row_count(ui::REP_TABLE), 3u);
                         EXPECT_EQ(w.row(ui::REP_TABLE, 1),
                                   (std::vector<std::string>{"2026-11", "£2,150.00", "£10.99", "£2,139.01"}));
                       }),
                       act::press("QUIT")};
    EXPECT_EQ(on("REPORTS", script), Outcome::quit());
  }
  const auto spending = ledger::reports::report_draw_plan(*l, "Income vs expense").caption;
  EXPECT_EQ(spending, "Monthly money in vs money out \u2014 3 months");
}

}  // namespace
}  // namespace hb::shell
