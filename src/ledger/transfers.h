#pragma once
// Transfers between the user's own accounts: two rows sharing a transfer_id,
// always written, edited and voided together so the pair stays balanced.
//
// Sign convention: a stored amount is signed in its own account's frame (plus
// is money in to that account). A liability stores the debt frame: its balance
// is what is owed, positive. The held frame negates liabilities; the two legs
// of a transfer always sum to zero in it.
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/transactions.h"

namespace hb::ledger {

enum class Direction { in, out };

// Multiplier for a leg's stored sign: asset in +1, out -1; liability in -1, out +1.
[[nodiscard]] int mirror_sign(bool is_liability, Direction direction);

// Held-frame value of a stored amount: unchanged for an asset, negated for a
// liability. Throws the bad amount Error for a liability amount that has no
// negation rather than overflow.
[[nodiscard]] Pence _uniform_value(Pence amount_pence, bool is_liability);

struct TransferPair {
  std::int64_t canonical_id = 0;  // the from-side leg; its transfer_id is its own id
  std::int64_t mirror_id = 0;

  bool operator==(const TransferPair&) const = default;
};

struct TransferOptions {
  std::optional<std::string> memo_from{};
  std::optional<std::string> memo_to{};
  std::optional<std::int64_t> category_id{};  // canonical leg only
  std::optional<std::int64_t> payee_id{};     // canonical leg only
};

struct PairEdit {
  std::optional<Pence> amount_pence{};  // its magnitude is used; the sign is ignored
  std::optional<std::string> date{};
  std::optional<std::int64_t> payee_id{};     // canonical leg only
  std::optional<std::int64_t> category_id{};  // canonical leg only
};

// amount_pence is the positive magnitude that moves.
TransferPair make_transfer(Db& db, std::int64_t from_account_id, std::int64_t to_account_id,
                           std::string_view date, Pence amount_pence, const TransferOptions& options = {});

// Makes a plain normal row the canonical leg of a new pair, keeping its own
// amount and sign, and writes the mirror leg in the target account.
TransferPair promote_to_transfer(Db& db, std::int64_t transaction_id, std::int64_t to_account_id);

// The other leg, or absent when the row does not exist, is not a leg, or has no partner.
[[nodiscard]] std::optional<Transaction> get_transfer_partner(Db& db, std::int64_t transaction_id);

// Edits a pair as a whole (or a plain row alone). Returns the ids changed,
// the edited row first.
std::vector<std::int64_t> apply_edit(Db& db, std::int64_t transaction_id, const PairEdit& edit);

// Voids the row and its partner. Returns both ids, including rows already void.
std::vector<std::int64_t> apply_void(Db& db, std::int64_t transaction_id);

// Voids each id in turn (each commits on its own); returns the number of
// distinct rows handled. Stops at the first id that does not exist.
std::int64_t apply_void_many(Db& db, std::span<const std::int64_t> transaction_ids);

// True when the pair has exactly two non-void legs summing to zero in the held frame.
[[nodiscard]] bool transfer_net_zero(Db& db, std::int64_t transfer_id);

// Sum of the account's non-void amounts, without the opening balance.
[[nodiscard]] Pence account_balance_pence(Db& db, std::int64_t account_id);

}  // namespace hb::ledger
