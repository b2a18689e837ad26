#include "ledger/journal.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/quote.h"

namespace hb::ledger {

namespace {

constexpr std::string_view UNCATEGORISED_EXPENSE = "Expenses:Uncategorised";
constexpr std::string_view UNCATEGORISED_INCOME = "Income:Uncategorised";
constexpr std::string_view OPENING_EQUITY = "Equity:Opening Balances";
// Only reachable through a damaged pair whose legs do not cancel: the entry
// still balances and the difference stays visible.
constexpr std::string_view TRANSFER_DIFFERENCE = "Equity:Transfer differences";

struct AccountInfo {
  std::string name;
  bool is_liability = false;
};

// A journal line must stay well under the 4,096 bytes some readers allow:
// descriptions and comments are cut to this many bytes, each part of an
// account name to NAME_PART_BYTES.
constexpr std::size_t TEXT_BYTES = 1000;
constexpr std::size_t NAME_PART_BYTES = 200;

// The text cut to at most `limit` bytes, never inside a UTF-8 character.
std::string cut(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) --end;
  text.resize(end);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// Text on one line: control characters and every kind of Unicode space
// become one plain blank (a no-break space would end an account name in one
// reader and not in another), runs of blanks one blank, a byte-order mark
// nothing; no blank at either end.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (std::size_t i = 0; i < text.size();) {
    const auto c = static_cast<unsigned char>(text[i]);
    if (text.substr(i).starts_with("\xEF\xBB\xBF")) {
      i += 3;
      continue;
    }
    std::size_t space = import_detail::_space_length(text, i);
    if (space == 0 && (c < 0x20 || c == 0x7f)) space = 1;
    if (space > 0) {
      blank = !out.empty();
      i += space;
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += text[i++];
  }
  return out;
}

// Text that a reader takes as words only: brackets would give ledger a date
// (a description "PAYPAL [2001-01-01]" redates its row), a semicolon would
// start a comment.
std::string description_text(std::string_view text) {
  std::string out = one_line(text);
  for (char& c : out) {
    if (c == '[') c = '(';
    if (c == ']') c = ')';
    if (c == ';') c = ',';
  }
  return cut(std::move(out), TEXT_BYTES);
}

// A comment that can carry no tag, metadata or date: every colon (which
// makes "FX:: 1.17 EUR/GBP" a value expression to ledger and "date:" a date
// to hledger) becomes the ratio sign U+2236, which reads the same.
std::string comment_text(std::string_view text) {
  std::string out;
  for (const char c : description_text(text)) {
    if (c == ':') {
      out += "\xE2\x88\xB6";
    } else {
      out += c;
    }
  }
  return cut(std::move(out), TEXT_BYTES);
}

// Full account names, one per ledger account or category: a name that a
// journal cannot tell from one already given gets a suffix checked to be free.
class Names {
 public:
  Names() {
    for (const std::string_view fixed :
         {UNCATEGORISED_EXPENSE, UNCATEGORISED_INCOME, OPENING_EQUITY, TRANSFER_DIFFERENCE}) {
      taken_.emplace(fixed);
    }
  }

  std::string claim(std::string name, std::int64_t id) {
    if (taken_.insert(name).second) return name;
    std::string suffixed = name + " #" + std::to_string(id);
    for (int n = 2; !taken_.insert(suffixed).second; ++n) {
      suffixed = name + " #" + std::to_string(id) + "-" + std::to_string(n);
    }
    return suffixed;
  }

 private:
  std::set<std::string> taken_;
};

std::unordered_map<std::int64_t, AccountInfo> journal_accounts(Db& db, Names& names) {
  std::unordered_map<std::int64_t, AccountInfo> out;
  SQLite::Statement q(db, "SELECT id, name, kind, group_name, is_liability FROM accounts ORDER BY id");
  while (q.executeStep()) {
    const std::int64_t id = q.getColumn(0).getInt64();
    const bool liability = q.getColumn(4).getInt() != 0;
    std::string name = liability ? "Liabilities" : "Assets";
    const std::string kind = _journal_name_part(kind_label(q.getColumn(2).getString()));
    if (!kind.empty()) name += ":" + kind;
    if (!q.getColumn(3).isNull()) {
      const std::string group = _journal_name_part(q.getColumn(3).getString());
      if (!group.empty()) name += ":" + group;
    }
    std::string leaf = _journal_name_part(q.getColumn(1).getString());
    if (leaf.empty()) leaf = "Account " + std::to_string(id);
    name += ":" + leaf;
    out.emplace(id, AccountInfo{names.claim(std::move(name), id), liability});
  }
  return out;
}

std::unordered_map<std::int64_t, std::string> journal_categories(Db& db, Names& names) {
  struct Row {
    std::optional<std::int64_t> parent;
    std::string name;
    std::string kind;
  };
  std::map<std::int64_t, Row> rows;
  SQLite::Statement q(db, "SELECT id, parent_id, name, kind FROM categories");
  while (q.executeStep()) {
    Row row;
    if (!q.getColumn(1).isNull()) row.parent = q.getColumn(1).getInt64();
    row.name = _journal_name_part(q.getColumn(2).getString());
    if (row.name.empty()) row.name = "Category " + std::to_string(q.getColumn(0).getInt64());
    row.kind = q.getColumn(3).getString();
    rows.emplace(q.getColumn(0).getInt64(), std::move(row));
  }
  // Each name is made under its parent's journal name, parents first, so a
  // parent given a suffix takes its sub-categories with it.
  std::unordered_map<std::int64_t, std::string> out;
  std::set<std::int64_t> in_progress;  // a damaged parent loop must not hang the export
  std::function<const std::string&(std::int64_t)> name_of = [&](std::int64_t id) -> const std::string& {
    if (const auto done = out.find(id); done != out.end()) return done->second;
    const Row& row = rows.at(id);
    in_progress.insert(id);
    std::string name;
    if (row.parent && rows.contains(*row.parent) && !in_progress.contains(*row.parent)) {
      name = name_of(*row.parent) + ":" + row.name;
    } else {
      name = std::string(row.kind == "income" ? "Income" : "Expenses") + ":" + row.name;
    }
    in_progress.erase(id);
    return out.emplace(id, names.claim(std::move(name), id)).first->second;
  };
  for (const auto& [id, row] : rows) (void)name_of(id);
  return out;
}

// Refuses, before a line is written, a ledger holding an amount no journal
// entry can carry: one beyond the limit every entry point enforces.
void check_amounts(Db& db) {
  const std::string limit = std::to_string(MAX_AMOUNT_PENCE);
  const auto beyond = [&](const char* column) {
    return std::string("(") + column + " > " + limit + " OR " + column + " < -" + limit + ")";
  };
  SQLite::Statement opening(
      db, "SELECT name FROM accounts WHERE " + beyond("opening_balance_pence") + " ORDER BY id LIMIT 1");
  if (opening.executeStep()) {
    throw Error("cannot export: the opening balance of " + hb::quoted(opening.getColumn(0).getString()) +
                " is beyond the limit of " + pence_to_str(MAX_AMOUNT_PENCE) + " — correct it first");
  }
  SQLite::Statement row(db,
                        "SELECT t.date, a.name, COALESCE(p.name, t.memo, '') FROM transactions t "
                        "JOIN accounts a ON a.id = t.account_id LEFT JOIN payees p ON p.id = t.payee_id "
                        "WHERE t.status = 'normal' AND (" +
                            beyond("t.amount_pence") +
                            " OR EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id AND " +
                            beyond("s.amount_pence") + ")) ORDER BY t.date, t.id LIMIT 1");
  if (row.executeStep()) {
    const std::string what = row.getColumn(2).getString();
    throw Error(
        "cannot export: the transaction of " + row.getColumn(0).getString() + " in " +
        hb::quoted(row.getColumn(1).getString()) + (what.empty() ? "" : " (" + hb::quoted(what) + ")") +
        " holds an amount beyond the limit of " + pence_to_str(MAX_AMOUNT_PENCE) + " — correct it first");
  }
}

struct Posting {
  std::string_view account;
  Pence pence;
};

class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}

  void entry(std::string_view date, std::string_view description, std::string_view memo,
             const std::vector<Posting>& postings) {
    out_ << date;
    if (!description.empty()) out_ << ' ' << description_text(description);
    out_ << '\n';
    if (const std::string comment = comment_text(memo); !comment.empty()) out_ << "    ; " << comment << '\n';
    for (const auto& p : postings) out_ << "    " << p.account << "  " << _journal_amount(p.pence) << '\n';
    out_ << '\n';
    ++counts.entries;
    counts.postings += static_cast<std::int64_t>(postings.size());
  }

  JournalCounts counts;

 private:
  std::ostream& out_;
};

Pence held(Pence amount, bool is_liability) { return is_liability ? -amount : amount; }

}  // namespace

std::string _journal_name_part(std::string_view text) {
  std::string out = one_line(text);
  std::replace(out.begin(), out.end(), ':', '-');
  std::replace(out.begin(), out.end(), ';', ',');
  return cut(std::move(out), NAME_PART_BYTES);
}

std::string _journal_amount(Pence pence) {
  const bool negative = pence < 0;
  // Magnitude as unsigned so the most negative value has one.
  const std::uint64_t magnitude = negative ? static_cast<std::uint64_t>(0) - static_cast<std::uint64_t>(pence)
                                           : static_cast<std::uint64_t>(pence);
  std::string out = negative ? "-" : "";
  out += std::to_string(magnitude / 100) + ".";
  const auto cents = static_cast<unsigned>(magnitude % 100);
  out += static_cast<char>('0' + cents / 10);
  out += static_cast<char>('0' + cents % 10);
  return out + " GBP";
}

JournalCounts export_journal(Db& db, std::ostream& out) {
  check_amounts(db);
  Names names;
  const auto accounts = journal_accounts(db, names);
  const auto categories = journal_categories(db, names);
  Writer writer(out);

  out << "; Hearthbook ledger, exported " << clock::today() << "\n; amounts in pounds sterling\n\n";

  // Opening balances first, dated on the ledger's first day.
  {
    SQLite::Statement first(db, "SELECT MIN(date) FROM transactions");
    first.executeStep();
    const std::string date = first.getColumn(0).isNull() ? clock::today() : first.getColumn(0).getString();
    std::vector<Posting> postings;
    Pence equity = 0;
    SQLite::Statement q(
        db, "SELECT id, opening_balance_pence FROM accounts WHERE opening_balance_pence <> 0 ORDER BY id");
    while (q.executeStep()) {
      const auto& account = accounts.at(q.getColumn(0).getInt64());
      const Pence amount = held(q.getColumn(1).getInt64(), account.is_liability);
      postings.push_back({account.name, amount});
      equity = sub_pence(equity, amount);
    }
    if (!postings.empty()) {
      postings.push_back({OPENING_EQUITY, equity});
      writer.entry(date, "Opening balances", "", postings);
    }
  }

  // Split parts are few; holding them keyed by row keeps the main pass one query.
  std::unordered_map<std::int64_t, std::vector<std::pair<std::int64_t, Pence>>> splits;
  {
    SQLite::Statement q(
        db, "SELECT transaction_id, category_id, amount_pence FROM tx_splits ORDER BY transaction_id, id");
    while (q.executeStep())
      splits[q.getColumn(0).getInt64()].emplace_back(q.getColumn(1).getInt64(), q.getColumn(2).getInt64());
  }

  // One row per entry: a plain row, or a pair's canonical leg with its partner.
  SQLite::Statement q(db, R"sql(
    SELECT t.id, t.date, t.account_id, t.amount_pence, t.category_id, t.memo, p.name,
           o.account_id, o.amount_pence, t.transfer_id IS NOT NULL
    FROM transactions t
    LEFT JOIN payees p ON p.id = t.payee_id
    LEFT JOIN transactions o ON t.transfer_id IS NOT NULL AND o.transfer_id = t.transfer_id
                             AND o.id <> t.id AND o.status = 'normal'
    WHERE t.status = 'normal' AND (t.transfer_id IS NULL OR t.transfer_id = t.id)
    ORDER BY t.date, t.id)sql");
  std::vector<Posting> postings;
  while (q.executeStep()) {
    const std::int64_t id = q.getColumn(0).getInt64();
    const std::string date = q.getColumn(1).getString();
    const auto& account = accounts.at(q.getColumn(2).getInt64());
    const Pence amount = held(q.getColumn(3).getInt64(), account.is_liability);
    const std::string memo = q.getColumn(5).isNull() ? std::string() : q.getColumn(5).getString();
    const std::string payee = q.getColumn(6).isNull() ? std::string() : q.getColumn(6).getString();
    const bool is_transfer = q.getColumn(9).getInt() != 0;

    postings.clear();
    postings.push_back({account.name, amount});
    std::string description = payee;
    if (is_transfer) {
      Pence rest = -amount;
      if (!q.getColumn(7).isNull()) {
        const auto& other = accounts.at(q.getColumn(7).getInt64());
        const Pence other_amount = held(q.getColumn(8).getInt64(), other.is_liability);
        postings.push_back({other.name, other_amount});
        rest = sub_pence(rest, other_amount);
      }
      if (rest != 0) postings.push_back({TRANSFER_DIFFERENCE, rest});
      if (description.empty()) description = "Transfer";
    } else if (const auto found = splits.find(id); found != splits.end()) {
      Pence rest = -amount;
      for (const auto& [category, part] : found->second) {
        const Pence posting = -held(part, account.is_liability);
        postings.push_back({categories.at(category), posting});
        rest = sub_pence(rest, posting);
      }
      // Parts always sum to the row in a sound ledger; if not, the entry still balances.
      if (rest != 0) postings.push_back({rest < 0 ? UNCATEGORISED_INCOME : UNCATEGORISED_EXPENSE, rest});
    } else if (!q.getColumn(4).isNull()) {
      postings.push_back({categories.at(q.getColumn(4).getInt64()), -amount});
    } else {
      postings.push_back({amount < 0 ? UNCATEGORISED_EXPENSE : UNCATEGORISED_INCOME, -amount});
    }
    writer.entry(date, description, memo, postings);
  }
  return writer.counts;
}

}  // namespace hb::ledger
