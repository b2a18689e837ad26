/*
 * Builds the Settings screen's Household and UK tax rules sections, plus the modal form that adds
 * or edits one person. The people table and people_ids both read list_people, so a selected row
 * index picks out the matching id. The form shows tax bands by label while the ledger stores
 * codes, so band_label and band_code convert between the two. person_dialog wraps person_form in a
 * window and hands the entered values to submit_person_form, which writes the person through the
 * ledger and returns an ok or error result.
 */
#include "ui/screens/settings_tax.h"

#include "ledger/error.h"
#include "ledger/household.h"
#include "ledger/money.h"
#include "ledger/period.h"
#include "ledger/tax_rules.h"
#include "ledger/trim.h"
#include "ui/blocks.h"
#include "ui/dialogs/record_frame.h"
#include "ui/dialogs/records.h"

namespace hb::ui {
namespace {

namespace k = person_keys;

// An unknown stored code is shown as it stands, so the cell is never left blank.
std::string band_label(std::string_view code) {
  for (const auto& band : ledger::TAX_BANDS) {
    if (band.code == code) return std::string(band.label);
  }
  return std::string(code);
}

// Accepts either a label or a code, because the combo offers labels. Any other text passes through
// unchanged, and the ledger decides whether to accept it.
std::string band_code(std::string_view label) {
  for (const auto& band : ledger::TAX_BANDS) {
    if (band.label == label || band.code == label) return std::string(band.code);
  }
  return std::string(label);
}

}  // namespace

// Uses the same list_people call as household_section, so entry i is row i of the people table,
// provided nothing changes the ledger between the two calls.
std::vector<std::int64_t> people_ids(ledger::Db& db) {
  std::vector<std::int64_t> ids;
  for (const auto& p : ledger::list_people(db)) ids.push_back(p.id);
  return ids;
}

gui::Layout household_section(ledger::Db& db) {
  gui::Layout layout = _title(
      "Household", std::string("The people whose ISA allowance, savings interest and Gift Aid are worked "
                               "out. Say whose each account is on the Accounts screen."));
  std::vector<std::vector<std::string>> rows;
  for (const auto& p : ledger::list_people(db)) {
    // A person with no stored other income gets an empty cell, not a zero amount.
    rows.push_back({p.name, p.date_of_birth.value_or(""), band_label(p.tax_band),
                    p.other_income_pence ? pence_to_str(*p.other_income_pence) : std::string()});
  }
  layout.push_back(_table({"Name", "Born", "Tax band", "Other income a year"}, std::move(rows),
                          {20, 11, 16, 18}, PEOPLE_TABLE, 4));
  layout.push_back({gui::Button("Add person", "ACT:ADD_PERSON", QUIET),
                    gui::Button("Edit person", "ACT:EDIT_PERSON", QUIET),
                    gui::Button("Remove person", "ACT:DEL_PERSON", QUIET)});
  return layout;
}

gui::Layout tax_rules_section() {
  gui::Layout layout =
      _title("UK tax rules",
             std::string("The figures the tax-year reports use (England, Wales and Northern Ireland). "
                         "Read-only: a new release brings new figures. Not tax advice."));
  std::vector<std::vector<std::string>> rows;
  // Each rule line becomes its own row labelled with its tax year, so one year spans several
  // consecutive rows.
  for (const auto& rules : ledger::tax_rules_table()) {
    for (const auto& line : ledger::rule_lines(rules)) {
      rows.push_back({ledger::tax_year_label(rules.year), line.figure, line.value, line.status});
    }
  }
  layout.push_back(_table({"Tax year", "Figure", "Value", "Status"}, std::move(rows), {9, 42, 18, 22},
                          TAX_RULES_TABLE, 10));
  return layout;
}

gui::Layout person_form(ledger::Db& db, std::optional<std::int64_t> person_id) {
  // If the id finds no person, every field starts blank, as it would for a new person.
  const auto person = person_id ? ledger::get_person(db, *person_id) : std::nullopt;
  std::vector<std::string> bands;
  for (const auto& band : ledger::TAX_BANDS) bands.emplace_back(band.label);
  namespace frame = record_frame;
  return {
      {frame::label("Name", 18),
       gui::Input(k::NAME, person ? person->name : "", {.width = 28, .border = INPUT_BORDER})},
      {frame::label("Date of birth", 18),
       gui::Input(k::BORN, person ? person->date_of_birth.value_or("") : "",
                  {.width = 12,
                   .tooltip = "YYYY-MM-DD; from 2027/28 the cash ISA limit depends on age",
                   .border = INPUT_BORDER})},
      {frame::label("Tax band", 18),
       gui::Combo(k::BAND, bands, band_label(person ? person->tax_band : "basic"), {.width = 18})},
      {frame::label("Other income a year", 18),
       gui::Input(k::OTHER_INCOME,
                  person && person->other_income_pence ? pence_to_str(*person->other_income_pence) : "",
                  {.width = 14, .border = INPUT_BORDER})},
      frame::hint(
          "The band sets the Personal Savings Allowance (basic £1,000, higher £500, additional £0) and "
          "Gift Aid relief. Other income (wages, pension) before tax, if known, works out the starting "
          "rate for savings; leave it blank otherwise.",
          62, 3),
      frame::save_cancel(),
  };
}

SubmitResult submit_person_form(const gui::Values& values, ledger::Db& db,
                                std::optional<std::int64_t> person_id) {
  ledger::PersonFields fields;
  fields.name = gui::value_text(values, k::NAME);
  // A blank date of birth is left unset rather than stored as an empty string.
  const std::string born = ledger::detail::trim(gui::value_text(values, k::BORN));
  if (!born.empty()) fields.date_of_birth = born;
  fields.tax_band = band_code(gui::value_text(values, k::BAND));
  try {
    const std::string income = ledger::detail::trim(gui::value_text(values, k::OTHER_INCOME));
    if (!income.empty()) {
      // Parse errors are caught here first so they are prefixed "Other income:". Refusals from the
      // ledger's add or edit reach the outer catch without a prefix.
      try {
        fields.other_income_pence = str_to_pence(income);
      } catch (const ledger::Error& e) {
        return SubmitResult::error(std::string("Other income: ") + e.what());
      }
    }
    if (person_id) {
      ledger::edit_person(db, *person_id, fields);
    } else {
      // Keeps the new id, so the closing message can read back the saved person.
      person_id = ledger::add_person(db, fields);
    }
  } catch (const ledger::Error& e) {
    return SubmitResult::error(e.what());
  }
  // The name in the message is read back from the ledger after the write, not taken from the form.
  return SubmitResult::ok("Saved " + ledger::get_person(db, *person_id)->name + ".");
}

std::optional<std::string> person_dialog(ledger::Db& db, std::optional<std::int64_t> person_id) {
  namespace frame = record_frame;
  gui::Window window(person_form(db, person_id),
                     frame::options(person_id ? "Edit person" : "Add a person", record_keys::SAVE));
  // Save passes the window's values to submit_person_form for this same person_id, and frame::run
  // is given "Can't save" alongside that callback.
  return frame::run(window, record_keys::SAVE, "Can't save",
                    [&](const gui::Values& values) { return submit_person_form(values, db, person_id); });
}

}  // namespace hb::ui
