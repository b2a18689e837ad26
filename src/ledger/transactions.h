#pragma once
// Ordinary ledger rows: adding (optionally split), editing, voiding, deleting,
// and one account's register with its running balance. A row that is a leg of
// a transfer is handed to the transfer engine, which changes both legs at once.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

// One row of `transactions`, every column.
struct Transaction {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string date{};      // "YYYY-MM-DD"
  Pence amount_pence = 0;  // signed in the account's own frame
  std::optional<std::int64_t> payee_id{};
  std::optional<std::int64_t> category_id{};
  std::optional<std::string> memo{};
  std::optional<std::int64_t> transfer_id{};  // the pair's canonical leg id
  std::string status{};                       // "normal" or "void"
  bool cleared = false;
  std::optional<std::int64_t> import_id{};
  std::string created_at{};
  std::string updated_at{};

  [[nodiscard]] bool is_void() const { return status == "void"; }
  [[nodiscard]] bool is_transfer_leg() const { return transfer_id.has_value(); }
  [[nodiscard]] bool is_canonical_leg() const { return transfer_id && *transfer_id == id; }
};

// One part of a split row: its category and its share of the amount.
struct Split {
  std::int64_t category_id = 0;
  Pence amount_pence = 0;
  bool operator==(const Split&) const = default;
};

struct NewTransaction {
  std::optional<std::int64_t> payee_id{};
  std::optional<std::int64_t> category_id{};
  std::optional<std::string> memo{};
  std::vector<Split> splits{};              // empty: not split
  std::optional<std::int64_t> import_id{};  // the statement importer only
};

// Absent fields are left unchanged, so a payee or category cannot be cleared here.
struct TransactionEdit {
  std::optional<std::string> date{};
  std::optional<Pence> amount_pence{};
  std::optional<std::int64_t> payee_id{};
  std::optional<std::int64_t> category_id{};
  std::optional<std::string> memo{};
  std::optional<std::vector<Split>> splits{};  // given: replaces all the row's parts
};

struct DeleteOptions {
  bool hard = false;  // false: void instead (the normal way to remove a row)
};

// One line of an account's register, oldest first.
struct RegisterRow {
  std::int64_t id = 0;
  std::string date{};
  Pence amount_pence = 0;
  std::string status{};
  bool cleared = false;
  std::optional<std::int64_t> transfer_id{};
  std::optional<std::int64_t> payee_id{};
  std::optional<std::int64_t> category_id{};
  std::optional<std::string> memo{};
  std::optional<std::string> payee_name{};
  std::optional<std::string> category_name{};  // absent for split rows
  // A transfer leg's other account, and whether this leg received the money.
  std::optional<std::string> other_account_name{};
  bool transfer_in = false;
  Pence running_balance_pence = 0;  // balance after this row; a void row repeats the previous one

  [[nodiscard]] bool is_void() const { return status == "void"; }
};

// SQL columns naming a transfer leg `t`'s other account and whether `t`
// received the money (the direction is kept on the pair's canonical leg).
inline constexpr const char* TRANSFER_OTHER_COLUMNS =
    "(SELECT oa.name FROM transactions o JOIN accounts oa ON oa.id = o.account_id "
    "WHERE t.transfer_id IS NOT NULL AND o.transfer_id = t.transfer_id AND o.id <> t.id LIMIT 1), "
    "CASE WHEN t.transfer_id IS NULL THEN 0 WHEN t.id = t.transfer_id THEN t.is_transfer_in "
    "ELSE (SELECT 1 - k.is_transfer_in FROM transactions k WHERE k.id = t.transfer_id) END";

// The date rule shared by every writer of rows: required, exactly YYYY-MM-DD,
// a real calendar day. Throws Error with the user-facing message.
void require_valid_date(std::string_view date);

// An amount changes frame by negation (in balances, transfers and reports), and the most negative 64-bit
// value is the one whose negation does not fit, so no amount may take it. Throws Error "bad amount: '...'"
// for it.
void require_negatable(Pence amount_pence);

// The amount rule shared by every writer of rows: non-zero and negatable.
void require_amount(Pence amount_pence);

// Returns the new row's id.
[[nodiscard]] std::int64_t add_transaction(Db& db, std::int64_t account_id, std::string_view date,
                                           Pence amount_pence, const NewTransaction& options = {});

// Returns the ids changed: the row itself, or both legs of a transfer.
std::vector<std::int64_t> edit_transaction(Db& db, std::int64_t transaction_id, const TransactionEdit& edit);

// Returns the ids handled: the row and, for a transfer leg, its partner.
std::vector<std::int64_t> void_transaction(Db& db, std::int64_t transaction_id);

// hard = false: same as void_transaction. hard = true: deletes a plain row with
// its parts and returns {id}; a transfer leg is refused.
std::vector<std::int64_t> delete_transaction(Db& db, std::int64_t transaction_id,
                                             const DeleteOptions& options = {});

[[nodiscard]] std::optional<Transaction> get_transaction(Db& db, std::int64_t transaction_id);
// The row's parts in the order stored (empty for a row that is not split).
[[nodiscard]] std::vector<Split> get_splits(Db& db, std::int64_t transaction_id);
[[nodiscard]] bool is_transfer_leg(Db& db, std::int64_t transaction_id);

// Every row of the account, void ones included, oldest first (date, then id).
[[nodiscard]] std::vector<RegisterRow> account_register(Db& db, std::int64_t account_id);

namespace detail {
// Every column of `transactions`, as read_transaction reads them.
inline constexpr const char* TRANSACTION_COLUMNS =
    "id, account_id, date, amount_pence, payee_id, category_id, memo, transfer_id, status, cleared, "
    "import_id, created_at, updated_at";

// Reads a full Transaction from a statement that selected every column of
// `transactions` by name.
[[nodiscard]] Transaction read_transaction(SQLite::Statement& st);
}  // namespace detail

}  // namespace hb::ledger
