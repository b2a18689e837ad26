#pragma once
// Reading an OFX or QFX download: the 1.x SGML form (leaf elements with or
// without their closing tags) and the 2.x XML form. Only bank and
// credit-card statements are read; investment sections are counted and
// skipped. Transactions are handed over one at a time, so a large download
// is never held whole. Writes nothing and needs no database.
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

struct OfxTransaction {
  std::int64_t line = 0;                           // where its <STMTTRN> opens
  std::optional<std::string> date = std::nullopt;  // YYYY-MM-DD from DTPOSTED
  std::optional<Pence> pence = std::nullopt;       // TRNAMT as written: plus is money in
  std::string date_text = {};                      // DTPOSTED as written
  std::string amount_text = {};                    // TRNAMT as written
  std::string fitid = {};
  std::string name = {};  // NAME, or PAYEE when there is no NAME
  std::string memo = {};
  std::string type = {};  // TRNTYPE
};

struct OfxStatement {
  bool credit_card = false;
  // The account id as the file gives it. Held in memory for the mapping
  // only: nothing longer than its last four characters is ever stored.
  std::string account_id = {};
  std::string currency = {};
  std::optional<Pence> ledger_balance = std::nullopt;  // LEDGERBAL's BALAMT
  std::optional<std::string> balance_date = std::nullopt;
  std::int64_t transactions = 0;
  std::int64_t line = 0;  // where the statement opens
};

struct OfxHead {
  std::string version = {};  // "1.02", "2.11", or "" when the file does not say
  TextEncoding encoding = TextEncoding::utf8;
  std::vector<OfxStatement> statements = {};  // file order, with their counts
  std::int64_t investment_sections = 0;       // skipped
};

// Reads the whole file, calling `each` for every transaction of every bank
// or card statement in file order with the index of its statement. Throws
// Error naming the line for a file it cannot read, one with no statement,
// or one that ends inside a statement.
OfxHead read_ofx(std::string_view bytes, const std::function<void(std::size_t, OfxTransaction&)>& each);

// The last four characters of an account id: all of it that is ever stored
// or shown.
[[nodiscard]] std::string account_last_four(std::string_view account_id);

namespace ofx_detail {
// DTPOSTED in any of its forms ("20260301", "20260301120000.000[-5:EST]"):
// the date part, when it is a real day.
[[nodiscard]] std::optional<std::string> _ofx_date(std::string_view text);
// TRNAMT and BALAMT: a signed decimal with a point or a comma.
[[nodiscard]] std::optional<Pence> _ofx_amount(std::string_view text);
}  // namespace ofx_detail

}  // namespace hb::ledger
