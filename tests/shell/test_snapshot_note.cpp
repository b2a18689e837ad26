// A change whose pre-action snapshot could not be taken still goes ahead, and
// the user is told on the screen they land on.
#include <gtest/gtest.h>

#include <fstream>

#include "ledger/backup.h"
#include "shell/dispatch.h"
#include "shell/state.h"
#include "support/temp_ledger.h"

namespace hb::shell {
namespace {

TEST(SnapshotFailure, TheReasonIsReturnedNotThrown) {
  test::TempLedger ledger;
  const auto blocked = ledger.dir / "backups";
  std::ofstream(blocked) << "a file where the backups folder should be";
  const auto reason = ledger::try_pre_action_snapshot(*ledger, blocked);
  ASSERT_TRUE(reason.has_value());
  EXPECT_FALSE(reason->empty());
}

TEST(SnapshotFailure, TheNoteGoesToTheLandingScreensNoteOrTheStatusLine) {
  const std::string note =
      "No snapshot could be taken before this change: disk full; Undo will go back further";
  struct Case {
    std::optional<Outcome> outcome;
    std::string own_note;
    const char* key;
    std::string expected;
  } cases[] = {
      {Outcome::nav("ACCOUNTS"), "", "account_note", note},
      {Outcome::nav("PAYEES"), "Added payee 'Tesco'.", "payee_note", "Added payee 'Tesco'. — " + note},
      // The Register has no note line of its own.
      {Outcome::nav("REGISTER"), "", KEY_STATUS_NOTE, note},
      // No navigation: the screen the user is on.
      {std::nullopt, "", "budget_note", note},
  };
  for (const auto& c : cases) {
    UiState state;
    state.set("screen", "BUDGETS");
    if (!c.own_note.empty()) state.set(c.key, c.own_note);
    note_snapshot_failure(state, c.outcome, "disk full");
    EXPECT_EQ(state.text_or(c.key), c.expected) << c.key;
  }
}

}  // namespace
}  // namespace hb::shell
