/*
 * Reads QIF text in two passes. First, vote_order scans every D line to settle whether dates are
 * day-first or month-first, and read_qif refuses a file whose dates prove both. Then Reader walks
 * the lines again: each "!" header switches the section, field lines build the open record, and
 * the record closes at "^", at the next header or at the end of the text. Account blocks choose
 * which entry of head.accounts later transactions count into, and category blocks add to
 * head.categories. Each finished transaction is checked, totalled into its account and handed to
 * the callback with that account's index.
 */
#include "ledger/qif.h"

#include <algorithm>
#include <array>
#include <utility>

#include "ledger/csv.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/import_parse.h"
#include "ledger/quote.h"

namespace hb::ledger {
namespace qif_detail {
namespace {

bool is_digit(char c) { return c >= '0' && c <= '9'; }

}  // namespace

// Splits the text into three digit fields at '/', '-', '.' or an apostrophe, ignoring spaces. A
// four-digit first field means year first, giving a = month and b = day. Otherwise the year comes
// last, and a one- or two-digit year gets a century: "1/2'24" gives a=1, b=2, year 2024, and
// "1/2/85" gives year 1985.
std::optional<DateParts> _date_parts(std::string_view text) {
  // "01/02/2024", "1/2'24", "1/ 2' 4", "01.02.2024", "01-02-2024", "2024-02-01".
  std::array<std::string, 3> fields;
  std::size_t at = 0;
  bool apostrophe = false;
  for (const char c : text) {
    if (c == ' ') continue;
    if (is_digit(c)) {
      // A fifth digit in any field makes the whole text unreadable, so std::stoi below only ever
      // sees up to four digits.
      if (fields[at].size() >= 4) return std::nullopt;
      fields[at].push_back(c);
      continue;
    }
    if (c != '/' && c != '-' && c != '.' && c != '\'') return std::nullopt;
    // A separator with nothing before it, such as "1//2", or a third separator is refused.
    if (fields[at].empty() || at == 2) return std::nullopt;
    if (c == '\'') apostrophe = true;
    ++at;
  }
  // Exactly two separators and a non-empty last field are needed, so "1/2" and "1/2/" give
  // nothing.
  if (at != 2 || fields[2].empty()) return std::nullopt;
  const auto number = [](const std::string& s) { return std::stoi(s); };
  DateParts parts;
  if (fields[0].size() == 4) {
    if (fields[1].size() > 2 || fields[2].size() > 2) return std::nullopt;
    parts = {number(fields[1]), number(fields[2]), number(fields[0]), true};
    return parts;
  }
  // A three-digit last field is refused: it gets no century and is not a full year either.
  if (fields[0].size() > 2 || fields[1].size() > 2 || fields[2].size() == 3) return std::nullopt;
  int year = number(fields[2]);
  if (fields[2].size() <= 2) {
    // An apostrophe marks this century; otherwise 69-99 are the last one.
    year += apostrophe || year < 69 ? 2000 : 1900;
  }
  parts = {number(fields[0]), number(fields[1]), year, false};
  return parts;
}

// Year-first dates are always read as month then day, whatever the order. For the others,
// "13/01/2024" under day_first gives a=13 as the day and "2024-01-13", while under month_first it
// is month 13 and gives nothing. A day past the month's end, such as "31/02/2024", also gives
// nothing.
std::optional<std::string> _qif_date(std::string_view text, DayOrder order) {
  const auto parts = _date_parts(text);
  if (!parts) return std::nullopt;
  const bool month_first = parts->year_first || order == DayOrder::month_first;
  const int month = month_first ? parts->a : parts->b;
  const int day = month_first ? parts->b : parts->a;
  if (parts->year < 1 || month < 1 || month > 12 || day < 1 ||
      day > dates::days_in_month(parts->year, month)) {
    return std::nullopt;
  }
  return dates::format_iso({parts->year, month, day});
}

}  // namespace qif_detail

namespace {

using import_detail::_trim;
using qif_detail::_date_parts;
using qif_detail::_qif_date;

// The transaction sections a household file holds.
constexpr std::array<std::string_view, 5> TRANSACTION_TYPES{"Bank", "CCard", "Cash", "Oth A", "Oth L"};
// Sections read past: their records are not transactions of these accounts.
constexpr std::array<std::string_view, 6> SKIPPED_TYPES{"Invst",   "Memorized", "Prices",
                                                        "Invoice", "Security",  "Budget"};

// Every name comparison in this file goes through this fold, so section names, account names and
// the opening-balance payee match in any letter case.
std::string lower(std::string_view s) { return import_detail::_fold_case(s); }

// Returns the list's own spelling, so "!Type:bank" stores "Bank" as the account type.
template <std::size_t N>
std::optional<std::string_view> find_type(const std::array<std::string_view, N>& types,
                                          std::string_view name) {
  for (const std::string_view t : types) {
    if (lower(t) == lower(name)) return t;
  }
  return std::nullopt;
}

std::string line_text(std::int64_t line) { return "line " + std::to_string(line) + ": "; }

// Lines of the text with their numbers; a line's trailing white space dropped.
class Lines {
 public:
  explicit Lines(std::string_view text) : text_(text) {}
  // Ends a line at CR, LF or CRLF. Numbers start at 1 and count blank lines too, so the numbers in
  // errors count every line of the text. Text that ends with a line break yields no extra empty
  // line.
  bool next(std::string_view& line) {
    if (pos_ >= text_.size()) return false;
    std::size_t end = text_.find_first_of("\r\n", pos_);
    if (end == std::string_view::npos) end = text_.size();
    line = _trim(text_.substr(pos_, end - pos_));
    // A CRLF pair is stepped over as one break, so it is not counted as two lines.
    pos_ = end + ((end + 1 < text_.size() && text_[end] == '\r' && text_[end + 1] == '\n') ? 2 : 1);
    ++number_;
    // The length limit is checked after trimming, and the error names the line just counted.
    if (line.size() > csv::MAX_FIELD_BYTES) {
      throw Error(line_text(number_) + "longer than " + std::to_string(csv::MAX_FIELD_BYTES) + " bytes");
    }
    return true;
  }
  [[nodiscard]] std::int64_t number() const { return number_; }

 private:
  std::string_view text_;
  std::size_t pos_ = 0;
  std::int64_t number_ = 0;
};

// The day/month order the file's own dates settle: a first number over 12
// can only be a day, a second one over 12 only a day too.
struct OrderVote {
  // Lines of the first date whose first number is over 12 (proof of day first) and of the first
  // whose second number is over 12 (proof of month first). Only the first of each kind is kept.
  std::optional<std::int64_t> day_first_line;
  std::optional<std::int64_t> month_first_line;
};

OrderVote vote_order(std::string_view text) {
  OrderVote vote;
  Lines lines(text);
  std::string_view line;
  while (lines.next(line)) {
    if (line.empty() || line.front() != 'D') continue;
    const auto parts = _date_parts(line.substr(1));
    if (!parts || parts->year_first) continue;
    if (parts->a > 12 && !vote.day_first_line) vote.day_first_line = lines.number();
    if (parts->b > 12 && !vote.month_first_line) vote.month_first_line = lines.number();
  }
  return vote;
}

// An amount beyond MAX_AMOUNT_PENCE either way is treated as unreadable, so the caller reports it
// with the same error.
std::optional<Pence> amount(std::string_view text) {
  const auto pence = parse_amount(text);
  if (!pence || *pence > MAX_AMOUNT_PENCE || *pence < -MAX_AMOUNT_PENCE) return std::nullopt;
  return pence;
}

// "Groceries/Household" is category and class; "[Savings]" an account.
void read_category(std::string_view text, std::string& category, std::optional<std::string>& account) {
  text = _trim(text);
  // "[Savings]" or "[Savings]/Home" sets only the transfer account and leaves the category alone.
  // A "[" with no "]" falls through and is read as a category. Otherwise the class after the first
  // '/' is dropped, so "Food:Groceries/Home" gives "Food:Groceries".
  if (text.size() >= 2 && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close != std::string_view::npos) {
      account = std::string(_trim(text.substr(1, close - 1)));
      return;
    }
  }
  category = std::string(_trim(text.substr(0, text.find('/'))));
}

// Holds the state of one pass: the section, the index of the current account, and the record being
// built. record_line_ is set while a record is open, from its first field line until end_record.
class Reader {
 public:
  // Keeps head and each by reference, so both must outlive run; read_qif uses the Reader only as a
  // temporary.
  Reader(QifHead& head, const std::function<void(std::size_t, QifTransaction&)>& each)
      : head_(head), each_(each) {}

  void run(std::string_view text) {
    Lines lines(text);
    std::string_view line;
    while (lines.next(line)) {
      const std::int64_t n = lines.number();
      if (line.empty()) continue;
      if (line.front() == '!') {
        header(line, n);
        continue;
      }
      // A field or "^" line before any header throws.
      if (section_ == Section::none) throw Error(line_text(n) + "a record before any !Type line");
      if (line.front() == '^') {
        end_record(n);
        continue;
      }
      // A record's line is its first field line. It is used in the record's errors and stored as
      // QifTransaction::line.
      if (!record_line_) record_line_ = n;
      field(line.front(), line.substr(1), n);
    }
    // A last record with no closing "^" is still kept.
    if (record_line_) end_record(lines.number());
    // Counted across all accounts, so a file of only account and category lists is refused.
    std::int64_t total = 0;
    for (const QifAccount& a : head_.accounts) total += a.transactions;
    if (total == 0) throw Error("the QIF file holds no transactions");
  }

 private:
  // Class lists and the skipped section types all become ignored, and their field lines are read
  // and dropped.
  enum class Section { none, transactions, account, categories, ignored };

  void header(std::string_view line, std::int64_t n) {
    // Any open record is closed first, under the section it was written in.
    if (record_line_) end_record(n);
    const std::string l = lower(line);
    if (l.starts_with("!type:")) {
      const std::string_view name = _trim(line.substr(6));
      if (const auto type = find_type(TRANSACTION_TYPES, name)) {
        section_ = Section::transactions;
        // A bank's download has no !Account block, so its first transaction section creates one
        // unnamed account. Later sections with no !Account before them add to whichever account is
        // current.
        if (!account_) account_ = account_index("", *type, n);
        // An account whose !Account block gave no T line takes its type from the section.
        if (head_.accounts[*account_].type.empty()) head_.accounts[*account_].type = std::string(*type);
      } else if (lower(name) == "cat") {
        section_ = Section::categories;
      } else if (lower(name) == "class" || find_type(SKIPPED_TYPES, name)) {
        if (lower(name) != "class") ++head_.skipped_sections;
        section_ = Section::ignored;
      } else {
        throw Error(line_text(n) + "unknown section " + hb::quoted(std::string(line)));
      }
    } else if (l == "!account") {
      section_ = Section::account;
    } else if (l.starts_with("!option:") || l.starts_with("!clear:")) {
      // AutoSwitch lists accounts without transactions; nothing to keep from it.
      if (l == "!option:autoswitch") listing_ = true;
      if (l == "!clear:autoswitch") listing_ = false;
    } else {
      throw Error(line_text(n) + "unknown header " + hb::quoted(std::string(line)));
    }
  }

  // Finds an account by name in any letter case, or appends it at its first appearance. An account
  // met twice keeps the type and line it was first given.
  std::size_t account_index(const std::string& name, std::string_view type, std::int64_t n) {
    for (std::size_t i = 0; i < head_.accounts.size(); ++i) {
      if (lower(head_.accounts[i].name) == lower(name)) return i;
    }
    head_.accounts.push_back({.name = name, .type = std::string(type), .line = n});
    return head_.accounts.size() - 1;
  }

  void field(char code, std::string_view value, std::int64_t n) {
    value = _trim(value);
    switch (section_) {
      case Section::account:
        if (code == 'N') account_name_ = std::string(value);
        if (code == 'T') account_type_ = std::string(value);
        return;
      case Section::categories:
        if (code == 'N') category_.name = std::string(value);
        if (code == 'I') category_.income = true;
        return;
      case Section::transactions:
        transaction_field(code, value, n);
        return;
      default:
        return;
    }
  }

  void transaction_field(char code, std::string_view value, std::int64_t n) {
    QifTransaction& t = transaction_;
    switch (code) {
      case 'D': {
        const auto date = _qif_date(value, head_.order);
        if (!date) throw Error(line_text(n) + "cannot read the date " + hb::quoted(std::string(value)));
        t.date = *date;
        date_seen_ = true;
        return;
      }
      case 'T':
      // T and U both set the amount, so whichever of them comes last in the record wins.
      case 'U': {
        const auto pence = amount(value);
        if (!pence) throw Error(line_text(n) + "cannot read the amount " + hb::quoted(std::string(value)));
        t.pence = *pence;
        amount_seen_ = true;
        return;
      }
      case 'P':
        t.payee = std::string(value);
        return;
      case 'M':
        t.memo = std::string(value);
        return;
      case 'N':
        t.number = std::string(value);
        return;
      case 'C':
        // Any cleared mark at all, such as "*" or "X", counts as cleared.
        t.cleared = !value.empty();
        return;
      case 'L':
        read_category(value, t.category, t.transfer_account);
        return;
      case 'S':
        // S opens a new split; E and $ fill in the last one, so they must follow their S. An E
        // before any S is dropped.
        t.splits.emplace_back();
        read_category(value, t.splits.back().category, t.splits.back().transfer_account);
        return;
      case 'E':
        if (!t.splits.empty()) t.splits.back().memo = std::string(value);
        return;
      case '$': {
        const auto pence = amount(value);
        if (!pence || t.splits.empty()) {
          throw Error(line_text(n) + "cannot read the split amount " + hb::quoted(std::string(value)));
        }
        t.splits.back().pence = *pence;
        return;
      }
      default:
        return;  // address lines, reminders, and the like
    }
  }

  // Outside an AutoSwitch listing, a named !Account block becomes the current account. Inside one,
  // the account is only registered. A block with no name changes nothing.
  void end_record(std::int64_t n) {
    const std::int64_t start = record_line_.value_or(n);
    record_line_.reset();
    if (section_ == Section::account) {
      if (!listing_ && !account_name_.empty()) account_ = account_index(account_name_, account_type_, start);
      if (listing_ && !account_name_.empty()) (void)account_index(account_name_, account_type_, start);
      account_name_.clear();
      account_type_.clear();
      return;
    }
    if (section_ == Section::categories) {
      if (!category_.name.empty()) head_.categories.push_back(std::move(category_));
      category_ = {};
      return;
    }
    if (section_ != Section::transactions) return;
    QifTransaction t = std::move(transaction_);
    transaction_ = {};
    // The flags are needed because an empty date and a zero amount are both valid values and
    // cannot show that a field was absent.
    const bool had_date = std::exchange(date_seen_, false);
    const bool had_amount = std::exchange(amount_seen_, false);
    if (!had_date) throw Error(line_text(start) + "a transaction without a date");
    if (!had_amount) throw Error(line_text(start) + "a transaction without an amount");
    t.line = start;
    // Split amounts must add up exactly to the row. A row of -1250 with splits -1000 and -250
    // passes; splits of -1000 and -200 throw.
    if (!t.splits.empty()) {
      Pence sum = 0;
      for (const QifSplit& s : t.splits) sum = add_pence(sum, s.pence);
      if (sum != t.pence) {
        throw Error(line_text(start) + "the split parts add up to " + pence_to_str(sum) + ", not the row's " +
                    pence_to_str(t.pence));
      }
    }
    // account_ is always set here, because entering a transaction section sets it when it is
    // empty.
    QifAccount& account = head_.accounts[*account_];
    // An "Opening Balance" payee whose L[...] names the current account is its opening balance. In
    // an unnamed account any bracketed name qualifies. The row is still counted and handed on, but
    // no longer as a transfer, and a later such row replaces the balance.
    t.opening_balance = lower(t.payee) == "opening balance" && t.transfer_account &&
                        (account.name.empty() || lower(*t.transfer_account) == lower(account.name));
    if (t.opening_balance) {
      account.opening_balance = t.pence;
      t.transfer_account.reset();
    }
    // The row cap covers the whole file, across every account.
    if (++total_ > MAX_STATEMENT_ROWS) {
      throw Error("the file has more than " + std::to_string(MAX_STATEMENT_ROWS) +
                  " transactions — split it into smaller files");
    }
    ++account.transactions;
    account.total = add_pence(account.total, t.pence);
    // The callback gets the transaction itself, not a copy, and may move from it.
    each_(*account_, t);
  }

  QifHead& head_;
  const std::function<void(std::size_t, QifTransaction&)>& each_;
  Section section_ = Section::none;
  bool listing_ = false;
  // Index into head_.accounts of the account that transactions count into; unset until the first
  // account block or transaction section.
  std::optional<std::size_t> account_;
  std::optional<std::int64_t> record_line_;
  std::string account_name_, account_type_;
  QifCategory category_;
  QifTransaction transaction_;
  bool date_seen_ = false, amount_seen_ = false;
  std::size_t total_ = 0;
};

}  // namespace

// Dates settled by the file override options.order, which otherwise applies; with neither, dates
// are day first.
QifHead read_qif(std::string_view bytes, const QifOptions& options,
                 const std::function<void(std::size_t, QifTransaction&)>& each) {
  QifHead head;
  std::string storage;
  const auto decoded = statement_text_detail::decode_view(bytes, storage);
  head.encoding = decoded.encoding;
  const OrderVote vote = vote_order(decoded.text);
  if (vote.day_first_line && vote.month_first_line) {
    throw Error(line_text(std::max(*vote.day_first_line, *vote.month_first_line)) +
                "the dates mix day-first and month-first order (see line " +
                std::to_string(std::min(*vote.day_first_line, *vote.month_first_line)) + ")");
  }
  head.order_from_file = vote.day_first_line || vote.month_first_line;
  head.order = vote.month_first_line ? DayOrder::month_first
               : vote.day_first_line ? DayOrder::day_first
                                     : options.order.value_or(DayOrder::day_first);
  // head.order must be settled before this point, because the reader converts every D line with
  // it.
  Reader(head, each).run(decoded.text);
  return head;
}

}  // namespace hb::ledger
