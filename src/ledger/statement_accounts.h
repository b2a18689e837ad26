#pragma once
// The statements inside a statement file, and which ledger account each
// went into last time. A statement is known by its format and the last four
// characters of its account id (a QIF account by its name, a CSV file by its
// column titles), so the full account number is never stored.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/import_parse.h"
#include "ledger/money.h"

namespace hb::ledger {

struct StatementInfo {
  std::size_t index = 0;   // what ImportOptions::statement takes
  std::string label = {};  // "account ending 4321", "credit card ending 9876", "'Savings' (Bank)"
  std::string key = {};    // what the mapping is remembered by: never a full account number
  std::int64_t transactions = 0;
  std::optional<Pence> bank_balance = std::nullopt;
};

// Every statement (OFX) or account (QIF) of the file; one entry for a CSV
// file. Throws Error as the readers do.
[[nodiscard]] std::vector<StatementInfo> list_statements(std::string_view bytes);

// What a CSV statement is remembered by: its column titles, which differ
// from bank to bank and card to card. Empty for a file without a header row.
[[nodiscard]] std::string csv_header_key(std::string_view bytes);

// The account the statement with this key went into last, when it still
// exists and is not archived.
[[nodiscard]] std::optional<std::int64_t> remembered_account(Db& db, StatementFormat format,
                                                             std::string_view key);
void remember_account(Db& db, StatementFormat format, std::string_view key, std::int64_t account_id);

}  // namespace hb::ledger
