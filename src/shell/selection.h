#pragma once
// Turning a table's selection back into the record it shows. A table reports
// 0-based display rows; the screen's ids function recomputes its list with the
// same filters and order, so row i names ids[i].
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "ledger/accounts.h"
#include "ledger/db.h"

namespace hb::shell {

// The id at the first selected row of table `key`; nothing when no row is
// selected or the row is outside the list (a stale selection). Never shows a
// message.
template <class Id>
[[nodiscard]] std::optional<Id> _row_id(const gui::Values& values, const std::string& key,
                                        const std::vector<Id>& ids) {
  const gui::Rows rows = gui::value_rows(values, key);
  if (rows.empty()) return std::nullopt;
  const int row = rows.front();
  if (row < 0 || static_cast<std::size_t>(row) >= ids.size()) return std::nullopt;
  return ids[static_cast<std::size_t>(row)];
}

// The first live account, in listing order, whose name equals `name` exactly.
[[nodiscard]] std::optional<ledger::Account> _find_account(ledger::Db& db, std::string_view name);

}  // namespace hb::shell
