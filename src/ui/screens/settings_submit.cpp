// The Settings screen's two submit functions: the inline editor's "Save
// changes" and the choice of a snapshot to restore.
#include <algorithm>
#include <cctype>
#include <charconv>
#include <map>
#include <set>

#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/quote.h"
#include "ledger/settings.h"
#include "ledger/trim.h"
#include "ui/screens/settings.h"

namespace hb::ui {
namespace {

using Result = std::pair<std::string, std::string>;
using ledger::detail::trim;

bool has(const gui::Values& values, const std::string& key) { return values.count(key) != 0; }

std::optional<std::int64_t> whole_number(std::string_view text) {
  const std::string t = trim(text);
  std::int64_t n = 0;
  const auto [end, ec] = std::from_chars(t.data(), t.data() + t.size(), n);
  if (t.empty() || ec != std::errc() || end != t.data() + t.size()) return std::nullopt;
  return n;
}

// The ledger compares category names with SQLite's NOCASE, which folds ASCII only.
std::string folded(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

struct CategoryEdits {
  std::vector<std::pair<std::int64_t, std::string>> renames;  // id, trimmed new name; row order
  std::vector<std::int64_t> deletions;
};

struct GroupEdits {
  std::vector<std::pair<std::string, std::string>> renames;  // old name, trimmed new name
  std::vector<std::string> deletions;
};

CategoryEdits read_categories(const gui::Values& values) {
  CategoryEdits edits;
  for (std::size_t i = 0; has(values, cat_id_key(i)) || has(values, cat_del_key(i)); ++i) {
    const auto id = whole_number(gui::value_text(values, cat_id_key(i)));
    if (!id) continue;
    std::string name = trim(gui::value_text(values, cat_rename_key(i)));
    if (!name.empty()) edits.renames.emplace_back(*id, std::move(name));
    if (gui::value_flag(values, cat_del_key(i))) edits.deletions.push_back(*id);
  }
  return edits;
}

std::optional<GroupEdits> read_groups(const gui::Values& values) {
  GroupEdits edits;
  for (std::size_t j = 0; has(values, group_id_key(j)) || has(values, group_del_key(j)); ++j) {
    const std::string old_name = gui::value_text(values, group_id_key(j));
    const bool detach = gui::value_flag(values, group_del_key(j));
    if (has(values, group_id_key(j)) && has(values, group_rename_key(j))) {
      std::string new_name = trim(gui::value_text(values, group_rename_key(j)));
      if (new_name.empty()) return std::nullopt;
      // A group being detached is not renamed first: the detach would then
      // look for a name no account carries any more.
      if (!detach && new_name != old_name) edits.renames.emplace_back(old_name, std::move(new_name));
    }
    if (detach) edits.deletions.push_back(old_name);
  }
  return edits;
}

// The renames that change something: every row of the form carries its
// name, and rewriting an unchanged one would only meet clashes for nothing.
CategoryEdits changed_only(ledger::Db& db, CategoryEdits edits) {
  std::map<std::int64_t, std::string> names;
  for (auto& c : ledger::list_categories(db)) names.emplace(c.id, std::move(c.name));
  std::erase_if(edits.renames, [&](const auto& rename) {
    const auto it = names.find(rename.first);
    return it != names.end() && it->second == rename.second;
  });
  return edits;
}

// Plays the renames through in the order they will be written, against the
// names as they will then stand, so that every clash the ledger would meet
// half-way is found before anything is written. Names clash only beside the
// same parent: "Household › Fuel" and a top-level "Fuel" are two categories.
std::optional<std::string> category_clash(ledger::Db& db, const CategoryEdits& edits) {
  std::map<std::int64_t, ledger::Category> now;
  for (auto& c : ledger::list_categories(db)) now.emplace(c.id, std::move(c));
  for (const auto& [id, name] : edits.renames) {
    const auto& self = now.at(id);
    const std::string wanted = folded(name);
    for (const auto& [other_id, other] : now) {
      if (other_id == id || folded(other.name) != wanted) continue;
      if (other.parent_id == self.parent_id) {
        return "A category named " + hb::quoted(name) + " already exists " +
               (self.parent_id ? "under " + now.at(*self.parent_id).name : std::string("at the top level")) +
               ".";
      }
    }
    now.at(id).name = name;
  }
  return std::nullopt;
}

std::optional<std::string> group_clash(ledger::Db& db, const GroupEdits& edits) {
  const auto all = ledger::group_names(db, {.include_archived = true});
  std::set<std::string> names(all.begin(), all.end());
  for (const auto& [old_name, new_name] : edits.renames) {
    if (names.count(new_name)) return "A group named " + hb::quoted(new_name) + " already exists.";
    names.erase(old_name);
    names.insert(new_name);
  }
  return std::nullopt;
}

std::string joined(const std::vector<std::string>& parts) {
  std::string out;
  for (const auto& p : parts) out += (out.empty() ? "" : ", ") + p;
  return out;
}

}  // namespace

std::pair<std::string, std::string> submit_settings_edit(const gui::Values& values, ledger::Db& db) {
  const auto groups = read_groups(values);
  if (!groups) return {"error", "Group name cannot be blank."};
  const CategoryEdits all_categories = read_categories(values);

  std::vector<std::int64_t> noted;
  for (const auto& [id, name] : all_categories.renames) noted.push_back(id);
  noted.insert(noted.end(), all_categories.deletions.begin(), all_categories.deletions.end());
  for (const std::int64_t id : noted) {
    if (!ledger::get_category(db, id)) {
      return {"error", "A category on this screen has been deleted since it was shown — reload the screen."};
    }
  }
  const CategoryEdits categories = changed_only(db, all_categories);
  if (auto clash = category_clash(db, categories)) return {"error", *clash};
  if (auto clash = group_clash(db, *groups)) return {"error", *clash};

  std::vector<std::string> changes;
  try {
    for (const auto& [id, name] : categories.renames) {
      ledger::rename_category(db, id, name);
      changes.push_back(name);
    }
    for (const std::int64_t id : categories.deletions) {
      const std::string label = ledger::get_category(db, id)->label;
      (void)ledger::delete_category(db, id);
      changes.push_back("deleted " + label);
    }
    for (const auto& [old_name, new_name] : groups->renames) {
      (void)ledger::rename_group(db, old_name, new_name);
      changes.push_back(new_name);
    }
    for (const auto& name : groups->deletions) {
      (void)ledger::delete_group(db, name);
      changes.push_back("deleted group " + name);
    }
    // Written only from a form that has them, so a partial value map can
    // never wipe the stored path.
    if (has(values, IHT_ENABLED)) {
      const bool enabled = gui::value_flag(values, IHT_ENABLED);
      ledger::set_setting(db, ledger::IHT_INTEGRATION_ENABLED, enabled ? "1" : "0");
      if (enabled) changes.push_back("Heirloft link on");
    }
    if (has(values, IHT_DB_PATH)) {
      ledger::set_setting(db, ledger::IHT_DATABASE_PATH, trim(gui::value_text(values, IHT_DB_PATH)));
    }
  } catch (const ledger::Error& e) {
    return {"error", e.what()};
  }
  if (changes.empty()) return {"ok", "No changes to save."};
  return {"ok", "Changes saved: " + joined(changes) + "."};
}

std::pair<std::string, std::string> submit_restore(const gui::Values& values,
                                                   const std::optional<std::filesystem::path>& backups_dir) {
  const std::vector<std::filesystem::path> ids = backup_ids(backups_dir);
  if (ids.empty()) return {"error", "There are no snapshots to restore from yet."};
  const gui::Rows rows = gui::value_rows(values, BACKUP_TABLE);
  if (rows.empty() || rows.front() < 0 || static_cast<std::size_t>(rows.front()) >= ids.size()) {
    return {"error", "Pick a snapshot from the list first."};
  }
  return {"restore", ids[static_cast<std::size_t>(rows.front())].string()};
}

}  // namespace hb::ui
