// Whole-process cases: what a user waits for at the command line. Each
// hearthbook-cli command is timed from exec to exit against the same query
// run by the sqlite3 shell on the same file, and the reports and statement
// import against two plain-text accounting tools reading the same household
// as a journal (the ledger's own export) or the same statement.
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

std::vector<std::string> sqlite(Env& e, const std::string& sql) {
  return {"sqlite3", "-readonly", e.data.ledger.string(), sql};
}

// Rows that count for income and expense in the held frame, as the reports count them.
const std::string HELD_ROWS =
    "WITH x AS (SELECT t.date, t.category_id AS cat, "
    "CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS v "
    "FROM transactions t JOIN accounts a ON a.id = t.account_id "
    "WHERE t.status = 'normal' AND t.category_id IS NOT NULL AND (t.transfer_id IS NULL OR t.transfer_id = "
    "t.id) "
    "AND NOT EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id) "
    "UNION ALL SELECT t.date, s.category_id, CASE WHEN a.is_liability = 1 THEN -s.amount_pence ELSE "
    "s.amount_pence END "
    "FROM tx_splits s JOIN transactions t ON t.id = s.transaction_id JOIN accounts a ON a.id = t.account_id "
    "WHERE t.status = 'normal' AND (t.transfer_id IS NULL OR t.transfer_id = t.id)) ";

// Untimed, before a case: the tool has verified this ledger once (as any
// earlier command on it would have), so the timing is of the command itself.
std::string verified(Env& e) {
  run_quiet({cli_path().string(), "--ledger", e.data.ledger.string(), "check"});
  return {};
}

struct ProcessCase {
  std::string name;
  std::function<std::vector<std::string>(Env&)> ours;
  std::function<std::vector<std::string>(Env&)> floor;
};

std::vector<ProcessCase> against_sqlite() {
  return {
      {"accounts", [](Env& e) { return cli(e, {"accounts"}); },
       [](Env& e) {
         return sqlite(
             e,
             "SELECT a.name, a.kind, a.group_name, a.is_liability, "
             "a.opening_balance_pence + COALESCE(SUM(t.amount_pence), 0) FROM accounts a "
             "LEFT JOIN transactions t ON t.account_id = a.id AND t.status = 'normal' "
             "WHERE a.archived = 0 GROUP BY a.id ORDER BY a.is_liability, a.group_name, lower(a.name)");
       }},
      {"register",
       [](Env& e) {
         return cli(e, {"register", account_name(e, e.largest_account)});
       },
       [](Env& e) {
         return sqlite(
             e,
             "SELECT t.date, p.name, c.name, t.memo, t.amount_pence, a.opening_balance_pence + "
             "SUM(CASE WHEN t.status = 'normal' THEN t.amount_pence ELSE 0 END) OVER (ORDER BY t.date, "
             "t.id) FROM transactions t JOIN accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id "
             "= t.payee_id LEFT JOIN categories c ON c.id = t.category_id WHERE t.account_id = " +
                 std::to_string(e.largest_account) +
                 " AND t.status = 'normal' ORDER BY t.date DESC, t.id DESC");
       }},
      {"search",
       [](Env& e) {
         return cli(e, {"search", "tesco"});
       },
       [](Env& e) {
         return sqlite(
             e,
             "SELECT t.date, a.name, p.name, c.name, t.memo, t.amount_pence FROM transactions t JOIN "
             "accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN "
             "categories c ON c.id = t.category_id WHERE t.memo LIKE '%tesco%' OR p.name LIKE '%tesco%' "
             "OR c.name LIKE '%tesco%' ORDER BY t.date DESC, t.id DESC LIMIT 200");
       }},
      {"report income",
       [](Env& e) {
         return cli(e, {"report", "income"});
       },
       [](Env& e) {
         return sqlite(
             e, HELD_ROWS +
                    "SELECT substr(x.date, 1, 7) AS m, SUM(CASE WHEN c.kind = 'income' THEN x.v END), "
                    "-SUM(CASE WHEN c.kind = 'expense' THEN x.v END) FROM x JOIN categories c ON c.id = "
                    "x.cat GROUP BY m ORDER BY m");
       }},
      {"report spend",
       [](Env& e) {
         return cli(e, {"report", "spend"});
       },
       [](Env& e) {
         return sqlite(
             e, HELD_ROWS +
                    "SELECT c.name, -SUM(x.v) AS s FROM x JOIN categories c ON c.id = x.cat WHERE c.kind = "
                    "'expense' GROUP BY c.id ORDER BY s DESC");
       }},
      {"report networth",
       [](Env& e) {
         return cli(e, {"report", "networth"});
       },
       [](Env& e) {
         return sqlite(
             e,
             "WITH m AS (SELECT substr(t.date, 1, 7) AS month, SUM(CASE WHEN a.is_liability = 1 THEN "
             "-t.amount_pence ELSE t.amount_pence END) AS v FROM transactions t JOIN accounts a ON a.id = "
             "t.account_id WHERE t.status = 'normal' GROUP BY month) SELECT month, (SELECT "
             "SUM(CASE WHEN is_liability = 1 THEN -opening_balance_pence ELSE opening_balance_pence END) "
             "FROM accounts) + SUM(v) OVER (ORDER BY month) FROM m ORDER BY month");
       }},
      {"report transactions",
       [](Env& e) {
         return cli(e, {"report", "transactions"});
       },
       [](Env& e) {
         return sqlite(
             e,
             "SELECT t.date, a.name, p.name, c.name, t.memo, t.amount_pence FROM transactions t LEFT JOIN "
             "accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN "
             "categories c ON c.id = t.category_id WHERE t.status <> 'void' ORDER BY t.date DESC, t.id DESC");
       }},
  };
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
  std::vector<Case> cases;
  for (const auto& p : against_sqlite()) {
    cases.push_back({.name = "cli " + p.name,
                     .target = "≤ 2× sqlite3 shell",
                     .max_ratio = 2.0,
                     .run = [p](Env& e) { run_quiet(p.ours(e)); },
                     .floor = [p](Env& e) { run_quiet(p.floor(e)); },
                     .check = verified,
                     .measure_memory = false,
                     .judged_at_every_size = true});
  }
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
