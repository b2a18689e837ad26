#include "ledger/journal.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <unordered_map>
#include <vector>

#include "ledger/accounts.h"
#include "ledger/clock.h"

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

// Description and comment text on one line, with no control characters.
std::string one_line(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  bool blank = false;
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    const bool space = c < 0x20 || c == 0x7f || c == ' ';
    if (space) {
      blank = !out.empty();
      continue;
    }
    if (blank) out += ' ';
    blank = false;
    out += ch;
  }
  return out;
}

std::unordered_map<std::int64_t, AccountInfo> journal_accounts(Db& db) {
  std::unordered_map<std::int64_t, AccountInfo> out;
  std::set<std::string> taken;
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
    // Names that differ only in characters a journal cannot hold stay apart.
    if (!taken.insert(name).second) {
      name += " #" + std::to_string(id);
      taken.insert(name);
    }
    out.emplace(id, AccountInfo{std::move(name), liability});
  }
  return out;
}

std::unordered_map<std::int64_t, std::string> journal_categories(Db& db) {
  struct Row {
    std::optional<std::int64_t> parent;
    std::string name;
    std::string kind;
  };
  std::unordered_map<std::int64_t, Row> rows;
  SQLite::Statement q(db, "SELECT id, parent_id, name, kind FROM categories");
  while (q.executeStep()) {
    Row row;
    if (!q.getColumn(1).isNull()) row.parent = q.getColumn(1).getInt64();
    row.name = _journal_name_part(q.getColumn(2).getString());
    row.kind = q.getColumn(3).getString();
    rows.emplace(q.getColumn(0).getInt64(), std::move(row));
  }
  std::unordered_map<std::int64_t, std::string> out;
  for (const auto& [id, row] : rows) {
    std::vector<std::string> parts{row.name.empty() ? "Category " + std::to_string(id) : row.name};
    std::optional<std::int64_t> parent = row.parent;
    std::set<std::int64_t> seen{id};  // a damaged parent loop must not hang the export
    while (parent && rows.contains(*parent) && seen.insert(*parent).second) {
      const Row& up = rows.at(*parent);
      parts.push_back(up.name.empty() ? "Category " + std::to_string(*parent) : up.name);
      parent = up.parent;
    }
    std::string name = row.kind == "income" ? "Income" : "Expenses";
    for (auto it = parts.rbegin(); it != parts.rend(); ++it) name += ":" + *it;
    out.emplace(id, std::move(name));
  }
  return out;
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
    if (!description.empty()) out_ << ' ' << description;
    out_ << '\n';
    if (!memo.empty()) out_ << "    ; " << memo << '\n';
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
  return out;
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
  const auto accounts = journal_accounts(db);
  const auto categories = journal_categories(db);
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
      equity -= amount;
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
    const std::string memo = q.getColumn(5).isNull() ? std::string() : one_line(q.getColumn(5).getString());
    const std::string payee = q.getColumn(6).isNull() ? std::string() : one_line(q.getColumn(6).getString());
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
        rest -= other_amount;
      }
      if (rest != 0) postings.push_back({TRANSFER_DIFFERENCE, rest});
      if (description.empty()) description = "Transfer";
    } else if (const auto found = splits.find(id); found != splits.end()) {
      Pence rest = -amount;
      for (const auto& [category, part] : found->second) {
        const Pence posting = -held(part, account.is_liability);
        postings.push_back({categories.at(category), posting});
        rest -= posting;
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
