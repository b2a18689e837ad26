#include "shell/start_checks.h"

#include <SQLiteCpp/Exception.h>
#include <sqlite3.h>

#include "ledger/backup.h"
#include "ledger/db.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"

namespace hb::shell {
namespace fs = std::filesystem;

namespace {

StartChecks*& installed() {
  static StartChecks* checks = nullptr;
  return checks;
}

// Asked by SQLite every few thousand steps of the check: non-zero stops it.
int stop_when_cancelled(void* flag) { return static_cast<std::atomic<bool>*>(flag)->load() ? 1 : 0; }

}  // namespace

StartChecks::StartChecks(fs::path ledger, fs::path backups)
    : ledger_(std::move(ledger)), backups_(std::move(backups)) {}

StartChecks::~StartChecks() { cancel(); }

StartChecks::Work StartChecks::owed(ledger::Db& db, const fs::path& backups) {
  Work work;
  work.full_check = !ledger::still_verified(db);
  try {
    work.daily_snapshot = !ledger::has_backup_today(backups);
  } catch (...) {
    work.daily_snapshot = true;  // tried, and its failure ignored, as ever
  }
  return work;
}

void StartChecks::start_owed() {
  const Work work = owed_;
  owed_ = {};
  if (!work.full_check && !work.daily_snapshot) return;
  wait();
  finished_ = false;
  cancel_ = false;
  thread_ = std::thread([this, work] {
    this->work(work);
    finished_ = true;
  });
}

void StartChecks::work(Work work) {
  std::optional<std::string> failure;
  try {
    ledger::Db db(ledger_, SQLite::OPEN_READWRITE);
    db.setBusyTimeout(ledger::BUSY_TIMEOUT_MS);
    if (work.full_check) {
      if (hook_) hook_("check");
      sqlite3_progress_handler(db.getHandle(), 10000, stop_when_cancelled, &cancel_);
      std::optional<std::string> result;
      // Another program writing for longer than the busy wait is no damage:
      // the check is tried again, and if it still cannot read the file it
      // stays owed to the next start rather than stopping every change.
      for (int attempt = 0; attempt < 3 && !result && !cancel_; ++attempt) {
        try {
          result = ledger::integrity_check(db);
        } catch (const SQLite::Exception& e) {
          const int code = e.getErrorCode() & 0xFF;
          if (code != SQLITE_BUSY && code != SQLITE_LOCKED) throw;
        }
      }
      sqlite3_progress_handler(db.getHandle(), 0, nullptr, nullptr);
      if (!result) {
        // Not checked: nothing recorded, nothing refused.
      } else if (*result != "ok") {
        failure = ledger_.string() + " failed its integrity check (" + *result + ")";
        ledger::revoke_verified(ledger_);
      } else {
        ledger::mark_verified(db);
      }
    }
    if (!failure && work.daily_snapshot && !cancel_) {
      if (hook_) hook_("snapshot");
      // A snapshot is a safety net: its failure stops nothing.
      try {
        paths::create_private_dirs(backups_);
        if (!ledger::has_backup_today(backups_)) (void)ledger::snapshot(db, backups_, "auto");
      } catch (...) {
      }
      try {
        (void)ledger::prune(backups_, ledger::BACKUP_KEEP);
      } catch (...) {
      }
    }
  } catch (const std::exception& e) {
    // A check stopped on purpose proves nothing either way; one that could not
    // read the file found it unsound.
    if (!cancel_) failure = ledger::user_message(e, ledger_);
  }
  const std::lock_guard lock(mutex_);
  failure_ = std::move(failure);
}

void StartChecks::wait() noexcept {
  if (thread_.joinable()) thread_.join();
}

void StartChecks::cancel() noexcept {
  cancel_ = true;
  wait();
}

std::optional<std::string> StartChecks::failure() const {
  const std::lock_guard lock(mutex_);
  return failure_;
}

void StartChecks::clear() noexcept {
  wait();
  const std::lock_guard lock(mutex_);
  failure_.reset();
}

StartChecks* start_checks() { return installed(); }

ScopedStartChecks::ScopedStartChecks(StartChecks& checks) : saved_(installed()) { installed() = &checks; }

ScopedStartChecks::~ScopedStartChecks() { installed() = saved_; }

std::string check_failed_message(const std::string& failure) {
  return "Nothing can be changed: " + failure +
         ".\n\nRestore a snapshot (Settings, Backup & restore) to go back to a sound copy of the ledger.";
}

}  // namespace hb::shell
