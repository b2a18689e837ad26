/*
 * Exercises recurring schedules, starting with how a due date steps by frequency: the day is
 * clamped to short months and a remembered day of month is restored later. It also covers
 * validation on create and update, listing and due order, and planning and posting every missed
 * occurrence. Further tests cover transfer schedules written as linked pairs, card amounts stored
 * in the owed sign, running one schedule by id, and rolling back a whole run on failure. Each test
 * builds a FixtureLedger with its accounts, payees and categories, often pins the clock to fix
 * today, and reads results back through get_schedule, get_transaction and row counts. Direct SQL
 * updates put rows into states the API itself would refuse.
 */
#include <gtest/gtest.h>

#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/schedules.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "support/fixture_ledger.h"

using namespace hb::ledger;
using hb::test::error_of;
using hb::test::FixtureLedger;

namespace {

// Reads every transaction id in id order, which is insertion order here, and loads each through
// get_transaction. The result is dereferenced, since each id was just read from the table.
std::vector<Transaction> all_rows(hb::ledger::Db& db) {
  std::vector<Transaction> rows;
  SQLite::Statement st(db, "SELECT id FROM transactions ORDER BY id");
  while (st.executeStep()) rows.push_back(*get_transaction(db, st.getColumn(0).getInt64()));
  return rows;
}

// Returns schedule ids in list order, so one expectation checks both membership and order.
std::vector<std::int64_t> ids_of(const std::vector<Schedule>& schedules) {
  std::vector<std::int64_t> ids;
  for (const auto& s : schedules) ids.push_back(s.id);
  return ids;
}

}  // namespace

// Without a remembered day, a step clamps to the target month's length and the clamped day sticks.
// 31 January goes to 28 February in 2027 and 29 February in leap 2028, and 28 February then goes
// to 28 March. Yearly from 29 February clamps to 28, 2100 is not a leap year, and weekly adds
// seven days across month, year and leap-day ends.
TEST(ScheduleDates, StepsClampTheDayAndNeverRememberIt) {
  const struct {
    const char* from;
    const char* frequency;
    const char* to;
  } cases[] = {
      {"2027-01-31", "monthly", "2027-02-28"},   {"2028-01-31", "monthly", "2028-02-29"},
      {"2027-02-28", "monthly", "2027-03-28"},   {"2026-03-31", "monthly", "2026-04-30"},
      {"2026-12-15", "monthly", "2027-01-15"},   {"2026-11-30", "quarterly", "2027-02-28"},
      {"2027-11-30", "quarterly", "2028-02-29"}, {"2026-10-31", "quarterly", "2027-01-31"},
      {"2028-02-29", "yearly", "2029-02-28"},    {"2099-02-28", "yearly", "2100-02-28"},
      {"2026-12-28", "weekly", "2027-01-04"},    {"2028-02-26", "weekly", "2028-03-04"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::_advance_date(c.from, c.frequency), c.to) << c.from << " " << c.frequency;
  }
  // An unknown frequency is refused, with its name quoted in the message.
  EXPECT_EQ(error_of([] { (void)detail::_advance_date("2026-01-01", "fortnightly"); }),
            "unknown frequency: 'fortnightly'");
}

// With a remembered day, a step aims for that day and clamps only when the target month is short:
// 28 February with day 31 goes to 31 March, and 31 March goes to 30 April. Yearly with day 29
// lands on 29 February only in a leap year such as 2032, and weekly ignores the day.
TEST(ScheduleDates, ARememberedDayReturnsAfterAShortMonth) {
  const struct {
    const char* from;
    const char* frequency;
    int day;
    const char* to;
  } cases[] = {
      {"2027-02-28", "monthly", 31, "2027-03-31"}, {"2027-03-31", "monthly", 31, "2027-04-30"},
      {"2028-01-31", "monthly", 31, "2028-02-29"}, {"2027-02-28", "quarterly", 30, "2027-05-30"},
      {"2029-02-28", "yearly", 29, "2030-02-28"},  {"2031-02-28", "yearly", 29, "2032-02-29"},
      {"2027-02-28", "weekly", 31, "2027-03-07"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(detail::_advance_date(c.from, c.frequency, c.day), c.to) << c.from << " " << c.frequency;
  }
}

// A schedule first due on the 31st remembers that day, so after the February clamp it returns to
// 31 March. last_date records the February occurrence just posted.
TEST(ScheduleDates, AMonthEndScheduleKeepsItsDay) {
  const struct {
    const char* january;
    const char* february;
    const char* march;
  } cases[] = {{"2027-01-31", "2027-02-28", "2027-03-31"}, {"2028-01-31", "2028-02-29", "2028-03-31"}};
  for (const auto& c : cases) {
    FixtureLedger ledger;
    const auto id = create_schedule(*ledger, "monthly", ledger.current, -1000, {.next_date = c.january});
    (void)process_due(*ledger, {.date = c.january});
    EXPECT_EQ(get_schedule(*ledger, id)->next_date, c.february);
    (void)process_due(*ledger, {.date = c.february});
    EXPECT_EQ(get_schedule(*ledger, id)->next_date, c.march);
    EXPECT_EQ(get_schedule(*ledger, id)->last_date, c.february);
  }
}

// Clearing day_of_month leaves the row with no remembered day. Due 30 January and run on 1 March,
// it posts 30 January and the clamped 28 February, yet lands on 30 March, so the day came from the
// 30 January due date and not the clamped one.
TEST(ScheduleDates, ALedgerFromBeforeTheDayWasKeptTakesItFromTheNextDueDate) {
  FixtureLedger ledger;
  const auto id = create_schedule(*ledger, "monthly", ledger.current, -1000, {.next_date = "2027-01-30"});
  ledger->exec("UPDATE schedules SET day_of_month = NULL");
  (void)process_due(*ledger, {.date = "2027-03-01"});
  EXPECT_EQ(get_schedule(*ledger, id)->next_date, "2027-03-30");
}

// Several cases break more than one rule, and each expects the first failing check. Frequency is
// checked before the from account, and that before the amount, which comes before the transfer
// rules. Frequency matching is case-sensitive, and INT64_MIN is refused because it cannot be
// negated. No refused call leaves a schedule behind.
TEST(ScheduleCreate, RefusesBadSchedulesFirstFailureFirstAndWritesNothing) {
  FixtureLedger ledger;
  const auto current = ledger.current;
  const auto savings = ledger.savings;
  const struct {
    std::string_view frequency;
    std::optional<std::int64_t> from;
    hb::Pence amount;
    NewSchedule options;
    std::string message;
  } cases[] = {
      {"daily", std::nullopt, 0, {}, "unknown frequency: 'daily'"},
      {"Monthly", current, 100, {}, "unknown frequency: 'Monthly'"},
      {"monthly", std::nullopt, 0, {}, "from_account_id is required"},
      {"monthly", current, 0, {.to_account_id = current}, "amount_pence must not be zero"},
      // Posted to a liability it would be negated, and it has no negation.
      {"monthly", current, INT64_MIN, {}, "bad amount: '-£92,233,720,368,547,758.08'"},
      {"monthly", current, 100, {.to_account_id = current}, "a transfer needs two different accounts"},
      {"monthly", current, -500, {.to_account_id = savings}, "a transfer's amount must be positive"},
      {"monthly",
       current,
       500,
       {.to_account_id = savings, .payee_id = ledger.tesco},
       "transfer schedules cannot have a category or payee"},
      {"monthly",
       current,
       500,
       {.to_account_id = savings, .category_id = ledger.groceries},
       "transfer schedules cannot have a category or payee"},
      {"monthly", current, 500, {.next_date = "2026-02-30"}, "date must be YYYY-MM-DD, got '2026-02-30'"},
      {"monthly", 999, 500, {}, "no account with id 999"},
      {"monthly", current, 500, {.to_account_id = 999}, "no account with id 999"},
      {"monthly", current, 500, {.payee_id = 999}, "no payee with id 999"},
      {"monthly", current, 500, {.category_id = 999}, "no category with id 999"},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(error_of([&] { (void)create_schedule(*ledger, c.frequency, c.from, c.amount, c.options); }),
              c.message);
  }
  EXPECT_EQ(ledger.count("schedules"), 0);
}

// The same negation limit applies on update, and a refused update leaves the stored amount as it
// was.
TEST(ScheduleUpdate, RefusesTheAmountWithNoNegation) {
  FixtureLedger ledger;
  const auto id = create_schedule(*ledger, "monthly", ledger.card, -500);
  EXPECT_EQ(error_of([&] { (void)update_schedule(*ledger, id, {.amount_pence = INT64_MIN}); }),
            "bad amount: '-£92,233,720,368,547,758.08'");
  EXPECT_EQ(get_schedule(*ledger, id)->amount_pence, -500);
}

// Today is pinned to 15 March, so a schedule created with no next_date is due that day. Creating
// schedules posts nothing.
TEST(ScheduleCreate, StartsTodayRunningAndListsInDueOrder) {
  FixtureLedger ledger;
  hb::clock::Pinned pinned("2026-03-15");
  const auto later = create_schedule(*ledger, "monthly", ledger.current, -4599,
                                     {.next_date = "2026-04-01", .payee_id = ledger.tesco, .memo = "Shop"});
  const auto now = create_schedule(*ledger, "weekly", ledger.current, 250000, {.category_id = ledger.salary});
  const auto paused = create_schedule(*ledger, "yearly", ledger.savings, 100, {.next_date = "2026-01-01"});
  const auto inactive = create_schedule(*ledger, "yearly", ledger.savings, 100, {.next_date = "2026-01-01"});
  EXPECT_EQ(ledger.count("transactions"), 0);

  const auto s = get_schedule(*ledger, now);
  ASSERT_TRUE(s.has_value());
  EXPECT_EQ(s->next_date, "2026-03-15");
  EXPECT_FALSE(s->last_date.has_value());
  EXPECT_TRUE(s->enabled && s->active);
  EXPECT_EQ(s->category_id, ledger.salary);
  EXPECT_FALSE(get_schedule(*ledger, 999).has_value());

  // By default list_schedules leaves out paused and inactive schedules, and it orders by next due
  // date. due_schedules holds only enabled, active schedules due by today. That leaves out later
  // (due 1 April) and inactive, while paused returns once re-enabled.
  set_enabled(*ledger, paused, false);
  EXPECT_EQ(update_schedule(*ledger, inactive, {.active = false}), 1);
  EXPECT_EQ(ids_of(list_schedules(*ledger)), (std::vector<std::int64_t>{now, later}));
  EXPECT_EQ(ids_of(list_schedules(*ledger, true)), (std::vector<std::int64_t>{paused, inactive, now, later}));
  EXPECT_EQ(ids_of(due_schedules(*ledger)), (std::vector<std::int64_t>{now}));
  set_enabled(*ledger, paused, true);
  EXPECT_EQ(ids_of(due_schedules(*ledger)), (std::vector<std::int64_t>{paused, now}));
}

TEST(ScheduleUpdate, ChangesOnlyTheGivenFields) {
  FixtureLedger ledger;
  const auto id = create_schedule(*ledger, "monthly", ledger.current, -500,
                                  {.next_date = "2026-01-05", .payee_id = ledger.tesco, .memo = "Gym"});
  // An empty update and an unknown id both report 0 changed rows. An explicit empty optional for
  // memo clears it, while fields left out, such as the payee, keep their values.
  EXPECT_EQ(update_schedule(*ledger, id, {}), 0);
  EXPECT_EQ(update_schedule(*ledger, 999, {.memo = "x"}), 0);
  EXPECT_EQ(update_schedule(*ledger, id,
                            {.memo = std::optional<std::string>{},
                             .frequency = "quarterly",
                             .next_date = "2026-02-01",
                             .amount_pence = -700}),
            1);
  const auto s = *get_schedule(*ledger, id);
  EXPECT_FALSE(s.memo.has_value());
  EXPECT_EQ(s.frequency, "quarterly");
  EXPECT_EQ(s.next_date, "2026-02-01");
  EXPECT_EQ(s.amount_pence, -700);
  EXPECT_EQ(s.payee_id, ledger.tesco);

  // Bad values are refused with the same messages as at create time, and the earlier quarterly
  // frequency survives.
  EXPECT_EQ(error_of([&] { update_schedule(*ledger, id, {.frequency = "daily"}); }),
            "unknown frequency: 'daily'");
  EXPECT_EQ(error_of([&] { update_schedule(*ledger, id, {.amount_pence = 0}); }),
            "amount_pence must not be zero");
  EXPECT_EQ(error_of([&] { update_schedule(*ledger, id, {.next_date = "1/2/2026"}); }),
            "date must be YYYY-MM-DD, got '1/2/2026'");
  EXPECT_EQ(get_schedule(*ledger, id)->frequency, "quarterly");
}

// Today is pinned to 17 December, and every due date on or before today is owed, today included.
// The weekly schedule from 3 December owes the 3rd, 10th and 17th. The one due on the 18th owes
// nothing and is absent from the plan.
TEST(ScheduleProcess, PostsEveryMissedOccurrenceOnItsOwnDueDate) {
  FixtureLedger ledger;
  hb::clock::Pinned pinned("2026-12-17");
  // Due on the 15th, last run in September: October, November and December
  // are owed, each on the 15th.
  const auto streaming = create_schedule(*ledger, "monthly", ledger.current, -1099,
                                         {.next_date = "2026-10-15",
                                          .payee_id = ledger.tesco,
                                          .category_id = ledger.groceries,
                                          .memo = "Streaming"});
  const auto weekly = create_schedule(*ledger, "weekly", ledger.cash, -200, {.next_date = "2026-12-03"});
  const auto tomorrow = create_schedule(*ledger, "weekly", ledger.cash, -300, {.next_date = "2026-12-18"});
  // A blank memo is no memo.
  const auto blank = create_schedule(*ledger, "weekly", ledger.cash, -400, {.memo = " \xC2\xA0"});

  const auto plan = plan_due(*ledger);
  ASSERT_EQ(plan.size(), 3u);
  EXPECT_EQ(plan[0].schedule.id, streaming);
  EXPECT_EQ(plan[0].dates, (std::vector<std::string>{"2026-10-15", "2026-11-15", "2026-12-15"}));
  EXPECT_EQ(plan[1].dates, (std::vector<std::string>{"2026-12-03", "2026-12-10", "2026-12-17"}));
  EXPECT_EQ(plan[2].dates, (std::vector<std::string>{"2026-12-17"}));
  EXPECT_EQ(ledger.count("transactions"), 0);  // a plan writes nothing

  // Posting follows the plan: streaming's three rows come first, then weekly's three, so rows[5]
  // is weekly's 17 December. Last comes the blank-memo schedule, due today by default, whose row
  // is given the memo Recurring.
  const auto created = process_due(*ledger);
  ASSERT_EQ(created.size(), 7u);
  const auto rows = all_rows(*ledger);
  ASSERT_EQ(rows.size(), 7u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(rows[i].date, plan[0].dates[i]);
    EXPECT_EQ(rows[i].amount_pence, -1099);
    EXPECT_EQ(rows[i].payee_id, ledger.tesco);
    EXPECT_EQ(rows[i].category_id, ledger.groceries);
    EXPECT_EQ(rows[i].memo, "Streaming");
  }
  EXPECT_EQ(rows[5].date, "2026-12-17");
  EXPECT_EQ(rows[6].memo, "Recurring");

  // Moved on from the last due date, keeping the day.
  EXPECT_EQ(get_schedule(*ledger, streaming)->next_date, "2027-01-15");
  EXPECT_EQ(get_schedule(*ledger, streaming)->last_date, "2026-12-15");
  EXPECT_EQ(get_schedule(*ledger, weekly)->next_date, "2026-12-24");
  EXPECT_EQ(get_schedule(*ledger, tomorrow)->next_date, "2026-12-18");
  EXPECT_EQ(get_schedule(*ledger, blank)->next_date, "2026-12-24");

  // A second run finds nothing owed, so the count stays at 7.
  EXPECT_TRUE(plan_due(*ledger).empty());
  EXPECT_TRUE(process_due(*ledger).empty());
  EXPECT_EQ(ledger.count("transactions"), 7);
}

// Due 31 August, then paused and resumed on 17 December. Resuming skips to the latest occurrence
// already past, 30 November, so one posting replaces the four missed (31 August, 30 September, 31
// October, 30 November). The remembered 31 then brings the next date back to 31 December.
TEST(ScheduleProcess, ResumingPostsWhatFellDueWhilePausedOnceAtMost) {
  FixtureLedger ledger;
  hb::clock::Pinned pinned("2026-12-17");
  const auto id = create_schedule(*ledger, "monthly", ledger.current, -500, {.next_date = "2026-08-31"});
  set_enabled(*ledger, id, false);
  set_enabled(*ledger, id, true);
  EXPECT_EQ(get_schedule(*ledger, id)->next_date, "2026-11-30") << "the latest missed month only";
  EXPECT_EQ(process_due(*ledger).size(), 1u);
  EXPECT_EQ(get_schedule(*ledger, id)->next_date, "2026-12-31") << "still the 31st";
  // Resuming one that runs changes nothing.
  const auto running = create_schedule(*ledger, "monthly", ledger.current, -500, {.next_date = "2026-11-01"});
  set_enabled(*ledger, running, true);
  EXPECT_EQ(get_schedule(*ledger, running)->next_date, "2026-11-01");
}

// Setting a new due date also resets the remembered day, so the 10 January run moves to 10
// February rather than back to the 31st. Deleting removes the schedule but not its posted
// transaction, and a second delete returns false.
TEST(ScheduleEdit, ANewDueDateSetsTheDayKeptAndDeleteKeepsPostedRows) {
  FixtureLedger ledger;
  const auto id = create_schedule(*ledger, "monthly", ledger.current, -500, {.next_date = "2027-01-31"});
  EXPECT_EQ(update_schedule(*ledger, id, {.next_date = "2027-01-10"}), 1);
  (void)process_due(*ledger, {.date = "2027-01-10"});
  EXPECT_EQ(get_schedule(*ledger, id)->next_date, "2027-02-10");

  EXPECT_TRUE(delete_schedule(*ledger, id));
  EXPECT_FALSE(get_schedule(*ledger, id).has_value());
  EXPECT_EQ(ledger.count("transactions"), 1);
  EXPECT_FALSE(delete_schedule(*ledger, id));
}

// The source leg takes the amount out of the from account and the mirror leg puts it into the to
// account. Both carry the source id as transfer_id, and both carry the memo. Neither has a payee
// or category, and together they net to zero.
TEST(ScheduleProcess, ATransferScheduleWritesABalancedPair) {
  FixtureLedger ledger;
  const auto id =
      create_schedule(*ledger, "monthly", ledger.current, 5000,
                      {.to_account_id = ledger.savings, .next_date = "2026-03-01", .memo = "Save"});
  const auto created = process_due(*ledger, {.date = "2026-03-01"});
  ASSERT_EQ(created.size(), 2u);
  const auto source = *get_transaction(*ledger, created[0]);
  const auto mirror = *get_transaction(*ledger, created[1]);
  EXPECT_EQ(source.account_id, ledger.current);
  EXPECT_EQ(source.amount_pence, -5000);
  EXPECT_EQ(mirror.account_id, ledger.savings);
  EXPECT_EQ(mirror.amount_pence, 5000);
  EXPECT_EQ(source.transfer_id, source.id);
  EXPECT_EQ(mirror.transfer_id, source.id);
  EXPECT_EQ(source.memo, "Save");
  EXPECT_EQ(mirror.memo, "Save");
  EXPECT_FALSE(source.payee_id || source.category_id);
  EXPECT_TRUE(transfer_net_zero(*ledger, source.id));
  EXPECT_EQ(get_schedule(*ledger, id)->next_date, "2026-04-01");
}

// The schedule on the card keeps its amount as typed, but each row posted to the card is negated
// into the card's owed frame. So -999 becomes 999 and 500 becomes -500, leaving 999 - 500 = 499
// owed. The current-account amounts post unchanged.
TEST(ScheduleProcess, AmountsAreAsTypedAndStoredInALiabilitysDebtFrame) {
  FixtureLedger ledger;
  // A card subscription typed as money out raises what is owed on the card; a
  // refund onto the card lowers it; an asset keeps the sign as typed.
  const auto subscription = create_schedule(*ledger, "monthly", ledger.card, -999,
                                            {.next_date = "2026-03-01", .memo = "Streaming"});
  for (const auto& [account, amount] :
       {std::pair{ledger.card, 500}, {ledger.current, 250000}, {ledger.current, -90000}}) {
    (void)create_schedule(*ledger, "monthly", account, amount, {.next_date = "2026-03-01"});
  }
  const auto created = process_due(*ledger, {.date = "2026-03-01"});
  ASSERT_EQ(created.size(), 4u);
  EXPECT_EQ(get_transaction(*ledger, created[0])->amount_pence, 999);
  EXPECT_EQ(get_transaction(*ledger, created[1])->amount_pence, -500);
  EXPECT_EQ(get_transaction(*ledger, created[2])->amount_pence, 250000);
  EXPECT_EQ(get_transaction(*ledger, created[3])->amount_pence, -90000);
  EXPECT_EQ(account_balance_pence(*ledger, ledger.card), 499);  // owed
  // The schedule itself keeps the amount as typed.
  EXPECT_EQ(get_schedule(*ledger, subscription)->amount_pence, -999);
}

// A paused schedule is skipped by date-based runs, even with its due date long past.
TEST(ScheduleProcess, OneScheduleByIdRunsEvenWhenPausedOrNotDue) {
  FixtureLedger ledger;
  const auto id = create_schedule(*ledger, "quarterly", ledger.current, -100, {.next_date = "2026-06-30"});
  set_enabled(*ledger, id, false);
  EXPECT_TRUE(due_schedules(*ledger, "2026-12-31").empty());
  EXPECT_TRUE(process_due(*ledger, {.date = "2026-12-31"}).empty());

  // Paid early: dated the run day, and the occurrence it stands for is done.
  const auto created = process_due(*ledger, {.date = "2026-03-02", .schedule_id = id});
  ASSERT_EQ(created.size(), 1u);
  EXPECT_EQ(get_transaction(*ledger, created[0])->date, "2026-03-02");
  const auto s = *get_schedule(*ledger, id);
  EXPECT_EQ(s.next_date, "2026-09-30");
  EXPECT_FALSE(s.enabled);
  EXPECT_EQ(error_of([&] { (void)process_due(*ledger, {.schedule_id = 99}); }), "no such schedule: 99");
}

// Two valid schedules are due 1 March, and a third due 2 March has its amount set to zero by
// direct SQL, so posting it must fail.
TEST(ScheduleProcess, AFailureRollsBackTheWholeRun) {
  FixtureLedger ledger;
  const auto good = create_schedule(*ledger, "monthly", ledger.current, -100, {.next_date = "2026-03-01"});
  const auto transfer = create_schedule(*ledger, "monthly", ledger.current, 700,
                                        {.to_account_id = ledger.savings, .next_date = "2026-03-01"});
  const auto broken = create_schedule(*ledger, "monthly", ledger.cash, -100, {.next_date = "2026-03-02"});
  // A row the core must refuse, written behind its back.
  ledger->exec("UPDATE schedules SET amount_pence = 0 WHERE id = " + std::to_string(broken));

  // The failure discards everything the run wrote: no transactions remain, no schedule has moved
  // on, and no database transaction is left open.
  EXPECT_THROW((void)process_due(*ledger, {.date = "2026-03-05"}), Error);
  EXPECT_EQ(ledger.count("transactions"), 0);
  for (const auto id : {good, transfer}) {
    EXPECT_EQ(get_schedule(*ledger, id)->next_date, "2026-03-01");
    EXPECT_FALSE(get_schedule(*ledger, id)->last_date.has_value());
  }
  EXPECT_FALSE(in_transaction(*ledger));
}
