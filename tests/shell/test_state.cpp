// The UI state record and the rule that drops a screen's notes and filters
// when the user moves elsewhere.
#include <gtest/gtest.h>

#include <algorithm>
#include <map>

#include "shell/state.h"

namespace hb::shell {
namespace {

// Every key the table of pane state names, plus two that are never dropped.
UiState full_state() {
  // Every key is set to the same text "x"; only which keys survive is checked.
  UiState s;
  for (const char* key : {"import_preview", "import_result", "import_flip", "schedule_note", "payee_note",
                          "pay_role", "account_note", "accounts_filter", "category_note", "budget_note",
                          "channel_note", "home_note", "backup_note", "register_account"}) {
    s.set(key, std::string("x"));
  }
  return s;
}

TEST(ClearPaneState, KeepsOnlyTheDestinationsOwnState) {
  // The keys each destination keeps. REGISTER and an unknown screen keep none of the pane keys.
  const std::map<std::string, std::vector<std::string>> kept = {
      {"IMPORT", {"import_flip", "import_preview", "import_result"}},
      {"SCHEDULES", {"schedule_note"}},
      {"PAYEES", {"pay_role", "payee_note"}},
      {"ACCOUNTS", {"account_note", "accounts_filter"}},
      {"CATEGORIES", {"category_note"}},
      {"BUDGETS", {"budget_note"}},
      {"SETTINGS", {"channel_note"}},
      {"HOME", {"home_note"}},
      {"REGISTER", {}},
      {"NOWHERE", {}},
  };
  for (const auto& [screen, own] : kept) {
    UiState s = full_state();
    UiState& same = clear_pane_state(s, screen);
    EXPECT_EQ(&same, &s) << "returns the same record";
    // The expected list is the destination's own keys plus the two kept everywhere, sorted. For
    // PAYEES that gives backup_note, pay_role, payee_note, register_account.
    std::vector<std::string> expected = own;
    expected.push_back("backup_note");
    expected.push_back("register_account");
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(s.keys(), expected) << screen;
  }
}

TEST(ClearPaneState, PayeesToHomeAndBackDropsTheNoteSettingsKeepsItsBackupNote) {
  UiState s;
  s.set("payee_note", "Added payee 'Tesco'");
  s.set("pay_role", "Suppliers");
  s.set("backup_note", "Backed up");
  s.set("channel_note", "Channel set");
  // Moving to HOME drops the payee keys, and coming back to PAYEES does not bring them back.
  clear_pane_state(s, "HOME");
  clear_pane_state(s, "PAYEES");
  EXPECT_FALSE(s.contains("payee_note"));
  EXPECT_FALSE(s.contains("pay_role"));
  // channel_note was already dropped by the move to HOME, so it stays gone. backup_note survives
  // all three moves.
  clear_pane_state(s, "SETTINGS");
  EXPECT_TRUE(s.contains("backup_note"));
  EXPECT_FALSE(s.contains("channel_note"));
}

TEST(UiState, HoldsTextsFlagsAndStructuredValues) {
  struct Filters {
    std::string start, end;
  };
  UiState s;
  s.set("screen", "PAYEES");
  s.set("register_hide_voided", false);
  // A value of any type can be stored, and get<Filters> reads it back through a pointer.
  s.set("tx_filters", Filters{"2026-04-06", "2027-04-05"});
  EXPECT_EQ(current_screen(s), "PAYEES");
  // flag's second argument is used only when the key is absent; here the stored false wins.
  EXPECT_FALSE(s.flag("register_hide_voided", true));
  EXPECT_TRUE(s.flag("absent", true));
  EXPECT_EQ(s.text("absent"), std::nullopt);
  ASSERT_NE(s.get<Filters>("tx_filters"), nullptr);
  EXPECT_EQ(s.get<Filters>("tx_filters")->end, "2027-04-05");
  // "screen" holds text, so reading it as a flag throws.
  EXPECT_THROW((void)s.flag("screen", false), std::bad_any_cast)
      << "a value read as the wrong type is a fault";
  // An empty state reports HOME as its screen.
  EXPECT_EQ(current_screen(UiState{}), "HOME");
}

}  // namespace
}  // namespace hb::shell
