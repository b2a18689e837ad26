/*
 * Turns a window event into words for an undo note, and watches one action for changes.
 * ChangeWatch records the connection's total change count and the highest transaction id when it
 * is constructed, so it must be built before the action runs and asked afterwards. changed()
 * compares the change count. describe() looks up the action's words, then appends the payee (or
 * memo) and the unsigned amount of the first transaction added since.
 */
#include "shell/undo_note.h"

#include <sqlite3.h>

#include <array>
#include <cstdlib>
#include <utility>

#include "ledger/money.h"

namespace hb::shell {
namespace {

// Event key to words. The two table keys also read as "Edit transaction". The lookup is a linear
// scan, so the first match wins, and an event not listed reads as "Change".
constexpr std::array<std::pair<std::string_view, std::string_view>, 30> WORDS = {{
    {"ACT:ADD_ACCOUNT", "Add account"},
    {"ACT:ADD_BUDGET", "Add budget"},
    {"ACT:ADD_CAT", "Add category"},
    {"ACT:ADD_PAYEE", "Add payee"},
    {"ACT:ADD_SCHEDULE", "Add schedule"},
    {"ACT:ADD_TX", "Add transaction"},
    {"ACT:ARCHIVE_ACCOUNT", "Archive account"},
    {"ACT:DELETE_PAYEE", "Delete payee"},
    {"ACT:DEL_BUDGET", "Delete budget"},
    {"ACT:DO_IMPORT", "Import statement"},
    {"ACT:DO_TRANSFER", "Transfer"},
    {"ACT:EDIT_ACCOUNT", "Edit account"},
    {"ACT:EDIT_CAT", "Edit category"},
    {"ACT:EDIT_PAYEE", "Edit payee"},
    {"ACT:EDIT_TX", "Edit transaction"},
    {"-REG-TABLE-", "Edit transaction"},
    {"-TX-TABLE-", "Edit transaction"},
    {"ACT:IMP_ROLLBACK", "Roll back import"},
    {"ACT:MERGE_CAT", "Merge categories"},
    {"ACT:OPENING", "Opening balance"},
    {"ACT:RECONCILE", "Reconcile"},
    {"ACT:SCH_DUE", "Post due schedules"},
    {"ACT:SCH_PAUSE", "Pause schedule"},
    {"ACT:SCH_RESUME", "Resume schedule"},
    {"ACT:SETTINGS_ADD_CAT", "Add category"},
    {"ACT:SETTINGS_ADD_GROUP", "Add category group"},
    {"ACT:SETTINGS_DEL_CAT", "Delete categories"},
    {"ACT:SETTINGS_DEL_GROUP", "Delete category group"},
    {"ACT:SETTINGS_SAVE", "Save settings"},
    {"ACT:VOID_TX", "Void transaction"},
}};

// Gives 0 both when there are no rows (COALESCE) and when the query fails. Either way every
// transaction row then counts as added by the action.
std::int64_t last_transaction_id(ledger::Db& db) {
  try {
    return db.execAndGet("SELECT COALESCE(MAX(id), 0) FROM transactions").getInt64();
  } catch (...) {
    return 0;
  }
}

}  // namespace

std::string action_words(std::string_view event) {
  for (const auto& [key, words] : WORDS) {
    if (key == event) return std::string(words);
  }
  return "Change";
}

ChangeWatch::ChangeWatch(ledger::Db& db)
    : db_(db),
      changes_(sqlite3_total_changes64(db.getHandle())),
      last_transaction_(last_transaction_id(db)) {}

// sqlite3_total_changes64 counts rows inserted, updated or deleted through this connection only,
// so writes made by another connection leave this false.
bool ChangeWatch::changed() const { return sqlite3_total_changes64(db_.getHandle()) != changes_; }

std::string ChangeWatch::describe(std::string_view event) const {
  std::string text = action_words(event);
  // A row added by the action is named by its payee (or memo) and amount.
  try {
    SQLite::Statement first(db_,
                            "SELECT COALESCE(p.name, t.memo, ''), t.amount_pence FROM transactions t "
                            "LEFT JOIN payees p ON p.id = t.payee_id WHERE t.id > ? ORDER BY t.id LIMIT 1");
    // Only ids above the one seen at construction count. ORDER BY id LIMIT 1 takes the earliest of
    // them, so an action that adds many rows, such as an import, is named by its first row alone.
    first.bind(1, last_transaction_);
    if (first.executeStep()) {
      const std::string who = first.getColumn(0).getString();
      const Pence amount = first.getColumn(1).getInt64();
      text += ": ";
      if (!who.empty()) text += who + " ";
      // The sign is dropped, so an amount of -500 and one of 500 read the same. With no payee and
      // no memo, only the amount follows the colon.
      text += pence_to_str(amount < 0 ? -amount : amount);
    }
  } catch (...) {
    // The words alone still say what the change was.
  }
  return text;
}

}  // namespace hb::shell
