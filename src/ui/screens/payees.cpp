/*
 * Builds the Payees pane and carries out the payee dialogs' submits against the ledger. The pane
 * and payee_ids read the list through the same call with the same role, so the table's rows and
 * the id list match index for index. role_for_filter and filter_for_role translate between the
 * filter combo's labels and roles through PAY_FILTER_ROLE. The two submit functions check the
 * form's text first, then turn any ledger::Error into an error SubmitResult.
 */
#include "ui/screens/payees.h"

#include <map>

#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/payees.h"
#include "ledger/quote.h"
#include "ledger/trim.h"
#include "ui/blocks.h"
#include "ui/screens/wrap.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;
namespace k = payee_keys;

// The one query behind both the table and payee_ids, so changing its options changes both
// together.
std::vector<ledger::PayeeRow> listed(ledger::Db& db, const std::optional<std::string>& role) {
  return ledger::list_payees(db, {.role = role});
}

}  // namespace

gui::Layout payees_pane(ledger::Db& db, const std::optional<std::string>& note,
                        const std::optional<std::string>& role) {
  // Category labels are read once into a map, so each row's default category is a lookup rather
  // than a query per payee.
  std::map<std::int64_t, std::string> category_names;
  for (auto& category : ledger::list_categories(db))
    category_names.emplace(category.id, std::move(category.label));
  const auto payees = listed(db, role);

  gui::Layout layout = wrapped_title(
      _title(
          "Payees",
          std::string(
              "Who you pay and who pays you. Tick the ones you buy from as suppliers and the ones who pay "
              "you "
              "— employers, clients, pensions, rent — as income sources. The Add transaction form picks from "
              "this list, and 'Default category' is what their transactions pre-select.")),
      2);
  // The combo starts on the label for the current role, and the count is of the rows this filter
  // lets through.
  layout.push_back(
      {gui::Text("Show", {.width = 5}),
       gui::Combo(PAY_FILTER, {PAY_FILTERS.begin(), PAY_FILTERS.end()}, filter_for_role(role), {.width = 16}),
       gui::Button("Apply filter", "ACT:PAY_FILTER", QUIET, {.width = 12, .font = gui::sans(9)}),
       gui::Text(std::to_string(payees.size()) + " row(s)",
                 {.font = gui::sans(9), .colour = P.muted, .pad = gui::Pad{10, 0, 0, 0}})});
  std::vector<std::vector<std::string>> rows;
  for (const auto& payee : payees) {
    // No default category, or an id not in the map, gives end() and so a dash; e.g. category_id 7
    // with no category 7 shows a dash.
    const auto category = payee.category_id ? category_names.find(*payee.category_id) : category_names.end();
    rows.push_back({payee.name, ledger::role_label(payee),
                    category == category_names.end() ? "—" : category->second,
                    std::to_string(payee.tx_count)});
  }
  layout.push_back(
      _table({"Name", "Role", "Default category", "Used"}, std::move(rows), {26, 18, 22, 6}, PAY_TABLE, 14));
  layout.push_back({gui::Text(note.value_or(""),
                              {.key = PAY_NOTE, .font = gui::sans(9), .colour = P.dark, .expand_x = true})});
  layout.push_back({gui::Button("Add payee or supplier…", "ACT:ADD_PAYEE", PRIMARY, {.width = 22}),
                    gui::Button("Edit selected", "ACT:EDIT_PAYEE", QUIET, {.width = 14}),
                    gui::Button("Delete selected", "ACT:DELETE_PAYEE", QUIET, {.width = 15})});
  layout.push_back(wrapped_row(
      _todo("An income source is whoever pays you — your employer, a freelance client, a pension, rent "
            "from a lodger. Ticking it keeps them out of the supplier list, and 'Default category' is "
            "what their transactions pre-select."),
      2));
  return layout;
}

// Valid for a table row index only when called with the same role the pane was built with.
std::vector<std::int64_t> payee_ids(ledger::Db& db, const std::optional<std::string>& role) {
  std::vector<std::int64_t> ids;
  for (const auto& payee : listed(db, role)) ids.push_back(payee.id);
  return ids;
}

// Both an unknown label and a label mapped to no role give nullopt.
std::optional<std::string> role_for_filter(std::string_view label) {
  const auto it = PAY_FILTER_ROLE.find(label);
  return it == PAY_FILTER_ROLE.end() ? std::nullopt : it->second;
}

// Entries with no role never match, so a nullopt role, or one no label maps to, gives
// PAY_FILTER_ALL.
std::string filter_for_role(const std::optional<std::string>& role) {
  for (const auto& [label, filter_role] : PAY_FILTER_ROLE) {
    if (filter_role && filter_role == role) return label;
  }
  return std::string(PAY_FILTER_ALL);
}

SubmitResult submit_payee_form(const gui::Values& values, ledger::Db& db,
                               std::optional<std::int64_t> payee_id) {
  // Trimmed first, so a name of only spaces is refused before any ledger call.
  const std::string name = trim(gui::value_text(values, k::NAME));
  if (name.empty()) return SubmitResult::error("Give the payee a name.");
  std::optional<std::int64_t> category_id;
  const std::string category = trim(gui::value_text(values, k::CATEGORY));
  // A blank category means no default; a non-blank one that no category label matches stops the
  // submit with nothing written.
  if (!category.empty()) {
    category_id = ledger::get_category_id_by_label(db, category);
    if (!category_id) return SubmitResult::error("No category called " + hb::quoted(category) + ".");
  }
  const bool supplier = gui::value_flag(values, k::SUPPLIER);
  const bool income = gui::value_flag(values, k::INCOME);
  try {
    if (!payee_id) {
      (void)ledger::create_payee(
          db, name, {.category_id = category_id, .is_supplier = supplier, .is_income_source = income});
    } else {
      // Four steps, each committed on its own: a refused rename writes nothing.
      ledger::rename_payee(db, *payee_id, name);
      // Reached only after the rename succeeds; if a later step throws, the steps before it stay
      // written.
      ledger::set_supplier(db, *payee_id, supplier);
      ledger::set_income_source(db, *payee_id, income);
      ledger::set_default_category(db, *payee_id, category_id);
    }
  } catch (const ledger::Error& refusal) {
    return SubmitResult::error(refusal.what());
  }
  // Uses the trimmed name and the form's ticks, e.g. "Updated Acme — " followed by role_label's
  // wording.
  return SubmitResult::ok(std::string(payee_id ? "Updated " : "Added ") + name + " — " +
                          ledger::role_label(supplier, income) + ".");
}

// The payee must still exist; an optional heir is found by exact name among all payees with no
// role filter, must not be the payee itself, and ledger::delete_payee then decides whether the
// delete may go ahead.
SubmitResult delete_payee(ledger::Db& db, std::int64_t payee_id,
                          const std::optional<std::string>& reassign_name) {
  const auto payee = ledger::get_payee(db, payee_id);
  if (!payee) return SubmitResult::error("That payee could not be found — reload the screen.");
  std::optional<ledger::PayeeRow> heir;
  const std::string wanted = trim(reassign_name.value_or(""));
  if (!wanted.empty()) {
    // The first payee whose name equals the trimmed text becomes the heir.
    for (auto& other : listed(db, std::nullopt)) {
      if (other.name == wanted) {
        heir = std::move(other);
        break;
      }
    }
    if (!heir)
      return SubmitResult::error("No payee called " + hb::quoted(wanted) + " to move the transactions to.");
    if (heir->id == payee_id)
      return SubmitResult::error("A payee cannot take over its own transactions — pick another.");
  }
  ledger::DeletePayeeResult result;
  try {
    result = ledger::delete_payee(
        db, payee_id, {.reassign_to = heir ? std::optional<std::int64_t>(heir->id) : std::nullopt});
  } catch (const ledger::Error& refusal) {
    return SubmitResult::error(refusal.what());
  }
  const ledger::PayeeUses moved{result.moved, result.schedules, result.import_rules};
  if (moved.any()) {
    return SubmitResult::ok("Deleted " + payee->name + " — " + ledger::uses_text(moved) + " moved to " +
                            heir->name + ".");
  }
  return SubmitResult::ok("Deleted " + payee->name + ".");
}

}  // namespace hb::ui
