#pragma once
// Reading a QIF file: a bank's download (one `!Type:` section) or another
// program's export (`!Account` blocks, each followed by its transactions,
// with category and class lists). Day/month order is decided from the whole
// file. Transactions are handed over one at a time. Writes nothing.
#include <cstddef>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/money.h"
#include "ledger/statement_text.h"

namespace hb::ledger {

enum class DayOrder { day_first, month_first };

struct QifSplit {
  std::string category = {};                                   // "Parent:Child" as written, or empty
  std::optional<std::string> transfer_account = std::nullopt;  // "[Savings]"
  std::string memo = {};
  Pence pence = 0;
};

struct QifTransaction {
  std::int64_t line = 0;  // where the record starts
  std::string date = {};  // YYYY-MM-DD
  Pence pence = 0;        // as written: plus is money in
  std::string payee = {};
  std::string memo = {};
  std::string number = {};
  bool cleared = false;
  std::string category = {};  // "Parent:Child" as written (its class dropped), or empty
  std::optional<std::string> transfer_account = std::nullopt;  // the name inside L[...]
  std::vector<QifSplit> splits = {};
  bool opening_balance = false;  // "Opening Balance" naming its own account
};

struct QifAccount {
  std::string name = {};  // empty for a bank's file, which names no account
  std::string type = {};  // "Bank", "CCard", "Cash", "Oth A", "Oth L"
  std::int64_t transactions = 0;
  Pence total = 0;  // what the file's rows sum to, opening balance included
  std::optional<Pence> opening_balance = std::nullopt;
  std::int64_t line = 0;
};

struct QifCategory {
  std::string name = {};  // "Parent:Child" as written
  bool income = false;
};

struct QifHead {
  std::vector<QifAccount> accounts = {};  // in order of first appearance
  std::vector<QifCategory> categories = {};
  DayOrder order = DayOrder::day_first;
  bool order_from_file = false;       // a date settled it; else `order` is the caller's or day first
  std::int64_t skipped_sections = 0;  // investment, memorised and price lists
  TextEncoding encoding = TextEncoding::utf8;
};

struct QifOptions {
  // Used only when no date in the file settles the order.
  std::optional<DayOrder> order = std::nullopt;
};

// Reads the whole file, calling `each` with the index of its account for
// every transaction in file order. Throws Error naming the line for an
// unknown !Type, a date that cannot be read, a record without an amount, a
// split that does not sum to its row, or a file with no transactions.
QifHead read_qif(std::string_view bytes, const QifOptions& options,
                 const std::function<void(std::size_t, QifTransaction&)>& each);

namespace qif_detail {
// The three numbers of a QIF date and whether it is written year first.
struct DateParts {
  int a = 0, b = 0, year = 0;
  bool year_first = false;
};
[[nodiscard]] std::optional<DateParts> _date_parts(std::string_view text);
[[nodiscard]] std::optional<std::string> _qif_date(std::string_view text, DayOrder order);
}  // namespace qif_detail

}  // namespace hb::ledger
