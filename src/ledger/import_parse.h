#pragma once
// Reading a bank statement: the CSV text becomes parsed rows in the ledger's
// own terms (a date, a signed amount in pence for the account imported into,
// a memo, a payee name and the raw cells of the recognised columns). Nothing
// is guessed: what cannot be read is left absent for the planner to report.
// Writes nothing and needs no database.
#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/money.h"
#include "ledger/qif.h"
#include "ledger/statement_text.h"

namespace hb::ledger {

// The canonical fields a column can supply, in the order headers are tried.
// `fee` is a charge taken on top of the amount (a column of its own in some
// card and app-bank exports).
enum class Field { date, amount, debit, credit, memo, payee, category, type, tags, fee };
inline constexpr std::size_t FIELD_COUNT = 10;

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
// "account name" is not here: in a statement it names the holder's own
// account, the same on every row, never the other party.
inline constexpr std::string_view payee[] = {"payee", "counterparty", "merchant", "beneficiary",
                                             "name",  "recipient",    "company",  "counter party"};
inline constexpr std::string_view category[] = {"category", "category name", "classification", "group"};
inline constexpr std::string_view type[] = {"type", "transaction type", "txn type", "code", "method"};
inline constexpr std::string_view tags[] = {"tags", "tag", "labels", "keywords"};
}  // namespace header_alias

struct FieldAliases {
  Field field;
  std::span<const std::string_view> headers = {};
};

inline constexpr std::array<FieldAliases, 9> HEADER_ALIASES{{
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

// Headers read only for fields that HEADER_ALIASES left without a column, so
// a file those lists read keeps its mapping exactly.
namespace extra_header_alias {
inline constexpr std::string_view date[] = {"date processed", "entry date", "transactiondate", "created",
                                            "transaction posted date"};
inline constexpr std::string_view type[] = {"dr/cr", "cr/dr", "debit/credit", "credit/debit"};
inline constexpr std::string_view fee[] = {"fee", "fees", "fee amount"};
}  // namespace extra_header_alias

inline constexpr std::array<FieldAliases, 3> EXTRA_HEADER_ALIASES{{
    {Field::date, extra_header_alias::date},
    {Field::type, extra_header_alias::type},
    {Field::fee, extra_header_alias::fee},
}};

// Columns that describe the holder's own account: never the payee, memo or
// category of a row, whatever else they resemble.
inline constexpr std::array<std::string_view, 9> HOLDER_COLUMNS{
    "account name",    "account number",    "sort code",
    "balance",         "account",           "account balance",
    "running balance", "available balance", "sort code and account number"};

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
  bool amount_too_large = false;                   // no pence: an amount cell is beyond the limit
  std::string fitid = {};                          // the bank's own id for the row (OFX), or empty

  [[nodiscard]] const std::optional<std::string>& cell(Field field) const {
    return cells[static_cast<std::size_t>(field)];
  }
  // The cell's text, empty when the file has no such column.
  [[nodiscard]] std::string_view text(Field field) const {
    const auto& c = cell(field);
    return c ? std::string_view(*c) : std::string_view();
  }
};

// A statement file's format, told by its content.
enum class StatementFormat { csv, ofx, qif };

// What the reader did beyond reading a UTF-8, comma-separated file whose
// first line is its header: the user checks these in the preview.
struct ReadFacts {
  StatementFormat format = StatementFormat::csv;
  // OFX and QIF: what was read ("OFX 1.02, 1 statement, account ending
  // 4321, 38 transactions, bank balance £1,234.56 on 2026-03-31").
  std::string source = {};
  std::int64_t statements = 1;  // statements (OFX) or accounts (QIF) in the file
  // The balance the bank gives with the statement, and its date.
  std::optional<Pence> bank_balance = std::nullopt;
  std::string bank_balance_date = {};
  // QIF: the day/month order read, and whether the file's own dates settled it.
  std::optional<DayOrder> day_order = std::nullopt;
  bool day_order_from_file = false;
  TextEncoding encoding = TextEncoding::utf8;
  char delimiter = ',';
  std::int64_t lines_skipped = 0;      // lines above the header row
  bool no_header = false;              // columns taken from their contents
  bool blocks = false;                 // "Date:" / "Amount:" blocks, one per transaction
  std::int64_t pending_rows = 0;       // rows dated "Pending", left out
  std::int64_t balance_rows = 0;       // zero opening/closing balance lines, left out
  bool columns_swapped = false;        // paid in / paid out read the other way round
  bool card_charges_positive = false;  // a card statement's charges were plus: signs turned
  bool decimal_comma = false;          // amounts read with a comma as the decimal point
  bool credits_marked = false;         // unsigned amounts: those marked CR money in, the rest out
  bool card_columns_swapped = false;   // a headerless card statement's columns: charges out, payments in
  // Set by the planner: lines identical to another line of the file, each
  // counted as a transaction of its own, in how many sets, and how many new.
  std::int64_t identical_lines = 0;
  std::int64_t identical_sets = 0;
  std::int64_t identical_new = 0;

  auto operator<=>(const ReadFacts&) const = default;
};

// One line telling the user what ReadFacts says, or "" in the plain case.
[[nodiscard]] std::string read_note(const ReadFacts& facts);

struct ParsedStatement {
  std::vector<ParsedRow> rows = {};  // file order
  HeaderMapping mapping = {};
  ReadFacts facts = {};
};

struct ReadOptions {
  bool flip_signs = false;
  // The account is a credit or store card: an amount column written the
  // card issuer's way (charges plus) is turned when the rows' words show it.
  bool is_card = false;
  // OFX and QIF files holding several statements or accounts: the one read.
  std::size_t statement = 0;
  // QIF: the day/month order when the file's dates do not settle it.
  std::optional<DayOrder> day_order = std::nullopt;
};

// Records searched for the header row, and read to infer the columns of a
// file with none. Nothing beyond them is read before the rows themselves.
inline constexpr std::size_t HEADER_SEARCH_RECORDS = 20;

// Most data rows one statement may hold; a larger file is refused rather
// than held in memory (a household statement is a few thousand rows).
inline constexpr std::size_t MAX_STATEMENT_ROWS = 100'000;

[[nodiscard]] HeaderMapping map_headers(std::span<const std::string> headers);
// map_headers, then EXTRA_HEADER_ALIASES for the fields still missing;
// HOLDER_COLUMNS are never mapped.
[[nodiscard]] HeaderMapping map_statement_headers(std::span<const std::string> headers);

// YYYY-MM-DD, or nothing when the text is not one of DATE_FORMATS naming a
// real day.
[[nodiscard]] std::optional<std::string> parse_date(std::string_view text);

// Pence; "(45.60)" is money out whatever its own sign. Unreadable gives
// nothing, never an error.
[[nodiscard]] std::optional<Pence> parse_amount(std::string_view text);

// parse_date, and beyond it the forms bank exports write: month names
// ("02 Mar 2026", "12-Mar-2026", "10 Mar 26", "Mar 2, 2019") and a date
// followed by a time of day and zone ("2026-03-01T09:12:40Z"): the date part.
[[nodiscard]] std::optional<std::string> parse_statement_date(std::string_view text);

// parse_amount, and beyond it: a space after the sign ("+ £1,100.00"), a
// trailing CR (money in) or DR (money out), a leading apostrophe.
// With `decimal_comma` the comma is the decimal point and a point groups
// thousands ("1.234,56"), as in a statement written that way throughout.
[[nodiscard]] std::optional<Pence> parse_statement_amount(std::string_view text, bool decimal_comma = false);

// Whether parse_statement_amount refused the text only because the amount is
// beyond MAX_AMOUNT_PENCE.
[[nodiscard]] bool statement_amount_too_large(std::string_view text, bool decimal_comma = false);

// +1 when the cell reads only with a decimal comma ("-1,50"), -1 when it
// reads only with a decimal point ("1.50", "1,234"), 0 when both or neither.
[[nodiscard]] int decimal_comma_vote(std::string_view text);

// Parses a statement given as decoded text or as the file's raw bytes (see
// decode_statement). The rules for a header on the first line come first;
// only where they find no date and amount columns is the header looked for
// further down, the delimiter changed, the columns inferred, or blocks read.
// Throws hb::ledger::Error when the CSV reader refuses the text or the
// statement is larger than MAX_STATEMENT_ROWS.
[[nodiscard]] ParsedStatement read_rows(std::string_view text, const ReadOptions& options);

// read_rows one row at a time, for statements too large to hold twice: each
// row goes to `each` as soon as it is read, its pence signed as the columns
// give them; `sign` (1 or -1), known only at the end, is the orientation the
// rows' words showed times the user's flip, to be applied to every pence.
struct StreamedStatement {
  HeaderMapping mapping = {};
  ReadFacts facts = {};
  int sign = 1;
};
StreamedStatement read_rows_each(std::string_view text, const ReadOptions& options,
                                 const std::function<void(ParsedRow&)>& each);
[[nodiscard]] ParsedStatement read_rows(std::string_view text, bool flip_signs = false);

// CSV, OFX/QFX or QIF, by the file's content: an OFX header or <OFX> tag,
// a QIF first line starting with '!'; anything else is read as CSV.
[[nodiscard]] StatementFormat detect_statement_format(std::string_view bytes);
[[nodiscard]] std::string_view format_name(StatementFormat format);  // "CSV", "OFX", "QIF"

// Steps of reading a statement, exposed for tests and for the planner.
namespace import_detail {

// read_rows_each for a CSV file; read_rows_each picks the reader by format.
StreamedStatement _read_csv_rows_each(std::string_view raw, const ReadOptions& options,
                                      const std::function<void(ParsedRow&)>& each);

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
// Length in bytes of the Unicode white-space character at text[i], or 0.
[[nodiscard]] std::size_t _space_length(std::string_view text, std::size_t i);
// _norm, less a currency named at the end of a header ("Paid Out (GBP)").
[[nodiscard]] std::string _header_norm(std::string_view text);
// Trimmed of Unicode white space at both ends.
[[nodiscard]] std::string_view _trim(std::string_view text);
[[nodiscard]] bool _is_blank(std::string_view text);
// ASCII letters lower-cased, the rest unchanged: names compared this way
// match exactly when SQLite's NOCASE collation says they are equal.
[[nodiscard]] std::string _fold_case(std::string_view text);

[[nodiscard]] std::optional<Pence> _signed_pence(const ParsedRow& row, const ReadFacts& facts = {});
[[nodiscard]] std::optional<Direction> _description_hint(std::string_view text);
[[nodiscard]] std::optional<Direction> _row_direction_hint(const ParsedRow& row);
// Votes on a file's sense, one row at a time.
struct OrientationVotes {
  int standard = 0;
  int swapped = 0;
  // -1 when at least two votes were cast and most say swapped; else 1.
  [[nodiscard]] int answer() const;
};
void _vote_debit_credit(const ParsedRow& row, OrientationVotes& votes);
void _vote_card(const ParsedRow& row, OrientationVotes& votes);
// 1: debit and credit columns as their headers name them; -1: swapped.
[[nodiscard]] int _detect_debit_credit_orientation(const std::vector<ParsedRow>& rows);
// 1: a card statement's amounts signed for the account; -1: the issuer's way.
[[nodiscard]] int _detect_card_orientation(const std::vector<ParsedRow>& rows);

// The columns of a file with no header, from the cells of its first records;
// empty when they do not read as transactions.
[[nodiscard]] HeaderMapping _infer_columns(const std::vector<std::vector<std::string>>& records);

}  // namespace import_detail
}  // namespace hb::ledger
