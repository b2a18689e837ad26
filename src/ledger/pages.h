#pragma once
// Long listings read a page at a time, newest row first, for screens that
// show a few rows of a ledger that may hold a million: the count is known at
// once, and only the rows asked for are read and kept.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/reports.h"
#include "ledger/transactions.h"

namespace hb::ledger {

// Where a row stands in the (date, id) order every listing here shares.
struct RowKey {
  std::string date;
  std::int64_t id = 0;
};

// Which rows of an account a register shows. The filters only hide rows:
// every running balance is over the whole account.
struct RegisterView {
  std::int64_t account_id = 0;
  bool hide_voided = true;
  bool unreconciled_only = false;  // a row cleared before it was voided still counts as cleared
};

// One account's register, newest row first, read a page at a time. Each row's
// running balance is exactly the one account_register gives it.
class RegisterPages {
 public:
  // Throws Error "no account with id ..." for an account that does not exist.
  RegisterPages(Db& db, RegisterView view);

  // Rows shown, counted once when the listing is made.
  [[nodiscard]] std::int64_t count() const { return count_; }
  // Up to `n` rows from position `first` (0 is the newest shown row).
  [[nodiscard]] std::vector<RegisterRow> rows(std::int64_t first, std::int64_t n);
  // The ids at the given positions; positions outside the listing are left out.
  [[nodiscard]] std::vector<std::int64_t> ids_at(const std::vector<int>& positions);

 private:
  struct Mark {
    RowKey key;
    Pence balance_after = 0;
  };
  // The nearest remembered row at or above `position`, if any.
  [[nodiscard]] const Mark* mark_at_or_before(std::int64_t position, std::int64_t& mark_position) const;
  void remember(std::int64_t position, Mark mark);

  Db& db_;
  RegisterView view_;
  std::int64_t count_ = 0;
  Pence balance_ = 0;  // after the newest row: the account's balance
  // Rows already read, by position: where the next read starts from instead
  // of counting again from the top. A few per page read, so small.
  std::map<std::int64_t, Mark> marks_;
};

// The Transactions report's rows (the same filter and order as
// reports::transactions), read a page at a time.
class TransactionPages {
 public:
  TransactionPages(Db& db, reports::TransactionFilter filter);

  [[nodiscard]] std::int64_t count() const { return count_; }
  [[nodiscard]] std::vector<reports::ReportTransaction> rows(std::int64_t first, std::int64_t n);

 private:
  Db& db_;
  reports::TransactionFilter filter_;
  std::int64_t count_ = 0;
  std::map<std::int64_t, RowKey> marks_;
};

}  // namespace hb::ledger
