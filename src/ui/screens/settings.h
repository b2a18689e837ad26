#pragma once
// The Settings screen: the ledger's settings table and file, this computer's
// update channel, the snapshots with back-up, undo and restore, and an inline
// editor for categories, account groups and the Heirloft gift link.
// Read-only: its buttons raise actions the shell handles. The two submit
// functions beside it (the editor's "Save changes" and the choice of snapshot
// to restore) are pure: value map in, result pair out.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"

namespace hb::ui {

inline constexpr const char* SETTINGS_TABLE = "-SETTINGS-TABLE-";
inline constexpr const char* UPDATE_CHANNEL = "-UPDATE-CHANNEL-";
inline constexpr const char* BACKUP_TABLE = "-BACKUP-TABLE-";
inline constexpr const char* BACKUP_NOTE = "-BACKUP-NOTE-";
inline constexpr const char* SETTINGS_CAT_TABLE = "-SETTINGS-CAT-TABLE-";
inline constexpr const char* SETTINGS_GROUP_TABLE = "-SETTINGS-GROUP-TABLE-";
inline constexpr const char* IHT_ENABLED = "-IHT-ENABLED-";
inline constexpr const char* IHT_DB_PATH = "-IHT-DB-PATH-";

// The per-row keys of the inline editor, i counting from 0 in the order shown.
[[nodiscard]] std::string cat_id_key(std::size_t i);
[[nodiscard]] std::string cat_rename_key(std::size_t i);
[[nodiscard]] std::string cat_kind_key(std::size_t i);
[[nodiscard]] std::string cat_del_key(std::size_t i);
[[nodiscard]] std::string group_id_key(std::size_t i);
[[nodiscard]] std::string group_rename_key(std::size_t i);
[[nodiscard]] std::string group_del_key(std::size_t i);

// The update channels in the order offered, and the one used when none is stored.
inline constexpr std::string_view UPDATE_CHANNELS[] = {"stable", "latest"};
inline constexpr std::string_view DEFAULT_UPDATE_CHANNEL = "stable";

struct SettingsView {
  std::optional<std::filesystem::path> backups_dir{};  // absent: no snapshots listed
  std::optional<std::string> note{};                   // backup_note
  std::optional<std::string> channel_note{};
  std::string channel = std::string(DEFAULT_UPDATE_CHANNEL);  // this computer's update channel
};

[[nodiscard]] gui::Layout settings_pane(ledger::Db& db, const SettingsView& view = {});

// The inline editor's rows: categories, account groups, account kinds and the
// Heirloft link, ending with "Save changes".
[[nodiscard]] gui::Layout settings_edit_pane(ledger::Db& db);

// "Running v… on the … channel — …", the channel line when no note replaces it.
[[nodiscard]] std::string channel_line(std::string_view channel);

// Snapshot paths newest first, the snapshot table's order; empty without a folder.
[[nodiscard]] std::vector<std::filesystem::path> backup_ids(
    const std::optional<std::filesystem::path>& backups_dir);

// The snapshot table's When, Type and Size cells, newest first.
[[nodiscard]] std::vector<std::vector<std::string>> _backup_table_rows(
    const std::optional<std::filesystem::path>& backups_dir);

// A size in bytes as whole units of 1024, an exact half going to the even
// neighbour, with " KB".
[[nodiscard]] std::string _size_kb(std::uintmax_t bytes);

// ("ok", message) or ("error", message). Every name is checked before anything
// is written; a refusal by the ledger while writing keeps the writes before it.
[[nodiscard]] std::pair<std::string, std::string> submit_settings_edit(const gui::Values& values,
                                                                       ledger::Db& db);

// ("restore", snapshot path) for the first selected row of the snapshot table,
// or ("error", message).
[[nodiscard]] std::pair<std::string, std::string> submit_restore(
    const gui::Values& values, const std::optional<std::filesystem::path>& backups_dir);

}  // namespace hb::ui
