// The Import and Recurring handlers through the real dispatch table with the
// pop-up responder, and walks through the window loop: preview, tick a
// duplicate, import, roll back, import again; add, pause and run a schedule.
#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <string>
#include <vector>

#include "gui/script.h"
#include "gui/window.h"
#include "ledger/backup.h"
#include "ledger/clock.h"
#include "ledger/import_csv.h"
#include "ledger/paths.h"
#include "ledger/reconcile.h"
#include "ledger/schedules.h"
#include "ledger/transactions.h"
#include "shell/handlers/import.h"
#include "shell/handlers/schedules.h"
#include "shell/loop.h"
#include "support/fixture_ledger.h"
#include "support/handler_fixture.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/screens/import.h"
#include "ui/screens/schedules.h"

namespace hb::shell {
namespace {

namespace act = gui::act;
using Names = std::vector<std::string>;

// Three rows; the salary is already in the ledger once the fixture adds it.
constexpr const char* STATEMENT =
    "Date,Description,Amount\n"
    "01/03/2026,TESCO STORES,-45.60\n"
    "02/03/2026,SALARY,2000\n"
    "03/03/2026,SHELL,-30\n";

// Each test starts on the Import screen. on_import and on_schedules rebuild the pane from the
// current state before dispatching, so each event sees the layout the previous one left behind.
struct Handlers : test::HandlerFixture {
  Handlers() { state.set(KEY_SCREEN, "IMPORT"); }

  // Writes the bytes unchanged in binary mode under the temporary home, so line endings reach the
  // importer as given. Returns the path the file box would hold.
  std::string write_file(const std::string& name, const std::string& bytes) {
    const auto path = home.dir() / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  std::optional<Outcome> on_import(const std::string& event, const gui::Values& changes = {}) {
    return act_on(event, import_screen_pane(*l, state), changes);
  }
  std::optional<Outcome> on_schedules(const std::string& event, const gui::Values& changes = {}) {
    return act_on(event, schedules_screen_pane(*l, state), changes);
  }
  // The two boxes an import reads; the account defaults to the fixture's current account.
  static gui::Values file(const std::string& path, const std::string& account = "Current Account") {
    return {{ui::IMP_FILE, path}, {ui::IMP_ACCOUNT, account}};
  }
  // Null when no preview is kept, for example after a refused preview or a finished import.
  const ledger::Preview* preview() const { return state.get<ledger::Preview>(KEY_IMPORT_PREVIEW); }
  std::vector<std::string> sample_amounts() const {
    std::vector<std::string> out;
    for (const auto& s : preview()->samples) out.push_back(s.amount);
    return out;
  }
  // Counts backups labelled 'pre-action', the undo points taken before a change. The tests use it
  // to show which handlers write and which only read.
  int pre_action_snapshots() {
    int n = 0;
    for (const auto& entry : ledger::list_backups(paths::backups_dir())) n += entry.label == "pre-action";
    return n;
  }
  // Rolled-back rows stay in the table, so only rows with status 'normal' count as live.
  std::int64_t normal_rows() {
    return l->execAndGet("SELECT COUNT(*) FROM transactions WHERE status = 'normal'").getInt64();
  }
};

// A missing file is reported with its path trimmed. The path and account both stay in the state,
// so the rebuilt pane shows them again.
TEST_F(Handlers, AnImportFailedOrDoneKeepsPathAndAccount) {
  const std::string missing = (home.dir() / "missing.csv").string();
  // The path is padded with spaces to check that it is stored trimmed.
  EXPECT_EQ(on_import("ACT:DO_IMPORT", file("  " + missing + " ", "Credit Card")), Outcome::nav("IMPORT"));
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown[0].message, "Could not read " + missing + ": No such file or directory");
  EXPECT_EQ(state.text(KEY_IMP_FILE_PATH), missing);
  EXPECT_EQ(state.text(KEY_IMP_ACCOUNT), "Credit Card");
  const gui::Layout rebuilt = import_screen_pane(*l, state);
  EXPECT_EQ(gui::get(rebuilt, ui::IMP_FILE).text, missing);
  EXPECT_EQ(gui::get(rebuilt, ui::IMP_ACCOUNT).text, "Credit Card");

  const std::string good = write_file("march.csv", STATEMENT);
  // Only the file is sent. The account comes from the state the failed attempt left, so the
  // statement lands on the card.
  EXPECT_EQ(on_import("ACT:DO_IMPORT", {{ui::IMP_FILE, good}}), Outcome::nav("IMPORT"))
      << "Import now works without a preview, on the remembered account";
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[1].title, "Import");
  EXPECT_EQ(popups.shown[1].message, "Import finished\n\nImported 3 row(s); 0 duplicate(s) skipped.");
  EXPECT_EQ(state.text(KEY_IMP_FILE_PATH), good);
  EXPECT_EQ(state.text(KEY_IMP_ACCOUNT), "Credit Card") << "never back to the first account";
  EXPECT_EQ(gui::get(import_screen_pane(*l, state), ui::IMP_ACCOUNT).text, "Credit Card");
  EXPECT_EQ(ledger::preview_import(*l, l.current, STATEMENT).remembered_account_id, l.card)
      << "a CSV statement remembers its account as OFX and QIF do";
  ASSERT_NE(state.get<ledger::ImportResult>(KEY_IMPORT_RESULT), nullptr);
  // The three rows sum to -4560 + 200000 - 3000 = 192440 pence, which shows as negative in the
  // card's debt frame.
  EXPECT_EQ(ledger::accrued_balance(*l, l.card), -192440) << "the card, in its debt frame";
  EXPECT_EQ(pre_action_snapshots(), 1) << "the failed import changed nothing: its undo point serves the next";
}

TEST_F(Handlers, PreviewKeepsOnlyTheLatestAndFlippingTwiceReturnsTheFirst) {
  const std::string path = write_file("march.csv", STATEMENT);
  // A preview stores its sample rows in the state. Amounts are formatted with a sign, a pound sign
  // and thousands separators.
  ASSERT_EQ(on_import("ACT:IMP_PREVIEW", file(path)), Outcome::nav("IMPORT"));
  ASSERT_NE(preview(), nullptr);
  const Names first = sample_amounts();
  EXPECT_EQ(first, (Names{"-£45.60", "£2,000.00", "-£30.00"}));

  const std::string shorter = write_file("short.csv", "Date,Amount\n01/03/2026,1\n");
  ASSERT_EQ(on_import("ACT:IMP_PREVIEW", file(shorter)), Outcome::nav("IMPORT"));
  EXPECT_EQ(sample_amounts(), (Names{"£1.00"})) << "only the latest preview is kept";

  // Flipping reparses the same file with every sign reversed and records the flip as a flag in the
  // state. The button caption follows that flag.
  ASSERT_EQ(on_import("ACT:IMP_FLIP", file(path)), Outcome::nav("IMPORT"));
  EXPECT_TRUE(state.flag(KEY_IMPORT_FLIP, false));
  EXPECT_EQ(sample_amounts(), (Names{"£45.60", "-£2,000.00", "£30.00"}));
  EXPECT_EQ(gui::get(import_screen_pane(*l, state), "ACT:IMP_FLIP").text, "Unflip signs");
  ASSERT_EQ(on_import("ACT:IMP_FLIP", file(path)), Outcome::nav("IMPORT"));
  EXPECT_FALSE(state.flag(KEY_IMPORT_FLIP, true));
  EXPECT_EQ(sample_amounts(), first);
  EXPECT_EQ(gui::get(import_screen_pane(*l, state), "ACT:IMP_FLIP").text, "Flip signs");

  // An empty path is refused, and the earlier preview of another file is dropped rather than left
  // showing.
  ASSERT_EQ(on_import("ACT:IMP_PREVIEW", file("")), Outcome::nav("IMPORT"));
  EXPECT_EQ(popups.messages(), Names{"Choose a statement file to import."});
  EXPECT_EQ(preview(), nullptr) << "a refused preview leaves none behind";
  EXPECT_EQ(l.count("transactions"), 0);
  EXPECT_EQ(pre_action_snapshots(), 0) << "previews and flips change nothing";

  // Leaving for HOME clears the Import pane's state, including the flip flag, so the caption goes
  // back to Flip signs.
  clear_pane_state(state, "HOME");
  EXPECT_EQ(gui::get(import_screen_pane(*l, state), "ACT:IMP_FLIP").text, "Flip signs");
}

TEST_F(Handlers, TickedDuplicatesAreLetThroughByIndexAndBoxesBeyondTheListIgnored) {
  // Three rows already in the ledger, so the statement shows three duplicates.
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -4560, {.memo = "TESCO STORES"});
  (void)ledger::add_transaction(*l, l.current, "2026-03-02", 200000, {.memo = "SALARY"});
  (void)ledger::add_transaction(*l, l.current, "2026-03-03", -3000, {.memo = "SHELL"});
  // BOOTS is new. The first three rows match the ones just added, so they come out as duplicates 0
  // to 2.
  const std::string path = write_file("march.csv", std::string(STATEMENT) + "04/03/2026,BOOTS,-5\n");
  ASSERT_EQ(on_import("ACT:IMP_PREVIEW", file(path)), Outcome::nav("IMPORT"));
  ASSERT_EQ(preview()->duplicate_entries.size(), 3u);
  const gui::Layout pane = import_screen_pane(*l, state);
  EXPECT_NE(gui::find(pane, "-IMP-DUP-2-"), nullptr);

  // Box 1 lets the salary through and box 0 is unticked. Box 3 names no duplicate because only 0
  // to 2 exist, and box 99 is out of range. That gives BOOTS plus the salary: 2 imported and 2
  // skipped.
  EXPECT_EQ(
      act_on("ACT:DO_IMPORT", pane,
             {{"-IMP-DUP-1-", true}, {"-IMP-DUP-0-", false}, {"-IMP-DUP-3-", true}, {"-IMP-DUP-99-", true}}),
      Outcome::nav("IMPORT"));
  EXPECT_EQ(popups.shown.back().message, "Import finished\n\nImported 2 row(s); 2 duplicate(s) skipped.");
  EXPECT_EQ(preview(), nullptr);
  const auto rows = ledger::account_register(*l, l.current);
  // Three rows added by hand, the salary again and BOOTS make five.
  ASSERT_EQ(rows.size(), 5u);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.memo == "SALARY"; }), 2);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.memo == "BOOTS"; }), 1);
}

TEST_F(Handlers, OnlyWellFormedTickedBoxesWithinThePreviewCount) {
  // A hand-made preview whose three duplicates differ only by pence 1, 2 and 3, so the one let
  // through can be identified.
  ledger::Preview preview;
  preview.duplicate_entries.resize(3);
  for (std::size_t i = 0; i < 3; ++i)
    preview.duplicate_entries[i].fingerprint.pence = static_cast<Pence>(i + 1);
  // Only '-IMP-DUP-0-' is well formed, ticked and in range. Box 1 is false, box 2 holds a string
  // rather than a bool, and box 3 is past the three entries. The rest have an empty, non-numeric,
  // signed or too-large index, a missing closing dash, or the wrong prefix.
  const gui::Values values = {
      {"-IMP-DUP-0-", true},  {"-IMP-DUP-1-", false}, {"-IMP-DUP-2-", std::string("yes")},
      {"-IMP-DUP-3-", true},  {"-IMP-DUP--", true},   {"-IMP-DUP-x-", true},
      {"-IMP-DUP-2", true},   {"-IMP-DUP-+2-", true}, {"-IMP-DUP-18446744073709551617-", true},
      {"-IMP-DUPS-2-", true},
  };
  const ledger::FingerprintSet allowed = _allowed_duplicates(values, &preview);
  ASSERT_EQ(allowed.size(), 1u);
  // The one let through is entry 0, whose pence was set to 1.
  EXPECT_EQ(allowed.begin()->pence, 1);
  EXPECT_TRUE(_allowed_duplicates(values, nullptr).empty()) << "no preview, nothing let through";
}

TEST_F(Handlers, RollbackSaysWhyNotOrDropsThePreviewAndSaysWhatWasVoided) {
  EXPECT_EQ(on_import("ACT:IMP_ROLLBACK"), Outcome::nav("IMPORT"));
  EXPECT_EQ(popups.shown.back().kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown.back().message, "Select an import to roll back first.");

  (void)ledger::import_csv(*l, l.current, STATEMENT, {.filename = "march.csv"});
  // The file is previewed after a direct import_csv of the same rows, so rolling back must also
  // drop this preview, which was judged against rows now voided.
  const std::string path = write_file("march.csv", STATEMENT);
  ASSERT_EQ(on_import("ACT:IMP_PREVIEW", file(path)), Outcome::nav("IMPORT"));
  ASSERT_NE(preview(), nullptr);
  // Row 0 of the imports table is the march.csv import. Its three rows are voided, leaving none
  // with status 'normal'.
  EXPECT_EQ(on_import("ACT:IMP_ROLLBACK", {{ui::IMP_TABLE, gui::Rows{0}}}), Outcome::nav("IMPORT"));
  EXPECT_EQ(popups.shown.back().title, "Rolled back");
  EXPECT_EQ(popups.shown.back().kind, gui::PopupKind::Message);
  EXPECT_EQ(popups.shown.back().message,
            "Rolled back 3 transaction(s) from march.csv — they are voided, not deleted.");
  EXPECT_EQ(preview(), nullptr);
  EXPECT_EQ(normal_rows(), 0);

  EXPECT_EQ(on_import("ACT:IMP_ROLLBACK", {{ui::IMP_TABLE, gui::Rows{0}}}), Outcome::nav("IMPORT"));
  EXPECT_EQ(popups.shown.back().message, "That import has already been rolled back.");
  // Once the import is rolled back, column 7 of its row holds a 16-character value.
  EXPECT_EQ(gui::get(import_screen_pane(*l, state), ui::IMP_TABLE).table.rows.at(0).at(7).size(), 16u);
  EXPECT_EQ(pre_action_snapshots(), 3) << "every rollback, refused or not";
}

TEST_F(Handlers, TheExampleOpensWithTheDesktopOrSaysItCouldNot) {
  std::vector<std::filesystem::path> opened;
  bool works = true;
  // Replaces the desktop file opener for this scope. The lambda records each path and returns
  // works, which decides whether opening succeeds.
  ScopedFileOpener opener([&](const std::filesystem::path& p) {
    opened.push_back(p);
    return works;
  });
  // Opening the example returns no Outcome, unlike the handlers that navigate back to IMPORT.
  EXPECT_EQ(on_import("ACT:IMP_EXAMPLE"), std::nullopt);
  ASSERT_EQ(opened.size(), 1u);
  EXPECT_EQ(opened[0], example_statement_path());
  EXPECT_EQ(opened[0].filename(), "example.csv");
  EXPECT_TRUE(std::filesystem::is_regular_file(opened[0])) << opened[0];
  // Written out from the copy inside the program, as shipped.
  const auto text = [](const std::filesystem::path& p) {
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  };
  // The copy written out must match resources/example.csv byte for byte; that file is reached from
  // the test data directory two levels up.
  EXPECT_EQ(text(opened[0]),
            text(std::filesystem::path(HB_TEST_DATA_DIR) / ".." / ".." / "resources" / "example.csv"));
  EXPECT_TRUE(popups.shown.empty());

  works = false;
  EXPECT_EQ(on_import("ACT:IMP_EXAMPLE"), std::nullopt);
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown[0].message, "Could not open example.csv\n" + example_statement_path().string());
  EXPECT_EQ(on_import("ACT:IMP_BROWSE"), std::nullopt);
}

TEST_F(Handlers, ScheduleActionsLeaveTheirMessageAsTheNote) {
  state.set(KEY_SCREEN, "SCHEDULES");
  // The amount is typed as a positive number and its direction comes from the Money in tick, so
  // zero is refused rather than read either way.
  EXPECT_EQ(on_schedules("ACT:ADD_SCHEDULE", {{ui::SCH_AMOUNT, std::string("0")}}),
            Outcome::nav("SCHEDULES"));
  const std::string zero = "The amount must be more than zero — tick Money in for money coming in.";
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), zero);
  EXPECT_EQ(popups.messages(), Names{zero});
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);

  // 12 with no Money in tick becomes money out. Success writes only the note, so the popup count
  // stays at one.
  EXPECT_EQ(on_schedules("ACT:ADD_SCHEDULE", {{ui::SCH_AMOUNT, std::string("12")},
                                              {ui::SCH_FROM, std::string("Current Account")}}),
            Outcome::nav("SCHEDULES"));
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Recurring monthly £12.00 out of Current Account scheduled.");
  EXPECT_EQ(popups.shown.size(), 1u) << "success is a note, not a pop-up";
  EXPECT_EQ(gui::get(schedules_screen_pane(*l, state), ui::SCH_NOTE).text, *state.text(KEY_SCHEDULE_NOTE));

  // schedule_ids lists ids in table order, so entry 0 is the row selected below.
  const auto id = std::to_string(ui::schedule_ids(*l).at(0));
  EXPECT_EQ(on_schedules("ACT:SCH_PAUSE", {{ui::SCH_TABLE, gui::Rows{0}}}), Outcome::nav("SCHEDULES"));
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Schedule #" + id + " paused.");
  // Resume gets no selection, so it is refused, and its note replaces the pause message.
  EXPECT_EQ(on_schedules("ACT:SCH_RESUME"), Outcome::nav("SCHEDULES"));
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Select a schedule first.");
  EXPECT_EQ(pre_action_snapshots(), 3) << "the refused add changed nothing: its undo point serves the next";
}

TEST_F(Handlers, ProcessDueWithAPausedRowSelectedAsksAndNoChangesNothing) {
  state.set(KEY_SCREEN, "SCHEDULES");
  const auto id = ledger::create_schedule(*l, "monthly", l.current, -999, {.next_date = "2026-05-01"});
  // Paused, so it is posted only by an explicit run with its row selected.
  ledger::set_enabled(*l, id, false);
  state.set(KEY_SCHEDULE_NOTE, "earlier note");

  // The recorder answers this question no and the next one yes, so both branches of the same
  // prompt are checked.
  popups.answer_no();
  EXPECT_EQ(on_schedules("ACT:SCH_DUE", {{ui::SCH_TABLE, gui::Rows{0}}}), std::nullopt);
  EXPECT_EQ(popups.shown.at(0).title, "Run schedule");
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "earlier note");
  EXPECT_EQ(l.count("transactions"), 0);

  popups.answer_yes();
  EXPECT_EQ(on_schedules("ACT:SCH_DUE", {{ui::SCH_TABLE, gui::Rows{0}}}), Outcome::nav("SCHEDULES"));
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE),
            "Created 1 transaction from schedule #" + std::to_string(id) + ".");
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), -999);
  // Running once posts May's -999 and moves next_date one month on, from 2026-05-01 to 2026-06-01.
  EXPECT_EQ(ledger::get_schedule(*l, id)->next_date, "2026-06-01") << "paid early: May's is done";
}

TEST_F(Handlers, EditSaveAndDeleteASchedule) {
  state.set(KEY_SCREEN, "SCHEDULES");
  const auto id = ledger::create_schedule(*l, "monthly", l.current, -999, {.next_date = "2026-05-01"});
  // With no row selected, Edit only sets the refusal note.
  EXPECT_EQ(on_schedules("ACT:SCH_EDIT"), Outcome::nav("SCHEDULES"));
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Select a schedule first.");
  // Editing loads the schedule into the form, where -999 pence shows as the positive 9.99.
  EXPECT_EQ(on_schedules("ACT:SCH_EDIT", {{ui::SCH_TABLE, gui::Rows{0}}}), Outcome::nav("SCHEDULES"));
  const gui::Layout editing = schedules_screen_pane(*l, state);
  EXPECT_EQ(gui::get(editing, ui::SCH_AMOUNT).text, "9.99");
  // Save keeps the schedule's money-out direction, so 12.50 is stored as -1250 pence.
  EXPECT_EQ(on_schedules("ACT:SCH_SAVE", {{ui::SCH_AMOUNT, std::string("12.50")}}),
            Outcome::nav("SCHEDULES"));
  EXPECT_EQ(ledger::get_schedule(*l, id)->amount_pence, -1250);
  EXPECT_EQ(state.text(KEY_SCHEDULE_EDIT), std::nullopt) << "saved: the form adds again";
  EXPECT_EQ(on_schedules("ACT:SCH_SAVE"), Outcome::nav("SCHEDULES"));
  EXPECT_EQ(ledger::get_schedule(*l, id)->amount_pence, -1250) << "nothing being edited, nothing saved";

  popups.answer_yes();
  // Delete asks first; the yes answer set just above lets it go ahead.
  EXPECT_EQ(on_schedules("ACT:SCH_DELETE", {{ui::SCH_TABLE, gui::Rows{0}}}), Outcome::nav("SCHEDULES"));
  EXPECT_EQ(l.count("schedules"), 0);
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Schedule #" + std::to_string(id) + " deleted.");
}

// One user's session on the Import screen through the real window loop.
TEST_F(Handlers, WalkPreviewTickADuplicateImportRollBackAndImportAgain) {
  (void)ledger::add_transaction(*l, l.current, "2026-03-02", 200000, {.memo = "SALARY"});
  // The salary is already in the ledger, so the statement previews as two new rows and one
  // duplicate.
  const std::string path = write_file("march.csv", STATEMENT);
  {
    // Each run realises the window, plays the script and returns when an action yields. The state
    // carries the file and account into the next window.
    gui::Script script{act::inspect([&](gui::Window& w) { test::screenshot(w, "import_empty"); }),
                       act::set(ui::IMP_ACCOUNT, "Current Account"), act::set(ui::IMP_FILE, path),
                       act::press("ACT:IMP_PREVIEW")};
    EXPECT_EQ(run(*l, state), Outcome::nav("IMPORT"));
  }
  {
    // Ticking box 0, the salary duplicate, lets it through. All three rows import, and the salary
    // appears twice among the four normal rows.
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "import_preview");
                         EXPECT_EQ(w.text(ui::IMP_NOTE), "2 new row(s), 1 already here, 0 categorised.");
                         EXPECT_EQ(w.row_count(ui::IMP_PREVIEW_TABLE), 2u);
                         EXPECT_EQ(w.text(ui::IMP_FILE), path);
                       }),
                       act::tick("-IMP-DUP-0-"), act::press("ACT:DO_IMPORT")};
    EXPECT_EQ(run(*l, state), Outcome::nav("IMPORT"));
  }
  EXPECT_EQ(popups.shown.back().message, "Import finished\n\nImported 3 row(s); 0 duplicate(s) skipped.");
  EXPECT_EQ(normal_rows(), 4);
  {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "import_result");
                         EXPECT_EQ(w.text(ui::IMP_NOTE),
                                   "Imported 3 row(s) — 0 came out categorised, 0 skipped as duplicates.");
                         EXPECT_EQ(w.text(ui::IMP_FILE), path) << "Browse starts from its folder";
                         EXPECT_EQ(w.row(ui::IMP_TABLE, 0).at(1), "march.csv");
                       }),
                       act::select(ui::IMP_TABLE, {0}), act::press("ACT:IMP_ROLLBACK")};
    // Rollback voids the three imported rows, leaving the hand-added salary as the one normal row.
    EXPECT_EQ(run(*l, state), Outcome::nav("IMPORT"));
  }
  EXPECT_EQ(popups.shown.back().title, "Rolled back");
  EXPECT_EQ(normal_rows(), 1);
  {
    // Importing the same file again treats the salary as a duplicate of the hand-added row. The
    // voided TESCO and SHELL rows do not count as duplicates, so two rows import and one is
    // skipped.
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "import_rolled_back");
                         EXPECT_NE(w.row(ui::IMP_TABLE, 0).at(7), "");
                       }),
                       act::set(ui::IMP_ACCOUNT, "Current Account"), act::set(ui::IMP_FILE, path),
                       act::press("ACT:DO_IMPORT")};
    EXPECT_EQ(run(*l, state), Outcome::nav("IMPORT"));
  }
  EXPECT_EQ(popups.shown.back().message, "Import finished\n\nImported 2 row(s); 1 duplicate(s) skipped.");
  EXPECT_EQ(normal_rows(), 3);
  EXPECT_EQ(ledger::list_imports(*l).size(), 2u);
  EXPECT_EQ(pre_action_snapshots(), 3) << "import, rollback, import; the preview takes none";
}

// A long list of duplicates scrolls in a box of its own; a box ticked in
// there reaches the import like any other.
TEST_F(Handlers, ADuplicateTickedInTheScrollingListIsImported) {
  // Thirty rows, one for each day of March, each with its own shop and amount; day 5, for example,
  // gives '05/03/2026,SHOP 5,-5'.
  std::string text = "Date,Description,Amount\n";
  for (int day = 1; day <= 30; ++day) {
    const std::string date = (day < 10 ? "0" : "") + std::to_string(day) + "/03/2026";
    text += date + ",SHOP " + std::to_string(day) + ",-" + std::to_string(day) + "\n";
  }
  const std::string path = write_file("march.csv", text);
  (void)ledger::import_csv(*l, l.current, text, {});
  ASSERT_EQ(on_import("ACT:IMP_PREVIEW", file(path)), Outcome::nav("IMPORT"));
  ASSERT_EQ(preview()->duplicate_entries.size(), 30u);
  {
    // Box 25 is the 26th duplicate, SHOP 26, which lies in the scrolling list; the result is 1
    // imported and 29 skipped.
    gui::Script script{act::inspect([&](gui::Window& w) { test::screenshot(w, "import_many_duplicates"); }),
                       act::tick("-IMP-DUP-25-"), act::press("ACT:DO_IMPORT")};
    EXPECT_EQ(run(*l, state), Outcome::nav("IMPORT"));
  }
  EXPECT_EQ(popups.shown.back().message, "Import finished\n\nImported 1 row(s); 29 duplicate(s) skipped.");
  const auto rows = ledger::account_register(*l, l.current);
  EXPECT_EQ(std::count_if(rows.begin(), rows.end(), [](const auto& r) { return r.memo == "SHOP 26"; }), 2);
}

// The Recurring screen through the window loop: add, pause, then run the paused one.
TEST_F(Handlers, WalkAddPauseAndRunASchedule) {
  state.set(KEY_SCREEN, "SCHEDULES");
  {
    // 950 with no Money in tick is scheduled as money out of Current Account.
    gui::Script script{act::inspect([&](gui::Window& w) { test::screenshot(w, "schedules_empty"); }),
                       act::set(ui::SCH_FROM, "Current Account"),
                       act::set(ui::SCH_AMOUNT, "950"),
                       act::set(ui::SCH_PAYEE, "Landlord"),
                       act::set(ui::SCH_CATEGORY, "Household"),
                       act::set(ui::SCH_MEMO, "Rent"),
                       act::press("ACT:ADD_SCHEDULE")};
    EXPECT_EQ(run(*l, state), Outcome::nav("SCHEDULES"));
  }
  {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         EXPECT_EQ(w.text(ui::SCH_NOTE),
                                   "Recurring monthly £950.00 out of Current Account scheduled.");
                         EXPECT_EQ(w.row(ui::SCH_TABLE, 0).at(6), "Landlord");
                         EXPECT_EQ(w.text(ui::SCH_AMOUNT), "") << "the form comes back empty";
                       }),
                       act::select(ui::SCH_TABLE, {0}), act::press("ACT:SCH_PAUSE")};
    EXPECT_EQ(run(*l, state), Outcome::nav("SCHEDULES"));
  }
  // The yes answers the question Process due asks before running a paused schedule.
  popups.answer_yes();
  {
    gui::Script script{act::inspect([&](gui::Window& w) {
                         test::screenshot(w, "schedules_paused");
                         EXPECT_EQ(w.row(ui::SCH_TABLE, 0).back(), "paused");
                       }),
                       act::select(ui::SCH_TABLE, {0}), act::press("ACT:SCH_DUE")};
    EXPECT_EQ(run(*l, state), Outcome::nav("SCHEDULES"));
  }
  {
    gui::Script script{act::inspect([&](gui::Window& w) { test::screenshot(w, "schedules_ran"); }),
                       act::press("QUIT")};
    EXPECT_EQ(run(*l, state), Outcome::quit());
  }
  EXPECT_EQ(state.text(KEY_SCHEDULE_NOTE), "Created 1 transaction from schedule #1.");
  // £950.00 is -95000 pence in the account after the paused schedule's one run.
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), -95000);
}

}  // namespace
}  // namespace hb::shell
