// The category dialog (add, or rename) and the merge dialog.
#include "gui/popups.h"
#include "ledger/categories.h"
#include "ui/blocks.h"
#include "ui/dialogs/record_frame.h"
#include "ui/dialogs/records.h"
#include "ui/screens/categories.h"

namespace hb::ui {
namespace {

namespace k = category_keys;
namespace frame = record_frame;

// The width of each field label, so the inputs line up in a column.
constexpr int LABEL_WIDTH = 12;

// The Kind list holds the labels of CATEGORY_KINDS. The Under list is headed by an empty choice,
// and an existing parent is shown by its name.
gui::Layout category_form(ledger::Db& db, const std::optional<ledger::Category>& category) {
  std::vector<std::string> kinds;
  for (const auto& [label, code] : CATEGORY_KINDS) kinds.emplace_back(label);
  std::vector<std::string> parents = parent_category_choices(db);
  // The blank first choice is what a category with no parent selects.
  parents.insert(parents.begin(), std::string());
  std::string parent;
  if (category && category->parent_id) {
    if (const auto stored = ledger::get_category(db, *category->parent_id)) parent = stored->name;
  }
  // When editing, Kind and Under are disabled, so only the name can change. A stored kind of
  // "income" shows "Income"; any other kind shows "Expense".
  const bool editing = category.has_value();
  return {
      {frame::label("Name", LABEL_WIDTH),
       gui::Input(k::NAME, editing ? category->name : "", {.width = 30, .border = INPUT_BORDER})},
      {frame::label("Kind", LABEL_WIDTH),
       gui::Combo(k::KIND, kinds, editing && category->kind == "income" ? "Income" : "Expense",
                  {.width = 14, .disabled = editing})},
      {frame::label("Under", LABEL_WIDTH),
       gui::Combo(k::PARENT, parents, parent, {.width = 30, .disabled = editing})},
      frame::hint(
          "“Under” files this category beneath another one — Fuel under Home, say. A sub-category takes "
          "the kind of the category it sits under. Kind and “Under” are fixed once the category exists.",
          60, 3),
      frame::save_cancel(),
  };
}

// The form shows the source's label, a warning, an empty target choice, and Merge and Cancel
// buttons. Merge uses the destructive style.
gui::Layout merge_form(const ledger::Category& source, const std::vector<std::string>& targets) {
  return {
      {gui::Text("Merge “" + source.label + "” into…",
                 {.font = gui::sans(12, gui::FontStyle::Bold), .colour = P.dark})},
      {gui::Text(
          "Everything that used it — transactions, splits, payee defaults and budgets — moves onto the "
          "category you pick, then this one is deleted. Changed your mind afterwards? \u201cUndo last "
          "change\u201d in Settings puts it back as it was.",
          {.width = 60, .height = 4, .font = gui::sans(9), .colour = P.warning})},
      // Nothing chosen for the user: a merge into a category they did not pick
      // is the mistake this dialog must not invite.
      {frame::label("Merge into", LABEL_WIDTH), gui::Combo(k::MERGE_TARGET, targets, "", {.width = 28})},
      {gui::Button("Merge", record_keys::MERGE, frame::destructive(), {.width = 10}),
       gui::Button("Cancel", record_keys::CANCEL, QUIET, {.width = 10})},
  };
}

}  // namespace

// With an id the dialog renames that category; without one it adds a new category. A stale id
// shows an error and returns nullopt.
std::optional<std::string> category_dialog(ledger::Db& db, std::optional<std::int64_t> category_id) {
  std::optional<ledger::Category> category;
  if (category_id) {
    category = ledger::get_category(db, *category_id);
    if (!category) {
      gui::popup_error("That category no longer exists — reload the screen.");
      return std::nullopt;
    }
  }
  gui::Window window(category_form(db, category),
                     frame::options(category ? CATEGORY_EDIT_TITLE : CATEGORY_ADD_TITLE, record_keys::SAVE));
  return frame::run(window, record_keys::SAVE, "Can't save",
                    [&](const gui::Values& values) { return submit_category_form(values, db, category_id); });
}

// Three checks run before any window opens: the source exists, it has no sub-categories, and there
// is another category to merge into. Each failed check shows an error and returns nullopt.
std::optional<std::string> merge_category_dialog(ledger::Db& db, std::optional<std::int64_t> source_id) {
  const auto source = source_id ? ledger::get_category(db, *source_id) : std::nullopt;
  if (!source) {
    gui::popup_error("Pick the category to merge from the list first.");
    return std::nullopt;
  }
  // Its sub-categories would be left without a parent: the user says where
  // each goes first, so nothing moves unasked.
  std::string children;
  for (const auto& c : ledger::list_categories(db)) {
    // The names are joined with ", ", giving "Fuel, Rent" for two children.
    if (c.parent_id == source->id) children += (children.empty() ? "" : ", ") + c.name;
  }
  if (!children.empty()) {
    gui::popup_error("“" + source->label + "” has sub-categories (" + children +
                     "). Merge or delete those first, then merge it.");
    return std::nullopt;
  }
  // The targets come from category_choices for the source's kind and id. An empty list stops the
  // merge.
  const std::vector<std::string> targets = category_choices(db, source->kind, source->id);
  if (targets.empty()) {
    gui::popup_error("There is no other " + source->kind + " category to merge “" + source->label +
                     "” into. Add one first.");
    return std::nullopt;
  }
  // MERGE is the submit key here, so only the Merge button runs submit_merge_categories.
  gui::Window window(merge_form(*source, targets), frame::options(MERGE_CATEGORY_TITLE, record_keys::MERGE));
  return frame::run(window, record_keys::MERGE, "Can't merge", [&](const gui::Values& values) {
    return submit_merge_categories(values, db, source->id);
  });
}

}  // namespace hb::ui
