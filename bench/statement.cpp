// The bank statement that goes with a generated ledger.
#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <stdexcept>
#include <vector>

#include "generate.h"
#include "generate_util.h"
#include "ledger/dates.h"
#include "ledger/db.h"

namespace hb::bench {
namespace fs = std::filesystem;

namespace detail {

// Looks the name up with an exact match, so a different spelling or case finds nothing and throws.
// Of several rows with the same name, the first one stepped to is returned.
std::int64_t id_of(ledger::Db& db, const char* table, const std::string& name) {
  SQLite::Statement q(db, std::string("SELECT id FROM ") + table + " WHERE name = ?");
  q.bind(1, name);
  if (!q.executeStep()) throw std::runtime_error(std::string("generator: no ") + table + " row " + name);
  return q.getColumn(0).getInt64();
}

// Only the bytes 'a' to 'z' change, so "Sainsbury's" becomes "SAINSBURY'S". Bytes of multi-byte
// UTF-8 characters are left as they are.
std::string upper(std::string text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

}  // namespace detail

using detail::id_of;
using detail::Rng;
using detail::upper;

// Writes the overlap first and the new rows after it, so `written` counts both kinds toward
// `rows`.
void generate_statement(const fs::path& ledger_path, const fs::path& csv_path, std::int64_t rows,
                        std::uint64_t seed) {
  auto db_ptr = ledger::connect(ledger_path, false);
  auto& db = *db_ptr;
  const std::int64_t current = id_of(db, "accounts", "Current Account");
  std::string last_day;
  {
    // The newest date over all accounts, not just the current one. The new rows start from it.
    SQLite::Statement q(db, "SELECT MAX(date) FROM transactions");
    q.executeStep();
    last_day = q.getColumn(0).getString();
  }

  std::ofstream out(csv_path, std::ios::binary | std::ios::trunc);
  out << "Date,Type,Counterparty,Description,Money Out,Money In\r\n";
  // Turns an ISO day into the statement's form: "2025-12-31" becomes "31/12/2025".
  const auto dmy = [](const std::string& iso) {
    return iso.substr(8, 2) + "/" + iso.substr(5, 2) + "/" + iso.substr(0, 4);
  };
  // Whole pounds, a dot, then two digits of pence: 12345 becomes "123.45". It is only called with
  // positive amounts.
  const auto amount_text = [](std::int64_t p) {
    char text[32];
    std::snprintf(text, sizeof text, "%lld.%02lld", static_cast<long long>(p / 100),
                  static_cast<long long>(p % 100));
    return std::string(text);
  };
  // Quotes a cell only when it holds a comma, quote, CR or LF, and doubles each inner quote: a"b
  // becomes "a""b".
  const auto quote = [](const std::string& cell) {
    if (cell.find_first_of(",\"\r\n") == std::string::npos) return cell;
    std::string q = "\"";
    for (char c : cell) {
      if (c == '"') q += '"';
      q += c;
    }
    return q + "\"";
  };

  // The overlap: the newest normal rows of the current account, oldest first.
  const std::int64_t overlap = rows / 5;
  std::int64_t written = 0;
  {
    SQLite::Statement q(
        db,
        "SELECT t.date, t.amount_pence, t.memo, p.name AS payee_name, t.transfer_id FROM transactions t "
        "LEFT JOIN payees p ON p.id = t.payee_id WHERE t.account_id = ? AND t.status = 'normal' "
        "ORDER BY t.date DESC, t.id DESC LIMIT ?");
    q.bind(1, current);
    q.bind(2, static_cast<std::int64_t>(overlap));
    struct Line {
      std::string date, memo, payee;
      std::int64_t amount;
      bool transfer;
    };
    std::vector<Line> lines;
    while (q.executeStep()) {
      lines.push_back({q.getColumn("date").getString(), q.getColumn("memo").getString(),
                       q.getColumn("payee_name").isNull() ? "" : q.getColumn("payee_name").getString(),
                       q.getColumn("amount_pence").getInt64(), !q.getColumn("transfer_id").isNull()});
    }
    // The query reads newest first so that LIMIT keeps the newest rows. Reversing puts them back
    // in date order for the file.
    std::reverse(lines.begin(), lines.end());
    for (const auto& l : lines) {
      // Transfers print as SO, money in as BAC, and money out as DEB.
      const char* type = l.transfer ? "SO" : (l.amount > 0 ? "BAC" : "DEB");
      // Outflows go in Money Out as positive numbers and inflows in Money In. A zero amount leaves
      // both cells empty.
      out << dmy(l.date) << ',' << type << ',' << quote(l.payee) << ',' << quote(l.memo) << ','
          << (l.amount < 0 ? amount_text(-l.amount) : "") << ','
          << (l.amount > 0 ? amount_text(l.amount) : "") << "\r\n";
      ++written;
    }
  }

  // New rows after the ledger's last day, about twenty a day.
  Rng rng(seed ^ 0x5EEDull);
  const std::vector<std::pair<const char*, const char*>> shops = {
      {"Tesco", "DEB"},         {"Sainsbury's", "DEB"},    {"Costa", "DEB"}, {"TfL", "DEB"},
      {"Amazon", "DEB"},        {"Boots", "DEB"},          {"Shell", "DEB"}, {"New Corner Shop", "DEB"},
      {"Octopus Energy", "DD"}, {"Borough Council", "DD"}, {"Spotify", "DD"}};
  long long day = dates::to_days(*dates::parse_iso(last_day));
  while (written < rows) {
    // About one row in twenty moves to the next day, which gives roughly twenty rows a day.
    if (rng.below(20) == 0) ++day;
    // The +1 keeps every new row after the ledger's last day, even before the first day step.
    const std::string date = dates::format_iso(dates::from_days(day + 1));
    // About one row in sixty is a salary of 2500.00 to 2999.99.
    if (rng.below(60) == 0) {
      out << dmy(date) << ",BAC,Acme Ltd,ACME LTD SALARY,," << amount_text(250000 + rng.below(50000))
          << "\r\n";
    } else {
      const auto& [name, type] = shops[static_cast<std::size_t>(rng.below(static_cast<int>(shops.size())))];
      // Builds a card-style memo such as "TESCO 4821", with a number from 1000 to 9999.
      const std::string memo = upper(name) + " " + std::to_string(1000 + rng.below(9000));
      // Spending runs from 1.00 to 90.99 and always goes in Money Out. The Money In cell is left
      // empty.
      out << dmy(date) << ',' << type << ',' << quote(name) << ',' << quote(memo) << ','
          << amount_text(100 + rng.below(9000)) << ",\r\n";
    }
    ++written;
  }
}

}  // namespace hb::bench
