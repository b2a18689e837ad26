// add-schedule, schedules, run-due, budget and budgets end to end.
#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "support/temp_ledger.h"

using hb::test::run_on;

namespace {

using Ledger = hb::test::CliLedger;

}  // namespace

TEST(CliSchedules, SchedulesPostWhenDueAndMoveOn) {
  const Ledger l;
  // 31/01/2026 is read day-first as 2026-01-31, and -450 is stored as -45000 pence. Without --to
  // the schedule is not a transfer.
  const auto rent = l.json({"add-schedule", "monthly", "Current Account", "-450", "--next", "31/01/2026",
                            "--payee", "Landlord", "--category", "Rent / mortgage"});
  EXPECT_EQ(rent["next_date"].as_string(), "2026-01-31");
  EXPECT_EQ(rent["amount_pence"].as_int(), -45000);
  EXPECT_TRUE(rent["to_account_id"].is_null());
  const auto saving = l.json(
      {"add-schedule", "weekly", "Current Account", "25", "--to", "Savings Account", "--next", "2026-02-01"});
  EXPECT_FALSE(saving["to_account_id"].is_null());
  const auto netflix = l.json(
      {"add-schedule", "monthly", "Credit Card", "-9.99", "--next", "2026-03-01", "--memo", "Netflix"});

  EXPECT_EQ(l.json({"schedules"}).size(), 3u);
  const auto text = l.run({"schedules"});
  EXPECT_NE(text.out.find("Landlord"), std::string::npos);
  EXPECT_NE(text.out.find("Savings Account"), std::string::npos);

  // Nothing is due yet on the 30th of January.
  EXPECT_EQ(l.run({"run-due", "--date", "2026-01-30"}).out, "Nothing due on or before 2026-01-30.\n");
  // By 2026-02-01 the rent (due 01-31) and the saving (due 02-01) are due, but Netflix (03-01) is
  // not. Rent posts one row and the transfer posts two, giving three.
  const auto run = l.json({"run-due", "--date", "2026-02-01"});
  EXPECT_EQ(run["schedules"].size(), 2u);
  EXPECT_EQ(run["created"].size(), 3u);  // the transfer writes two rows
  // Running the same date again creates nothing, because each posted schedule's next date has
  // already moved past it.
  EXPECT_EQ(l.json({"run-due", "--date", "2026-02-01"})["created"].size(), 0u);

  const auto listed = l.json({"schedules"});
  // The saving comes first. Its next date, 2026-02-08, is the earliest of 02-08, 02-28 and 03-01.
  EXPECT_EQ(listed[0]["id"].as_int(), saving["id"].as_int());
  EXPECT_EQ(listed[0]["next_date"].as_string(), "2026-02-08");
  bool found = false;
  for (const auto& s : listed.as_array()) {
    if (s["id"].as_int() == rent["id"].as_int()) {
      found = true;
      // Posted on its own due date; the 31st is kept past February.
      EXPECT_EQ(s["next_date"].as_string(), "2026-02-28");
      EXPECT_EQ(s["last_date"].as_string(), "2026-01-31");
    }
  }
  EXPECT_TRUE(found);

  // On a card a subscription typed as money out raises what is owed.
  l.json({"run-due", "--date", "2026-03-01"});
  const auto card = l.json({"register", "Credit Card"});
  ASSERT_EQ(card["rows"].size(), 1u);
  // The -9.99 typed as money out is stored positive (999) on the card, in the frame where a larger
  // number means more owed.
  EXPECT_EQ(card["rows"][0]["amount_pence"].as_int(), 999);
  EXPECT_EQ(card["rows"][0]["memo"].as_string(), "Netflix");
  (void)netflix;

  // Every missed week is posted, the preview first and writing nothing.
  const auto preview = l.run({"run-due", "--date", "2026-03-22", "--preview"});
  EXPECT_EQ(preview.out,
            "Schedule #" + std::to_string(saving["id"].as_int()) +
                ": 6 rows, dated 2026-03-08, 2026-03-15, 2026-03-22\nWould create 6 transactions; nothing "
                "written.\n");
  // Savings still has only its 5 rows, so the preview wrote nothing.
  EXPECT_EQ(l.json({"register", "Savings Account"})["rows"].size(), 5u) << "1 + 4 weeks to 1 March";

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"add-schedule", "fortnightly", "Current Account", "-1"}, "unknown frequency: 'fortnightly'"},
      {{"add-schedule", "monthly", "Current Account", "0"}, "amount_pence must not be zero"},
      {{"add-schedule", "monthly", "Current Account", "ten"}, "Amount: bad amount: 'ten'"},
      {{"add-schedule", "monthly", "Current Account", "-1", "--next", "03/31/2026"},
       "Next date: could not read '03/31/2026' — try 17/12/2026."},
      {{"add-schedule", "monthly", "Current Account", "-5", "--to", "Savings Account"},
       "a transfer's amount must be positive"},
      {{"add-schedule", "monthly", "Current Account", "5", "--to", "Savings Account", "--payee",
        "Fresh Payee"},
       "transfer schedules cannot have a category or payee"},
      {{"run-due", "--date", "tomorrow"}, "Date: could not read 'tomorrow' — try 17/12/2026."},
  };
  // Each refusal must exit 1 with its message alone on stderr, followed by a newline.
  for (const auto& c : refusals) {
    const auto r = l.run(c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
  // The refused transfer schedule left no payee behind.
  const auto fresh = l.json({"add", "Current Account", "2026-03-01", "-1", "--payee", "Fresh Payee"});
  EXPECT_EQ(l.json({"search", "Fresh Payee"}).size(), 1u);
  (void)fresh;
}

TEST(CliSchedules, BudgetsAreSetReplacedAndListed) {
  const Ledger l;
  // The lowercase name resolves to the stored category Groceries, and 250 becomes 25000 pence.
  const auto month = l.json({"budget", "groceries", "2026-03", "250"});
  EXPECT_EQ(month["category"].as_string(), "Groceries");
  EXPECT_EQ(month["period"].as_string(), "2026-03");
  EXPECT_EQ(month["limit_pence"].as_int(), 25000);
  EXPECT_FALSE(month["is_annual"].as_bool());
  // Setting it again replaces the limit.
  const auto again = l.json({"budget", "Groceries", "2026-03", "300"});
  // The same category and month keep the budget's id. The limit is replaced rather than a second
  // budget being added.
  EXPECT_EQ(again["id"].as_int(), month["id"].as_int());
  EXPECT_EQ(l.run({"budget", "Holidays", "2026", "1200", "--annual"}).out,
            "Holidays: £1,200.00 — annual budget for 2026.\n");

  // Only two budgets exist: the replaced monthly one at 30000 pence and the annual one.
  const auto listed = l.json({"budgets"});
  ASSERT_EQ(listed.size(), 2u);
  EXPECT_EQ(listed[0]["limit_pence"].as_int(), 30000);
  EXPECT_TRUE(listed[1]["is_annual"].as_bool());

  const struct {
    std::vector<std::string> args;
    std::string message;
  } refusals[] = {
      {{"budget", "Salary", "2026-03", "10"},
       "Salary is an income category — a budget limits spending, so it needs an expense category"},
      {{"budget", "Groceries", "2026", "10"}, "a monthly budget needs a month such as 2026-09, got '2026'"},
      {{"budget", "Groceries", "2026-03", "-10"}, "a budget limit must be more than nothing"},
      {{"budget", "Nope", "2026-03", "10"}, "no category named 'Nope'"},
  };
  for (const auto& c : refusals) {
    const auto r = l.run(c.args);
    EXPECT_EQ(r.code, 1) << c.message;
    EXPECT_EQ(r.err, c.message + "\n");
  }
}

TEST(CliSchedules, EditAndDeleteASchedule) {
  const Ledger l;
  const auto rent = l.json(
      {"add-schedule", "monthly", "Current Account", "-450", "--next", "2026-01-31", "--payee", "Landlord"});
  const std::string id = std::to_string(rent["id"].as_int());
  // An empty --payee clears the payee to null. Fields not named, such as next_date, are left as
  // they were.
  const auto edited = l.json({"edit-schedule", id, "--amount", "-475", "--payee", "", "--memo", "Rent"});
  EXPECT_EQ(edited["amount_pence"].as_int(), -47500);
  EXPECT_TRUE(edited["payee_id"].is_null());
  EXPECT_EQ(edited["memo"].as_string(), "Rent");
  EXPECT_EQ(edited["next_date"].as_string(), "2026-01-31") << "untouched";

  // A transfer keeps a transfer's rules; the refusal changes nothing.
  const auto refused = l.run({"edit-schedule", id, "--to", "Savings Account"});
  EXPECT_NE(refused.code, 0);
  EXPECT_NE(refused.err.find("a transfer's amount must be positive"), std::string::npos) << refused.err;
  EXPECT_TRUE(l.json({"schedules"})[0]["to_account_id"].is_null());

  const auto missing = l.run({"delete-schedule", "99"});
  EXPECT_NE(missing.err.find("no such schedule: 99"), std::string::npos) << missing.err;
  // One row is posted first, so that the deletion can be seen to keep rows the schedule already
  // wrote.
  l.json({"run-due", "--date", "2026-01-31"});
  EXPECT_EQ(l.run({"delete-schedule", id}).out, "Schedule #" + id + " deleted; the rows it posted stay.\n");
  EXPECT_EQ(l.json({"schedules", "--all"}).size(), 0u);
  EXPECT_EQ(l.json({"register", "Current Account"})["rows"].size(), 1u);
}
