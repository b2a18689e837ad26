// Screens opened through the real window (offscreen) on ledgers of every
// size: the Register of the largest account, the Transactions report over the
// whole ledger, and a search. Each is built, realised and painted once, as the
// user sees it. Its floor is the same screen opened on the 10k ledger, so the
// ratio says how much the screen slows as the ledger grows; the memory table
// gives its peak on the 1M ledger.
#include "cases.h"

#ifdef HB_BENCH_UI
#include <benchmark/benchmark.h>

#include <QLayout>
#include <QPixmap>
#include <QWidget>

#include "bench_qt.h"
#include "gui/window.h"
#include "shell/handlers/register.h"
#include "shell/handlers/reports.h"
#include "shell/state.h"
#include "shell/window.h"
#include "ui/dialogs/transaction_submit.h"

namespace hb::bench {
namespace {

// The state of a window on one screen.
using Setup = std::function<void(Env&, shell::UiState&)>;

void open_screen(Env& e, const char* screen, const Setup& setup) {
  (void)app();
  shell::UiState state;
  state.set(shell::KEY_SCREEN, std::string(screen));
  setup(e, state);
  gui::Window window = shell::build_window(*e.db, state, {.show = false});
  // Painted once, as showing it would: the tables read the rows in view.
  QWidget* host = window.widget();
  host->ensurePolished();
  if (host->layout()) host->layout()->activate();
  host->resize(host->sizeHint());
  benchmark::DoNotOptimize(host->grab());
  window.close();
}

Case screen_case(std::string name, const char* screen, Setup setup) {
  Case c;
  c.name = std::move(name);
  c.target = "< 300 ms at 1m (floor: at 10k)";
  c.max_seconds = 0.3;
  c.judged_at = "1m";
  c.run = [screen, setup](Env& e) { open_screen(e, screen, setup); };
  c.floor = [screen, setup](Env&) { open_screen(env_for(size_named("10k")), screen, setup); };
  return c;
}

}  // namespace

std::vector<Case> window_cases() {
  std::vector<Case> cases;
  cases.push_back(screen_case("register window", "REGISTER", [](Env& e, shell::UiState& state) {
    state.set(shell::KEY_REGISTER_ACCOUNT, ui::acct_row_to_name(*e.db, e.largest_account));
  }));
  cases.push_back(screen_case("transactions report window", "REPORTS", [](Env&, shell::UiState& state) {
    state.set(shell::KEY_REPORT, std::string("Transactions"));
  }));
  cases.push_back(screen_case("search window", "REPORTS", [](Env&, shell::UiState& state) {
    state.set(shell::KEY_REPORT, std::string("Transactions"));
    state.set(shell::KEY_SEARCH, std::string("red lion"));
  }));
  return cases;
}

}  // namespace hb::bench

#else

namespace hb::bench {
std::vector<Case> window_cases() { return {}; }
}  // namespace hb::bench

#endif
