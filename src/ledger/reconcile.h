#pragma once
// Checking one account against a bank statement: the accrued balance, the
// difference from the statement, and the cleared tick on rows.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

struct UnclearedRow {
  std::int64_t id = 0;
  std::string date{};
  Pence amount_pence = 0;
  std::optional<std::string> memo{};
  std::optional<std::int64_t> transfer_id{};
  std::optional<std::string> payee_name{};
  std::optional<std::string> category_name{};  // absent when the row has no single category
};

struct ClearOptions {
  bool cleared = true;  // false unticks
};

// Opening balance plus every normal row, in the account's own frame.
// Throws "no account with id N" for a missing account.
[[nodiscard]] Pence accrued_balance(Db& db, std::int64_t account_id);

// Opening balance plus the normal rows ticked as cleared, in the account's own
// frame: what a statement that shows exactly those rows should say.
// Throws "no account with id N" for a missing account.
[[nodiscard]] Pence cleared_balance(Db& db, std::int64_t account_id);

// Statement balance minus the accrued balance; 0 means reconciled.
[[nodiscard]] Pence statement_difference(Db& db, std::int64_t account_id, Pence statement_pence);

// Sets the flag on exactly the given ids whose status is normal (void rows and
// unknown ids are skipped). Any length of list; one database transaction.
// Returns the number of rows updated.
std::int64_t set_cleared(Db& db, std::span<const std::int64_t> transaction_ids,
                         const ClearOptions& options = {});

// The account's normal rows not yet cleared, newest first (date, then id).
[[nodiscard]] std::vector<UnclearedRow> uncleared_rows(Db& db, std::int64_t account_id);

}  // namespace hb::ledger
