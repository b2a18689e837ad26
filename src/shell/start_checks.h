#pragma once
// The work that start-up owes the ledger but need not do before the first
// window: the full integrity check of a file not known to be sound as it is,
// and the daily snapshot. Both run on a thread of their own, with their own
// connection, once the window is up. Nothing is skipped: a change waits for
// them first, and a check that fails stops every change until a snapshot is
// restored.
#include <atomic>
#include <filesystem>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>

#include "ledger/db.h"

namespace hb::shell {

// The status-line note while the work runs, and while a change waits for it.
inline constexpr const char* CHECKING_NOTE = "Checking the ledger…";
inline constexpr const char* CHECKING_WAIT_NOTE = "Checking the ledger… your change follows when it is done.";
// The status line once the check has failed.
inline constexpr const char* CHECK_FAILED_NOTE =
    "Changes are stopped: the ledger failed its check. Restore a snapshot in Settings.";

class StartChecks {
 public:
  struct Work {
    bool full_check = false;      // the file is not known to be sound as it is
    bool daily_snapshot = false;  // no snapshot was taken today
  };

  StartChecks(std::filesystem::path ledger, std::filesystem::path backups);
  // Stops a check still running and waits for the thread.
  ~StartChecks();
  StartChecks(const StartChecks&) = delete;
  StartChecks& operator=(const StartChecks&) = delete;

  // What start-up owes this ledger now: a full check unless the file is as
  // it was when last found sound; a snapshot unless one exists for today.
  [[nodiscard]] static Work owed(ledger::Db& db, const std::filesystem::path& backups);

  // Records the work to start once the first window is up.
  void owe(Work work) { owed_ = work; }
  // Starts the owed work on its own thread (none when nothing is owed) and
  // clears it. The check comes first; the snapshot is taken only of a sound
  // ledger.
  void start_owed();
  [[nodiscard]] bool running() const { return thread_.joinable() && !finished_.load(); }
  // Waits for the work to end. Never throws.
  void wait() noexcept;
  // Stops a check being made (a snapshot being copied is finished) and waits.
  // What was not done is owed again by the next start.
  void cancel() noexcept;
  // Once the work has ended: why the ledger failed its check, with what to do.
  [[nodiscard]] std::optional<std::string> failure() const;
  // After a restore has put a sound file in place: no failure stands.
  void clear() noexcept;

  // Tests: called on the worker before each step ("check", "snapshot").
  void _set_hook(std::function<void(std::string_view)> hook) { hook_ = std::move(hook); }

 private:
  void work(Work work);

  std::filesystem::path ledger_;
  std::filesystem::path backups_;
  std::function<void(std::string_view)> hook_;
  Work owed_;
  std::thread thread_;
  std::atomic<bool> finished_{false};
  std::atomic<bool> cancel_{false};
  mutable std::mutex mutex_;
  std::optional<std::string> failure_;
};

// The start-up work of this run while one is installed (the program installs
// one; tests may). Changing actions wait for it; none installed means none owed.
[[nodiscard]] StartChecks* start_checks();
class ScopedStartChecks {
 public:
  explicit ScopedStartChecks(StartChecks& checks);
  ~ScopedStartChecks();
  ScopedStartChecks(const ScopedStartChecks&) = delete;
  ScopedStartChecks& operator=(const ScopedStartChecks&) = delete;

 private:
  StartChecks* saved_;
};

// What a change is refused with after the check failed.
[[nodiscard]] std::string check_failed_message(const std::string& failure);

}  // namespace hb::shell
