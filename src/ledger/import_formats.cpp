// The statement formats besides CSV, read into the same rows the CSV reader
// gives the planner, so an OFX or QIF statement is previewed, checked for
// duplicates, categorised and written exactly as a CSV one.
#include <algorithm>

#include "ledger/csv.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/ofx.h"
#include "ledger/qif.h"
#include "ledger/quote.h"

namespace hb::ledger {
namespace {

// Where the rows' cells sit: an OFX or QIF row has no columns, but the
// planner and the screens read the same fields as for a CSV file.
const HeaderMapping SOURCE_MAPPING{
    {Field::date, 0}, {Field::amount, 1}, {Field::memo, 2}, {Field::payee, 3}, {Field::category, 4}};

// The row's cells are indexed by each Field's numeric value, which is also the slot that
// SOURCE_MAPPING gives that field.
void set_cell(ParsedRow& row, Field field, std::string text) {
  row.cells[static_cast<std::size_t>(field)] = std::move(text);
}

// Only exactly one takes the singular: 1 gives "1 statement", while 0 gives "0 statements".
std::string plural(std::int64_t n, const char* one, const char* many) {
  return std::to_string(n) + " " + (n == 1 ? one : many);
}

// The chosen index counts from zero but is shown counting from one: with chosen 2 and count 2, the
// text reads "the file holds 2 statement(s); there is no number 3".
std::string choose_refusal(std::size_t chosen, std::size_t count, const char* what) {
  return "the file holds " + std::to_string(count) + " " + what + "; there is no number " +
         std::to_string(chosen + 1);
}

// Passes each transaction of the statement picked by options.statement to `each` as read_ofx finds
// it, then builds the summary from the head. If the index is out of range, no row matches, so
// `each` is never called before the refusal.
StreamedStatement read_ofx_rows(std::string_view raw, const ReadOptions& options,
                                const std::function<void(ParsedRow&)>& each) {
  StreamedStatement result;
  result.mapping = SOURCE_MAPPING;
  const OfxHead head = read_ofx(raw, [&](std::size_t statement, OfxTransaction& t) {
    if (statement != options.statement) return;
    ParsedRow row;
    row.n = t.line;
    row.date = std::move(t.date);
    row.pence = t.pence;
    // The payee falls back to the memo. This must run before t.name and t.memo are moved into the
    // cells below, or it would read emptied strings.
    row.payee_name = !t.name.empty() ? t.name : t.memo;
    row.fitid = std::move(t.fitid);
    set_cell(row, Field::date, std::move(t.date_text));
    set_cell(row, Field::amount, std::move(t.amount_text));
    set_cell(row, Field::memo, std::move(t.memo));
    set_cell(row, Field::payee, std::move(t.name));
    each(row);
  });
  // The statement count is known only once the whole file has been read, so the index can be
  // checked only here.
  if (options.statement >= head.statements.size()) {
    throw Error(choose_refusal(options.statement, head.statements.size(), "statement(s)"));
  }
  const OfxStatement& s = head.statements[options.statement];
  ReadFacts& f = result.facts;
  f.format = StatementFormat::ofx;
  f.encoding = head.encoding;
  f.statements = static_cast<std::int64_t>(head.statements.size());
  f.bank_balance = s.ledger_balance;
  f.bank_balance_date = s.balance_date.value_or("");
  // For example, version "102", two statements with the second picked, a card with an account id
  // and 12 transactions gives "OFX 102, 2 statements; statement 2: credit card ending <last four>,
  // 12 transactions".
  std::string text = "OFX" + (head.version.empty() ? std::string() : " " + head.version) + ", " +
                     plural(f.statements, "statement", "statements");
  text +=
      f.statements > 1 ? "; statement " + std::to_string(options.statement + 1) + ": " : std::string(", ");
  const char* what = s.credit_card ? "credit card" : "account";
  if (!s.account_id.empty()) {
    text += std::string(what) + " ending " + account_last_four(s.account_id) + ", ";
  } else if (s.credit_card) {
    text += "credit card, ";
  }
  text += plural(s.transactions, "transaction", "transactions");
  if (s.ledger_balance) {
    text += ", bank balance " + pence_to_str(*s.ledger_balance);
    if (s.balance_date) text += " on " + *s.balance_date;
  }
  // A currency is named only when the file states one other than GBP.
  if (!s.currency.empty() && s.currency != "GBP") text += ", in " + s.currency;
  if (head.investment_sections > 0) {
    text += "; " + plural(head.investment_sections, "investment section", "investment sections") + " skipped";
  }
  f.source = text + ".";
  // The rows already passed to `each` keep their own signs. The -1 tells the caller to negate
  // them, as read_rows does after the stream ends.
  if (options.flip_signs) result.sign = -1;
  return result;
}

// Works like the OFX reader, with QIF accounts in place of statements. The user's day order is
// handed to read_qif, which reports the order it finally used.
StreamedStatement read_qif_rows(std::string_view raw, const ReadOptions& options,
                                const std::function<void(ParsedRow&)>& each) {
  StreamedStatement result;
  result.mapping = SOURCE_MAPPING;
  const QifHead head =
      read_qif(raw, {.order = options.day_order}, [&](std::size_t account, QifTransaction& t) {
        if (account != options.statement) return;
        ParsedRow row;
        row.n = t.line;
        // t.date is copied, not moved, because the date cell below needs it too.
        row.date = t.date;
        row.pence = t.pence;
        // Set before the memo and payee are moved into the cells.
        row.payee_name = !t.payee.empty() ? t.payee : t.memo;
        set_cell(row, Field::date, t.date);
        set_cell(row, Field::amount, pence_to_str(t.pence, false));
        set_cell(row, Field::memo, std::move(t.memo));
        set_cell(row, Field::payee, std::move(t.payee));
        // A split row's parts are in several categories: none is the row's.
        set_cell(row, Field::category, t.splits.empty() ? std::move(t.category) : std::string());
        each(row);
      });
  if (options.statement >= head.accounts.size()) {
    throw Error(choose_refusal(options.statement, head.accounts.size(), "account(s)"));
  }
  const QifAccount& a = head.accounts[options.statement];
  ReadFacts& f = result.facts;
  f.format = StatementFormat::qif;
  f.encoding = head.encoding;
  f.statements = static_cast<std::int64_t>(head.accounts.size());
  f.day_order = head.order;
  f.day_order_from_file = head.order_from_file;
  std::string text = "QIF, " + plural(f.statements, "account", "accounts");
  if (!a.name.empty()) text += "; account " + hb::quoted(a.name) + " (" + a.type + ")";
  text +=
      ", " + plural(a.transactions, "transaction", "transactions") + " summing to " + pence_to_str(a.total);
  // When the file's own dates cannot settle the order, the summary says the order was assumed and
  // can be switched.
  text += std::string(", dates read ") + (head.order == DayOrder::day_first ? "day first" : "month first") +
          (head.order_from_file ? "" : " (the file's dates cannot tell: switch if wrong)");
  if (head.skipped_sections > 0) {
    text += "; " +
            plural(head.skipped_sections, "investment or list section", "investment or list sections") +
            " skipped";
  }
  f.source = text + ".";
  if (options.flip_signs) result.sign = -1;
  return result;
}

// Only the text's head is folded, so `prefix` must already be lower-case ASCII. Text shorter than
// the prefix never matches.
bool starts_with_folded(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  return import_detail::_fold_case(text.substr(0, prefix.size())) == prefix;
}

}  // namespace

StatementFormat detect_statement_format(std::string_view bytes) {
  std::string storage;
  // The first few kilobytes decide; a UTF-16 file is decoded to look.
  const std::string_view start = bytes.substr(0, 4096);
  std::string_view text = start;
  try {
    // An odd-length head loses its last byte so that a cut at 4096 does not leave half a UTF-16
    // unit. If decoding fails, the raw bytes are inspected instead.
    text = statement_text_detail::decode_view(start.size() % 2 ? start.substr(0, start.size() - 1) : start,
                                              storage)
               .text;
  } catch (const Error&) {
    text = start;
  }
  text = import_detail::_trim(csv::strip_bom(text));
  // Covers an "OFXHEADER" header line or a bare "<OFX>" root. XML OFX starts with "<?xml", so its
  // whole folded head is searched for "<?ofx" or "<ofx>".
  if (starts_with_folded(text, "ofxheader") || starts_with_folded(text, "<ofx>")) return StatementFormat::ofx;
  if (starts_with_folded(text, "<?xml")) {
    const std::string folded = import_detail::_fold_case(text);
    if (folded.find("<?ofx") != std::string::npos || folded.find("<ofx>") != std::string::npos) {
      return StatementFormat::ofx;
    }
  }
  // A QIF file opens with one of these "!" directive lines. Anything else, including empty or
  // undecodable input, is read as CSV.
  if (starts_with_folded(text, "!type:") || starts_with_folded(text, "!option:") ||
      starts_with_folded(text, "!account") || starts_with_folded(text, "!clear:")) {
    return StatementFormat::qif;
  }
  return StatementFormat::csv;
}

// The csv case breaks to the shared return, so any value not listed also reads "CSV".
std::string_view format_name(StatementFormat format) {
  switch (format) {
    case StatementFormat::ofx:
      return "OFX";
    case StatementFormat::qif:
      return "QIF";
    case StatementFormat::csv:
      break;
  }
  return "CSV";
}

// Only the head of the input decides the format. The OFX and QIF readers get the raw bytes, and
// the CSV reader decodes them itself.
StreamedStatement read_rows_each(std::string_view raw, const ReadOptions& options,
                                 const std::function<void(ParsedRow&)>& each) {
  switch (detect_statement_format(raw)) {
    case StatementFormat::ofx:
      return read_ofx_rows(raw, options, each);
    case StatementFormat::qif:
      return read_qif_rows(raw, options, each);
    case StatementFormat::csv:
      break;
  }
  return import_detail::_read_csv_rows_each(raw, options, each);
}

}  // namespace hb::ledger
