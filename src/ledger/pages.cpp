#include "ledger/pages.h"

#include <SQLiteCpp/Statement.h>

#include <algorithm>
#include <iterator>
#include <unordered_set>

#include "ledger/category_label_sql.h"
#include "ledger/error.h"

namespace hb::ledger {
namespace {

// Marks kept per listing before the oldest are dropped: enough for a long
// scroll, a few kilobytes at most.
constexpr std::size_t MARKS_KEPT = 4096;

// The rows a register shows, as a WHERE fragment over `transactions` (no
// outside text: every value is bound).
std::string register_filter(const RegisterView& view) {
  std::string where = "account_id = :account";
  if (view.hide_voided) where += " AND status <> 'void'";
  if (view.unreconciled_only) where += " AND cleared = 0";
  return where;
}

// The ids of `n` shown rows from `skip` rows below `from` (inclusive), or
// from the top when there is no such row, newest first. The id list is read
// from the index alone before any row is fetched whole.
std::string page_ids_sql(const std::string& where, bool from_mark) {
  return "SELECT id FROM transactions WHERE " + where +
         (from_mark ? " AND (date, id) <= (:mark_date, :mark_id)" : "") +
         " ORDER BY date DESC, id DESC LIMIT :n OFFSET :skip";
}

// A page's rows whole: `columns` of `transactions t`, its payee `p` and
// category `c`, and whatever `joins` adds, in the listing's order.
std::string page_sql(const char* columns, const std::string& where, bool from_mark, const char* joins) {
  return std::string("SELECT ") + columns + " FROM (" + page_ids_sql(where, from_mark) +
         ") page JOIN transactions t ON t.id = page.id " + joins +
         "LEFT JOIN payees p ON p.id = t.payee_id LEFT JOIN categories c ON c.id = t.category_id "
         "ORDER BY t.date DESC, t.id DESC";
}

template <class Key>
void bind_page(SQLite::Statement& st, const Key* mark, std::int64_t n, std::int64_t skip) {
  if (mark) {
    st.bind(":mark_date", mark->date);
    st.bind(":mark_id", mark->id);
  }
  st.bind(":n", n);
  st.bind(":skip", skip);
}

// The greatest key of `marks` at or before `position`.
template <class Value>
const Value* nearest(const std::map<std::int64_t, Value>& marks, std::int64_t position, std::int64_t& at) {
  auto it = marks.upper_bound(position);
  if (it == marks.begin()) return nullptr;
  --it;
  at = it->first;
  return &it->second;
}

template <class Value>
void keep(std::map<std::int64_t, Value>& marks, std::int64_t position, Value value) {
  if (marks.size() >= MARKS_KEPT) marks.clear();
  marks.insert_or_assign(position, std::move(value));
}

// A SUM query's figure (0 over no rows). SQLite refuses a sum past 64 bits
// rather than wrapping it; that is the ledger's own refusal.
Pence summed(SQLite::Statement& st) {
  try {
    st.executeStep();
  } catch (const SQLite::Exception& e) {
    if (std::string_view(e.what()) == "integer overflow") throw Error(TOTAL_TOO_LARGE);
    throw;
  }
  return st.getColumn(0).isNull() ? 0 : st.getColumn(0).getInt64();
}

}  // namespace

// ---- register ------------------------------------------------------------------

RegisterPages::RegisterPages(Db& db, RegisterView view) : db_(db), view_(view) {
  SQLite::Statement opening(db_, "SELECT opening_balance_pence FROM accounts WHERE id = ?");
  opening.bind(1, view_.account_id);
  if (!opening.executeStep()) throw Error("no account with id " + std::to_string(view_.account_id));
  balance_ = opening.getColumn(0).getInt64();
  // The count and the balance in one pass over the account's index entries.
  SQLite::Statement totals(
      db_, "SELECT SUM(amount_pence) FILTER (WHERE status = 'normal'), COUNT(*) FILTER (WHERE " +
               register_filter(view_) + ") FROM transactions WHERE account_id = :account");
  totals.bind(":account", view_.account_id);
  balance_ = add_pence(balance_, summed(totals));
  count_ = totals.getColumn(1).getInt64();
}

const RegisterPages::Mark* RegisterPages::mark_at_or_before(std::int64_t position,
                                                            std::int64_t& mark_position) const {
  return nearest(marks_, position, mark_position);
}

void RegisterPages::remember(std::int64_t position, Mark mark) { keep(marks_, position, std::move(mark)); }

std::vector<RegisterRow> RegisterPages::rows(std::int64_t first, std::int64_t n) {
  std::vector<RegisterRow> out;
  if (first < 0 || n <= 0 || first >= count_) return out;
  n = std::min(n, count_ - first);

  std::int64_t mark_position = 0;
  const Mark* mark = mark_at_or_before(first, mark_position);
  SQLite::Statement st(
      db_,
      page_sql((std::string("t.id, t.date, t.amount_pence, t.status, t.cleared, t.transfer_id, t.payee_id, "
                            "t.category_id, t.memo, p.name, ") +
                CATEGORY_LABEL_SQL + ", " + TRANSFER_OTHER_COLUMNS)
                   .c_str(),
               register_filter(view_), mark != nullptr, ""));
  st.bind(":account", view_.account_id);
  bind_page(st, mark ? &mark->key : nullptr, n, mark ? first - mark_position : first);
  while (st.executeStep()) {
    RegisterRow r;
    r.id = st.getColumn(0).getInt64();
    r.date = st.getColumn(1).getString();
    r.amount_pence = st.getColumn(2).getInt64();
    r.status = st.getColumn(3).getString();
    r.cleared = st.getColumn(4).getInt() != 0;
    r.transfer_id = opt_int(st.getColumn(5));
    r.payee_id = opt_int(st.getColumn(6));
    r.category_id = opt_int(st.getColumn(7));
    r.memo = opt_text(st.getColumn(8));
    r.payee_name = opt_text(st.getColumn(9));
    r.category_name = opt_text(st.getColumn(10));
    r.other_account_name = opt_text(st.getColumn(11));
    r.transfer_in = st.getColumn(12).getInt() != 0;
    out.push_back(std::move(r));
  }
  if (out.empty()) return out;  // the ledger shrank since the count

  // The balance after the first row: the mark's (or the account's) less every
  // counted row between them, hidden rows included.
  Pence balance = mark ? mark->balance_after : balance_;
  {
    SQLite::Statement between(
        db_,
        std::string(
            "SELECT SUM(amount_pence) FROM transactions WHERE account_id = :account AND status = 'normal' "
            "AND (date, id) > (:date, :id)") +
            (mark ? " AND (date, id) <= (:mark_date, :mark_id)" : ""));
    between.bind(":account", view_.account_id);
    between.bind(":date", out.front().date);
    between.bind(":id", out.front().id);
    if (mark) {
      between.bind(":mark_date", mark->key.date);
      between.bind(":mark_id", mark->key.id);
    }
    balance = sub_pence(balance, summed(between));
  }

  // Down the page: each row's balance is the one above less what that row
  // added. Only the unreconciled filter hides rows that count, so only then
  // are the rows between the page's rows read too (from the index alone).
  if (!view_.unreconciled_only) {
    for (auto& row : out) {
      row.running_balance_pence = balance;
      if (row.status == "normal") balance = sub_pence(balance, row.amount_pence);
    }
  } else {
    SQLite::Statement span(db_,
                           "SELECT id, status, amount_pence FROM transactions WHERE account_id = :account "
                           "AND (date, id) <= (:top_date, :top_id) AND (date, id) >= (:end_date, :end_id) "
                           "ORDER BY date DESC, id DESC");
    span.bind(":account", view_.account_id);
    span.bind(":top_date", out.front().date);
    span.bind(":top_id", out.front().id);
    span.bind(":end_date", out.back().date);
    span.bind(":end_id", out.back().id);
    std::size_t next = 0;
    while (span.executeStep() && next < out.size()) {
      if (span.getColumn(0).getInt64() == out[next].id) out[next++].running_balance_pence = balance;
      if (span.getColumn(1).getString() == "normal")
        balance = sub_pence(balance, span.getColumn(2).getInt64());
    }
  }

  remember(first, {{out.front().date, out.front().id}, out.front().running_balance_pence});
  const auto last = first + static_cast<std::int64_t>(out.size()) - 1;
  remember(last, {{out.back().date, out.back().id}, out.back().running_balance_pence});
  return out;
}

std::vector<std::int64_t> RegisterPages::ids_at(const std::vector<int>& positions) {
  std::vector<std::int64_t> ids;
  for (const int position : positions) {
    const auto found = rows(position, 1);
    if (!found.empty()) ids.push_back(found.front().id);
  }
  return ids;
}

// ---- the Transactions report ---------------------------------------------------

TransactionPages::TransactionPages(Db& db, reports::TransactionFilter filter)
    : db_(db), filter_(std::move(filter)) {
  const bool whole_ledger = !reports::_bound(filter_.start) && !reports::_bound(filter_.end) &&
                            !filter_.account_id && !filter_.category_id;
  // Over the whole ledger, SQLite counts a table by its pages without reading
  // each row, and the void rows are few and found through the index account
  // by account: together far quicker than testing every row.
  SQLite::Statement count(
      db_, whole_ledger
               ? std::string("SELECT (SELECT COUNT(*) FROM transactions)") +
                     (filter_.include_void ? ""
                                           : " - (SELECT COUNT(*) FROM transactions WHERE account_id IN "
                                             "(SELECT id FROM accounts) AND status = 'void')")
               : "SELECT COUNT(*) FROM transactions WHERE " + reports::_filter_terms(filter_));
  if (!whole_ledger) reports::_bind_filter(count, filter_);
  count.executeStep();
  count_ = count.getColumn(0).getInt64();
}

std::vector<reports::ReportTransaction> TransactionPages::rows(std::int64_t first, std::int64_t n) {
  std::vector<reports::ReportTransaction> out;
  if (first < 0 || n <= 0 || first >= count_) return out;
  n = std::min(n, count_ - first);
  std::int64_t mark_position = 0;
  const RowKey* mark = nearest(marks_, first, mark_position);
  SQLite::Statement st(
      db_,
      page_sql(
          (std::string(
               "t.id, t.date, CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END, "
               "t.memo, t.payee_id, a.name, p.name, ") +
           CATEGORY_LABEL_SQL + ", t.transfer_id IS NOT NULL")
              .c_str(),
          reports::_filter_terms(filter_), mark != nullptr, "LEFT JOIN accounts a ON a.id = t.account_id "));
  reports::_bind_filter(st, filter_);
  bind_page(st, mark, n, mark ? first - mark_position : first);
  auto name = [&st](int column) {
    const SQLite::Column c = st.getColumn(column);
    return c.isNull() ? reports::SharedName{} : reports::SharedName(c.getString());
  };
  while (st.executeStep()) {
    reports::ReportTransaction row;
    row.id = st.getColumn(0).getInt64();
    row.date = st.getColumn(1).getString();
    row.amount_pence = st.getColumn(2).getInt64();
    row.memo = opt_text(st.getColumn(3));
    row.payee_id = opt_int(st.getColumn(4));
    row.account_name = name(5);
    row.payee_name = name(6);
    row.category_name = name(7);
    row.is_transfer = st.getColumn(8).getInt() != 0;
    out.push_back(std::move(row));
  }
  if (!out.empty()) {
    keep(marks_, first, RowKey{out.front().date, out.front().id});
    keep(marks_, first + static_cast<std::int64_t>(out.size()) - 1, RowKey{out.back().date, out.back().id});
  }
  return out;
}

}  // namespace hb::ledger
