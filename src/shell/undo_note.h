#pragma once
// What a change from the window was, in words, for the note kept with the
// undo point taken before it: Undo then asks "Undo 'Add transaction:
// Newsagent £5.00'?" instead of naming a file.
#include <cstdint>
#include <string>
#include <string_view>

#include "ledger/db.h"

namespace hb::shell {

// Watches one action: whether it changed the ledger, and what it added.
class ChangeWatch {
 public:
  explicit ChangeWatch(ledger::Db& db);
  // True when the action wrote to the ledger through this connection.
  [[nodiscard]] bool changed() const;
  // "Add transaction: Newsagent £5.00", "Edit account", ...
  [[nodiscard]] std::string describe(std::string_view event) const;

 private:
  ledger::Db& db_;
  std::int64_t changes_ = 0;
  std::int64_t last_transaction_ = 0;
};

// The words for a changing action's event: "Add transaction", "Void transaction".
[[nodiscard]] std::string action_words(std::string_view event);

}  // namespace hb::shell
