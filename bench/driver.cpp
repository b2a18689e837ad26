// The benchmark suite's driver: registers every case and its floor for each
// ledger size, runs them (together with the other benchmarks of the program)
// under Google Benchmark, then prints the table of medians, floors, ratios
// and targets, measures each case's peak memory on the 1M ledger in a
// process of its own, and writes the same tables as Markdown.
#include "driver.h"

#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <fstream>
#include <iostream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "cases.h"
#include "data.h"

// Handed to posix_spawn so the memory child inherits this process's environment.
extern char** environ;

namespace hb::bench {

namespace {

namespace fs = std::filesystem;

// The suite's own settings. Everything else on the command line goes to Google Benchmark.
struct Options {
  // Timing at 10k and 100k (the targets are on 100k); the 1M ledger is for
  // the memory target. --hb-sizes=10k,100k,1m times it too (a few minutes more).
  std::vector<std::string> sizes = {"10k", "100k"};
  // Passed to Repetitions; the table reports the median of these runs.
  int repetitions = 3;
  // Passed to MinTime: the least time, in seconds, Google Benchmark spends on each repetition.
  double min_time = 0.1;
  // When false, neither the 1M ledger is prepared nor the memory table built.
  bool memory = true;
  // Set only in a child started by measure_memory; run_suite then runs that one case and nothing
  // else.
  std::optional<std::string> memory_case;  // child mode
  std::string memory_size = "1m";
  fs::path results;
};

// Empty items are dropped, so "10k,,100k," yields two sizes.
std::vector<std::string> split(const std::string& text, char sep) {
  std::vector<std::string> out;
  std::stringstream in(text);
  std::string item;
  while (std::getline(in, item, sep)) {
    if (!item.empty()) out.push_back(item);
  }
  return out;
}

// Takes the suite's own "--hb-..." flags out of argv; the rest is Google Benchmark's.
Options take_options(int& argc, char** argv) {
  Options o;
  o.results = data_dir().parent_path() / "bench-results.md";
  // Index 0 keeps the program name; recognised flags are squeezed out of argv in place and argc
  // shrinks to match.
  int kept = 1;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // Only the "--hb-x=value" form matches. A bare "--hb-sizes" is passed on and then rejected by
    // ReportUnrecognizedArguments, which makes run_suite return 1. std::stoi and std::stod throw
    // on text that is not a number.
    const auto value = [&](const char* name) -> std::optional<std::string> {
      const std::string prefix = std::string(name) + "=";
      if (a.rfind(prefix, 0) == 0) return a.substr(prefix.size());
      return std::nullopt;
    };
    if (auto v = value("--hb-sizes"))
      o.sizes = split(*v, ',');
    else if (auto v = value("--hb-repetitions"))
      o.repetitions = std::stoi(*v);
    else if (auto v = value("--hb-min-time"))
      o.min_time = std::stod(*v);
    else if (a == "--hb-no-memory")
      o.memory = false;
    else if (auto v = value("--hb-memory-case"))
      o.memory_case = *v;
    else if (auto v = value("--hb-memory-size"))
      o.memory_size = *v;
    else if (auto v = value("--hb-results"))
      o.results = *v;
    else
      argv[kept++] = argv[i];
  }
  argc = kept;
  return o;
}

// Case and floor medians (seconds) and counters, by registered name.
class Collector : public benchmark::ConsoleReporter {
 public:
  // Median time in seconds for each benchmark, keyed by function_name; a benchmark that errored is
  // in `errors` instead.
  std::map<std::string, double> seconds;
  std::map<std::string, std::string> errors;
  std::map<std::string, std::map<std::string, double>> counters;
  // Names in the order first reported, for listing the other benchmarks.
  std::vector<std::string> order;

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const auto& r : runs) {
      const std::string name = r.run_name.function_name;
      if (r.error_occurred) {
        errors[name] = r.error_message;
        continue;
      }
      // With ReportAggregatesOnly the suite's own cases arrive as aggregates and only the median
      // is kept. A plain iteration run is taken only when the name has no entry yet, and a later
      // median overwrites it.
      const bool median = r.run_type == Run::RT_Aggregate && r.aggregate_name == "median";
      const bool single = r.run_type == Run::RT_Iteration;
      if (!median && !(single && !seconds.contains(name))) continue;
      if (!seconds.contains(name)) order.push_back(name);
      // Converts to seconds: with kMillisecond, 12.5 / 1e3 = 0.0125 s.
      seconds[name] = r.GetAdjustedRealTime() / benchmark::GetTimeUnitMultiplier(r.time_unit);
      for (const auto& [k, c] : r.counters) counters[name][k] = c.value;
    }
    // Passed on, so the usual console output still appears.
    ConsoleReporter::ReportRuns(runs);
  }
};

// Floor check result for each core benchmark name: empty when the case and its floor agree, else
// the difference.
std::map<std::string, std::string>& mismatches() {
  static std::map<std::string, std::string> m;
  return m;
}

std::string key(const Case& c, const Size& s, const char* part) {
  // For example "hb/import_csv/100k/core"; the results table finds medians by exactly these names.
  return "hb/" + c.name + "/" + s.name + "/" + part;
}

void register_cases(const Options& o) {
  for (const auto& size_name : o.sizes) {
    const Size size = size_named(size_name);
    for (const Case& c : all_cases()) {
      if (!c.timed) continue;
      // Each case becomes two benchmarks, its core and its floor, registered together and so run
      // together.
      for (const bool is_floor : {false, true}) {
        const std::string name = key(c, size, is_floor ? "floor" : "core");
        benchmark::RegisterBenchmark(name.c_str(),
                                     [c, size, is_floor, name](benchmark::State& state) {
                                       try {
                                         Env& env = env_for(size);
                                         // The benchmark function is entered again for every
                                         // repetition and iteration trial, so the contains test
                                         // makes the check run once per core name.
                                         if (!is_floor && c.check && !mismatches().contains(name)) {
                                           mismatches()[name] = c.check(env);
                                         }
                                         const auto& body = is_floor ? c.floor : c.run;
                                         // before_floor, when given, replaces before for the floor
                                         // only; after is shared.
                                         const auto& before =
                                             is_floor && c.before_floor ? c.before_floor : c.before;
                                         for (auto _ : state) {
                                           if (before) {
                                             // Preparation and cleanup run with the clock paused,
                                             // so only the body is timed.
                                             state.PauseTiming();
                                             before(env);
                                             state.ResumeTiming();
                                           }
                                           body(env);
                                           if (c.after) {
                                             state.PauseTiming();
                                             c.after(env);
                                             state.ResumeTiming();
                                           }
                                         }
                                       } catch (const std::exception& e) {
                                         // The message is reported as an error run, which
                                         // Collector records and the table shows as "failed".
                                         state.SkipWithError(e.what());
                                       }
                                     })
            ->Repetitions(o.repetitions)
            ->ReportAggregatesOnly(true)
            ->MinTime(o.min_time)
            ->Unit(benchmark::kMillisecond)
            ->UseRealTime();
      }
    }
  }
}

// Child mode: one run of one case on one ledger, in a fresh process, so the
// peak resident size the parent reads is that case's alone.
// VmHWM of this process in KiB: the peak resident size of its own address
// space, which starts afresh at exec (unlike getrusage's ru_maxrss, which
// carries the parent's peak across a spawn).
long peak_kib() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);) {
    // The line reads like "VmHWM:   12345 kB"; stol skips the spaces and stops at " kB". -1 means
    // it was not found.
    if (line.rfind("VmHWM:", 0) == 0) return std::stol(line.substr(6));
  }
  return -1;
}

// -1 until report_child_peak_kib records a value; a recorded value then replaces this process's
// own VmHWM.
long& child_peak() {
  static long kib = -1;
  return kib;
}

int memory_child(const Options& o) {
  const Size size = size_named(o.memory_size);
  for (const Case& c : all_cases()) {
    if (c.name != *o.memory_case) continue;
    Env& env = env_for(size);
    // One untimed run of the case, whether or not it is timed or marked for memory.
    if (c.before) c.before(env);
    c.run(env);
    if (c.after) c.after(env);
    // measure_memory looks for this "peak_kib=" line on standard output.
    std::printf("peak_kib=%ld\n", child_peak() >= 0 ? child_peak() : peak_kib());
    return 0;
  }
  std::fprintf(stderr, "no benchmark case named %s\n", o.memory_case->c_str());
  // An unknown name exits 2, which measure_memory reports as a failure.
  return 2;
}

}  // namespace

// Keeps the largest of several reports; any of them beats the initial -1.
void report_child_peak_kib(long kib) { child_peak() = std::max(child_peak(), kib); }

namespace {

// Peak resident size in MB of a child running one case, or -1 when it failed.
double measure_memory(const std::string& case_name, const std::string& size) {
  const std::string exe = fs::read_symlink("/proc/self/exe").string();
  std::string a1 = "--hb-memory-case=" + case_name, a2 = "--hb-memory-size=" + size;
  // The same executable in child mode, for one case and one ledger size.
  char* argv[] = {const_cast<char*>(exe.c_str()), a1.data(), a2.data(), nullptr};
  int out[2];
  if (pipe(out) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child's standard output becomes the pipe's write end; its copy of the read end is closed.
  posix_spawn_file_actions_adddup2(&actions, out[1], 1);
  posix_spawn_file_actions_addclose(&actions, out[0]);
  pid_t pid = 0;
  const int rc = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  // The parent's write end must be closed, or read would never see end of file and would wait
  // forever.
  close(out[1]);
  std::string text;
  char buffer[256];
  // Everything is read before waitpid, so a child printing a lot cannot block on a full pipe.
  for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
    text.append(buffer, static_cast<std::size_t>(n));
  close(out[0]);
  if (rc != 0) return -1;
  int status = 0;
  // A child that crashed or exited non-zero counts as failed, whatever it printed.
  if (waitpid(pid, &status, 0) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) return -1;
  const auto at = text.find("peak_kib=");
  if (at == std::string::npos) return -1;
  // Skips the 9 characters of "peak_kib=". 204800 KiB / 1024 = 200.0 MB, which misses the < 200 MB
  // target.
  return static_cast<double>(std::stol(text.substr(at + 9))) / 1024.0;
}

std::string format_time(double seconds) {
  char text[32];
  // Unit by size: 2.5 gives "2.50 s", 0.0125 gives "12.50 ms", 0.00025 gives "250.0 µs".
  if (seconds >= 1.0)
    std::snprintf(text, sizeof text, "%.2f s", seconds);
  else if (seconds >= 1e-3)
    std::snprintf(text, sizeof text, "%.2f ms", seconds * 1e3);
  else
    std::snprintf(text, sizeof text, "%.1f µs", seconds * 1e6);
  return text;
}

std::string format_number(double v, const char* format) {
  char text[32];
  // The format must take exactly one double; output longer than 31 bytes is cut short by snprintf.
  std::snprintf(text, sizeof text, format, v);
  return text;
}

using Table = std::vector<std::vector<std::string>>;

// Markdown, which also reads well in a terminal.
void print_markdown(std::ostream& out, const std::vector<std::string>& headings, const Table& rows) {
  std::vector<std::size_t> widths(headings.size());
  const auto width = [](const std::string& s) {
    std::size_t n = 0;
    // Counts UTF-8 code points by skipping continuation bytes (10xxxxxx), so "µs", "×", "—" and
    // "≤" each pad as one column.
    for (const char ch : s) n += (static_cast<unsigned char>(ch) & 0xC0) != 0x80;
    return n;
  };
  for (std::size_t c = 0; c < headings.size(); ++c) widths[c] = width(headings[c]);
  for (const auto& r : rows) {
    for (std::size_t c = 0; c < r.size(); ++c) widths[c] = std::max(widths[c], width(r[c]));
  }
  const auto line = [&](const std::vector<std::string>& cells) {
    out << "|";
    for (std::size_t c = 0; c < headings.size(); ++c) {
      // A row with fewer cells than headings gets empty cells at the end.
      const std::string& cell = c < cells.size() ? cells[c] : "";
      out << ' ' << cell << std::string(widths[c] - width(cell), ' ') << " |";
    }
    out << "\n";
  };
  line(headings);
  out << "|";
  // Each dash run is two wider than its column, covering the spaces on both sides of the cells.
  for (const auto w : widths) out << std::string(w + 2, '-') << "|";
  out << "\n";
  for (const auto& r : rows) line(r);
}

std::string machine_line() {
  std::string cpu = "unknown CPU";
  std::ifstream info("/proc/cpuinfo");
  for (std::string l; std::getline(info, l);) {
    if (l.rfind("model name", 0) == 0) {
      // The text after "model name" and its ": ".
      cpu = l.substr(l.find(':') + 2);
      break;
    }
  }
  utsname u{};
  uname(&u);
  double load[3] = {0, 0, 0};
  // The one-minute average is the one printed; if getloadavg fails it stays 0.
  getloadavg(load, 3);
  return cpu + ", " + std::to_string(sysconf(_SC_NPROCESSORS_ONLN)) + " CPUs, " + u.sysname + " " +
         u.release + ", load average " + format_number(load[0], "%.1f") + " at the start";
}

}  // namespace

int run_suite(int argc, char** argv) {
  Options o = take_options(argc, argv);
  // Child mode returns before any data, registration or Google Benchmark setup.
  if (o.memory_case) return memory_child(o);

  const std::string machine = machine_line();
  const std::time_t now = std::time(nullptr);
  char date[32];
  std::strftime(date, sizeof date, "%Y-%m-%d %H:%M", std::localtime(&now));

  bool listing = false;
  for (int i = 1; i < argc; ++i) {
    // Any form of --benchmark_list_tests only lists names: no data is generated and no results are
    // collected.
    listing = listing || std::string(argv[i]).rfind("--benchmark_list_tests", 0) == 0;
  }
  // Generated up front, so the generator's messages come before the results.
  if (!listing) {
    // Ledgers are prepared before registration, so the generator's messages are printed before any
    // results.
    for (const auto& s : o.sizes) (void)ensure_data(size_named(s));
    if (o.memory) (void)ensure_data(size_named(o.memory_size));
  }
  // Registration must come before Initialize and RunSpecifiedBenchmarks, or the suite's cases
  // would not run.
  register_cases(o);

  benchmark::Initialize(&argc, argv);
  if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
  if (listing) {
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
  }
  Collector collector;
  // The collector prints as the console reporter does while recording medians.
  benchmark::RunSpecifiedBenchmarks(&collector);
  benchmark::Shutdown();

  // Case against floor.
  Table timing;
  int misses = 0;
  for (const auto& size_name : o.sizes) {
    const Size size = size_named(size_name);
    double preview_import = 0;
    int parts = 0;
    for (const Case& c : all_cases()) {
      const std::string core = key(c, size, "core"), floor = key(c, size, "floor");
      // A case shows only when both its core and floor have medians; a pair with an error gets a
      // "failed" row, and a pair that simply did not run, as under a filter, is left out.
      if (!collector.seconds.contains(core) || !collector.seconds.contains(floor)) {
        if (collector.errors.contains(core) || collector.errors.contains(floor)) {
          timing.push_back(
              {c.name, size.name, "failed", "", "", c.target,
               collector.errors.contains(core) ? collector.errors[core] : collector.errors[floor]});
        }
        continue;
      }
      const double t = collector.seconds[core], f = collector.seconds[floor];
      // For example a 0.30 s case over a 0.12 s floor gives 2.50×.
      const double ratio = t / f;
      std::string verdict = "—";
      bool has_ratio = c.max_ratio.has_value();
      double most_ratio = c.max_ratio.value_or(0.0);
      std::string target = c.target;
      // Per-size limits replace max_ratio and the target text, giving for example "≤ 3× at 10k, ≤
      // 5× at 100k"; a ratio is judged only at sizes in that list.
      if (!c.ratio_at.empty()) {
        has_ratio = false;
        target.clear();
        for (const auto& [at, most] : c.ratio_at) {
          target += (target.empty() ? "" : ", ") + format_number(most, "≤ %.0f×") + " at " + at;
          if (at == size.name) {
            has_ratio = true;
            most_ratio = most;
          }
        }
      }
      // Otherwise a ratio is judged at 100k, or at every size when judged_at_every_size is set;
      // unjudged rows get "—" and their target shown in parentheses.
      const bool judged = (size.name == "100k" || c.judged_at_every_size || !c.ratio_at.empty()) && has_ratio;
      if (judged) {
        verdict = ratio <= most_ratio ? "pass" : "miss";
        if (verdict == "miss") ++misses;
      }
      // A time limit overrides the ratio verdict at its own size, and each check that misses adds
      // to the count.
      if (c.max_seconds && size.name == c.judged_at) {
        verdict = t < *c.max_seconds ? "pass" : "miss";
        if (verdict == "miss") ++misses;
      }
      if (const auto it = mismatches().find(core); it != mismatches().end() && !it->second.empty()) {
        // Differing output from case and floor replaces any verdict.
        verdict = "floor differs: " + it->second;
      }
      timing.push_back(
          {c.name, size.name, format_time(t), format_time(f), format_number(ratio, "%.2f×"),
           judged || !has_ratio || c.max_seconds || !c.ratio_at.empty() ? target : "(" + target + " at 100k)",
           verdict});
      if (c.name == "preview_import" || c.name == "import_csv") {
        preview_import += t;
        ++parts;
      }
    }
    // Preview and import add up to one row only when both were measured at this size: 0.35 s +
    // 0.52 s = 0.87 s passes the < 1 s target at 100k.
    if (parts == 2) {
      const bool judged = size.name == "100k";
      std::string verdict = judged ? (preview_import < 1.0 ? "pass" : "miss") : "—";
      if (verdict == "miss") ++misses;
      timing.push_back({"preview + import, 10k rows", size.name, format_time(preview_import), "", "",
                        judged ? "< 1 s" : "(< 1 s at 100k)", verdict});
    }
  }

  // Peak memory of each case on the largest ledger.
  Table memory;
  if (o.memory) {
    std::fprintf(stderr, "measuring peak memory on the %s ledger...\n", o.memory_size.c_str());
    for (const Case& c : all_cases()) {
      if (!c.measure_memory) continue;
      // Each case marked for memory runs in its own child in turn; a failed child counts against
      // the targets, like a miss.
      const double mb = measure_memory(c.name, o.memory_size);
      std::string verdict = mb < 0 ? "failed" : (mb < 200.0 ? "pass" : "miss");
      if (verdict != "pass") ++misses;
      memory.push_back(
          {c.name, o.memory_size, mb < 0 ? "—" : format_number(mb, "%.0f MB"), "< 200 MB", verdict});
    }
  }

  // The other benchmarks of the program, as they reported.
  Table others;
  for (const auto& name : collector.order) {
    // Names starting with "hb/" are the suite's own cases, already in the timing table.
    if (name.rfind("hb/", 0) == 0) continue;
    std::string extra;
    for (const auto& [k, v] : collector.counters[name]) {
      // For example 1234567 shows as "1.23e+06".
      extra += (extra.empty() ? "" : ", ") + k + " = " + format_number(v, "%.3g");
    }
    others.push_back({name, format_time(collector.seconds[name]), extra});
  }

  std::ostringstream report;
  report << "## Benchmarks, " << date << "\n\n" << machine << ".\n\n";
  report << "Medians of " << o.repetitions
         << " repetitions; each case and its floor measured in the same run.\n\n";
  print_markdown(report, {"case", "size", "median", "floor", "ratio", "target", "result"}, timing);
  if (!memory.empty()) {
    report << "\nPeak resident memory of one run of each case, each in a fresh process:\n\n";
    print_markdown(report, {"case", "size", "peak", "target", "result"}, memory);
  }
  if (!others.empty()) {
    report << "\nOther benchmarks of the suite:\n\n";
    print_markdown(report, {"benchmark", "time", "counters"}, others);
  }
  report << "\n"
         << (misses == 0 ? "Every target met." : std::to_string(misses) + " target(s) missed.") << "\n";

  std::cout << "\n" << report.str() << std::flush;
  // Overwrites the results file with the same text that went to standard output.
  std::ofstream(o.results) << report.str();
  std::cerr << "(tables written to " << o.results.string() << ")\n";
  // Returns 0 even when targets are missed; the count is only printed.
  return 0;
}

}  // namespace hb::bench
