#pragma once
// The benchmark cases: each operation of the ledger core paired with its
// floor, the raw SQL statement (or the smallest loop over one query) that
// computes the same figure on the same file. Both run in the same process
// and the same run, so their ratio says how much the core adds.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "data.h"
#include "ledger/db.h"

namespace hb::bench {

// What a case runs against: one cached ledger, its statement, and a
// connection kept open across iterations (as the desktop program keeps one).
struct Env {
  Size size;
  DataSet data;
  std::unique_ptr<ledger::Db> db;
  std::string statement_text;
  std::int64_t current_account = 0;  // the statement's account
  std::int64_t largest_account = 0;  // the account with the most rows
  std::string budget_period;         // the ledger's last month
  std::filesystem::path scratch;     // for files a case writes
};

// Opened once per size and kept for the whole process.
[[nodiscard]] Env& env_for(const Size& size);

struct Case {
  std::string name;
  std::string target;               // as printed in the table
  std::optional<double> max_ratio;  // pass when case / floor is at most this
  std::function<void(Env&)> run;    // one iteration of the core operation
  std::function<void(Env&)> floor;  // one iteration of its floor
  // Untimed work around each iteration of either (write cases only).
  std::function<void(Env&)> before;
  std::function<void(Env&)> after;
  // Untimed work before each iteration of the floor, when it differs from `before`.
  std::function<void(Env&)> before_floor;
  // Ratio targets per ledger size ("100k" → 2.0), judged instead of max_ratio.
  std::vector<std::pair<std::string, double>> ratio_at{};
  // Run once before timing: an empty answer when the case and the floor
  // agree on the figure, else what differs.
  std::function<std::string(Env&)> check;
  // Whole-process cases start other programs; their own peak says nothing.
  bool measure_memory = true;
  // Targets are judged on the 100k ledger unless this says every size.
  bool judged_at_every_size = false;
  // A time target instead of a ratio: pass when the median is under this
  // many seconds on the ledger of size `judged_at` (the ratio is then shown
  // for information).
  std::optional<double> max_seconds{};
  std::string judged_at{};
  // False for a case that is about memory alone: it is left out of the timing.
  bool timed = true;
};

// A case whose run starts a program calls this with that program's own peak
// resident size; the memory table shows it instead of the suite's.
void report_child_peak_kib(long kib);

[[nodiscard]] std::vector<Case> read_cases();
[[nodiscard]] std::vector<Case> write_cases();
[[nodiscard]] std::vector<Case> process_cases();
// Every read command of hearthbook-cli against the sqlite3 shell (part of process_cases).
[[nodiscard]] std::vector<Case> cli_read_cases();
[[nodiscard]] std::vector<Case> statement_cases();
// OFX and QIF imports: another program's history, a large download.
[[nodiscard]] std::vector<Case> moving_in_cases();
[[nodiscard]] std::vector<Case> tax_cases();
// Screens through the real window (empty without the desktop code).
[[nodiscard]] std::vector<Case> window_cases();
// The desktop program started and quit as a whole process (empty without it).
[[nodiscard]] std::vector<Case> desktop_cases();
[[nodiscard]] std::vector<Case> all_cases();

}  // namespace hb::bench
