#pragma once
// Moving a whole history in from another program's QIF export: every account
// of the file mapped to an existing account or a new one, categories and
// sub-categories made as needed, a transfer between two accounts of the file
// written once as a pair (the file holds both sides), split rows as splits.
// One import record and one database transaction: all of it or none of it,
// and rolled back whole like any statement import.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/qif.h"

namespace hb::ledger {

// Where one account of the file goes.
struct QifTarget {
  std::optional<std::int64_t> account_id = std::nullopt;  // an existing account; else a new one
  std::string new_name = {};                              // empty: the file's name for it
  std::string new_kind = {};                              // empty: the kind its type suggests
};

// One account of the file as the preview lists it.
struct QifAccountPlan {
  std::string name = {};
  std::string type = {};
  std::int64_t transactions = 0;
  Pence closing_sum = 0;  // what the file's rows add up to, opening balance included
  std::string kind = {};  // the kind its type suggests ("current", "credit", …)
  bool is_liability = false;
  std::optional<std::int64_t> account_id = std::nullopt;  // a live account of the same name
};

struct QifHistoryPlan {
  std::vector<QifAccountPlan> accounts = {};
  DayOrder order = DayOrder::day_first;
  bool order_from_file = false;
};

// Writes nothing.
[[nodiscard]] QifHistoryPlan plan_qif_history(Db& db, std::string_view bytes, const QifOptions& options = {});

struct QifHistoryResult {
  std::int64_t import_id = 0;
  std::int64_t rows = 0;       // rows written, each transfer's two legs counted once
  std::int64_t transfers = 0;  // pairs written
  std::int64_t accounts_created = 0;
  std::int64_t categories_created = 0;
  std::vector<std::int64_t> account_ids = {};  // per account of the file
};

// `targets` has one entry per account of the file, in its order. An opening
// balance line is written as the account's first row, so the rollback takes
// it back with the rest.
QifHistoryResult import_qif_history(Db& db, std::string_view bytes, const std::vector<QifTarget>& targets,
                                    const QifOptions& options = {}, std::string_view filename = "");

}  // namespace hb::ledger
