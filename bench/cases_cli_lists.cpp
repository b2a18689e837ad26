// The rest of the tool's read commands from exec to exit: the listings of
// imports, rules and snapshots, the journal export and a statement preview,
// each against the sqlite3 shell (or, where no query prints the same thing,
// the nearest honest floor, named at the case) with the figures compared first.
#include <algorithm>
#include <regex>

#include "cases.h"
#include "cli_run.h"

namespace hb::bench {

namespace {

namespace fs = std::filesystem;

// The characters of one line; a UTF-8 sequence is one character, as the
// tool's tables count them when they pad.
std::vector<std::string> characters(const std::string& line) {
  std::vector<std::string> out;
  for (const char ch : line) {
    if ((static_cast<unsigned char>(ch) & 0xC0) == 0x80 && !out.empty()) {
      out.back().push_back(ch);
    } else {
      out.emplace_back(1, ch);
    }
  }
  return out;
}

// The whole numbers in these columns (by heading) of the tool's text table:
// the dashes under the headings give each column's span.
Figures table_numbers(const std::string& text, const std::vector<std::string>& headings) {
  std::vector<std::string> lines;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    lines.push_back(text.substr(start, end - start));
    start = end + 1;
  }
  Figures out;
  static const std::regex integer(" *(-?[0-9]+) *");
  for (std::size_t i = 1; i < lines.size(); ++i) {
    if (lines[i].empty() || lines[i].find_first_not_of("- ") != std::string::npos) continue;
    std::vector<std::pair<std::size_t, std::size_t>> spans;  // [from, to) in characters
    for (std::size_t at = lines[i].find('-'); at != std::string::npos; at = lines[i].find('-', at)) {
      const std::size_t to = std::min(lines[i].find(' ', at), lines[i].size());
      spans.emplace_back(at, to);
      at = to;
    }
    const auto heading = characters(lines[i - 1]);
    std::vector<std::size_t> wanted;
    for (std::size_t c = 0; c < spans.size(); ++c) {
      std::string name;
      for (std::size_t k = spans[c].first; k < std::min(spans[c].second, heading.size()); ++k)
        name += heading[k];
      name.erase(0, name.find_first_not_of(' '));
      name.erase(name.find_last_not_of(' ') + 1);
      if (std::find(headings.begin(), headings.end(), name) != headings.end()) wanted.push_back(c);
    }
    for (std::size_t row = i + 1; row < lines.size() && !lines[row].empty(); ++row) {
      const auto cells = characters(lines[row]);
      for (const std::size_t c : wanted) {
        std::string cell;
        for (std::size_t k = spans[c].first; k < std::min(spans[c].second, cells.size()); ++k)
          cell += cells[k];
        std::smatch m;
        if (std::regex_match(cell, m, integer)) out.push_back(std::stoll(m[1]));
      }
    }
  }
  return out;
}

// The first posting of every dated entry but the opening balances: one per
// row, the row's amount as its account holds it.
Figures journal_first_postings(const std::string& text) {
  Figures out;
  static const std::regex amount("  (-?)([0-9]+)\\.([0-9]{2}) GBP$");
  bool take = false;
  for (std::size_t start = 0; start < text.size();) {
    std::size_t end = text.find('\n', start);
    if (end == std::string::npos) end = text.size();
    const std::string line = text.substr(start, end - start);
    start = end + 1;
    if (!line.empty() && line[0] >= '0' && line[0] <= '9') {
      take = line.find(" Opening balances") == std::string::npos;
    } else if (take && line.starts_with("    ") && !line.starts_with("    ;")) {
      std::smatch m;
      if (std::regex_search(line, m, amount)) {
        const std::int64_t pence = std::stoll(m[2]) * 100 + std::stoll(m[3]);
        out.push_back(m[1].length() ? -pence : pence);
      }
      take = false;
    }
  }
  return out;
}

std::string account_of_statement(Env& e) {
  SQLite::Statement q(*e.db, "SELECT name FROM accounts WHERE id = ?");
  q.bind(1, e.current_account);
  q.executeStep();
  return q.getColumn(0).getString();
}

// The file's rows, and how many of them the account already holds on the
// same day for the same amount, each ledger row answering for one file row.
std::vector<std::string> statement_floor(Env& e) {
  const std::string sql =
      "WITH f AS (SELECT substr(Date, 7, 4) || '-' || substr(Date, 4, 2) || '-' || substr(Date, 1, 2) AS d, "
      "CAST(round((COALESCE(NULLIF(\"Money In\", ''), 0) - COALESCE(NULLIF(\"Money Out\", ''), 0)) * 100) "
      "AS INTEGER) AS p FROM s), k AS (SELECT d, p, ROW_NUMBER() OVER (PARTITION BY d, p) AS n FROM f) "
      "SELECT (SELECT COUNT(*) FROM f), (SELECT COUNT(*) FROM k WHERE n <= (SELECT COUNT(*) FROM "
      "l.transactions t WHERE t.account_id = " +
      std::to_string(e.current_account) +
      " AND t.status = 'normal' AND t.date = k.d AND t.amount_pence = k.p))";
  return {"sqlite3", ":memory:", "ATTACH 'file:" + e.data.ledger.string() + "?mode=ro' AS l",
          ".import --csv " + e.data.statement.string() + " s", sql};
}

Figures preview_figures(const std::string& text, bool json) {
  if (json) return json_numbers(text, {"lines", "duplicate"});
  static const std::regex counts("([0-9]+) new row\\(s\\), ([0-9]+) already here");
  std::smatch m;
  if (!std::regex_search(text, m, counts)) return {};
  return {std::stoll(m[1]) + std::stoll(m[2]), std::stoll(m[2])};
}

fs::path backups_folder(Env& e) { return e.data.ledger.parent_path() / "backups" / e.data.ledger.filename(); }

// What the listing shows, and its floor: the sizes of the snapshot files.
std::vector<std::string> snapshot_sizes(Env& e) {
  return {"find", backups_folder(e).string(), "-maxdepth", "1", "-type", "f", "-name", "*.db", "-printf",
          "%s\\n"};
}

struct Listing {
  std::string name;
  std::function<std::vector<std::string>(Env&)> args;
  std::function<std::vector<std::string>(Env&)> floor;
  std::function<Figures(const std::string&, bool json)> ours;  // from our output
  std::function<Figures(const std::string&)> theirs;           // from the floor's
  bool json = true;                                            // a --json form too
  std::function<void(Env&)> prepare{};                         // untimed, once
};

std::vector<Listing> listings() {
  return {
      // The benchmark ledgers hold no import: this times what the listing costs
      // a user before the first one, against the same empty query.
      {"imports", [](Env& e) { return with_ledger(e, {"imports"}); },
       [](Env& e) {
         return sqlite(e,
                       "SELECT i.id, i.filename, i.source, i.lines, i.inserted, i.duplicate, a.name, "
                       "i.rolled_back_at FROM imports i LEFT JOIN accounts a ON a.id = i.account_id ORDER BY "
                       "i.id DESC");
       },
       [](const std::string& t, bool json) {
         return json ? json_numbers(t, {"id", "lines", "inserted", "duplicate"})
                     : table_numbers(t, {"ID", "Lines", "In", "Dup"});
       },
       [](const std::string& t) {
         return columns_of(t, {0, 3, 4, 5});
       }},
      {"rules", [](Env& e) { return with_ledger(e, {"rules"}); },
       [](Env& e) {
         return sqlite(e,
                       "SELECT r.id, r.match_field, r.match_text, c.name, r.priority FROM import_rules r "
                       "LEFT JOIN categories c ON c.id = r.category_id ORDER BY r.priority DESC, r.id");
       },
       [](const std::string& t, bool json) {
         return json ? json_numbers(t, {"id", "priority"}) : table_numbers(t, {"ID", "Priority"});
       },
       [](const std::string& t) {
         return columns_of(t, {0, 4});
       }},
      // No query lists files: the floor is find printing the snapshots' sizes,
      // which the listing also has to read for each file.
      {"backups", [](Env& e) { return with_ledger(e, {"backups"}); }, snapshot_sizes,
       [](const std::string& t, bool json) {
         return json ? json_numbers(t, {"size"}) : table_numbers(t, {"Bytes"});
       },
       [](const std::string& t) { return columns_of(t, {0}); }, true,
       // One snapshot to list, taken once and kept beside the cached ledger.
       [](Env& e) {
         std::error_code ec;
         if (fs::exists(backups_folder(e), ec) && !run_program(snapshot_sizes(e), true).empty()) return;
         (void)run_program(with_ledger(e, {"snapshot"}), false);
       }},
      // The journal is the ledger's rows written out: the floor is the shell
      // reading those same rows with their names, one line each.
      {"export --format=journal",
       [](Env& e) {
         return with_ledger(e, {"export", "--format=journal"});
       },
       [](Env& e) {
         return sqlite(
             e,
             "SELECT t.date, a.name, p.name, t.memo, CASE WHEN a.is_liability = 1 THEN "
             "-t.amount_pence ELSE t.amount_pence END FROM transactions t JOIN accounts a ON a.id = "
             "t.account_id LEFT JOIN payees p ON p.id = t.payee_id WHERE t.status = 'normal' AND "
             "(t.transfer_id IS NULL OR t.transfer_id = t.id) ORDER BY t.date, t.id");
       },
       [](const std::string& t, bool) { return journal_first_postings(t); },
       [](const std::string& t) { return columns_of(t, {4}); }, false},
      // A preview must read the whole file and look each row up: the floor is
      // the shell importing the file and counting the rows already held.
      {"preview (10,000-row statement)",
       [](Env& e) {
         return with_ledger(e, {"preview", account_of_statement(e), e.data.statement.string()});
       },
       statement_floor, preview_figures,
       [](const std::string& t) {
         return columns_of(t, {0, 1});
       }},
  };
}

}  // namespace

std::vector<Case> cli_list_cases() {
  std::vector<Case> cases;
  for (const auto& l : listings()) {
    std::vector<bool> forms = {false};
    if (l.json) forms.push_back(true);
    for (const bool json : forms) {
      const auto args = [l, json](Env& e) {
        auto a = l.args(e);
        if (json) a.push_back("--json");
        return a;
      };
      cases.push_back({.name = "cli " + l.name + (json ? " --json" : ""),
                       .target = "≤ 2× floor",
                       .max_ratio = 2.0,
                       .run = [args](Env& e) { (void)run_program(args(e), false); },
                       .floor = [l](Env& e) { (void)run_program(l.floor(e), false); },
                       .check =
                           [l, json, args](Env& e) {
                             if (l.prepare) l.prepare(e);
                             verified(e);
                             const Figures ours = l.ours(run_program(args(e), true), json);
                             const Figures floor = l.theirs(run_program(l.floor(e), true));
                             return compare(ours, floor);
                           },
                       .measure_memory = false,
                       .judged_at_every_size = true});
    }
  }
  return cases;
}

}  // namespace hb::bench
