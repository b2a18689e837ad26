#pragma once
// Reading a bank statement: the CSV text becomes parsed rows in the ledger's
// own terms (a date, a signed amount in pence for the account imported into,
// a memo, a payee name and the raw cells of the recognised columns). Nothing
// is guessed: what cannot be read is left absent for the planner to report.
// Writes nothing and needs no database.
#include <array>
#include <cstddef>
#include <cstdint>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/money.h"

namespace hb::ledger {

// The canonical fields a column can supply, in the order headers are tried.
enum class Field { date, amount, debit, credit, memo, payee, category, type, tags };
inline constexpr std::size_t FIELD_COUNT = 9;

[[nodiscard]] std::string_view field_name(Field field);

// Accepted headers per field, after normalisation. No header is in two lists.
namespace header_alias {
inline constexpr std::string_view date[] = {
    "date",       "transaction date", "posted date", "posting date",   "booking date",
    "value date", "processed date",   "date added",  "completed date", "started date"};
inline constexpr std::string_view amount[] = {"amount",         "value",        "sum",
                                              "balance change", "amount (gbp)", "amount gbp"};
inline constexpr std::string_view debit[] = {"debit",      "debit amount", "money out", "paid out",
                                             "withdrawal", "withdrawals",  "out",       "payments out"};
inline constexpr std::string_view credit[] = {"credit",  "credit amount", "money in", "paid in",
                                              "deposit", "deposits",      "in",       "payments in"};
inline constexpr std::string_view memo[] = {"memo",
                                            "description",
                                            "details",
                                            "narration",
                                            "note",
                                            "notes",
                                            "reference",
                                            "transaction details",
                                            "additional info",
                                            "particulars",
                                            "transaction description"};
inline constexpr std::string_view payee[] = {"payee",       "counterparty", "merchant",
                                             "beneficiary", "name",         "account name",
                                             "recipient",   "company",      "counter party"};
inline constexpr std::string_view category[] = {"category", "category name", "classification", "group"};
inline constexpr std::string_view type[] = {"type", "transaction type", "txn type", "code", "method"};
inline constexpr std::string_view tags[] = {"tags", "tag", "labels", "keywords"};
}  // namespace header_alias

struct FieldAliases {
  Field field;
  std::span<const std::string_view> headers = {};
};

inline constexpr std::array<FieldAliases, FIELD_COUNT> HEADER_ALIASES{{
    {Field::date, header_alias::date},
    {Field::amount, header_alias::amount},
    {Field::debit, header_alias::debit},
    {Field::credit, header_alias::credit},
    {Field::memo, header_alias::memo},
    {Field::payee, header_alias::payee},
    {Field::category, header_alias::category},
    {Field::type, header_alias::type},
    {Field::tags, header_alias::tags},
}};

// The date forms a statement may use, tried in this order. Day and month may
// have one or two digits; dates are always read day first.
struct DateFormat {
  enum class Order { ymd, dmy };
  Order order;
  char separator;   // '\0': run together
  int year_digits;  // 4, or 2 (69-99 are 1969-1999, 00-68 are 2000-2068)
};
inline constexpr std::array<DateFormat, 7> DATE_FORMATS{{
    {DateFormat::Order::ymd, '-', 4},   // 2026-03-31
    {DateFormat::Order::dmy, '/', 4},   // 31/03/2026
    {DateFormat::Order::dmy, '-', 4},   // 31-03-2026
    {DateFormat::Order::dmy, '.', 4},   // 31.03.2026
    {DateFormat::Order::ymd, '/', 4},   // 2026/03/31
    {DateFormat::Order::dmy, '/', 2},   // 31/03/26
    {DateFormat::Order::ymd, '\0', 4},  // 20260331
}};

// Bank transaction-type codes, trimmed and upper-cased before comparing. A
// code that banks use for both directions (such as TFR, a transfer either
// way) is in neither set: it cannot tell the sign.
inline constexpr std::array<std::string_view, 7> DEBIT_CODES{"BP", "DD", "DR", "SO", "DEB", "OUT", "DEBIT"};
inline constexpr std::array<std::string_view, 6> CREDIT_CODES{"CR", "IN", "BAC", "CRE", "RCV", "CREDIT"};

// Column index per field; fields without a column are missing.
using HeaderMapping = std::map<Field, std::size_t>;

// One non-blank data record of a statement.
struct ParsedRow {
  std::int64_t n = 0;  // record number in the file; the header is 1
  // The raw, untrimmed cell per mapped field ("" beyond the end of a short
  // record); absent when the file has no such column.
  std::array<std::optional<std::string>, FIELD_COUNT> cells = {};
  std::optional<std::string> date = std::nullopt;  // YYYY-MM-DD, when the date cell reads
  std::optional<Pence> pence = std::nullopt;       // signed for the account: plus is money in
  std::string payee_name = {};                     // payee cell, else memo cell; trimmed

  [[nodiscard]] const std::optional<std::string>& cell(Field field) const {
    return cells[static_cast<std::size_t>(field)];
  }
  // The cell's text, empty when the file has no such column.
  [[nodiscard]] std::string_view text(Field field) const {
    const auto& c = cell(field);
    return c ? std::string_view(*c) : std::string_view();
  }
};

struct ParsedStatement {
  std::vector<ParsedRow> rows = {};  // file order
  HeaderMapping mapping = {};
};

// Most data rows one statement may hold; a larger file is refused rather
// than held in memory (a household statement is a few thousand rows).
inline constexpr std::size_t MAX_STATEMENT_ROWS = 100'000;

[[nodiscard]] HeaderMapping map_headers(std::span<const std::string> headers);

// YYYY-MM-DD, or nothing when the text is not one of DATE_FORMATS naming a
// real day.
[[nodiscard]] std::optional<std::string> parse_date(std::string_view text);

// Pence; "(45.60)" is money out whatever its own sign. Unreadable gives
// nothing, never an error.
[[nodiscard]] std::optional<Pence> parse_amount(std::string_view text);

// Parses a statement (UTF-8, a leading byte-order mark dropped). Throws
// hb::ledger::Error when the CSV reader refuses the text or the statement
// is larger than MAX_STATEMENT_ROWS.
[[nodiscard]] ParsedStatement read_rows(std::string_view text, bool flip_signs = false);

// Steps of reading a statement, exposed for tests and for the planner.
namespace import_detail {

enum class Direction { in, out };

// Words that suggest the direction of money when found inside a text.
inline constexpr std::array<std::string_view, 17> MONEY_IN_HINTS{
    "refund",  "deposit",          "salary",        "wages",         "wage",       "incoming",
    "inbound", "paid in",          "received",      "dividend",      "interest",   "pension",
    "benefit", "universal credit", "child benefit", "state pension", "transfer in"};
inline constexpr std::array<std::string_view, 22> MONEY_OUT_HINTS{
    "withdrawal",   "standing order", "direct debit", "fee",      "charge",       "paid out",
    "outbound",     "purchase",       "bought",       "shopping", "card payment", "atm",
    "transfer out", "rent",           "mortgage",     "loan",     "insurance",    "tax",
    "bill",         "subscription",   "membership",   "repayment"};

// Trimmed, ASCII letters lower-cased, every run of white space one blank.
// White space is Unicode's (a no-break space from a bank export counts).
[[nodiscard]] std::string _norm(std::string_view text);
// Trimmed of Unicode white space at both ends.
[[nodiscard]] std::string_view _trim(std::string_view text);
[[nodiscard]] bool _is_blank(std::string_view text);
// ASCII letters lower-cased, the rest unchanged: names compared this way
// match exactly when SQLite's NOCASE collation says they are equal.
[[nodiscard]] std::string _fold_case(std::string_view text);

[[nodiscard]] std::optional<Pence> _signed_pence(const ParsedRow& row);
[[nodiscard]] std::optional<Direction> _description_hint(std::string_view text);
[[nodiscard]] std::optional<Direction> _row_direction_hint(const ParsedRow& row);
// 1: debit and credit columns as their headers name them; -1: swapped.
[[nodiscard]] int _detect_debit_credit_orientation(const std::vector<ParsedRow>& rows);

}  // namespace import_detail
}  // namespace hb::ledger
