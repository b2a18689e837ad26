/*
 * Builds the Categories pane and holds the submit logic for adding, renaming and merging
 * categories. It also provides the name lists and name lookups that the budget screen reuses.
 * Lookups trim the typed name, compare it to each category's label ignoring ASCII case, and take
 * the first match in list_categories order. Each submit returns a SubmitResult, and a
 * ledger::Error from a write becomes its message.
 */
#include "ui/screens/categories.h"

#include <algorithm>

#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"
#include "ui/blocks.h"
#include "ui/screens/wrap.h"

namespace hb::ui {
namespace {

using ledger::detail::trim;
namespace k = category_keys;

// Only A to Z are lowered. Other bytes, including those of accented letters, compare exactly, so
// "É" and "é" differ.
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

bool same_ignoring_case(std::string_view a, std::string_view b) {
  return a.size() == b.size() && std::equal(a.begin(), a.end(), b.begin(),
                                            [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

std::vector<ledger::Category> listed(ledger::Db& db, const std::optional<std::string>& kind = std::nullopt) {
  return ledger::list_categories(db, {.kind = kind});
}

// Maps a shown kind label to its code through the CATEGORY_KINDS pairs. An unknown label gives
// nothing, which is reported at submit time.
std::optional<std::string> kind_for_label(std::string_view label) {
  for (const auto& [shown, code] : CATEGORY_KINDS) {
    if (shown == label) return std::string(code);
  }
  return std::nullopt;
}

}  // namespace

gui::Layout categories_pane(ledger::Db& db, const std::optional<std::string>& note) {
  gui::Layout layout = _title("Categories", std::string("Income and expense categories used to classify "
                                                        "transactions. Renaming keeps every transaction; "
                                                        "merging folds one into another."));
  std::vector<std::vector<std::string>> rows;
  for (auto& category : listed(db)) rows.push_back({std::move(category.label), category.kind});
  layout.push_back(_table({"Category", "Kind"}, std::move(rows), {30, 12}, CATEGORIES_TABLE, 18));
  layout.push_back({gui::Text(note.value_or(""),
                              {.key = CAT_NOTE, .font = gui::sans(9), .colour = P.dark, .expand_x = true})});
  layout.push_back({gui::Button("Add category…", "ACT:ADD_CAT", PRIMARY, {.width = 16}),
                    gui::Button("Rename selected", "ACT:EDIT_CAT", QUIET, {.width = 16}),
                    gui::Button("Merge selected…", "ACT:MERGE_CAT", QUIET, {.width = 18})});
  layout.push_back(wrapped_row(_todo("Merging moves every transaction, split, payee default and budget off "
                                     "the category you pick and onto "
                                     "another, then deletes it. The source is gone afterwards, so old "
                                     "reports read the target's name from "
                                     "then on."),
                               2));
  return layout;
}

std::vector<std::int64_t> category_ids(ledger::Db& db, const std::optional<std::string>& kind) {
  std::vector<std::int64_t> ids;
  for (const auto& category : listed(db, kind)) ids.push_back(category.id);
  return ids;
}

// With no exclude_id the comparison never matches, so every category is kept.
std::vector<std::string> category_choices(ledger::Db& db, const std::optional<std::string>& kind,
                                          std::optional<std::int64_t> exclude_id) {
  std::vector<std::string> names;
  for (auto& category : listed(db, kind)) {
    if (category.id != exclude_id) names.push_back(std::move(category.label));
  }
  return names;
}

// Only top-level categories, those with no parent_id, are listed, and by name rather than label.
std::vector<std::string> parent_category_choices(ledger::Db& db) {
  std::vector<std::string> names;
  for (auto& category : listed(db)) {
    if (!category.parent_id) names.push_back(std::move(category.name));
  }
  return names;
}

std::optional<ledger::Category> _first_named(std::vector<ledger::Category> categories,
                                             std::string_view name) {
  // Only the wanted name is trimmed; labels are compared as stored. A blank name matches nothing.
  const std::string wanted = trim(name);
  if (wanted.empty()) return std::nullopt;
  for (auto& category : categories) {
    if (same_ignoring_case(category.label, wanted)) return std::move(category);
  }
  return std::nullopt;
}

std::optional<ledger::Category> _category_named(ledger::Db& db, std::string_view name) {
  // A blank name returns before any query is made.
  if (trim(name).empty()) return std::nullopt;
  return _first_named(listed(db), name);
}

SubmitResult submit_category_form(const gui::Values& values, ledger::Db& db,
                                  std::optional<std::int64_t> category_id) {
  const std::string name = trim(gui::value_text(values, k::NAME));
  if (name.empty()) return SubmitResult::error("Give the category a name.");

  // With an id this is only a rename: the Kind and Parent boxes are ignored.
  if (category_id) {
    const auto category = ledger::get_category(db, *category_id);
    // Fetched before renaming, so the success message can still quote the old name.
    if (!category) return SubmitResult::error("That category has gone — reload the screen.");
    // Exact comparison: a change of letter case is a rename.
    if (category->name == name) return SubmitResult::ok(name + " is unchanged.");
    try {
      ledger::rename_category(db, *category_id, name);
    } catch (const ledger::Error& refusal) {
      return SubmitResult::error(refusal.what());
    }
    return SubmitResult::ok("Renamed " + category->name + " to " + name + ".");
  }

  const std::string label = trim(gui::value_text(values, k::KIND));
  // The kind may be absent here. A parent supplies it below, and the error is only raised if
  // neither gives one.
  std::optional<std::string> kind = kind_for_label(label);
  std::optional<std::int64_t> parent_id;
  const std::string parent_name = trim(gui::value_text(values, k::PARENT));
  if (!parent_name.empty()) {
    // The parent is looked up by label among every category, ignoring case.
    const auto parent = _category_named(db, parent_name);
    if (!parent)
      return SubmitResult::error("No category called " + hb::quoted(parent_name) + " to file it under.");
    // A sub-category is of its parent's kind, whatever the Kind box says.
    parent_id = parent->id;
    kind = parent->kind;
  }
  // Reached without a kind only when no parent was given and the Kind label is not in
  // CATEGORY_KINDS.
  if (!kind) return SubmitResult::error("Pick Income or Expense — " + hb::quoted(label) + " is neither.");
  try {
    (void)ledger::create_category(db, name, *kind, {.parent_id = parent_id});
  } catch (const ledger::Error& refusal) {
    return SubmitResult::error(refusal.what());
  }
  return SubmitResult::ok("Added " + name + ".");
}

SubmitResult submit_merge_categories(const gui::Values& values, ledger::Db& db, std::int64_t source_id) {
  // The source is checked first, so a vanished source is reported even when the target box is
  // blank.
  const auto source = ledger::get_category(db, source_id);
  if (!source) return SubmitResult::error("That category has gone — reload the screen.");
  const std::string target_name = trim(gui::value_text(values, k::MERGE_TARGET));
  if (target_name.empty()) return SubmitResult::error("Pick the category to merge into.");
  const auto target = _category_named(db, target_name);
  if (!target) return SubmitResult::error("No category called " + hb::quoted(target_name) + ".");
  // The lookup ignores case, so typing the source's own label in another case is also caught here.
  if (target->id == source->id) {
    return SubmitResult::error("A category cannot be merged into itself — pick another one.");
  }
  // Categories of different kinds are refused before merge_categories is called.
  if (target->kind != source->kind) {
    return SubmitResult::error(source->label + " is " + source->kind + " and " + target->label + " is " +
                               target->kind +
                               " — merging those would move money between the income and expense sides.");
  }
  ledger::MergeCounts counts;
  try {
    counts = ledger::merge_categories(db, source->id, target->id);
  } catch (const ledger::Error& refusal) {
    return SubmitResult::error(refusal.what());
  }
  // counts holds what merge_categories reports as moved, and merge_moved_text words it for the
  // message.
  return SubmitResult::ok("Merged " + source->label + " into " + target->label + " — " +
                          ledger::merge_moved_text(counts, false) + " moved.");
}

}  // namespace hb::ui
