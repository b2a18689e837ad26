// Whole-process cases: what a user waits for at the command line. The read
// commands against the sqlite3 shell are in cases_cli.cpp; here the reports
// and statement import are set against two plain-text accounting tools
// reading the same household as a journal (the ledger's own export) or the
// same statement.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <stdexcept>

#include "cases.h"
#include "ledger/journal.h"

extern char** environ;

namespace hb::bench {

namespace {

namespace fs = std::filesystem;

// Runs argv to the end with its output thrown away; throws when it fails.
void run_quiet(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (rc != 0) throw std::runtime_error(args[0] + " could not be started (is it installed?)");
  int status = 0;
  waitpid(pid, &status, 0);
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " " + (args.size() > 1 ? args[1] : "") + " failed");
}

fs::path cli_path() { return fs::read_symlink("/proc/self/exe").parent_path() / "hearthbook-cli"; }

// The household as a journal, written once per ledger and generator version.
fs::path journal_for(Env& e) {
  fs::path path = e.data.ledger;
  path.replace_extension(".journal");
  if (!fs::exists(path)) {
    const fs::path part = fs::path(path).concat(".part");
    {
      std::ofstream out(part, std::ios::binary);
      (void)ledger::export_journal(*e.db, out);
    }
    fs::rename(part, path);
  }
  return path;
}

// Rules that read the generated statement (Date, Type, Counterparty,
// Description, Money Out, Money In) into the journal's current account.
fs::path statement_rules(Env& e) {
  const fs::path path = e.scratch / "statement.csv.rules";
  if (!fs::exists(path)) {
    std::ofstream(path) << "skip 1\n"
                           "fields date, type, payee, description, out, in\n"
                           "date-format %d/%m/%Y\n"
                           "amount-in %in\n"
                           "amount-out %out\n"
                           "currency GBP\n"
                           "account1 Assets:Current account:Everyday:Current Account\n"
                           "description %payee %description\n";
  }
  return path;
}

std::string account_name(Env& e, std::int64_t id) {
  SQLite::Statement q(*e.db, "SELECT name FROM accounts WHERE id = ?");
  q.bind(1, id);
  q.executeStep();
  return q.getColumn(0).getString();
}

std::string journal_account(Env& e, std::int64_t id) {
  // The journal's own name for the account: read back from the export rather
  // than rebuilt here.
  const std::string leaf = ":" + account_name(e, id);
  std::ifstream in(journal_for(e));
  for (std::string line; std::getline(in, line);) {
    const auto end = line.find("  ", 4);
    if (line.rfind("    ", 0) != 0 || end == std::string::npos) continue;
    const std::string name = line.substr(4, end - 4);
    if (name.size() >= leaf.size() && name.compare(name.size() - leaf.size(), leaf.size(), leaf) == 0)
      return name;
  }
  throw std::runtime_error("account not in the journal: " + leaf);
}

std::vector<std::string> cli(Env& e, std::vector<std::string> args) {
  args.insert(args.begin(), {cli_path().string(), "--ledger", e.data.ledger.string()});
  return args;
}

// Untimed, before a case: the tool has verified this ledger once (as any
// earlier command on it would have), so the timing is of the command itself.
std::string verified(Env& e) {
  run_quiet({cli_path().string(), "--ledger", e.data.ledger.string(), "check"});
  return {};
}

// The same question put to a plain-text accounting tool; `tool` is hledger or ledger.
struct PeerQuestion {
  std::string name;
  std::vector<std::string> ours;  // after "hearthbook-cli --ledger FILE"
  std::function<std::vector<std::string>(Env&, const std::string& tool)> peer;
};

std::vector<PeerQuestion> peer_questions() {
  const auto journal = [](Env& e, const std::string& tool, std::vector<std::string> args) {
    args.insert(args.begin(), {tool, "-f", journal_for(e).string()});
    return args;
  };
  return {
      {"monthly income vs expense",
       {"report", "income"},
       [journal](Env& e, const std::string& tool) {
         return tool == "hledger"
                    ? journal(e, tool, {"balance", "^income", "^expenses", "-M"})
                    : journal(e, tool, {"register", "^Income", "^Expenses", "--monthly", "--collapse"});
       }},
      {"spending by category",
       {"report", "spend"},
       [journal](Env& e, const std::string& tool) {
         return journal(e, tool, {"balance", tool == "hledger" ? "^expenses" : "^Expenses"});
       }},
      {"net worth",
       {"report", "networth"},
       [journal](Env& e, const std::string& tool) {
         return tool == "hledger"
                    ? journal(e, tool, {"balance", "^assets", "^liabilities", "-M", "-H"})
                    : journal(e, tool, {"register", "^Assets", "^Liabilities", "--monthly", "--collapse"});
       }},
      {"one account's register",
       {"register", "Current Account"},
       [journal](Env& e, const std::string& tool) {
         return journal(e, tool, {"register", "^" + journal_account(e, e.current_account) + "$"});
       }},
      {"memo search",
       {"search", "tesco"},
       [journal](Env& e, const std::string& tool) {
         return tool == "hledger" ? journal(e, tool, {"register", "desc:tesco"})
                                  : journal(e, tool, {"register", "@tesco"});
       }},
  };
}

}  // namespace

std::vector<Case> process_cases() {
  std::vector<Case> cases = cli_read_cases();
  for (const auto& q : peer_questions()) {
    for (const std::string tool : {"hledger", "ledger"}) {
      cases.push_back({.name = "cli vs " + tool + ": " + q.name,
                       .target = "≤ 0.1× " + tool,
                       .max_ratio = 0.1,
                       .run = [q](Env& e) { run_quiet(cli(e, q.ours)); },
                       .floor = [q, tool](Env& e) { run_quiet(q.peer(e, tool)); },
                       .check = verified,
                       .measure_memory = false});
    }
  }
  // Statement import: ours writes into a fresh copy of the ledger each time
  // (the copy is not timed); hledger reads the same statement with its rules.
  // (ledger's convert cannot read a statement with separate paid-out and
  // paid-in columns, so it has no case here.) Ours takes the snapshot before
  // the change: a full copy when the ledger has none of its present state,
  // none when its newest snapshot already is one (the desktop program keeps
  // one ready after every change, and a manual snapshot is one too).
  for (const bool undo_point_current : {false, true}) {
    cases.push_back({.name = std::string("cli vs hledger: statement import") +
                             (undo_point_current ? ", undo point current" : ""),
                     .target = "≤ 0.1× hledger",
                     .max_ratio = 0.1,
                     .run =
                         [](Env& e) {
                           run_quiet({cli_path().string(), "--ledger", (e.scratch / "import.db").string(),
                                      "import", "Current Account", e.data.statement.string()});
                         },
                     .floor =
                         [](Env& e) {
                           run_quiet({"hledger", "-f", e.data.statement.string(), "--rules-file",
                                      statement_rules(e).string(), "print"});
                         },
                     .before =
                         [undo_point_current](Env& e) {
                           fs::remove_all(e.scratch / "backups");
                           fs::remove(e.scratch / "import.db");
                           fs::copy_file(e.data.ledger, e.scratch / "import.db");
                           const std::string ledger = (e.scratch / "import.db").string();
                           run_quiet({cli_path().string(), "--ledger", ledger, "check"});
                           if (undo_point_current)
                             run_quiet({cli_path().string(), "--ledger", ledger, "snapshot"});
                         },
                     .measure_memory = false});
  }
  return cases;
}

}  // namespace hb::bench
