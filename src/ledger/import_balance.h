#pragma once
// The bank's own balance beside the ledger's: an OFX statement's ledger
// balance compared with what the account will hold once the import is in,
// and the one change that makes them agree (the opening balance), for a
// household that typed today's balance and then imports older history.
#include <cstdint>
#include <optional>
#include <string>

#include "ledger/db.h"
#include "ledger/import_csv.h"
#include "ledger/money.h"

namespace hb::ledger {

struct BalanceCheck {
  Pence bank = 0;         // signed as the statement signs it
  Pence ledger = 0;       // the account after the import, signed the same way
  std::string date = {};  // YYYY-MM-DD, or empty when the file gives none
  [[nodiscard]] Pence apart() const { return sub_pence(bank, ledger); }
};

// Nothing when the statement carries no balance.
[[nodiscard]] std::optional<BalanceCheck> balance_check(const Preview& preview);

// "The bank says £1,234.56 after 31 Mar 2026; your ledger will say
// £2,468.12 — £1,233.56 apart." or "… your ledger will say the same."
[[nodiscard]] std::string balance_sentence(const BalanceCheck& check);

// The account's balance at the end of `date` (every row when empty), signed
// as a statement signs it: plus is money in, so a card owing £62.30 is minus.
[[nodiscard]] Pence ledger_balance_on(Db& db, std::int64_t account_id, const std::string& date);

// Moves the account's opening balance by what separates the two figures, so
// the ledger says what the bank says once the import is in.
void agree_opening_balance(Db& db, std::int64_t account_id, const BalanceCheck& check);

}  // namespace hb::ledger
