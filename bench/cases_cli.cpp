// Every read command of hearthbook-cli, in each of its output forms, from
// exec to exit against the sqlite3 shell running the plain query a person
// would write for the same figures on the same file. Before timing, both are
// run once and the figures each prints are compared, so a baseline that
// answers another question (or a command that prints other figures) shows as
// "floor differs" instead of a ratio.
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <map>
#include <regex>
#include <stdexcept>

#include "cases.h"
#include "cli_run.h"

// Passed to posix_spawnp so each child starts with this process's environment.
extern char** environ;

namespace hb::bench {

namespace fs = std::filesystem;

// Runs argv to the end and returns what it printed; throws when it fails.
// Without `capture` the output is thrown away.
std::string run_program(const std::vector<std::string>& args, bool capture) {
  // The pointers point into `args`, which must stay alive until the spawn; posix_spawnp takes
  // non-const char pointers, hence the cast.
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  int out[2] = {-1, -1};
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  if (capture) {
    if (pipe(out) != 0) throw std::runtime_error("no pipe");
    // The child's standard output becomes the pipe's write end, and the child closes the read end
    // so only the parent reads.
    posix_spawn_file_actions_adddup2(&actions, out[1], 1);
    posix_spawn_file_actions_addclose(&actions, out[0]);
  } else {
    // Without capture the child still writes all its output, to /dev/null, so its timing includes
    // writing but not our reading.
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  }
  // Standard error is always discarded, in both modes.
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  // posix_spawnp searches PATH for argv[0], which is how "sqlite3" is found by name while the CLI
  // is given as a full path.
  const int rc = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  std::string text;
  if (capture) {
    // The parent must close its copy of the write end first; otherwise read never sees
    // end-of-file, because a writer would still be open.
    close(out[1]);
    char buffer[65536];
    // Reads until end-of-file or an error; the loop is skipped when the spawn failed, so nothing
    // waits on a pipe with no writer.
    for (ssize_t n; rc == 0 && (n = read(out[0], buffer, sizeof buffer)) > 0;)
      text.append(buffer, static_cast<std::size_t>(n));
    close(out[0]);
  }
  // Thrown only after the pipe ends and file actions are released, so a failed start leaks
  // neither.
  if (rc != 0) throw std::runtime_error(args[0] + " could not be started (is it installed?)");
  int status = 0;
  waitpid(pid, &status, 0);
  // Death by a signal or any non-zero exit code counts as failure.
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    throw std::runtime_error(args[0] + " " + (args.size() > 1 ? args[1] : "") + " failed");
  return text;
}

// Expects hearthbook-cli beside the running benchmark binary, found through the Linux /proc link
// to this executable.
fs::path cli_path() { return fs::read_symlink("/proc/self/exe").parent_path() / "hearthbook-cli"; }

namespace {

// Used to give the register command its account by name, as a user would type it.
std::string account_name(Env& e, std::int64_t id) {
  SQLite::Statement q(*e.db, "SELECT name FROM accounts WHERE id = ?");
  q.bind(1, id);
  q.executeStep();
  return q.getColumn(0).getString();
}

}  // namespace

// Every amount printed as money ("£1,234.56", "-£0.05"), in pence.
Figures money_in(const std::string& text) {
  Figures out;
  // Groups: sign, whole pounds with commas, two-digit pence; e.g. "-£1,234.56" gives 1234 × 100 +
  // 56 = 123456, then negated to -123456.
  static const std::regex amount("(-?)£([0-9,]+)\\.([0-9]{2})");
  for (std::sregex_iterator it(text.begin(), text.end(), amount), end; it != end; ++it) {
    std::string whole = (*it)[2];
    whole.erase(std::remove(whole.begin(), whole.end(), ','), whole.end());
    const std::int64_t pence = std::stoll(whole) * 100 + std::stoll((*it)[3]);
    // The sign is applied after pence are added, so "-£0.05" gives -5, not +5.
    out.push_back((*it)[1].length() ? -pence : pence);
  }
  return out;
}

// Every amount in a CSV text: a cell such as "1234.56" or "-0.05", in pence.
Figures csv_amounts(const std::string& text) {
  Figures out;
  // A cell must start a line or follow a comma and end before a comma, CR, LF or end of text;
  // multiline lets ^ and $ match at each line, so "2025-01-02,Shop,-12.30\n" yields -1230, while
  // the date cell, holding dashes, yields nothing.
  static const std::regex amount("(^|,)(-?)([0-9]+)\\.([0-9]{2})(?=,|\r|\n|$)", std::regex::multiline);
  for (std::sregex_iterator it(text.begin(), text.end(), amount), end; it != end; ++it) {
    const std::int64_t pence = std::stoll((*it)[3]) * 100 + std::stoll((*it)[4]);
    out.push_back((*it)[2].length() ? -pence : pence);
  }
  return out;
}

// The whole numbers under these keys of a JSON text.
Figures json_numbers(const std::string& text, const std::vector<std::string>& keys) {
  Figures out;
  // Keys of lowercase letters and underscores with an integer value; only keys listed in `keys`
  // are kept, so other numeric fields such as ids are ignored.
  static const std::regex field("\"([a-z_]+)\": ?(-?[0-9]+)");
  for (std::sregex_iterator it(text.begin(), text.end(), field), end; it != end; ++it) {
    if (std::find(keys.begin(), keys.end(), (*it)[1].str()) != keys.end())
      out.push_back(std::stoll((*it)[2]));
  }
  return out;
}

// The whole numbers in these columns of the sqlite3 shell's list output.
Figures columns_of(const std::string& text, const std::vector<int>& columns) {
  // Splits each line at '|', the sqlite3 shell's default separator in list mode; a trailing
  // newline ends the loop without an extra empty line.
  Figures out;
  std::size_t start = 0;
  while (start < text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    std::vector<std::string> cells;
    std::size_t from = start;
    for (;;) {
      const std::size_t bar = text.find('|', from);
      // A bar found beyond this line's end belongs to a later line, so the rest of this line is
      // its last cell.
      if (bar == std::string::npos || bar > end) {
        cells.push_back(text.substr(from, end - from));
        break;
      }
      cells.push_back(text.substr(from, bar - from));
      from = bar + 1;
    }
    for (const int c : columns) {
      // Empty cells (NULL) and columns past the line's end add no figure; stoll stops at a dot, so
      // a TOTAL printed as "1500.0" gives 1500.
      if (c < static_cast<int>(cells.size()) && !cells[c].empty()) out.push_back(std::stoll(cells[c]));
    }
    start = end + 1;
  }
  return out;
}

std::string compare(Figures ours, Figures floor) {
  // Both lists are taken by value and sorted, so only the figures count, not the order each
  // program prints them in.
  std::sort(ours.begin(), ours.end());
  std::sort(floor.begin(), floor.end());
  if (ours == floor) return "";
  // On a difference, reports the counts and the first sorted pair that differs; e.g. {5, 7}
  // against {5, 8} gives "2 figures against 2; first apart: 7 / 8", and "-" stands for a list that
  // ran out.
  const auto [a, b] = std::mismatch(ours.begin(), ours.end(), floor.begin(), floor.end());
  return std::to_string(ours.size()) + " figures against " + std::to_string(floor.size()) +
         "; first apart: " + (a == ours.end() ? std::string("-") : std::to_string(*a)) + " / " +
         (b == floor.end() ? std::string("-") : std::to_string(*b));
}

namespace {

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

// The same rows within one month, with the month's bounds where a person puts them.
std::string held_rows_in(const std::string& first, const std::string& last) {
  // Dates compare as ISO text, so a last day of "-31" bounds every month: "2025-02-28" <=
  // "2025-02-31". The bounds go into both halves of the union, so split rows are limited by their
  // parent's date as well.
  const std::string dates = " AND t.date >= '" + first + "' AND t.date <= '" + last + "'";
  return "WITH x AS (SELECT t.date, t.category_id AS cat, "
         "CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS v "
         "FROM transactions t JOIN accounts a ON a.id = t.account_id "
         "WHERE t.status = 'normal' AND t.category_id IS NOT NULL AND (t.transfer_id IS NULL OR "
         "t.transfer_id = t.id) AND NOT EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id)" +
         dates +
         " UNION ALL SELECT t.date, s.category_id, CASE WHEN a.is_liability = 1 THEN -s.amount_pence ELSE "
         "s.amount_pence END FROM tx_splits s JOIN transactions t ON t.id = s.transaction_id JOIN accounts a "
         "ON a.id = t.account_id WHERE t.status = 'normal' AND (t.transfer_id IS NULL OR t.transfer_id = "
         "t.id)" +
         dates + ") ";
}

// One question: our command (after "hearthbook-cli --ledger FILE"), the
// floor's SQL and which of its columns hold the figures; `keys` are the JSON
// fields that hold them in the --json form.
struct Question {
  std::string name;
  // The command words after the ledger option, computed per environment.
  std::function<std::vector<std::string>(Env&)> args;
  std::function<std::string(Env&)> sql;
  // Zero-based columns of the sqlite3 output that columns_of reads.
  std::vector<int> figure_columns;
  // JSON fields json_numbers reads for the --json form.
  std::vector<std::string> keys;
  bool csv = false;  // the report command's --csv form too
};

std::string tax_year_of_period(const std::string& month) {
  // The UK tax year that holds the month: 6 April to 5 April.
  const int year = std::stoi(month.substr(0, 4));
  // Expects "YYYY-MM"; e.g. "2025-03" gives 2024, since March precedes April, and "2025-04" gives
  // 2025.
  const int m = std::stoi(month.substr(5, 2));
  return std::to_string(m >= 4 ? year : year - 1);
}

std::vector<Question> questions() {
  return {
      {"accounts",
       [](Env&) { return std::vector<std::string>{"accounts"}; },
       [](Env&) {
         // b holds each unarchived account's balance and liability flag; the rows give each
         // balance and its held-sign value, then assets and owed totals, then the net with a NULL
         // second cell that columns_of skips.
         return std::string(
             "WITH b AS (SELECT a.is_liability AS l, a.opening_balance_pence + COALESCE(SUM(t.amount_pence), "
             "0) "
             "AS bal FROM accounts a LEFT JOIN transactions t ON t.account_id = a.id AND t.status = 'normal' "
             "WHERE a.archived = 0 GROUP BY a.id) "
             "SELECT bal, CASE WHEN l = 1 THEN -bal ELSE bal END FROM b "
             "UNION ALL SELECT TOTAL(CASE WHEN l = 0 THEN bal END), TOTAL(CASE WHEN l = 1 THEN bal END) FROM "
             "b "
             "UNION ALL SELECT TOTAL(CASE WHEN l = 0 THEN bal ELSE -bal END), NULL FROM b");
       },
       {0, 1},
       {"balance_pence", "held_pence", "assets", "owed", "net"}},
      {"register",
       [](Env& e) {
         // Run on the account with the most rows, the register's heaviest case.
         return std::vector<std::string>{"register", account_name(e, e.largest_account)};
       },
       [](Env& e) {
         // The window sum runs over the account's normal rows in ascending date and id from the
         // opening balance, giving each row's running balance whatever order the outer query
         // prints.
         return "SELECT t.date, p.name, c.name, t.memo, t.amount_pence, a.opening_balance_pence + "
                "SUM(t.amount_pence) OVER (ORDER BY t.date, t.id) FROM transactions t JOIN accounts a ON "
                "a.id "
                "= t.account_id LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = "
                "t.category_id WHERE t.account_id = " +
                std::to_string(e.largest_account) +
                " AND t.status = 'normal' ORDER BY t.date DESC, t.id DESC";
       },
       {4, 5},
       {"amount_pence", "running_balance_pence"}},
      {"search",
       [](Env&) {
         // SQLite's LIKE ignores ASCII case, so the floor matches "Tesco" as well; at most 200
         // rows, newest first.
         return std::vector<std::string>{"search", "tesco"};
       },
       [](Env&) {
         return std::string(
             "SELECT t.date, a.name, p.name, c.name, t.memo, t.amount_pence FROM transactions t JOIN "
             "accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN "
             "categories c ON c.id = t.category_id WHERE t.status = 'normal' AND (t.memo LIKE '%tesco%' OR "
             "p.name LIKE '%tesco%' OR c.name LIKE '%tesco%') ORDER BY t.date DESC, t.id DESC LIMIT 200");
       },
       {5},
       {"amount_pence"}},
      {"report income",
       [](Env&) {
         return std::vector<std::string>{"report", "income"};
       },
       [](Env&) {
         // TOTAL returns a floating value, so each monthly figure is cast to an integer before
         // printing.
         return HELD_ROWS +
                ", m AS (SELECT substr(x.date, 1, 7) AS month, TOTAL(CASE WHEN c.kind = 'income' THEN x.v "
                "END) "
                "AS i, -TOTAL(CASE WHEN c.kind = 'expense' THEN x.v END) AS o FROM x JOIN categories c ON "
                "c.id "
                "= x.cat GROUP BY month) SELECT month, CAST(i AS INTEGER), CAST(o AS INTEGER), CAST(i - o AS "
                "INTEGER) FROM m ORDER BY month";
       },
       {1, 2, 3},
       {"income", "expense", "net"},
       true},
      {"report spend",
       [](Env&) {
         return std::vector<std::string>{"report", "spend"};
       },
       [](Env&) {
         // The sum is negated so spending shows as a positive amount.
         return HELD_ROWS +
                "SELECT c.name, -SUM(x.v) AS s FROM x JOIN categories c ON c.id = x.cat WHERE c.kind = "
                "'expense' GROUP BY c.name ORDER BY s DESC";
       },
       {1},
       {"amount_pence"},
       true},
      {"report networth",
       [](Env&) {
         return std::vector<std::string>{"report", "networth"};
       },
       [](Env&) {
         // d gives each day's net change; the running sum over days is added to the signed total
         // of every account's opening balance.
         return std::string(
             "WITH d AS (SELECT t.date, SUM(CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE "
             "t.amount_pence END) AS v FROM transactions t JOIN accounts a ON a.id = t.account_id WHERE "
             "t.status = 'normal' GROUP BY t.date) SELECT date, (SELECT SUM(CASE WHEN is_liability = 1 THEN "
             "-opening_balance_pence ELSE opening_balance_pence END) FROM accounts) + SUM(v) OVER (ORDER BY "
             "date) FROM d ORDER BY date");
       },
       {1},
       {"amount_pence"},
       true},
      {"report budget",
       [](Env& e) {
         return std::vector<std::string>{"report", "budget", "--period", e.budget_period};
       },
       [](Env& e) {
         const std::string p = e.budget_period;
         // A monthly limit wins over the annual one, which is split by integer division: 100,000
         // pence a year gives 8,333 a month. Only expense categories with a budget in that month
         // or year are listed.
         return held_rows_in(p + "-01", p + "-31") +
                ", spent AS (SELECT cat, -SUM(v) AS actual FROM x GROUP BY cat) "
                "SELECT c.name, COALESCE(m.limit_pence, y.limit_pence / 12) AS lim, COALESCE(spent.actual, "
                "0), "
                "COALESCE(m.limit_pence, y.limit_pence / 12) - COALESCE(spent.actual, 0) FROM categories c "
                "LEFT JOIN budgets m ON m.category_id = c.id AND m.is_annual = 0 AND m.period = '" +
                p + "' LEFT JOIN budgets y ON y.category_id = c.id AND y.is_annual = 1 AND y.period = '" +
                p.substr(0, 4) +
                "' LEFT JOIN spent ON spent.cat = c.id WHERE c.kind = 'expense' AND (m.id IS NOT NULL OR "
                "y.id "
                "IS NOT NULL)";
       },
       {1, 2, 3},
       {"limit_pence", "actual_pence", "delta_pence"},
       true},
      {"report tax",
       [](Env& e) {
         return std::vector<std::string>{"report", "tax", "--period", tax_year_of_period(e.budget_period)};
       },
       [](Env& e) {
         const int y = std::stoi(tax_year_of_period(e.budget_period));
         // The start year y bounds the UK tax year: y = 2024 gives 2024-04-06 to 2025-04-05.
         return held_rows_in(std::to_string(y) + "-04-06", std::to_string(y + 1) + "-04-05") +
                ", s AS (SELECT TOTAL(CASE WHEN c.kind = 'income' THEN x.v END) AS i, -TOTAL(CASE WHEN "
                "c.kind "
                "= 'expense' THEN x.v END) AS o FROM x JOIN categories c ON c.id = x.cat) "
                "SELECT CAST(i AS INTEGER), CAST(o AS INTEGER), CAST(i - o AS INTEGER) FROM s";
       },
       {0, 1, 2},
       {"income", "expense", "net"},
       true},
      {"report transactions",
       [](Env&) {
         return std::vector<std::string>{"report", "transactions"};
       },
       [](Env&) {
         return std::string(
             "SELECT t.date, a.name, p.name, c.name, t.memo, t.amount_pence FROM transactions t LEFT JOIN "
             "accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN "
             "categories c ON c.id = t.category_id WHERE t.status <> 'void' ORDER BY t.date DESC, t.id DESC");
       },
       {5},
       {"amount_pence"},
       true},
      {"budgets",
       [](Env&) { return std::vector<std::string>{"budgets"}; },
       [](Env&) {
         return std::string(
             "SELECT b.id, c.name, b.period, b.limit_pence, b.is_annual FROM budgets b LEFT JOIN categories "
             "c "
             "ON c.id = b.category_id ORDER BY b.period, c.name");
       },
       {3},
       {"limit_pence"}},
      {"schedules",
       [](Env&) { return std::vector<std::string>{"schedules"}; },
       [](Env&) {
         // Only enabled schedules, soonest next date first.
         return std::string(
             "SELECT s.id, s.next_date, s.frequency, s.amount_pence FROM schedules s WHERE s.enabled = 1 "
             "ORDER "
             "BY s.next_date");
       },
       {3},
       {"amount_pence"}},
  };
}

}  // namespace

std::vector<std::string> with_ledger(Env& e, std::vector<std::string> args) {
  // Takes args by value and puts the CLI's full path and "--ledger FILE" in front.
  args.insert(args.begin(), {cli_path().string(), "--ledger", e.data.ledger.string()});
  return args;
}

std::vector<std::string> sqlite(Env& e, const std::string& sql) {
  // -readonly keeps the floor from changing the ledger; the whole SQL text is one argument.
  return {"sqlite3", "-readonly", e.data.ledger.string(), sql};
}

// Its output is discarded; run_program throws if the check exits non-zero.
void verified(Env& e) { (void)run_program(with_ledger(e, {"check"}), false); }

std::vector<Case> cli_read_cases() {
  // Eleven questions in two forms, plus --csv for the six report questions, make 28 cases, then
  // "cli check" and the cases from cli_list_cases.
  std::vector<Case> cases;
  for (const auto& q : questions()) {
    std::vector<std::string> forms = {"", "--json"};
    if (q.csv) forms.push_back("--csv");
    for (const std::string& form : forms) {
      // Captures q and form by value because the lambdas are stored in cases that outlive this
      // loop.
      const auto args = [q, form](Env& e) {
        auto a = q.args(e);
        if (!form.empty()) a.push_back(form);
        return with_ledger(e, a);
      };
      cases.push_back({.name = "cli " + q.name + (form.empty() ? "" : " " + form),
                       .target = "≤ 2× sqlite3 shell",
                       .max_ratio = 2.0,
                       .run = [args](Env& e) { (void)run_program(args(e), false); },
                       .floor = [q](Env& e) { (void)run_program(sqlite(e, q.sql(e)), false); },
                       .check =
                           [q, form, args](Env& e) {
                             // The ledger is checked first, so a ledger that fails throws here
                             // before any figures are compared.
                             verified(e);
                             const std::string ours = run_program(args(e), true);
                             const Figures floor =
                                 columns_of(run_program(sqlite(e, q.sql(e)), true), q.figure_columns);
                             // The output form picks the parser: named JSON fields, CSV amount
                             // cells, or money as printed in the plain form.
                             const Figures figures = form == "--json"  ? json_numbers(ours, q.keys)
                                                     : form == "--csv" ? csv_amounts(ours)
                                                                       : money_in(ours);
                             return compare(figures, floor);
                           },
                       .measure_memory = false,
                       .judged_at_every_size = true});
    }
  }
  // The full check against the same check in the shell: both must say "ok".
  cases.push_back({.name = "cli check",
                   .target = "≤ 2× sqlite3 shell",
                   .max_ratio = 2.0,
                   .run = [](Env& e) { (void)run_program(with_ledger(e, {"check"}), false); },
                   .floor = [](Env& e) { (void)run_program(sqlite(e, "PRAGMA integrity_check"), false); },
                   .check =
                       [](Env& e) {
                         const std::string ours = run_program(with_ledger(e, {"check"}), true);
                         const std::string floor = run_program(sqlite(e, "PRAGMA integrity_check"), true);
                         // The shell must print exactly "ok" and a newline, while ours need only
                         // contain "ok" somewhere in its output.
                         if (floor != "ok\n") return "the shell's check says " + floor;
                         return ours.find("ok") == std::string::npos ? "ours says " + ours : std::string();
                       },
                   .measure_memory = false,
                   .judged_at_every_size = true});
  // The cases from cli_list_cases are appended after those built here.
  for (auto& c : cli_list_cases()) cases.push_back(std::move(c));
  return cases;
}

}  // namespace hb::bench
