// What the user waits for on the Import screen, through the real window loop
// on the generated 100k ledger with its 10,000-row statement (a fifth of it
// already in the ledger): Preview pressed until the rebuilt window showing the
// preview is realised, and Import now pressed (pre-action snapshot included)
// until the rebuilt window is realised. "x_core" compares each with the core
// operation alone on the same text, measured in the same run.
#ifdef HB_BENCH_UI
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <sstream>
#include <string>

#include "bench_qt.h"
#include "data.h"
#include "gui/popups.h"
#include "gui/script.h"
#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/db.h"
#include "ledger/import_csv.h"
#include "shell/handlers/import.h"
#include "shell/loop.h"
#include "shell/window.h"
#include "ui/screens/import.h"

namespace {

namespace fs = std::filesystem;
namespace act = hb::gui::act;
using hb::bench::app;
using hb::bench::seconds_per;

constexpr const char* kAccount = "Current Account";

using hb::bench::Silent;

// A copy of the cached 100k ledger the benchmark may change, remade on demand,
// and a data folder of its own so the pre-action snapshots land in scratch.
class Workbench {
 public:
  Workbench() : data_(hb::bench::ensure_data(hb::bench::size_named("100k"))) {
    folder_ = hb::bench::scratch_dir("import-window");
    ::setenv("XDG_DATA_HOME", (folder_ / "data").c_str(), 1);
    std::ifstream in(data_.statement, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    text_ = text.str();
    fresh();
  }
  // Back to the ledger as generated (untimed in every benchmark).
  void fresh() {
    db_.reset();
    std::error_code ec;
    fs::remove_all(folder_ / "data", ec);
    fs::copy_file(data_.ledger, folder_ / "work.db", fs::copy_options::overwrite_existing);
    db_ = hb::ledger::connect(folder_ / "work.db", false);
    account_ = hb::ledger::get_account_id_by_name(*db_, kAccount);
  }
  hb::ledger::Db& db() { return *db_; }
  std::int64_t account() const { return account_; }
  const std::string& statement_path() const { return data_.statement.native(); }
  const std::string& text() const { return text_; }

 private:
  hb::bench::DataSet data_;
  fs::path folder_;
  std::string text_;
  std::unique_ptr<hb::ledger::Db> db_;
  std::int64_t account_ = 0;
};

Workbench& bench() {
  static Workbench instance;
  return instance;
}

// One press of `button` on the Import screen, then the window it leads to.
void press_on_import(Workbench& w, const char* button) {
  hb::shell::UiState state;
  state.set(hb::shell::KEY_SCREEN, "IMPORT");
  {
    hb::gui::Script script{act::set(hb::ui::IMP_ACCOUNT, kAccount),
                           act::set(hb::ui::IMP_FILE, w.statement_path()), act::press(button)};
    benchmark::DoNotOptimize(hb::shell::run(w.db(), state));
  }
  hb::gui::Window rebuilt = hb::shell::build_window(w.db(), state, {.show = false});
  benchmark::DoNotOptimize(rebuilt.natural_size());
}

void BM_ImportPreviewThroughWindow(benchmark::State& state) {
  (void)app();
  Silent silent;
  hb::gui::ScopedResponder answers(silent);
  Workbench& w = bench();
  for (auto _ : state) press_on_import(w, "ACT:IMP_PREVIEW");
  const double window = seconds_per([&] { press_on_import(w, "ACT:IMP_PREVIEW"); }, 2);
  const double core =
      seconds_per([&] { (void)hb::ledger::preview_import(w.db(), w.account(), w.text()); }, 2);
  state.counters["x_core"] = window / core;
  state.counters["core_ms"] = core * 1000;
}
BENCHMARK(BM_ImportPreviewThroughWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

// The same statement previewed again once it has been imported: every one of
// its 10,000 rows is a duplicate with a tick box of its own.
void BM_ImportPreviewAgainThroughWindow(benchmark::State& state) {
  (void)app();
  Silent silent;
  hb::gui::ScopedResponder answers(silent);
  Workbench& w = bench();
  (void)hb::ledger::import_csv(w.db(), w.account(), w.text(), {});
  for (auto _ : state) press_on_import(w, "ACT:IMP_PREVIEW");
  const double window = seconds_per([&] { press_on_import(w, "ACT:IMP_PREVIEW"); }, 1);
  const double core =
      seconds_per([&] { (void)hb::ledger::preview_import(w.db(), w.account(), w.text()); }, 1);
  state.counters["x_core"] = window / core;
  state.counters["core_ms"] = core * 1000;
  w.fresh();
}
BENCHMARK(BM_ImportPreviewAgainThroughWindow)->Unit(benchmark::kMillisecond)->Iterations(2);

void BM_ImportNowThroughWindow(benchmark::State& state) {
  (void)app();
  Silent silent;
  hb::gui::ScopedResponder answers(silent);
  Workbench& w = bench();
  double window = 0, core = 0;
  for (auto _ : state) {
    state.PauseTiming();
    w.fresh();
    state.ResumeTiming();
    window += seconds_per([&] { press_on_import(w, "ACT:DO_IMPORT"); }, 1);
    // The core alone on the same ledger as it was, untimed by the library.
    state.PauseTiming();
    w.fresh();
    core += seconds_per([&] { (void)hb::ledger::import_csv(w.db(), w.account(), w.text(), {}); }, 1);
    state.ResumeTiming();
  }
  w.fresh();
  state.counters["x_core"] = window / core;
  state.counters["core_ms"] = core / static_cast<double>(state.iterations()) * 1000;
}
BENCHMARK(BM_ImportNowThroughWindow)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace
#endif
