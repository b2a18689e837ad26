// snapshot, backups, restore, check: the snapshot folder beside the ledger.
#include <filesystem>

#include "cli/app.h"
#include "cli/records.h"
#include "cli/table.h"
#include "ledger/backup.h"
#include "ledger/error.h"
#include "ledger/ledger_file.h"
#include "ledger/open_ledger.h"

namespace hb::cli {
namespace fs = std::filesystem;

namespace {

int snapshot_command(Context& ctx) {
  // "Back up now": a manual snapshot, then the folder pruned like every other time.
  const fs::path folder = ctx.backups_folder();
  const fs::path path = ledger::snapshot(ctx.db(), folder, "manual");
  (void)ledger::prune(folder, ledger::BACKUP_KEEP);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("path", path.string()).field("name", path.filename().string()).end_object();
  } else {
    ctx.out << "Snapshot saved: " << path.string() << "\n";
  }
  return 0;
}

int backups_command(Context& ctx) {
  // Nothing is created for a listing, not even the folder.
  const fs::path folder = ledger::backup_dir_for(ctx.ledger_path(), false);
  const auto entries = ledger::list_backups(folder);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& e : entries) write_backup_entry(w, e);
    w.end_array();
    return 0;
  }
  std::vector<TableRow> rows;
  for (const auto& e : entries) {
    rows.push_back({e.name, e.label, backup_when(e), std::to_string(e.size), terminal_text(e.description)});
  }
  print_table(ctx.out, {{"Snapshot"}, {"Label"}, {"Taken"}, {"Bytes", true}, {"Taken before"}}, rows);
  ctx.out << entries.size() << " snapshot(s) in " << folder.string() << "\n";
  return 0;
}

// A snapshot named by its file name alone is looked for in the snapshot
// folder; anything else is a path.
fs::path snapshot_path(Context& ctx, const std::string& given) {
  const fs::path p(given);
  if (!p.has_parent_path()) {
    const fs::path in_folder = ctx.backups_folder() / p;
    std::error_code ec;
    if (fs::exists(in_folder, ec)) return in_folder;
  }
  return fs::absolute(p);
}

int restore_command(Context& ctx) {
  // As for every command: a mistyped --ledger is not made into a new ledger.
  std::error_code ec;
  if (ctx.inv.ledger && !ctx.inv.flag("create") && !fs::exists(ctx.ledger_path(), ec)) {
    throw ledger::Error("no ledger at " + ctx.ledger_path().string() +
                        "; check the path, or add --create to make a new ledger there");
  }
  const fs::path backup = snapshot_path(ctx, ctx.inv.positionals.at(0));
  // No connection may be open on the live file while its bytes are replaced.
  ctx.close();
  (void)ledger::restore(backup, ctx.ledger_path());
  // Reopened exactly as after a restore in the desktop program.
  (void)ctx.db();
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object()
        .field("restored", backup.string())
        .field("ledger", ctx.ledger_path().string())
        .end_object();
  } else {
    ctx.out << "Restored " << backup.filename().string() << "\n";
  }
  return 0;
}

int check_command(Context& ctx) {
  // Opening reads no more than it must; this is the full check of every page.
  const std::string result = ledger::integrity_check(ctx.db());
  // A file that fails is no longer one a check passed: the next command checks it again.
  if (result != "ok") ledger::revoke_verified(ctx.ledger_path());
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("ledger", ctx.ledger_path().string()).field("integrity", result).end_object();
  } else {
    ctx.out << ctx.ledger_path().string() << ": " << result << "\n";
  }
  return result == "ok" ? 0 : 1;
}

}  // namespace

void add_backup_commands(std::vector<Command>& commands) {
  commands.push_back({{"snapshot", {}, {}, "Take a manual snapshot of the ledger into its backups folder."},
                      false,
                      true,
                      snapshot_command});
  // Listing needs no working ledger: it is how a damaged one is put right.
  commands.push_back({{"backups", {}, {}, "List the snapshots in the ledger's backups folder, newest first."},
                      false,
                      false,
                      backups_command});
  commands.push_back(
      {{"restore",
        {"SNAPSHOT"},
        {},
        "Put a snapshot back as the live ledger (a file name in the backups folder, or a path).\n"
        "A snapshot that fails its integrity check is refused and the ledger is left as it was."},
       false,
       false,
       restore_command});
  commands.push_back({{"check", {}, {}, "Run the ledger's integrity check."}, false, true, check_command});
}

}  // namespace hb::cli
