/*
 * Finds an account by exact name in the ledger's listing: the first match, else nothing.
 */
#include "shell/selection.h"

namespace hb::shell {

std::optional<ledger::Account> _find_account(ledger::Db& db, std::string_view name) {
  for (auto& account : ledger::list_accounts(db)) {
    if (account.name == name) return std::move(account);
  }
  return std::nullopt;
}

}  // namespace hb::shell
