// A large bank statement previewed and imported: memory must stay bounded
// whatever the file's size. The statement is 99,000 rows, about 50 MB, with
// long descriptions and one row in five repeated. The core does it in the
// suite's own process; the command-line tool, as its own process, also on a
// ledger that already holds every row, and with the largest statement the
// reader accepts.
#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "cases.h"
#include "ledger/csv.h"
#include "ledger/import_csv.h"

namespace hb::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t STATEMENT_ROWS = 99'000;

fs::path big_statement(Env& e) {
  static std::map<std::string, fs::path> made;
  auto& path = made[e.size.name];
  if (!path.empty()) return path;
  path = e.scratch / "big-statement.csv";
  const std::int64_t rows = STATEMENT_ROWS;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Date,Type,Counterparty,Description,Money Out,Money In\r\n";
  const std::string padding(440, 'X');
  char line[768];
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t k = i % 5 == 4 ? i - 4 : i;  // every fifth row repeats an earlier one
    const long long pence = 100 + (k * 7919) % 99'000;
    std::snprintf(
        line, sizeof line,
        "%02lld/%02lld/%04lld,DEB,SHOP %lld,\"CARD PAYMENT TO SHOP %lld REF %lld %s\",%lld.%02lld,\r\n",
        static_cast<long long>(k % 28 + 1), static_cast<long long>((k / 28) % 12 + 1),
        static_cast<long long>(1990 + k / 336), static_cast<long long>(k % 5000),
        static_cast<long long>(k % 5000), static_cast<long long>(k), padding.c_str(), pence / 100,
        pence % 100);
    out << line;
  }
  return path;
}

fs::path cli_path() { return fs::read_symlink("/proc/self/exe").parent_path() / "hearthbook-cli"; }

// Runs the tool with its output thrown away; returns its peak resident size
// in KiB. Started by fork, not by a spawn that shares this process's memory,
// so the peak is the tool's own (the small parent's pages count only if they
// were the larger).
long run_cli(const std::vector<std::string>& args) {
  std::vector<std::string> all = {cli_path().string()};
  all.insert(all.end(), args.begin(), args.end());
  std::vector<char*> argv;
  for (auto& a : all) argv.push_back(a.data());
  argv.push_back(nullptr);
  const pid_t pid = ::fork();
  if (pid == 0) {
    const int null_fd = ::open("/dev/null", O_WRONLY);
    ::dup2(null_fd, 1);
    ::dup2(null_fd, 2);
    ::execv(argv[0], argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (pid < 0 || ::wait4(pid, &status, 0, &usage) < 0 || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
    throw std::runtime_error("hearthbook-cli " + args.at(2) + " failed");
  }
  return usage.ru_maxrss;
}

// The largest statement the reader accepts: as many bytes as it takes and
// nearly as many rows, with no payee column, so that each long description
// also names a payee of its own when imported.
fs::path largest_statement(Env& e) {
  static std::map<std::string, fs::path> made;
  auto& path = made[e.size.name];
  if (!path.empty()) return path;
  path = e.scratch / "largest-statement.csv";
  constexpr std::int64_t rows = 99'990;
  constexpr std::size_t line_bytes = (ledger::csv::MAX_INPUT_BYTES - 64) / rows;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Date,Description,Amount\r\n";
  for (std::int64_t k = 0; k < rows; ++k) {
    const long long pence = 100 + (k * 7919) % 99'000;
    char head[128];
    const int n = std::snprintf(
        head, sizeof head, "%02lld/%02lld/%04lld,\"CARD PAYMENT TO SHOP %lld REF %lld ",
        static_cast<long long>(k % 28 + 1), static_cast<long long>((k / 28) % 12 + 1),
        static_cast<long long>(1990 + k / 336), static_cast<long long>(k % 5000), static_cast<long long>(k));
    char tail[32];
    const int t = std::snprintf(tail, sizeof tail, "\",-%lld.%02lld\r\n", pence / 100, pence % 100);
    out << head << std::string(line_bytes - static_cast<std::size_t>(n + t), 'X') << tail;
  }
  return path;
}

struct Statement {
  const char* label;
  fs::path (*path)(Env&);
};

// Two ledgers per statement made once by the tool itself: one empty, one that
// already holds every row of it (imported once), so that previewing or
// importing it again finds each row a duplicate.
fs::path master_ledger(Env& e, const Statement& statement, bool all_duplicates) {
  const fs::path path = e.scratch /
                        (std::string(statement.label) + (all_duplicates ? "-imported" : "-empty")) /
                        "hearthbook.db";
  if (fs::exists(path)) return path;
  fs::create_directories(path.parent_path());
  (void)run_cli({"--ledger", path.string(), "--create", "accounts"});
  if (all_duplicates) {
    (void)run_cli({"--ledger", path.string(), "import", "Current Account", statement.path(e).string()});
  }
  return path;
}

// A fresh copy of a master ledger for one run (an import changes it).
fs::path run_ledger(Env& e, const Statement& statement, bool all_duplicates) {
  const fs::path master = master_ledger(e, statement, all_duplicates);
  const fs::path dir = e.scratch / "statement-run";
  fs::remove_all(dir);
  fs::create_directories(dir);
  fs::copy_file(master, dir / "hearthbook.db");
  return dir / "hearthbook.db";
}

// The tool previewing (as text and as JSON) and importing the big statement,
// into an empty ledger and into one that holds it already, and the largest
// statement into one that holds it. Memory only: each run takes seconds, and
// what matters is that none needs more than the bound.
std::vector<Case> cli_statement_cases() {
  struct Command {
    const char* name;
    std::vector<std::string> args;
  };
  const std::vector<Command> commands = {
      {"preview text", {"preview"}}, {"preview --json", {"preview", "--json"}}, {"import", {"import"}}};
  const Statement big = {"big", big_statement};
  const Statement largest = {"largest", largest_statement};
  const struct {
    Statement statement;
    bool all_duplicates;
    const char* target;
  } runs[] = {{big, false, "peak < 200 MB (50 MB file)"},
              {big, true, "peak < 200 MB (50 MB file)"},
              {largest, true, "peak < 200 MB (64 MB file)"}};
  std::vector<Case> cases;
  for (const auto& run : runs) {
    for (const auto& command : commands) {
      Case c;
      c.name = std::string("cli ") + run.statement.label + " statement " + command.name +
               (run.all_duplicates ? ", all duplicates" : ", new rows");
      c.target = run.target;
      c.timed = false;
      c.run = [command, statement = run.statement, all_duplicates = run.all_duplicates](Env& e) {
        std::vector<std::string> args = {"--ledger", run_ledger(e, statement, all_duplicates).string(),
                                         command.args[0], "Current Account", statement.path(e).string()};
        args.insert(args.end(), command.args.begin() + 1, command.args.end());
        report_child_peak_kib(run_cli(args));
      };
      c.floor = [](Env&) {};
      cases.push_back(std::move(c));
    }
  }
  return cases;
}

}  // namespace

std::vector<Case> statement_cases() {
  std::vector<Case> cases;
  Case c;
  c.name = "big_statement_preview_import";
  c.target = "peak < 200 MB (50 MB file)";
  c.before = [](Env& e) {
    (void)big_statement(e);
    e.db->exec("BEGIN");  // the import is rolled back after each run
  };
  c.after = [](Env& e) { e.db->exec("ROLLBACK"); };
  // The file read from disk, previewed, then imported, as the Import screen does.
  c.run = [](Env& e) {
    const std::string bytes = ledger::read_statement_file(big_statement(e));
    benchmark::DoNotOptimize(ledger::preview_import(*e.db, e.current_account, bytes));
    benchmark::DoNotOptimize(ledger::import_csv(*e.db, e.current_account, bytes, {.filename = "big.csv"}));
  };
  // Reading the file and every record of it, the least any import does.
  c.floor = [](Env& e) {
    const std::string bytes = ledger::read_statement_file(big_statement(e));
    ledger::csv::Reader reader(bytes);
    ledger::csv::Record record;
    std::size_t n = 0;
    while (reader.next(record)) ++n;
    benchmark::DoNotOptimize(n);
  };
  c.check = [](Env& e) {
    const std::string bytes = ledger::read_statement_file(big_statement(e));
    const auto preview = ledger::preview_import(*e.db, e.current_account, bytes);
    const std::int64_t rows = STATEMENT_ROWS;
    return preview.lines == rows && preview.duplicate >= rows / 5
               ? std::string()
               : "big_statement_preview_import: the statement does not read as " + std::to_string(rows) +
                     " rows with a fifth of them repeated";
  };
  cases.push_back(std::move(c));
  for (auto& cli_case : cli_statement_cases()) cases.push_back(std::move(cli_case));
  return cases;
}

}  // namespace hb::bench
