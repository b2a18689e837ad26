// What the user waits for around a change in a dialog, through the real window
// loop on the generated ledgers: from the press of "＋ Add transaction" (the
// undo point before the change included), through the dialog filled in and
// saved, to the window the save returns to rebuilt: the Register of the
// statement's account, or Home. Two conditions:
//   standby: the copy of the ledger made in the background after the previous
//     change has finished, as when the user has read the screen first;
//   cold: no snapshot of the ledger as it is (just after a change by the
//     command-line tool, or with no keeper), so the undo point is copied and
//     checked on the spot.
// Counters: to_dialog_ms from the press to the dialog up (the undo point and
// the dialog built); save_ms from the press of Save to the window rebuilt;
// rebuild_ms the same window built on its own, measured in the same run.
#ifdef HB_BENCH_UI
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <map>
#include <memory>
#include <string>

#include "bench_qt.h"
#include "data.h"
#include "gui/popups.h"
#include "gui/script.h"
#include "gui/window.h"
#include "ledger/backup.h"
#include "ledger/db.h"
#include "ledger/paths.h"
#include "shell/handlers/register.h"
#include "shell/loop.h"
#include "shell/window.h"
#include "ui/dialogs/transaction_submit.h"

namespace {

namespace fs = std::filesystem;
namespace act = hb::gui::act;
using Clock = std::chrono::steady_clock;
using hb::bench::app;

constexpr const char* kAccount = "Current Account";

using hb::bench::Silent;

// A copy of one cached ledger the benchmark changes, with a data folder of its
// own so that the snapshots land in scratch.
class Workbench {
 public:
  explicit Workbench(const std::string& size) {
    const auto data = hb::bench::ensure_data(hb::bench::size_named(size));
    folder_ = hb::bench::scratch_dir("save-dialog-" + size);
    fs::copy_file(data.ledger, folder_ / "work.db", fs::copy_options::overwrite_existing);
    db_ = hb::ledger::connect(folder_ / "work.db", false);
  }
  hb::ledger::Db& db() { return *db_; }
  // Each run gets the data folder of its own, so that no snapshot of another is reused.
  void use_data_folder(const std::string& name) { ::setenv("XDG_DATA_HOME", (folder_ / name).c_str(), 1); }

 private:
  fs::path folder_;
  std::unique_ptr<hb::ledger::Db> db_;
};

Workbench& bench(const std::string& size) {
  static std::map<std::string, std::unique_ptr<Workbench>> benches;
  auto& slot = benches[size];
  if (!slot) slot = std::make_unique<Workbench>(size);
  return *slot;
}

hb::shell::UiState start_state(const char* screen) {
  hb::shell::UiState state;
  state.set(hb::shell::KEY_SCREEN, screen);
  state.set(hb::shell::KEY_REGISTER_ACCOUNT, kAccount);
  return state;
}

double seconds(Clock::time_point from, Clock::time_point to) {
  return std::chrono::duration<double>(to - from).count();
}

struct Timing {
  double total = 0;      // from the action's press
  double to_dialog = 0;  // from the action's press to the dialog up
  double save = 0;       // from Save's press
};

// One change through the window; the keeper, when given, readies the next
// undo point from the rebuilt window as the program's loop does.
Timing add_through_window(hb::ledger::Db& db, const char* screen, hb::ledger::SnapshotKeeper* keeper) {
  hb::shell::UiState state = start_state(screen);
  Clock::time_point pressed, opened, saved;
  hb::gui::Script script{act::inspect([&](hb::gui::Window&) { pressed = Clock::now(); }),
                         act::press("ACT:ADD_TX"),
                         act::inspect([&](hb::gui::Window&) { opened = Clock::now(); }),
                         act::set(hb::ui::tx_keys::AMOUNT, "12.34"),
                         act::set(hb::ui::tx_keys::PAYEE, "Bench Stores"),
                         act::inspect([&](hb::gui::Window&) { saved = Clock::now(); }),
                         act::press(hb::ui::tx_keys::SAVE)};
  const hb::shell::Outcome outcome = hb::shell::run(db, state);
  state.set(hb::shell::KEY_SCREEN, outcome.payload);
  hb::gui::Window rebuilt = hb::shell::build_window(db, state, {.show = false});
  benchmark::DoNotOptimize(rebuilt.natural_size());
  if (keeper) keeper->prepare(db);
  const auto done = Clock::now();
  return {seconds(pressed, done), seconds(pressed, opened), seconds(saved, done)};
}

double rebuild_seconds(hb::ledger::Db& db, const char* screen) {
  hb::shell::UiState state = start_state(screen);
  const auto start = Clock::now();
  hb::gui::Window window = hb::shell::build_window(db, state, {.show = false});
  benchmark::DoNotOptimize(window.natural_size());
  return seconds(start, Clock::now());
}

void BM_SaveAddTransaction(benchmark::State& state, const char* size, const char* screen, bool standby) {
  (void)app();
  Silent silent;
  hb::gui::ScopedResponder answers(silent);
  Workbench& w = bench(size);
  w.use_data_folder(std::string(screen) + (standby ? "-standby" : "-cold"));
  hb::ledger::SnapshotKeeper keeper(hb::paths::data_dir() / "backups");
  std::unique_ptr<hb::shell::ScopedSnapshotKeeper> installed;
  if (standby) installed = std::make_unique<hb::shell::ScopedSnapshotKeeper>(keeper);
  double to_dialog = 0, save = 0, rebuild = 0;
  for (auto _ : state) {
    if (standby) {
      // The user has read the screen: the standby of the change before is made.
      keeper.prepare(w.db());
      keeper.wait();
    }
    const Timing t = add_through_window(w.db(), screen, standby ? &keeper : nullptr);
    state.SetIterationTime(t.total);
    to_dialog += t.to_dialog;
    save += t.save;
    keeper.wait();  // its copy would share the CPUs with the rebuild timed next
    rebuild += rebuild_seconds(w.db(), screen);
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["to_dialog_ms"] = to_dialog / n * 1000;
  state.counters["save_ms"] = save / n * 1000;
  state.counters["rebuild_ms"] = rebuild / n * 1000;
}
#define HB_SAVE_CASE(name, size, screen, standby)                       \
  BENCHMARK_CAPTURE(BM_SaveAddTransaction, name, size, screen, standby) \
      ->UseManualTime()                                                 \
      ->Unit(benchmark::kMillisecond)                                   \
      ->Iterations(5)
HB_SAVE_CASE(register_10k_standby, "10k", "REGISTER", true);
HB_SAVE_CASE(register_10k_cold, "10k", "REGISTER", false);
HB_SAVE_CASE(register_100k_standby, "100k", "REGISTER", true);
HB_SAVE_CASE(register_100k_cold, "100k", "REGISTER", false);
HB_SAVE_CASE(home_100k_standby, "100k", "HOME", true);
HB_SAVE_CASE(home_100k_cold, "100k", "HOME", false);

}  // namespace
#endif
