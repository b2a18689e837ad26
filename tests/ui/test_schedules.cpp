// The Recurring screen as data: the pane, the add form's checks in order
// (nothing written on a refusal), pausing and resuming, and processing with
// its question.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/clock.h"
#include "ledger/reconcile.h"
#include "ledger/schedules.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "ui/screens/schedules.h"
#include "ui/theme.h"

namespace hb::ui {
namespace {

using Table = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Each test gets a fresh fixture ledger, today pinned to 2026-03-31, and a popup recorder that
// captures every dialog shown and gives the answers scripted before each call.
struct RecurringScreen : ::testing::Test {
  test::FixtureLedger l;
  clock::Pinned day{"2026-03-31"};
  test::PopupRecorder popups;

  // A form as the pane starts it, with the given changes.
  gui::Values form(gui::Values changes) {
    // The defaults describe a monthly bill of £45.60 out of Current Account from 2026-04-01, with
    // no destination, payee, category or memo.
    gui::Values values = {{SCH_FREQ, std::string("monthly")},
                          {SCH_FROM, std::string("Current Account")},
                          {SCH_TO, std::string("")},
                          {SCH_AMOUNT, std::string("45.60")},
                          {SCH_IN, false},
                          {SCH_NEXT, std::string("2026-04-01")},
                          {SCH_PAYEE, std::string("")},
                          {SCH_CATEGORY, std::string("")},
                          {SCH_MEMO, std::string("")}};
    // Each change replaces the default under its key, and keys not among the defaults are added.
    for (auto& [key, value] : changes) values[key] = std::move(value);
    return values;
  }
  // A table selection given as row indexes into the pane's table, in the order the screen passes
  // them.
  static gui::Values selecting(gui::Rows rows) { return {{SCH_TABLE, std::move(rows)}}; }
  // Creates a monthly schedule straight through the ledger, without the form. next always
  // overrides any next_date set in extra.
  std::int64_t schedule(std::int64_t from, Pence amount, const std::string& next,
                        const ledger::NewSchedule& extra = {}) {
    ledger::NewSchedule options = extra;
    options.next_date = next;
    return ledger::create_schedule(*l, "monthly", from, amount, options);
  }
};

TEST_F(RecurringScreen, WithNoLiveAccountsOnlyTheTitleAndTheNoteShow) {
  // An empty fixture ledger with no live accounts.
  test::FixtureLedger empty(false);
  const gui::Layout pane = schedules_pane(*empty, "ignored");
  EXPECT_NE(gui::find_text(pane, "Standing orders, direct debits and salary, entered once."), nullptr);
  EXPECT_NE(gui::find_text(pane, "No accounts yet — add one from the Accounts screen first."), nullptr);
  // No input keys means no form or table is drawn.
  EXPECT_TRUE(gui::keys(pane).empty());
}

TEST_F(RecurringScreen, TheTableListsEverySchedulePausedAndOrphanedOnesToo) {
  const auto rent = schedule(l.current, -95000, "2026-04-01", {.memo = "Rent"});
  const auto salary =
      schedule(l.current, 250000, "2026-03-25", {.payee_id = l.employer, .category_id = l.salary});
  const auto pot = schedule(l.current, 5000, "2026-04-01", {.to_account_id = l.isa});
  const auto food = schedule(l.cash, -2000, "2026-05-01", {.category_id = l.groceries});
  ledger::set_enabled(*l, salary, false);
  ledger::archive_account(*l, l.cash);
  // Archiving cash and isa makes food's source and pot's destination unavailable. The table below
  // shows "?" for the archived source and "—" in the To column.
  ledger::archive_account(*l, l.isa);

  // Sorted by next due date, with salary's 03-25 first. Ties keep id order, so rent comes before
  // pot. Paused and orphaned schedules are still listed.
  EXPECT_EQ(schedule_ids(*l), (std::vector<std::int64_t>{salary, rent, pot, food}));
  const gui::Layout pane = schedules_pane(*l, "Schedule #2 paused.");
  const gui::Element& table = gui::get(pane, SCH_TABLE);
  EXPECT_EQ(table.table.headings,
            (Names{"ID", "Next due", "Every", "From", "To", "Amount", "Payee / category", "On"}));
  // Column widths are counted in characters.
  EXPECT_EQ(table.table.col_widths, (std::vector<int>{4, 11, 9, 16, 16, 11, 20, 7}));
  EXPECT_EQ(
      table.table.rows,
      (Table{
          {std::to_string(salary), "2026-03-25", "monthly", "Current Account", "—", "£2,500.00", "Acme Ltd",
           "paused"},
          {std::to_string(rent), "2026-04-01", "monthly", "Current Account", "—", "-£950.00", "Rent", "yes"},
          {std::to_string(pot), "2026-04-01", "monthly", "Current Account", "—", "£50.00", "", "yes"},
          {std::to_string(food), "2026-05-01", "monthly", "?", "—", "-£20.00", "Groceries", "yes"},
      }));
  EXPECT_EQ(gui::get(pane, SCH_NOTE).text, "Schedule #2 paused.");
  EXPECT_NE(gui::find_text(pane, "4 schedules"), nullptr);
  const gui::Element* due = gui::find_text(pane, "0 due today or earlier");
  ASSERT_NE(due, nullptr) << "the paused one is not due";
  // salary is due before today but paused, so it is not counted and the line is muted. Once
  // resumed below, it counts as 1 and the line turns to the warning colour.
  EXPECT_EQ(due->colour, PALETTE.muted);

  ledger::set_enabled(*l, salary, true);
  const gui::Element* now_due = gui::find_text(schedules_pane(*l), "1 due today or earlier");
  ASSERT_NE(now_due, nullptr);
  EXPECT_EQ(now_due->colour, PALETTE.warning);
  // With no note passed, the note is empty.
  EXPECT_EQ(gui::get(schedules_pane(*l), SCH_NOTE).text, "");
}

TEST_F(RecurringScreen, TheFormStartsMonthlyFromTheFirstAccountDueToday) {
  (void)ledger::create_category(*l, "aardvark", "expense");
  (void)ledger::create_category(*l, "Fuel", "expense", {.parent_id = l.household});
  const gui::Layout pane = schedules_pane(*l);
  const auto names = [&] {
    Names out;
    for (const auto& a : ledger::list_accounts(*l)) out.push_back(a.name);
    return out;
  }();
  EXPECT_EQ(gui::get(pane, SCH_FREQ).items, (Names{"weekly", "monthly", "quarterly", "yearly"}));
  EXPECT_EQ(gui::get(pane, SCH_FREQ).text, "monthly");
  EXPECT_EQ(gui::get(pane, SCH_FROM).items, names);
  EXPECT_EQ(gui::get(pane, SCH_FROM).text, names.front());
  // The To list starts with a blank choice (no transfer) followed by every account, so it has one
  // more entry than From.
  EXPECT_EQ(gui::get(pane, SCH_TO).items.front(), "");
  EXPECT_EQ(gui::get(pane, SCH_TO).items.size(), names.size() + 1);
  EXPECT_EQ(gui::get(pane, SCH_TO).text, "");
  // The pane's date defaults to the pinned today, whereas form()'s defaults use 2026-04-01.
  EXPECT_EQ(gui::get(pane, SCH_NEXT).text, "2026-03-31");
  EXPECT_FALSE(gui::get(pane, SCH_IN).checked) << "money out unless ticked";
  const Names categories = gui::get(pane, SCH_CATEGORY).items;
  // As every list shows them: by name ignoring case, each sub-category under its parent.
  Names listed{""};
  for (const auto& c : ledger::list_categories(*l)) listed.push_back(c.label);
  EXPECT_EQ(categories, listed);
  EXPECT_EQ(categories.at(1), "aardvark");
  EXPECT_NE(std::find(categories.begin(), categories.end(), "Household \u203A Fuel"), categories.end());
  EXPECT_EQ(gui::get(pane, "ACT:SCH_DUE").text, "Process due now");
  EXPECT_EQ(gui::get(pane, "ACT:ADD_SCHEDULE").button, (gui::ColourPair{PALETTE.white, PALETTE.mid_green}));
  // The Save button appears only while a schedule is being edited.
  EXPECT_EQ(gui::find(pane, "ACT:SCH_SAVE"), nullptr) << "no schedule is being edited";
}

TEST_F(RecurringScreen, TheFormRefusesInOrderAndWritesNothing) {
  // The payee count beforehand, to show that no refused form adds a payee.
  const std::int64_t payees = l.count("payees");
  // The cases follow the order of the form's checks. Where a case breaks two rules, the earlier
  // check's message wins. An empty From and amount name the account, and "12.345" with a bad date
  // names the amount. A new payee with an unknown category or frequency is refused before any
  // payee is made.
  const struct {
    gui::Values changes;
    const char* message;
  } cases[] = {
      {{{SCH_FROM, std::string("")}, {SCH_AMOUNT, std::string("")}},
       "Choose the account the money moves from."},
      {{{SCH_FROM, std::string("Gone")}}, "No account called 'Gone' — reload the screen."},
      {{{SCH_TO, std::string("Nowhere")}, {SCH_AMOUNT, std::string("")}},
       "No account called 'Nowhere' to transfer into."},
      {{{SCH_TO, std::string(" Current Account ")}}, "A recurring transfer needs two different accounts."},
      {{{SCH_AMOUNT, std::string("")}}, "Amount: amount is empty"},
      {{{SCH_AMOUNT, std::string("12.345")}, {SCH_NEXT, std::string("nope")}},
       "Amount: bad amount: '12.345'"},
      {{{SCH_AMOUNT, std::string("0")}},
       "The amount must be more than zero — tick Money in for money coming in."},
      {{{SCH_AMOUNT, std::string("-45.60")}, {SCH_IN, true}},
       "The amount must be more than zero — tick Money in for money coming in."},
      {{{SCH_NEXT, std::string("03/31/2026")}}, "Next date: could not read '03/31/2026' — try 17/12/2026."},
      {{{SCH_CATEGORY, std::string("Nope")}, {SCH_PAYEE, std::string("New Payee")}},
       "No category called 'Nope'."},
      {{{SCH_TO, std::string("Savings Account")},
        {SCH_PAYEE, std::string("Landlord")},
        {SCH_AMOUNT, std::string("50")}},
       "A transfer moves money between accounts — leave payee and category blank."},
      {{{SCH_TO, std::string("Savings Account")}, {SCH_CATEGORY, std::string("Groceries")}},
       "A transfer moves money between accounts — leave payee and category blank."},
      {{{SCH_TO, std::string("Savings Account")}, {SCH_AMOUNT, std::string("-5")}},
       "The amount to move must be more than zero."},
      {{{SCH_FREQ, std::string("fortnightly")}, {SCH_PAYEE, std::string("Brand New")}},
       "unknown frequency: 'fortnightly'"},
  };
  for (const auto& c : cases) {
    const ScheduleAnswer answer = submit_schedule_form(form(c.changes), *l);
    // Each refusal comes back with ok false and exactly its message.
    EXPECT_EQ(answer, (ScheduleAnswer{false, c.message}));
  }
  EXPECT_EQ(l.count("schedules"), 0);
  EXPECT_EQ(l.count("payees"), payees) << "no payee is made by a refused form";
  // No popup is shown for a refusal.
  EXPECT_TRUE(popups.shown.empty());
}

TEST_F(RecurringScreen, AddingSchedulesSaysWhatWasScheduled) {
  // " tesco " matches the existing Tesco ignoring case and spaces, and "groceries" matches
  // Groceries. 31/03/2026 is read day first, and the memo is trimmed.
  const auto bill = submit_schedule_form(form({{SCH_PAYEE, std::string(" tesco ")},
                                               {SCH_CATEGORY, std::string("groceries")},
                                               {SCH_NEXT, std::string("31/03/2026")},
                                               {SCH_MEMO, std::string("  weekly shop ")},
                                               {SCH_FREQ, std::string("weekly")}}),
                                         *l);
  EXPECT_EQ(bill, (ScheduleAnswer{true, "Recurring weekly £45.60 out of Current Account scheduled."}));
  // "£2,500" is accepted with its pound sign and comma. An empty frequency becomes monthly, and
  // "New Employer" is created as a payee.
  const auto pay = submit_schedule_form(form({{SCH_AMOUNT, std::string("£2,500")},
                                              {SCH_IN, true},
                                              {SCH_NEXT, std::string("")},
                                              {SCH_FREQ, std::string("")},
                                              {SCH_PAYEE, std::string("New Employer")}}),
                                        *l);
  EXPECT_EQ(pay.message, "Recurring monthly £2,500.00 into Current Account scheduled.");
  // A transfer moves the amount as typed; the Money in box means nothing there.
  const auto pot = submit_schedule_form(
      form({{SCH_TO, std::string("Savings Account")}, {SCH_AMOUNT, std::string("100")}, {SCH_IN, true}}), *l);
  EXPECT_EQ(pot.message, "Recurring monthly £100.00 from Current Account to Savings Account scheduled.");

  // shop and pay are both due 2026-03-31 and keep creation order. The transfer, due 2026-04-01,
  // comes last.
  const auto all = ledger::list_schedules(*l, true);
  ASSERT_EQ(all.size(), 3u);
  const ledger::Schedule& shop = all[0];  // due 2026-03-31
  EXPECT_EQ(shop.next_date, "2026-03-31");
  EXPECT_EQ(shop.frequency, "weekly");
  // A money-out amount is stored negative: £45.60 becomes -4560 pence.
  EXPECT_EQ(shop.amount_pence, -4560);
  EXPECT_EQ(shop.payee_id, l.tesco) << "an existing payee, whatever its case";
  EXPECT_EQ(shop.category_id, l.groceries);
  EXPECT_EQ(shop.memo, "weekly shop");
  EXPECT_EQ(all[1].next_date, "2026-03-31") << "an empty date is today";
  EXPECT_EQ(all[1].amount_pence, 250000);
  // A memo left empty is stored as nullopt, not as an empty string.
  EXPECT_EQ(all[1].memo, std::nullopt);
  EXPECT_EQ(l.id_of("payees", "New Employer"), *all[1].payee_id);
  EXPECT_EQ(all[2].to_account_id, l.savings);
}

// A card payment scheduled as money out raises what is owed on the card,
// exactly as the same purchase typed into the transaction dialog.
TEST_F(RecurringScreen, AmountsOnALiabilityArePostedInItsDebtFrame) {
  // Credit Card is the fixture's liability account. An empty date makes the schedule due today, so
  // the run below posts it.
  ASSERT_TRUE(submit_schedule_form(form({{SCH_FROM, std::string("Credit Card")},
                                         {SCH_NEXT, std::string("")},
                                         {SCH_AMOUNT, std::string("45.60")}}),
                                   *l)
                  .ok);
  // Column 5 is Amount, showing the card payment as money out.
  EXPECT_EQ(gui::get(schedules_pane(*l), SCH_TABLE).table.rows.at(0).at(5), "-£45.60") << "money out";
  popups.answer_yes();
  EXPECT_EQ(submit_schedule_run({}, *l),
            (ScheduleAnswer{true, "Created 1 transaction from 1 due schedule."}));
  // The posted purchase raises what is owed on the card by 4560 pence.
  EXPECT_EQ(ledger::accrued_balance(*l, l.card), 4560);
}

TEST_F(RecurringScreen, PauseAndResumeTheSelectedRow) {
  const auto first = schedule(l.current, -100, "2026-04-01");
  const auto second = schedule(l.current, -200, "2026-04-02");
  // With two schedules, row index 2 is out of range, so the lookup fails.
  EXPECT_EQ(submit_schedule_toggle({}, *l, false), (ScheduleAnswer{false, "Select a schedule first."}));
  EXPECT_EQ(submit_schedule_toggle(selecting({2}), *l, false),
            (ScheduleAnswer{false, "That schedule could not be found — reload the screen."}));
  // Only the first selected index counts. Row 1 is second, due 04-02, and first is shown below to
  // be untouched.
  EXPECT_EQ(submit_schedule_toggle(selecting({1, 0}), *l, false),
            (ScheduleAnswer{true, "Schedule #" + std::to_string(second) + " paused."}));
  EXPECT_FALSE(ledger::get_schedule(*l, second)->enabled);
  EXPECT_EQ(submit_schedule_toggle(selecting({1}), *l, false).message,
            "Schedule #" + std::to_string(second) + " paused.")
      << "pausing a paused one is not refused";
  EXPECT_EQ(gui::get(schedules_pane(*l), SCH_TABLE).table.rows.at(1).back(), "paused");
  EXPECT_EQ(submit_schedule_toggle(selecting({1}), *l, true).message,
            "Schedule #" + std::to_string(second) + " enabled.");
  EXPECT_TRUE(ledger::get_schedule(*l, second)->enabled);
  EXPECT_TRUE(ledger::get_schedule(*l, first)->enabled);
}

TEST_F(RecurringScreen, ProcessingShowsTheRowsFirstAndPostsNothingTwice) {
  EXPECT_EQ(submit_schedule_run({}, *l), (ScheduleAnswer{true, "Nothing due on or before 2026-03-31."}));
  (void)schedule(l.current, -1099, "2026-01-15", {.payee_id = l.tesco});
  (void)schedule(l.current, 300, "2026-03-31", {.to_account_id = l.savings});
  (void)schedule(l.current, -100, "2026-04-01");
  const std::string question =
      "3 rows for Tesco: 15 Jan, 15 Feb, 15 Mar\n2 rows for the transfer to Savings Account: 31 Mar\n\n"
      "Post them now?";

  popups.answer_no();
  // A selection pointing past the table is ignored and everything due is run. Answering No posts
  // nothing and returns nullopt.
  EXPECT_EQ(submit_schedule_run(selecting({7}), *l), std::nullopt) << "a stale selection runs what is due";
  EXPECT_EQ(l.count("transactions"), 0);
  popups.answer_yes();
  EXPECT_EQ(submit_schedule_run(selecting({7}), *l),
            (ScheduleAnswer{true, "Created 5 transactions from 2 due schedules."}));
  // The same question is asked on each run, including the refused one.
  ASSERT_EQ(popups.shown.size(), 2u);
  for (const auto& p : popups.shown) {
    EXPECT_EQ(p.title, "Process due schedules");
    EXPECT_EQ(p.message, question);
  }
  // The run moved every due schedule's next date past today, so a second run finds nothing.
  EXPECT_EQ(submit_schedule_run({}, *l), (ScheduleAnswer{true, "Nothing due on or before 2026-03-31."}));
  EXPECT_EQ(l.count("transactions"), 5);
  const auto rows = ledger::account_register(*l, l.current);
  EXPECT_EQ(rows.front().date, "2026-01-15") << "each on its own due date";
}

TEST_F(RecurringScreen, ALongOverdueScheduleNamesItsFirstAndLastDates) {
  (void)ledger::create_schedule(*l, "weekly", l.current, -500, {.next_date = "2025-03-31", .memo = "Paper"});
  const auto plan = ledger::plan_due(*l, {.date = "2026-03-31"});
  EXPECT_EQ(_run_preview(*l, plan, "2026-03-31"),
            (Names{"53 rows for Paper: 31 Mar 2025 … 30 Mar (53 dates)"}));
}

TEST_F(RecurringScreen, RunningASelectedPausedScheduleAsksFirst) {
  const auto paused = schedule(l.current, -1234, "2026-06-01");
  ledger::set_enabled(*l, paused, false);
  // The schedule is paused and not due until June, yet selecting it and confirming posts one row
  // dated today.
  const std::string question = "1 row for schedule #" + std::to_string(paused) +
                               ": 31 Mar\n\nRun schedule #" + std::to_string(paused) +
                               " now, even if it isn't due?";

  popups.answer_no();
  EXPECT_EQ(submit_schedule_run(selecting({0}), *l), std::nullopt);
  popups.answer_close();
  // Closing the popup counts as a refusal, the same as No.
  EXPECT_EQ(submit_schedule_run(selecting({0}), *l), std::nullopt);
  EXPECT_EQ(l.count("transactions"), 0);
  EXPECT_EQ(ledger::get_schedule(*l, paused)->next_date, "2026-06-01");

  popups.answer_yes();
  EXPECT_EQ(submit_schedule_run(selecting({0}), *l),
            (ScheduleAnswer{true, "Created 1 transaction from schedule #" + std::to_string(paused) + "."}));
  ASSERT_EQ(popups.shown.size(), 3u);
  for (const auto& p : popups.shown) {
    EXPECT_EQ(p.kind, gui::PopupKind::YesNo);
    EXPECT_EQ(p.title, "Run schedule");
    EXPECT_EQ(p.message, question);
  }
  const auto rows = ledger::account_register(*l, l.current);
  ASSERT_EQ(rows.size(), 1u);
  EXPECT_EQ(rows[0].date, "2026-03-31") << "paid early, dated today";
  EXPECT_EQ(rows[0].amount_pence, -1234);
  // The next date advances one month from the schedule's own due date, 06-01, not from today.
  EXPECT_EQ(ledger::get_schedule(*l, paused)->next_date, "2026-07-01");
}

TEST_F(RecurringScreen, EditingFillsTheFormAndSavesOverTheSchedule) {
  const auto salary = schedule(l.current, 250000, "2026-01-31", {.payee_id = l.employer, .memo = "Pay"});
  // Passing the schedule's id opens the pane in edit mode with the form filled in.
  const gui::Layout pane = schedules_pane(*l, std::nullopt, salary);
  // The amount is shown without its sign or pound sign, and Money in is ticked because the amount
  // is positive.
  EXPECT_EQ(gui::get(pane, SCH_AMOUNT).text, "2,500.00");
  EXPECT_TRUE(gui::get(pane, SCH_IN).checked);
  EXPECT_EQ(gui::get(pane, SCH_PAYEE).text, "Acme Ltd");
  EXPECT_EQ(gui::get(pane, SCH_NEXT).text, "2026-01-31");
  EXPECT_EQ(gui::get(pane, SCH_MEMO).text, "Pay");
  EXPECT_EQ(gui::find(pane, "ACT:ADD_SCHEDULE"), nullptr);
  EXPECT_NE(gui::find(pane, "ACT:SCH_SAVE"), nullptr);

  // The date kept: the schedule still remembers the 31st.
  gui::Values values = form({{SCH_AMOUNT, std::string("2,600")},
                             {SCH_IN, true},
                             {SCH_NEXT, std::string("2026-01-31")},
                             {SCH_PAYEE, std::string("Acme Ltd")},
                             {SCH_MEMO, std::string("")}});
  (void)ledger::process_due(*l, {.date = "2026-01-31"});
  values[SCH_NEXT] = ledger::get_schedule(*l, salary)->next_date;  // 2026-02-28, as the form shows it
  EXPECT_EQ(
      submit_schedule_save(values, *l, salary),
      (ScheduleAnswer{true, "Schedule #" + std::to_string(salary) +
                                " saved: monthly £2,600.00 into Current Account, next due 2026-02-28."}));
  auto saved = *ledger::get_schedule(*l, salary);
  EXPECT_EQ(saved.amount_pence, 260000);
  // Clearing the memo on save stores nullopt.
  EXPECT_EQ(saved.memo, std::nullopt);
  (void)ledger::process_due(*l, {.date = "2026-02-28"});
  // Starting from 2026-02-28, the next due date is 2026-03-31 and not 2026-03-28.
  EXPECT_EQ(ledger::get_schedule(*l, salary)->next_date, "2026-03-31");

  // A refusal changes nothing.
  EXPECT_FALSE(submit_schedule_save(form({{SCH_AMOUNT, std::string("")}}), *l, salary).ok);
  // The refused save leaves the saved amount of 260000 in place.
  EXPECT_EQ(ledger::get_schedule(*l, salary)->amount_pence, 260000);
  // A transfer made a bill again loses its destination.
  const auto pot = schedule(l.current, 300, "2026-04-30", {.to_account_id = l.savings});
  ASSERT_TRUE(submit_schedule_save(form({}), *l, pot).ok);
  saved = *ledger::get_schedule(*l, pot);
  EXPECT_EQ(saved.to_account_id, std::nullopt);
  // The default form's values replace the transfer's: -4560 pence out and next due 2026-04-01.
  EXPECT_EQ(saved.amount_pence, -4560);
  EXPECT_EQ(saved.next_date, "2026-04-01");
}

TEST_F(RecurringScreen, DeletingAsksAndKeepsThePostedRows) {
  const auto rent = schedule(l.current, -95000, "2026-03-01");
  (void)ledger::process_due(*l, {.date = "2026-03-01"});
  EXPECT_EQ(submit_schedule_delete({}, *l), (ScheduleAnswer{false, "Select a schedule first."}));
  popups.answer_no();
  // Answering No deletes nothing and returns nullopt.
  EXPECT_EQ(submit_schedule_delete(selecting({0}), *l), std::nullopt);
  EXPECT_TRUE(ledger::get_schedule(*l, rent).has_value());
  popups.answer_yes();
  EXPECT_EQ(submit_schedule_delete(selecting({0}), *l),
            (ScheduleAnswer{true, "Schedule #" + std::to_string(rent) + " deleted."}));
  EXPECT_FALSE(ledger::get_schedule(*l, rent).has_value());
  // The row already posted from the deleted schedule remains.
  EXPECT_EQ(l.count("transactions"), 1);
}

TEST_F(RecurringScreen, AFailedRunPostsNothingAndSaysWhy) {
  (void)schedule(l.current, -100, "2026-03-01");
  // The engine does not re-check a changed schedule, so its transfer is refused when posted.
  const auto broken = schedule(l.current, 100, "2026-03-02");
  (void)ledger::update_schedule(*l, broken, {.to_account_id = std::optional<std::int64_t>(l.current)});
  popups.answer_yes();
  const auto answer = submit_schedule_run({}, *l);
  // A failed run still returns an answer; it carries ok false and the engine's message.
  ASSERT_TRUE(answer);
  EXPECT_FALSE(answer->ok);
  EXPECT_EQ(answer->message, "a transfer must involve two different accounts");
  EXPECT_EQ(l.count("transactions"), 0) << "the first schedule's row went back too";
  // Neither schedule's next date moved, so both are still due.
  EXPECT_EQ(ledger::due_schedules(*l).size(), 2u);
}

}  // namespace
}  // namespace hb::ui
