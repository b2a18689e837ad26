// The Recurring screen's form: reading it, adding a schedule from it, saving
// it over an existing one, and deleting the selected schedule.
#include <variant>

#include "gui/popups.h"
#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/import_rules.h"
#include "ledger/money.h"
#include "ledger/payees.h"
#include "ledger/quote.h"
#include "ledger/schedules.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"
#include "ui/screens/import.h"
#include "ui/screens/schedules.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;

// The form as checked, ready to write.
struct Form {
  std::string frequency{};
  ledger::Account from{};
  // Present only for a transfer.
  std::optional<ledger::Account> to{};
  Pence amount = 0;  // signed: negative for money out
  std::string next_date{};
  std::optional<std::int64_t> category_id{};
  std::string payee_name{};
  std::optional<std::string> memo{};
};

// Either the form or the first refusal; writes nothing.
std::variant<Form, std::string> read_form(const gui::Values& values, ledger::Db& db) {
  // Checks run in this order: from, to, amount and sign, next date, category, payee against a
  // transfer, then frequency and memo. The first failure is returned as a message and nothing is
  // written to the ledger.
  Form f;
  const std::string from_name = gui::value_text(values, SCH_FROM);
  if (trim(from_name).empty()) return std::string("Choose the account the money moves from.");
  const auto from = _live_account(db, from_name);
  if (!from) return "No account called " + hb::quoted(from_name) + " — reload the screen.";
  f.from = *from;

  const std::string to_name = trim(gui::value_text(values, SCH_TO));
  if (!to_name.empty()) {
    f.to = _live_account(db, to_name);
    if (!f.to) return "No account called " + hb::quoted(to_name) + " to transfer into.";
    // A transfer into the account it leaves is refused.
    if (f.to->id == f.from.id) return std::string("A recurring transfer needs two different accounts.");
  }

  try {
    // Parse errors from str_to_pence come back with "Amount: " in front.
    f.amount = str_to_pence(gui::value_text(values, SCH_AMOUNT));
  } catch (const ledger::Error& e) {
    return std::string("Amount: ") + e.what();
  }
  // The sign comes from the Money in box alone, so a typed one cannot
  // contradict it.
  if (f.amount <= 0) {
    return std::string(f.to ? "The amount to move must be more than zero."
                            : "The amount must be more than zero — tick Money in for money coming in.");
  }
  // Only a non-transfer with Money in unticked is negated. Typed 10.99 becomes -1099 unticked or
  // 1099 ticked, and a transfer always stays positive.
  if (!f.to && !gui::value_flag(values, SCH_IN)) f.amount = -f.amount;

  const std::string next_text = trim(gui::value_text(values, SCH_NEXT));
  // A blank next date means today. The typed date replaces it only when optional_typed_date
  // returns something non-empty.
  f.next_date = ledger::today();
  try {
    const std::string typed = ledger::optional_typed_date(next_text, "Next date");
    if (!typed.empty()) f.next_date = typed;
  } catch (const ledger::Error& e) {
    return std::string(e.what());
  }

  const std::string category_name = trim(gui::value_text(values, SCH_CATEGORY));
  if (!category_name.empty()) {
    f.category_id = _resolve_category_name(db, category_name);
    if (!f.category_id) return "No category called " + hb::quoted(category_name) + ".";
  }
  f.payee_name = trim(gui::value_text(values, SCH_PAYEE));
  // A transfer carrying a payee or a category is refused.
  if (f.to && (!f.payee_name.empty() || f.category_id)) {
    return std::string("A transfer moves money between accounts — leave payee and category blank.");
  }
  f.frequency = gui::value_text(values, SCH_FREQ);
  // An empty frequency box falls back to monthly, the same as FormStart's default.
  if (f.frequency.empty()) f.frequency = "monthly";
  const std::string memo = trim(gui::value_text(values, SCH_MEMO));
  // A blank memo stays absent rather than being stored as an empty string.
  if (!memo.empty()) f.memo = memo;
  return f;
}

// "£10.99 out of Current", "£2,150.00 into Current", "£50.00 from Current to Savings".
std::string movement(const Form& f) {
  // The amount is shown unsigned; the sign only picks between the out-of and into wording.
  const std::string amount = pence_to_str(f.amount < 0 ? -f.amount : f.amount);
  if (f.to) return amount + " from " + f.from.name + " to " + f.to->name;
  return amount + (f.amount < 0 ? " out of " : " into ") + f.from.name;
}

ScheduleAnswer refuse(std::string message) { return {false, std::move(message)}; }

}  // namespace

ScheduleAnswer submit_schedule_form(const gui::Values& values, ledger::Db& db) {
  auto read = read_form(values, db);
  if (auto* refusal = std::get_if<std::string>(&read)) return refuse(*refusal);
  const Form& f = std::get<Form>(read);

  // The payee and the schedule stand or fall together: a refusal from the
  // engine leaves no new payee behind.
  ledger::WriteScope write(db);
  // The payee is created inside the write scope, so it is only kept if the commit below runs.
  const std::optional<std::int64_t> payee_id =
      f.payee_name.empty() ? std::nullopt : ledger::get_or_create_payee(db, f.payee_name);
  try {
    (void)ledger::create_schedule(db, f.frequency, f.from.id, f.amount,
                                  {.to_account_id = f.to ? std::optional(f.to->id) : std::nullopt,
                                   .next_date = f.next_date,
                                   .payee_id = payee_id,
                                   .category_id = f.category_id,
                                   .memo = f.memo});
  } catch (const ledger::Error& e) {
    // Returning here skips commit, so the scope is left uncommitted.
    return refuse(e.what());
  }
  write.commit();
  return {true, "Recurring " + f.frequency + " " + movement(f) + " scheduled."};
}

ScheduleAnswer submit_schedule_save(const gui::Values& values, ledger::Db& db, std::int64_t schedule_id) {
  // The stored schedule is fetched first, to refuse one that has gone and to compare its next due
  // date with the form's.
  const auto before = ledger::get_schedule(db, schedule_id);
  if (!before) return refuse("That schedule could not be found — reload the screen.");
  auto read = read_form(values, db);
  if (auto* refusal = std::get_if<std::string>(&read)) return refuse(*refusal);
  const Form& f = std::get<Form>(read);

  ledger::WriteScope write(db);
  const std::optional<std::int64_t> payee_id =
      f.payee_name.empty() ? std::nullopt : ledger::get_or_create_payee(db, f.payee_name);
  try {
    (void)ledger::update_schedule(
        db, schedule_id,
        {.memo = std::optional<std::optional<std::string>>(f.memo),
         .payee_id = std::optional<std::optional<std::int64_t>>(payee_id),
         .frequency = f.frequency,
         // An unchanged date keeps the day of the month the schedule remembers.
         .next_date = f.next_date == before->next_date ? std::nullopt : std::optional(f.next_date),
         .category_id = std::optional<std::optional<std::int64_t>>(f.category_id),
         .amount_pence = f.amount,
         .to_account_id =
             std::optional<std::optional<std::int64_t>>(f.to ? std::optional(f.to->id) : std::nullopt),
         .from_account_id = f.from.id});
  } catch (const ledger::Error& e) {
    return refuse(e.what());
  }
  write.commit();
  // The note reports the form's next date even when the update was passed no date because it was
  // unchanged.
  return {true, "Schedule #" + std::to_string(schedule_id) + " saved: " + f.frequency + " " + movement(f) +
                    ", next due " + f.next_date + "."};
}

std::optional<ScheduleAnswer> submit_schedule_delete(const gui::Values& values, ledger::Db& db) {
  const ScheduleChoice choice = selected_schedule_id(values, db);
  // The refusal text from selected_schedule_id is passed through unchanged.
  if (!choice.id) return refuse(choice.refusal);
  const std::string number = "#" + std::to_string(*choice.id);
  if (gui::popup_yes_no("Delete schedule " + number +
                            "? Rows it has already posted stay in the ledger; Undo can bring it back.",
                        {.title = "Delete schedule"}) != gui::Answer::Yes) {
    return std::nullopt;
  }
  // A false result from delete_schedule means the schedule had already gone by the time of the
  // Yes.
  if (!ledger::delete_schedule(db, *choice.id)) {
    return refuse("That schedule could not be found — reload the screen.");
  }
  return ScheduleAnswer{true, "Schedule " + number + " deleted."};
}

}  // namespace hb::ui
