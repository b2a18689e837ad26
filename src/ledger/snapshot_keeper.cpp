#include <thread>

#include "ledger/backup.h"
#include "ledger/ledger_file.h"
#include "ledger/snapshot_files.h"

namespace hb::ledger {
namespace fs = std::filesystem;
using namespace snapfiles;

struct SnapshotKeeper::Standby {
  std::thread worker;
  std::atomic<bool> cancel{false};
  std::atomic<bool> finished{false};
  // The ledger's state when it was started: a failed standby is not tried
  // again until the ledger changes.
  std::optional<std::string> started_for;
  // Written by the worker, read once it has finished.
  VerifiedCopy copy;
  bool ok = false;

  ~Standby() {
    cancel = true;
    if (worker.joinable()) worker.join();
  }
};

SnapshotKeeper::SnapshotKeeper(fs::path folder) : folder_(std::move(folder)) {}

SnapshotKeeper::~SnapshotKeeper() { cancel(); }

bool SnapshotKeeper::standby_running() const { return standby_ && !standby_->finished.load(); }

bool SnapshotKeeper::standby_ready() const { return standby_ && standby_->finished.load() && standby_->ok; }

void SnapshotKeeper::wait() noexcept {
  if (standby_ && standby_->worker.joinable()) standby_->worker.join();
}

void SnapshotKeeper::cancel() noexcept { standby_.reset(); }

void SnapshotKeeper::prepare(Db& db) noexcept {
  try {
    // One being made is of the ledger since the last change: every change waits for it first.
    if (standby_running()) return;
    const auto state = live_state(db);
    if (!state) {
      standby_.reset();
      return;
    }
    if (standby_ && standby_->started_for == state && (!standby_->ok || standby_->copy.state == state))
      return;
    standby_.reset();
    if (undo_point_is(folder_, *state)) return;

    auto standby = std::make_unique<Standby>();
    standby->started_for = state;
    Standby* s = standby.get();
    s->worker = std::thread([s, ledger = db_file(db), folder = folder_, hook = hook_] {
      try {
        Progress progress{hook ? hook : [](std::string_view) {}, &s->cancel};
        Db source(ledger, SQLite::OPEN_READWRITE);
        source.setBusyTimeout(BUSY_TIMEOUT_MS);
        s->copy = verified_copy(source, folder, folder / "standby", progress);
        s->ok = s->copy.state.has_value();
      } catch (...) {
        s->copy = {};
        s->ok = false;
      }
      s->finished = true;
    });
    standby_ = std::move(standby);
  } catch (...) {
    // Without a standby the next change takes its own copy.
  }
}

std::optional<std::string> SnapshotKeeper::pre_action(Db& db) {
  // A standby still being made is of the ledger as it is unless another
  // program changed it since: waiting for it is quicker than a second copy.
  wait();
  try {
    if (standby_ready() && live_state(db) == standby_->copy.state) {
      (void)publish(standby_->copy, folder_, snapshot_stem("pre-action", std::nullopt), Progress{});
      standby_.reset();
      prune_quietly(folder_);
      return std::nullopt;
    }
  } catch (...) {
    // Naming it failed: a copy of its own is tried below.
  }
  standby_.reset();
  return try_pre_action_snapshot(db, folder_);
}

fs::path SnapshotKeeper::take(Db& db, const std::string& label) {
  const std::string stem = snapshot_stem(label, std::nullopt);
  wait();
  // An "auto" snapshot of a ledger the undo point already copies would only
  // push real undo points out of the folder: that snapshot stands for it.
  if (label == "auto") {
    if (const auto state = live_state(db); state && undo_point_is(folder_, *state)) {
      if (const auto newest = newest_snapshot(folder_)) return *newest;
    }
  }
  try {
    if (standby_ready() && live_state(db) == standby_->copy.state) {
      const fs::path path = publish(standby_->copy, folder_, stem, Progress{});
      standby_.reset();
      return path;
    }
  } catch (...) {
  }
  standby_.reset();
  return snapshot(db, folder_, label);
}

}  // namespace hb::ledger
