#pragma once
// The Transactions screen: the newest 200 rows of the whole ledger, every
// account (archived ones too) and void rows included. Read-only.
#include <cstdint>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"

namespace hb::ui {

inline constexpr const char* TX_TABLE = "-TX-TABLE-";
// How many of the newest rows the screen lists.
inline constexpr int TRANSACTIONS_LIMIT = 200;

[[nodiscard]] gui::Layout transactions_pane(ledger::Db& db);

// The transaction ids in the Transactions table's row order.
[[nodiscard]] std::vector<std::int64_t> transactions_ids(ledger::Db& db);

}  // namespace hb::ui
