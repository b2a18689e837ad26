/*
 * Keeps the two-level tree of income and expense categories: each is top level or a sub-category
 * under one parent, and its label is the parent's name, the separator and its own name. Every read
 * goes through SELECT_CATEGORIES and read_category, so labels are built the same way everywhere,
 * and name matching folds ASCII case as SQLite's NOCASE does. Writers validate first, then change
 * rows in a WriteScope. create and rename refuse a name already used under the same parent, and
 * delete refuses while anything refers to the category. merge_categories moves each kind of
 * reference to the target before removing the source.
 */
#include "ledger/categories.h"

#include <algorithm>

#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::ledger {
namespace {

// Every read of categories joins the parent for the label.
constexpr const char* SELECT_CATEGORIES =
    "SELECT c.id, c.parent_id, c.name, c.kind, p.name AS parent_name FROM categories c "
    "LEFT JOIN categories p ON p.id = c.parent_id ";

Category read_category(SQLite::Statement& st) {
  Category category{
      .id = st.getColumn("id").getInt64(),
      .parent_id = opt_int(st.getColumn("parent_id")),
      .name = st.getColumn("name").getString(),
      .kind = st.getColumn("kind").getString(),
  };
  // The label needs parent_name from the join; a top-level category's label is its own name.
  category.label = category.parent_id ? st.getColumn("parent_name").getString() +
                                            std::string(LABEL_SEPARATOR) + category.name
                                      : category.name;
  return category;
}

// ASCII letters folded, as SQLite's NOCASE compares names.
std::string folded(std::string_view text) {
  std::string out(text);
  // Only A to Z fold; accented and other non-ASCII letters keep their case, as under NOCASE.
  for (char& c : out) c = (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
  return out;
}

// How the user types a category unmistakably: "Household:Fuel", and ":Fuel"
// for the top-level one.
std::string typed_form(const Category& c, const std::vector<Category>& all) {
  if (!c.parent_id) return ":" + c.name;
  for (const Category& parent : all) {
    if (parent.id == *c.parent_id) return parent.name + ":" + c.name;
  }
  // A parent missing from the list leaves just the name.
  return c.name;
}

bool is_valid_kind(std::string_view kind) {
  return std::find(VALID_KINDS.begin(), VALID_KINDS.end(), kind) != VALID_KINDS.end();
}

void require_kind(std::string_view kind) {
  if (!is_valid_kind(kind)) throw Error("kind must be 'income' or 'expense', got " + hb::quoted(kind));
}

std::string require_name(std::string_view name) {
  // Whitespace is trimmed before the blank test, so "  " is refused.
  std::string trimmed = detail::trim(name);
  if (trimmed.empty()) throw Error("category name cannot be blank");
  return trimmed;
}

[[noreturn]] void name_taken(const std::string& name) {
  throw Error("a category named " + hb::quoted(name) + " already exists there");
}

// "Fuel, Repairs": the names of a category's sub-categories.
std::string sub_category_names(Db& db, std::int64_t category_id) {
  // Sorted as the lists are, so the error in merge_categories names the sub-categories in a stable
  // order.
  SQLite::Statement st(db,
                       "SELECT name FROM categories WHERE parent_id = ? ORDER BY name COLLATE NOCASE, id");
  st.bind(1, category_id);
  std::string names;
  while (st.executeStep()) names += (names.empty() ? "" : ", ") + st.getColumn("name").getString();
  return names;
}

}  // namespace

std::optional<Category> get_category(Db& db, std::int64_t category_id) {
  SQLite::Statement st(db, std::string(SELECT_CATEGORIES) + "WHERE c.id = ?");
  st.bind(1, category_id);
  if (!st.executeStep()) return std::nullopt;
  return read_category(st);
}

Category _require_category(Db& db, std::int64_t category_id) {
  auto category = get_category(db, category_id);
  if (!category) throw Error("no category with id " + std::to_string(category_id));
  return *category;
}

std::optional<std::int64_t> get_category_id_by_name(Db& db, std::string_view name) {
  // Matches the name alone, ignoring case and parent, and takes the lowest id when several
  // categories share it.
  SQLite::Statement st(db, "SELECT id FROM categories WHERE name = ? COLLATE NOCASE ORDER BY id LIMIT 1");
  st.bind(1, std::string(name));
  if (!st.executeStep()) return std::nullopt;
  return st.getColumn("id").getInt64();
}

std::optional<std::int64_t> get_category_id_by_label(Db& db, std::string_view label) {
  const std::string wanted = folded(detail::trim(label));
  if (wanted.empty()) return std::nullopt;
  // Scans every category in memory; labels use the separator from read_category, so the text must
  // use it too.
  for (const Category& c : list_categories(db)) {
    if (folded(c.label) == wanted) return c.id;
  }
  return std::nullopt;
}

std::optional<std::int64_t> find_category(Db& db, std::string_view text) {
  // Trimmed and case-folded; blank text finds nothing rather than throwing.
  const std::string wanted = folded(detail::trim(text));
  if (wanted.empty()) return std::nullopt;
  const std::vector<Category> all = list_categories(db);
  // A name may itself hold a colon ("Food:Out"), so every reading counts: the
  // whole text as a name, and each colon as the one between parent and child.
  std::vector<const Category*> found;
  for (const Category& c : all) {
    const bool named = folded(c.name) == wanted || folded(c.label) == wanted;
    // With a top-level "Fuel" and a "Fuel" under "Household", "fuel" matches both by name and
    // throws, offering ":Fuel" (top level) and "Household:Fuel". ":fuel" and "household:fuel" each
    // match one category through typed_form. Each category is added at most once, however many
    // readings match it.
    if (named || folded(typed_form(c, all)) == wanted) found.push_back(&c);
  }
  if (found.size() <= 1) return found.empty() ? std::nullopt : std::optional<std::int64_t>(found[0]->id);
  std::string choices;
  for (const Category* c : found) {
    choices += (choices.empty() ? "" : ", ") + hb::quoted(typed_form(*c, all));
    if (!c->parent_id) choices += " (top level)";
  }
  throw Error(std::to_string(found.size()) + " categories are called " + hb::quoted(detail::trim(text)) +
              ": say which, as one of " + choices);
}

bool _name_taken(Db& db, std::string_view name, std::optional<std::int64_t> parent_id,
                 const NameTakenOptions& options) {
  // "IS" makes an absent parent equal to an absent parent: the top level is one scope.
  SQLite::Statement st(db,
                       "SELECT 1 FROM categories WHERE parent_id IS ? AND name = ? COLLATE NOCASE "
                       "AND (? IS NULL OR id <> ?) LIMIT 1");
  bind_opt(st, 1, parent_id);
  // The name is trimmed again here, so callers may pass it untrimmed.
  st.bind(2, detail::trim(name));
  // With no exclude_id, both placeholders are NULL and every row counts. rename passes the
  // category's own id, so keeping its name or changing only its case is not a clash.
  bind_opt(st, 3, options.exclude_id);
  bind_opt(st, 4, options.exclude_id);
  return st.executeStep();
}

std::int64_t create_category(Db& db, std::string_view name, std::string_view kind,
                             const CreateCategoryOptions& options) {
  const std::string trimmed = require_name(name);
  require_kind(kind);
  // A parent id must name an existing category, or the call throws before anything is written.
  if (options.parent_id) (void)_require_category(db, *options.parent_id);
  // All checks run before the write scope opens.
  if (_name_taken(db, trimmed, options.parent_id)) name_taken(trimmed);

  WriteScope scope(db);
  SQLite::Statement st(db, "INSERT INTO categories (parent_id, name, kind) VALUES (?, ?, ?)");
  bind_opt(st, 1, options.parent_id);
  st.bind(2, trimmed);
  st.bind(3, std::string(kind));
  st.exec();
  const std::int64_t id = db.getLastInsertRowid();
  scope.commit();
  return id;
}

std::vector<Category> list_categories(Db& db, const ListCategoriesOptions& options) {
  // A given kind is validated; an absent one binds NULL and lists both kinds.
  if (options.kind) require_kind(*options.kind);
  // A sub-category sorts by its parent's name and parent, then after it.
  SQLite::Statement st(
      db, std::string(SELECT_CATEGORIES) +
              "WHERE (? IS NULL OR c.kind = ?) "
              "ORDER BY c.kind, COALESCE(p.name, c.name) COLLATE NOCASE, "
              "COALESCE(c.parent_id, c.id), c.parent_id IS NOT NULL, c.name COLLATE NOCASE, c.id");
  bind_opt(st, 1, options.kind);
  bind_opt(st, 2, options.kind);
  std::vector<Category> result;
  while (st.executeStep()) result.push_back(read_category(st));
  return result;
}

void rename_category(Db& db, std::int64_t category_id, std::string_view name) {
  const Category category = _require_category(db, category_id);
  const std::string trimmed = require_name(name);
  // Uniqueness is checked among the category's current siblings; rename never moves a category to
  // another parent.
  if (_name_taken(db, trimmed, category.parent_id, {.exclude_id = category_id})) name_taken(trimmed);

  WriteScope scope(db);
  SQLite::Statement st(db, "UPDATE categories SET name = ? WHERE id = ?");
  st.bind(1, trimmed);
  st.bind(2, category_id);
  st.exec();
  scope.commit();
}

References references(Db& db, std::int64_t id) {
  // One COUNT per referring table, sub-categories included; delete_category refuses on any nonzero
  // count.
  return References{
      .transactions = int_for_id(db, "SELECT COUNT(*) FROM transactions WHERE category_id = ?", id),
      .tx_splits = int_for_id(db, "SELECT COUNT(*) FROM tx_splits WHERE category_id = ?", id),
      .payees = int_for_id(db, "SELECT COUNT(*) FROM payees WHERE category_id = ?", id),
      .budgets = int_for_id(db, "SELECT COUNT(*) FROM budgets WHERE category_id = ?", id),
      .schedules = int_for_id(db, "SELECT COUNT(*) FROM schedules WHERE category_id = ?", id),
      .import_rules = int_for_id(db, "SELECT COUNT(*) FROM import_rules WHERE category_id = ?", id),
      .sub_categories = int_for_id(db, "SELECT COUNT(*) FROM categories WHERE parent_id = ?", id),
  };
}

MergeCounts merge_categories(Db& db, std::int64_t source_id, std::int64_t target_id) {
  const Category source = _require_category(db, source_id);
  const Category target = _require_category(db, target_id);
  // The existence checks come first, so an unknown id throws "no category" even when both ids are
  // equal.
  if (source_id == target_id) throw Error("cannot merge a category into itself");
  if (source.kind != target.kind) {
    throw Error("cannot merge an income category into an expense one (or vice versa)");
  }
  // Sub-categories would have to be re-filed somewhere, and the target may be
  // one of them; the user merges them away first, so nothing moves unasked.
  if (const auto children = sub_category_names(db, source_id); !children.empty()) {
    throw Error(hb::quoted(source.label) + " has sub-categories (" + children +
                ") and cannot be merged: merge or delete those first");
  }

  WriteScope scope(db);
  // Each step passes a stop point, so the crash tests can kill the process
  // with some references moved and others not.
  const auto move = [&](const char* sql) {
    // ?1 is the source and ?2 the target; each statement's returned count goes into MergeCounts.
    const int n = exec_for_ids(db, sql, source_id, target_id);
    stop_point("merge-step");
    return n;
  };
  MergeCounts moved;
  moved.transactions = move("UPDATE transactions SET category_id = ?2 WHERE category_id = ?1");
  moved.splits = move("UPDATE tx_splits SET category_id = ?2 WHERE category_id = ?1");
  moved.payees = move("UPDATE payees SET category_id = ?2 WHERE category_id = ?1");
  // A period the target already has keeps the target's limit.
  (void)move(
      "DELETE FROM budgets WHERE category_id = ?1 AND period IN "
      "(SELECT period FROM budgets WHERE category_id = ?2)");
  // Runs after the delete above, so the source's budgets that remain are only for periods the
  // target lacks, leaving the target one limit per period. moved.budgets counts only the rows
  // moved, not those dropped.
  moved.budgets = move("UPDATE budgets SET category_id = ?2 WHERE category_id = ?1");
  // Schedules and import rules follow like transactions, so future postings
  // and imports land where the user now files this spending.
  moved.schedules = move("UPDATE schedules SET category_id = ?2 WHERE category_id = ?1");
  moved.import_rules = move("UPDATE import_rules SET category_id = ?2 WHERE category_id = ?1");
  // The source is deleted only once every reference to it has been moved.
  SQLite::Statement del(db, "DELETE FROM categories WHERE id = ?");
  del.bind(1, source_id);
  del.exec();
  stop_point("merge-step");
  scope.commit();
  return moved;
}

std::int64_t delete_category(Db& db, std::int64_t category_id) {
  const Category category = _require_category(db, category_id);
  const References refs = references(db, category_id);
  // Kept in a fixed order, so the message reads, for example, "is used by transactions, budgets"
  // when only those two counts are nonzero.
  const std::pair<const char*, std::int64_t> counts[] = {
      {"transactions", refs.transactions},
      {"tx_splits", refs.tx_splits},
      {"payees", refs.payees},
      {"budgets", refs.budgets},
      {"schedules", refs.schedules},
      {"import_rules", refs.import_rules},
      {"sub_categories", refs.sub_categories},
  };
  std::string used_by;
  for (const auto& [name, n] : counts) {
    if (n == 0) continue;
    if (!used_by.empty()) used_by += ", ";
    used_by += name;
  }
  if (!used_by.empty()) {
    throw Error("category " + hb::quoted(category.label) + " is used by " + used_by +
                " and cannot be deleted");
  }

  WriteScope scope(db);
  SQLite::Statement st(db, "DELETE FROM categories WHERE id = ?");
  st.bind(1, category_id);
  st.exec();
  scope.commit();
  // Returns the id it was given.
  return category_id;
}

// followers adds schedules and import rules. Counts of 3 transactions and 1 budget give "3
// transaction(s), 1 budget(s)", and all zeros give "nothing else".
std::string merge_moved_text(const MergeCounts& counts, bool followers) {
  std::string text;
  const auto add = [&text](std::int64_t n, const char* what) {
    if (n == 0) return;
    if (!text.empty()) text += ", ";
    text += std::to_string(n) + " " + what;
  };
  add(counts.transactions, "transaction(s)");
  add(counts.splits, "split(s)");
  add(counts.payees, "payee default(s)");
  add(counts.budgets, "budget(s)");
  if (followers) {
    add(counts.schedules, "schedule(s)");
    add(counts.import_rules, "import rule(s)");
  }
  return text.empty() ? "nothing else" : text;
}

}  // namespace hb::ledger
