/*
 * Extends the account dialog with the account's holders and its ISA details, and saves them
 * together with the account. account_household_rows builds one tick box per person, each keyed by
 * holder_key, plus the ISA type, owner and flexible controls. save_household later reads those
 * same keys back. submit_account_with_household saves the account form first and then the
 * household rows, inside one write scope, so both are written or neither is. Both the rows and the
 * save do nothing when the ledger has no people.
 */
#include "ui/dialogs/account_household.h"

#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/household.h"
#include "ledger/trim.h"
#include "ui/blocks.h"
#include "ui/dialogs/record_frame.h"
#include "ui/screens/accounts.h"

namespace hb::ui {
namespace {

namespace k = account_household_keys;

// Writes the holders and ISA details the form shows onto the account.
void save_household(const gui::Values& values, ledger::Db& db, std::int64_t account_id) {
  // People are listed again at save time, and each is matched to its box by holder_key(id). With
  // nobody listed, the form had no household rows, so nothing is written.
  const auto people = ledger::list_people(db);
  if (people.empty()) return;
  std::vector<std::int64_t> holders;
  for (const auto& p : people) {
    if (gui::value_flag(values, holder_key(p.id))) holders.push_back(p.id);
  }
  // The holders are replaced by the ticked set; with nothing ticked, an empty list is passed.
  ledger::set_account_holders(db, account_id, holders);
  const std::string type = gui::value_text(values, k::ISA_TYPE);
  // A blank or "Not an ISA" type clears the ISA details, ignoring the owner and Flexible controls.
  if (type.empty() || type == k::NOT_ISA) {
    ledger::set_isa_details(db, account_id, std::nullopt);
    return;
  }
  const auto code = ledger::isa_type_code(type);
  // Throwing here lets submit_account_with_household catch the error and return it before the
  // scope is committed.
  if (!code) throw ledger::Error("unknown ISA type: " + type);
  // The owner is looked up by the name chosen in the ISA person combo.
  const auto owner = ledger::find_person(db, gui::value_text(values, k::ISA_PERSON));
  if (!owner) throw ledger::Error("Say whose ISA it is (a junior ISA names the child).");
  ledger::set_isa_details(db, account_id,
                          ledger::IsaDetails{account_id, std::string(*code),
                                             gui::value_flag(values, k::ISA_FLEXIBLE), owner->id});
}

}  // namespace

// For example, person 12 gives "-ACC-HOLDER-12-". The same key is used both to build the box and
// to read it back.
std::string holder_key(std::int64_t person_id) { return "-ACC-HOLDER-" + std::to_string(person_id) + "-"; }

gui::Layout account_household_rows(ledger::Db& db, std::optional<std::int64_t> account_id) {
  namespace frame = record_frame;
  const auto people = ledger::list_people(db);
  if (people.empty()) return {};
  // A new account starts with nobody ticked and no ISA.
  const auto holders = account_id ? ledger::account_holders(db, *account_id) : std::vector<std::int64_t>{};
  const auto isa = account_id ? ledger::isa_details(db, *account_id) : std::nullopt;
  gui::Row held = {frame::label("Held by", 18)};
  for (const auto& p : people) {
    const bool ticked = std::find(holders.begin(), holders.end(), p.id) != holders.end();
    held.push_back(
        gui::Check(p.name, holder_key(p.id), ticked, {.tooltip = "Tick two or more for a joint account"}));
  }
  std::vector<std::string> types{k::NOT_ISA};
  for (const auto& t : ledger::ISA_TYPES) types.emplace_back(t.label);
  std::vector<std::string> names;
  for (const auto& p : people) names.push_back(p.name);
  // names is never empty here, because the ledger has people. The owner defaults to the first
  // person and stays there unless the stored ISA names someone still listed.
  std::string owner = names.front();
  if (isa) {
    for (const auto& p : people) {
      if (p.id == isa->person_id) owner = p.name;
    }
  }
  // The ISA type combo shows the label of the stored type code, or "Not an ISA" when the account
  // has none.
  return {
      held,
      {frame::label("ISA", 18),
       gui::Combo(k::ISA_TYPE, types, isa ? std::string(ledger::isa_type_label(isa->isa_type)) : k::NOT_ISA,
                  {.width = 24}),
       gui::Combo(k::ISA_PERSON, names, owner,
                  {.width = 16, .tooltip = "Whose ISA it is; a junior ISA's child"}),
       gui::Check(
           "Flexible", k::ISA_FLEXIBLE, isa && isa->is_flexible,
           {.tooltip = "Money taken out can be put back in the same tax year without using allowance"})},
      frame::hint("Interest on an account is shared equally among its holders. Money paid into an ISA counts "
                  "against its owner's allowance for the tax year.",
                  62, 2),
  };
}

// Opens a write scope, submits the account form, finds the new account's id when adding, saves the
// household rows, then commits. Any return before the commit leaves the ledger unchanged.
SubmitResult submit_account_with_household(const gui::Values& values, ledger::Db& db,
                                           std::optional<std::int64_t> account_id) {
  try {
    ledger::WriteScope scope(db);
    SubmitResult result = submit_account_form(values, db, account_id);
    if (!result.is_ok()) return result;  // the scope undoes anything written
    if (!account_id) {
      // submit_account_form's result does not carry the new id, so the account is looked up again
      // by its trimmed name.
      const auto added =
          ledger::get_raw(db, ledger::detail::trim(gui::value_text(values, account_keys::NAME)));
      if (!added) return SubmitResult::error("The new account could not be found again.");
      account_id = added->id;
    }
    save_household(values, db, *account_id);
    // The commit is reached only after both saves succeed; a throw skips it.
    scope.commit();
    return result;
  } catch (const ledger::Error& e) {
    return SubmitResult::error(e.what());
  }
}

}  // namespace hb::ui
