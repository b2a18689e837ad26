// Cases that open, write or copy the ledger: opening with its integrity
// check, the statement import, snapshots and pruning. Writes to the cached
// ledger are always rolled back; copies go to a scratch folder.
#include <SQLiteCpp/Statement.h>
#include <benchmark/benchmark.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstdio>
#include <set>
#include <stdexcept>
#include <tuple>

#include "cases.h"
#include "ledger/backup.h"
#include "ledger/csv.h"
#include "ledger/import_csv.h"
#include "ledger/open_ledger.h"

namespace hb::bench {

namespace {

namespace fs = std::filesystem;

// Opening the file and running the integrity check, with nothing else.
std::string open_and_check_floor(const fs::path& path, int flags) {
  sqlite3* db = nullptr;
  // The connection is closed even when the open fails, because SQLite may hand back a handle along
  // with the error.
  if (sqlite3_open_v2(path.c_str(), &db, flags, nullptr) != SQLITE_OK) {
    sqlite3_close(db);
    throw std::runtime_error("cannot open " + path.string());
  }
  sqlite3_stmt* st = nullptr;
  sqlite3_prepare_v2(db, "PRAGMA integrity_check", -1, &st, nullptr);
  std::string result = "ok";
  // Only the first row is read. When the file is sound that row is "ok", and if there is no row at
  // all the result stays "ok".
  if (sqlite3_step(st) == SQLITE_ROW) result = reinterpret_cast<const char*>(sqlite3_column_text(st, 0));
  sqlite3_finalize(st);
  sqlite3_close(db);
  return result;
}

// The least the planner must do: read the statement's records and the
// account's existing rows into a set.
void preview_floor(Env& e) {
  // Keyed on date, amount, memo and payee name, with the memo standing in for the payee name when
  // there is none. Void rows are left out.
  std::set<std::tuple<std::string, Pence, std::string, std::string>> existing;
  SQLite::Statement q(*e.db,
                      "SELECT t.date, t.amount_pence, COALESCE(t.memo, ''), COALESCE(p.name, t.memo, '') "
                      "FROM transactions t LEFT JOIN payees p ON p.id = t.payee_id "
                      "WHERE t.account_id = ? AND t.status <> 'void'");
  q.bind(1, e.current_account);
  while (q.executeStep()) {
    existing.emplace(q.getColumn(0).getString(), q.getColumn(1).getInt64(), q.getColumn(2).getString(),
                     q.getColumn(3).getString());
  }
  benchmark::DoNotOptimize(existing);
  benchmark::DoNotOptimize(ledger::csv::read_all(e.statement_text));
}

struct PlannedRow {
  std::string date;
  Pence pence;
  std::string memo;
};

// The new rows of the plan, kept per ledger size. They are worked out once from plan_rows on the
// ledger as cached, so rolling back each import keeps them valid. If there are no new rows the
// vector stays empty and is worked out again on every call.
const std::vector<PlannedRow>& planned_rows(Env& e) {
  static std::map<std::string, std::vector<PlannedRow>> cache;
  auto& rows = cache[e.size.name];
  if (rows.empty()) {
    for (const auto& entry : ledger::plan_rows(*e.db, e.current_account, e.statement_text).entries) {
      if (entry.status == ledger::PlanStatus::new_row)
        rows.push_back({*entry.date, *entry.pence, entry.memo});
    }
  }
  return rows;
}

// Writing the new rows with one prepared statement.
void import_floor(Env& e) {
  SQLite::Statement insert(
      *e.db, "INSERT INTO transactions (account_id, date, amount_pence, memo) VALUES (?, ?, ?, ?)");
  for (const auto& row : planned_rows(e)) {
    // Reset before binding, so the same prepared statement can run again for the next row.
    insert.reset();
    insert.bind(1, e.current_account);
    insert.bind(2, row.date);
    insert.bind(3, static_cast<std::int64_t>(row.pence));
    insert.bind(4, row.memo);
    insert.exec();
  }
}

// Copies every page in one step (-1), then opens the copy read-only and checks it. This is the
// "backup + check" that the snapshot targets are measured against.
void snapshot_floor(Env& e) {
  const fs::path copy = e.scratch / "floor-copy.db";
  sqlite3* dest = nullptr;
  sqlite3_open_v2(copy.c_str(), &dest, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE, nullptr);
  sqlite3_backup* backup = sqlite3_backup_init(dest, "main", e.db->getHandle(), "main");
  sqlite3_backup_step(backup, -1);
  sqlite3_backup_finish(backup);
  sqlite3_close(dest);
  if (open_and_check_floor(copy, SQLITE_OPEN_READONLY) != "ok")
    throw std::runtime_error("floor copy is damaged");
}

void clear_folder(const fs::path& folder) {
  std::error_code ec;
  // Errors are swallowed through ec, so a missing folder just means nothing is removed.
  for (const auto& entry : fs::directory_iterator(folder, ec)) fs::remove(entry.path(), ec);
}

fs::path prune_folder(Env& e) { return e.scratch / "prune"; }

// Forty snapshot-named files, one second apart.
void fill_prune_folder(Env& e) {
  const fs::path folder = prune_folder(e);
  fs::create_directories(folder);
  clear_folder(folder);
  for (int i = 0; i < 40; ++i) {
    char name[64];
    // The seconds field runs from 00 to 39, so sorting the names by text also sorts them by time.
    std::snprintf(name, sizeof name, "hearthbook-20260101-1200%02d-pre-action.db", i);
    // Not empty: an empty file under a snapshot's name is a leftover, removed before any listing.
    std::FILE* f = std::fopen((folder / name).c_str(), "wb");
    if (f) {
      std::fputs("x", f);
      std::fclose(f);
    }
  }
}

// Listing the folder and deleting all but the newest thirty names.
void prune_floor(Env& e) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(prune_folder(e))) {
    const std::string name = entry.path().filename().string();
    if (name.starts_with("hearthbook-") && name.ends_with(".db")) names.push_back(name);
  }
  // A reverse sort puts the newest names first, so from index 30 onward only the oldest remain: of
  // 40 files, 10 are removed.
  std::sort(names.rbegin(), names.rend());
  for (std::size_t i = 30; i < names.size(); ++i) fs::remove(prune_folder(e) / names[i]);
}

}  // namespace

std::vector<Case> write_cases() {
  std::vector<Case> cases;
  {
    Case c;
    c.name = "open_ledger";
    c.target = "—";
    c.run = [](Env& e) { benchmark::DoNotOptimize(ledger::open_ledger(e.data.ledger)); };
    c.floor = [](Env& e) {
      benchmark::DoNotOptimize(open_and_check_floor(e.data.ledger, SQLITE_OPEN_READWRITE));
    };
    cases.push_back(std::move(c));
  }
  {
    Case c;
    c.name = "preview_import";
    c.target = "—";
    c.run = [](Env& e) {
      benchmark::DoNotOptimize(ledger::preview_import(*e.db, e.current_account, e.statement_text));
    };
    c.floor = preview_floor;
    c.check = [](Env& e) {
      const auto preview = ledger::preview_import(*e.db, e.current_account, e.statement_text);
      // The statement must read as 10,000 lines, with some duplicates and some new rows, or the
      // timings mean nothing.
      return preview.lines == 10'000 && preview.duplicate > 0 && preview.inserted > 0
                 ? std::string()
                 : "preview_import: the statement does not read as 10,000 rows with duplicates and new rows";
    };
    cases.push_back(std::move(c));
  }
  {
    Case c;
    c.name = "import_csv";
    c.target = "—";
    c.before = [](Env& e) {
      (void)planned_rows(e);
      e.db->exec("BEGIN");
    };
    // The rollback leaves the cached ledger as it was, so every run imports the same new rows.
    c.after = [](Env& e) { e.db->exec("ROLLBACK"); };
    c.run = [](Env& e) {
      benchmark::DoNotOptimize(
          ledger::import_csv(*e.db, e.current_account, e.statement_text, {.filename = "statement.csv"}));
    };
    c.floor = import_floor;
    c.check = [](Env& e) {
      // The check wraps its own import in a transaction, so it leaves nothing behind.
      e.db->exec("BEGIN");
      const auto result = ledger::import_csv(*e.db, e.current_account, e.statement_text, {});
      e.db->exec("ROLLBACK");
      // Passes only when the import inserted exactly as many rows as the plan marked new.
      return static_cast<std::size_t>(result.inserted) == planned_rows(e).size()
                 ? std::string()
                 : "import_csv: inserted " + std::to_string(result.inserted) + " rows, the plan has " +
                       std::to_string(planned_rows(e).size());
    };
    cases.push_back(std::move(c));
  }
  {
    Case c;
    c.name = "pre_action_snapshot";
    c.target = "≤ 1.5× backup + check";
    c.max_ratio = 1.5;
    c.run = [](Env& e) {
      benchmark::DoNotOptimize(ledger::pre_action_snapshot(*e.db, e.scratch / "snapshots"));
    };
    c.floor = snapshot_floor;
    // Removes both the snapshots and the floor's copy, so each run starts with an empty folder.
    c.after = [](Env& e) {
      clear_folder(e.scratch / "snapshots");
      std::error_code ec;
      fs::remove(e.scratch / "floor-copy.db", ec);
    };
    cases.push_back(std::move(c));
  }
  {
    // The undo point before a change when the newest snapshot already is a
    // copy of the ledger as it is: against the copy and check it saves.
    Case c;
    c.name = "pre_action, undo point current";
    c.target = "≤ 0.05× backup + check";
    // The run may take at most a twentieth of the time of a copy and check.
    c.max_ratio = 0.05;
    // Takes a snapshot first, so in the run the newest snapshot already matches the ledger.
    c.before = [](Env& e) { (void)ledger::try_pre_action_snapshot(*e.db, e.scratch / "undo-point"); };
    c.run = [](Env& e) {
      benchmark::DoNotOptimize(ledger::try_pre_action_snapshot(*e.db, e.scratch / "undo-point"));
    };
    c.floor = snapshot_floor;
    c.after = [](Env& e) {
      std::error_code ec;
      fs::remove(e.scratch / "floor-copy.db", ec);
    };
    cases.push_back(std::move(c));
  }
  {
    Case c;
    c.name = "prune";
    c.target = "—";
    // Refilled before every run, because each prune removes files.
    c.before = fill_prune_folder;
    c.run = [](Env& e) { benchmark::DoNotOptimize(ledger::prune(prune_folder(e), ledger::BACKUP_KEEP)); };
    c.floor = prune_floor;
    c.check = [](Env& e) {
      fill_prune_folder(e);
      const int deleted = ledger::prune(prune_folder(e), ledger::BACKUP_KEEP);
      // Of the 40 files written, the check expects 10 to be deleted.
      return deleted == 10 ? std::string() : "prune deleted " + std::to_string(deleted) + " of 40, not 10";
    };
    cases.push_back(std::move(c));
  }
  return cases;
}

std::vector<Case> all_cases() {
  std::vector<Case> cases = write_cases();
  auto reads = read_cases();
  // The order of the table: opening first, then listings and reports, then the writers.
  cases.insert(cases.begin() + 1, std::make_move_iterator(reads.begin()),
               std::make_move_iterator(reads.end()));
  for (Case& c : tax_cases()) cases.push_back(std::move(c));
  for (Case& c : statement_cases()) cases.push_back(std::move(c));
  for (Case& c : moving_in_cases()) cases.push_back(std::move(c));
  for (Case& c : window_cases()) cases.push_back(std::move(c));
  for (Case& c : desktop_cases()) cases.push_back(std::move(c));
  // The process cases go last in the table.
  auto processes = process_cases();
  cases.insert(cases.end(), std::make_move_iterator(processes.begin()),
               std::make_move_iterator(processes.end()));
  return cases;
}

}  // namespace hb::bench
