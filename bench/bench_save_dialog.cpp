// What the user waits for after a change in a dialog, through the real window
// loop on the generated ledgers: from the press of "＋ Add transaction" on the
// Register of the statement's account (the undo point before the change
// included), through the dialog filled in and saved, to the window the save
// returns to rebuilt. Two conditions:
//   standby: the copy of the ledger made in the background after the previous
//     change has finished, as when the user has read the screen first;
//   cold: no snapshot of the ledger as it is (just after a change by the
//     command-line tool, or with no keeper), so the undo point is copied and
//     checked on the spot.
// Counters: save_ms from the press of Save alone; rebuild_ms the same window
// built on its own, measured in the same run (what the change adds is the
// difference).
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

class Silent : public hb::gui::Responder {
 public:
  hb::gui::Reply answer(const hb::gui::Popup&) override { return {hb::gui::Answer::Ok, {}}; }
};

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

hb::shell::UiState register_state() {
  hb::shell::UiState state;
  state.set(hb::shell::KEY_SCREEN, "REGISTER");
  state.set(hb::shell::KEY_REGISTER_ACCOUNT, kAccount);
  return state;
}

struct Timing {
  double total = 0;  // from the action's press
  double save = 0;   // from Save's press
};

// One change through the window; the keeper, when given, readies the next
// undo point from the rebuilt window as the program's loop does.
Timing add_through_window(hb::ledger::Db& db, hb::ledger::SnapshotKeeper* keeper) {
  hb::shell::UiState state = register_state();
  Clock::time_point pressed, saved;
  hb::gui::Script script{act::inspect([&](hb::gui::Window&) { pressed = Clock::now(); }),
                         act::press("ACT:ADD_TX"),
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
  return {std::chrono::duration<double>(done - pressed).count(),
          std::chrono::duration<double>(done - saved).count()};
}

double rebuild_seconds(hb::ledger::Db& db) {
  hb::shell::UiState state = register_state();
  const auto start = Clock::now();
  hb::gui::Window window = hb::shell::build_window(db, state, {.show = false});
  benchmark::DoNotOptimize(window.natural_size());
  return std::chrono::duration<double>(Clock::now() - start).count();
}

void BM_SaveAddTransaction(benchmark::State& state, const char* size, bool standby) {
  (void)app();
  Silent silent;
  hb::gui::ScopedResponder answers(silent);
  Workbench& w = bench(size);
  w.use_data_folder(standby ? "data-standby" : "data-cold");
  hb::ledger::SnapshotKeeper keeper(hb::paths::data_dir() / "backups");
  std::unique_ptr<hb::shell::ScopedSnapshotKeeper> installed;
  if (standby) installed = std::make_unique<hb::shell::ScopedSnapshotKeeper>(keeper);
  double save = 0, rebuild = 0;
  for (auto _ : state) {
    if (standby) {
      // The user has read the screen: the standby of the change before is made.
      keeper.prepare(w.db());
      keeper.wait();
    }
    const Timing t = add_through_window(w.db(), standby ? &keeper : nullptr);
    state.SetIterationTime(t.total);
    save += t.save;
    rebuild += rebuild_seconds(w.db());
  }
  const auto n = static_cast<double>(state.iterations());
  state.counters["save_ms"] = save / n * 1000;
  state.counters["rebuild_ms"] = rebuild / n * 1000;
}
BENCHMARK_CAPTURE(BM_SaveAddTransaction, 10k_standby, "10k", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SaveAddTransaction, 10k_cold, "10k", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SaveAddTransaction, 100k_standby, "100k", true)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);
BENCHMARK_CAPTURE(BM_SaveAddTransaction, 100k_cold, "100k", false)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(5);

}  // namespace
#endif
