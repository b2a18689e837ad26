// The Import screen as data: the pane in each of its states, the form's
// refusals in order, preview and import through the form, and rollback.
#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "gui/window.h"
#include "ledger/accounts.h"
#include "ledger/categories.h"
#include "ledger/import_balance.h"
#include "ledger/import_csv.h"
#include "ledger/reconcile.h"
#include "ledger/transactions.h"
#include "support/fixture_ledger.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/screens/import.h"
#include "ui/theme.h"

namespace hb::ui {
namespace {

using Table = std::vector<std::vector<std::string>>;
using Names = std::vector<std::string>;

// Three data rows in day/month/year order. The third carries 31/02, a date that does not exist, so
// it is the line the preview cannot read. The header counts as row 1, so that line is reported as
// row 4.
constexpr const char* STATEMENT =
    "Date,Description,Amount\n"
    "01/03/2026,TESCO STORES,-45.60\n"
    "02/03/2026,SALARY,2000\n"
    "31/02/2026,BAD DAY,1.00\n";

// Each test gets a fresh fixture ledger in `l` and a fresh temporary folder in `files`. Statements
// are written into that folder before the form is submitted.
struct ImportScreen : ::testing::Test {
  test::FixtureLedger l;
  test::TempDir files;

  // Binary mode lets CRLF endings and non-UTF-8 bytes reach the file unchanged. The temporary
  // stream is flushed and closed at the end of its full expression, so the file is complete before
  // its path is returned.
  std::string write_file(const std::string& name, const std::string& bytes) {
    const auto path = files / name;
    std::ofstream(path, std::ios::binary) << bytes;
    return path.string();
  }
  // Only the account and file fields go in the form values. Writing, flipping and allowed
  // duplicates travel in submit_import_form's options instead.
  gui::Values form(const std::string& account, const std::string& path) {
    return {{IMP_ACCOUNT, account}, {IMP_FILE, path}};
  }
  // Counts every row of the transactions table, voided ones included. The rollback test relies on
  // that.
  std::int64_t count_rows() { return l.count("transactions"); }
};

// The texts of a layout in reading order, for the states without keys of their own.
std::vector<std::string> texts(const gui::Layout& layout) {
  // Walks the flattened layout and keeps only non-empty Text elements, in order. Keyed inputs and
  // buttons never appear in the result.
  std::vector<std::string> out;
  for (const auto* e : gui::flatten(layout)) {
    if (e->kind == gui::Kind::Text && !e->text.empty()) out.push_back(e->text);
  }
  return out;
}

bool has_text_starting(const gui::Layout& layout, const std::string& start) {
  for (const auto& t : texts(layout)) {
    // A prefix match, because an error line may go on past the first error it quotes.
    if (t.starts_with(start)) return true;
  }
  return false;
}

// The ledger built with false must yield a pane of exactly these three texts and no keyed elements
// at all.
TEST_F(ImportScreen, WithNoLiveAccountsOnlyTheTitleAndTheNoteShow) {
  test::FixtureLedger empty(false);
  const gui::Layout pane = import_pane(*empty);
  EXPECT_EQ(texts(pane), (Names{"Import a bank statement", "Bring in a statement without retyping it.",
                                "No accounts yet — add one from the Accounts screen first."}));
  EXPECT_TRUE(gui::keys(pane).empty()) << "no buttons, no inputs";
}

TEST_F(ImportScreen, BeforeAnyPreviewTheFormStartsOnTheFirstAccount) {
  const gui::Layout pane = import_pane(*l);
  // With no remembered state, the account combo lists _account_names and shows the first of them.
  EXPECT_EQ(gui::get(pane, IMP_ACCOUNT).items, _account_names(*l));
  EXPECT_EQ(gui::get(pane, IMP_ACCOUNT).text, _account_names(*l).front());
  EXPECT_EQ(gui::get(pane, IMP_FILE).text, "");
  EXPECT_EQ(gui::get(pane, "ACT:IMP_FLIP").text, "Flip signs");
  EXPECT_EQ(gui::get(pane, "ACT:IMP_BROWSE").target, IMP_FILE);
  // The first filter joins every statement type. Each pattern lists both lower- and upper-case
  // extensions.
  EXPECT_EQ(gui::get(pane, "ACT:IMP_BROWSE").file_types,
            (std::vector<gui::FileType>{{"Statements", "*.csv *.ofx *.qfx *.qif *.CSV *.OFX *.QFX *.QIF"},
                                        {"CSV files", "*.csv *.CSV"},
                                        {"OFX and QFX files", "*.ofx *.qfx *.OFX *.QFX"},
                                        {"QIF files", "*.qif *.QIF"}}));
  EXPECT_EQ(gui::get(pane, "ACT:IMP_EXAMPLE").tooltip, "Open example.csv to see the expected columns");
  EXPECT_EQ(gui::get(pane, "ACT:DO_IMPORT").button, (gui::ColourPair{PALETTE.white, PALETTE.mid_green}));
  EXPECT_EQ(gui::get(pane, "ACT:IMP_PREVIEW").button, (gui::ColourPair{PALETTE.dark, PALETTE.panel}));
  EXPECT_EQ(gui::get(pane, IMP_NOTE).text, "Preview first — nothing is written until you press Import.");
  EXPECT_EQ(gui::get(pane, IMP_NOTE).colour, PALETTE.muted);
  // Until a preview exists, neither the preview-mode line nor the preview table is built.
  EXPECT_EQ(gui::find(pane, IMP_PREVIEW_MODE), nullptr);
  EXPECT_EQ(gui::find(pane, IMP_PREVIEW_TABLE), nullptr);
}

TEST_F(ImportScreen, TheRememberedPathAccountAndFlipComeBack) {
  const gui::Layout pane =
      import_pane(*l, {.file_path = "/tmp/march.csv", .flip_signs = true, .default_account = "Credit Card"});
  EXPECT_EQ(gui::get(pane, IMP_FILE).text, "/tmp/march.csv");
  EXPECT_EQ(gui::get(pane, IMP_ACCOUNT).text, "Credit Card");
  EXPECT_EQ(gui::get(pane, "ACT:IMP_FLIP").text, "Unflip signs");
  // Falls back to the first live name when the remembered account is not among the live accounts.
  EXPECT_EQ(gui::get(import_pane(*l, {.default_account = "Closed Account"}), IMP_ACCOUNT).text,
            _account_names(*l).front())
      << "a remembered account that is no longer live falls back to the first";
}

TEST_F(ImportScreen, APreviewShowsItsCountsErrorsSamplesAndDuplicateBoxes) {
  // Rows already in the ledger become duplicates; a line the file repeats is
  // a second spend, new while the ledger holds only one.
  const std::string path =
      write_file("march.csv", std::string(STATEMENT) + "01/03/2026,TESCO STORES,-45.60\n");
  (void)ledger::add_transaction(*l, l.current, "2026-03-02", 200000, {.memo = "SALARY"});
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", -4560, {.memo = "TESCO STORES"});
  // Without write set the form only previews. The kind is "preview", not "imported".
  const auto answer = submit_import_form(form("Current Account", path), *l);
  // On failure, the streamed message shows the refusal text instead of just the kind.
  ASSERT_EQ(answer.kind(), "preview") << (answer.is_error() ? answer.message() : "");
  // The payload is a variant. std::get throws if the answer holds something other than a Preview.
  const auto& preview = std::get<ledger::Preview>(answer.payload);

  // The pane takes the preview by pointer, so `answer` must outlive the layout built from it.
  const gui::Layout pane = import_pane(*l, {.preview = &preview});
  // Four data lines go in: SALARY and the first TESCO match the two ledger rows (2 already here).
  // BAD DAY cannot be read. The repeated TESCO is the one new row.
  EXPECT_EQ(gui::get(pane, IMP_NOTE).text, "1 new row(s), 2 already here, 0 categorised.");
  EXPECT_EQ(
      gui::get(pane, IMP_PREVIEW_MODE).text,
      "Preview mode — nothing written yet. Tick the duplicates you want to keep, then press Import now.");
  EXPECT_TRUE(gui::get(pane, IMP_PREVIEW_MODE).font->italic);
  EXPECT_TRUE(has_text_starting(
      pane, "1 row(s) could not be read — row 4: could not read date/amount ('31/02/2026' / '1.00')"));
  // Only new rows are sampled. The date comes out ISO, the amount in pounds, the description fills
  // both payee and memo, and the category is blank.
  EXPECT_EQ(gui::get(pane, IMP_PREVIEW_TABLE).table.rows,
            (Table{{"2026-03-01", "-£45.60", "TESCO STORES", "TESCO STORES", ""}}));
  EXPECT_EQ(gui::get(pane, IMP_PREVIEW_TABLE).table.headings,
            (Names{"Date", "Amount", "Payee", "Memo", "Category"}));
  ASSERT_NE(gui::find_text(pane, "Duplicates — tick to allow:"), nullptr);
  // One check box per duplicate, keyed by its index from 0. The two duplicates give keys 0 and 1
  // and no key 2.
  EXPECT_NE(gui::find(pane, "-IMP-DUP-0-"), nullptr);
  EXPECT_NE(gui::find(pane, "-IMP-DUP-1-"), nullptr);
  EXPECT_EQ(gui::find(pane, "-IMP-DUP-2-"), nullptr);
  EXPECT_EQ(gui::get(pane, "-IMP-DUP-0-").kind, gui::Kind::Check);
  EXPECT_EQ(gui::get(pane, "-IMP-DUP-0-").text, "") << "no caption";
  EXPECT_NE(gui::find_text(pane, "£2,000.00"), nullptr) << "the duplicate's own line";
  // Only the two rows added above exist, and no import record was made.
  EXPECT_EQ(count_rows(), 2) << "a preview writes nothing";
  EXPECT_EQ(l.count("imports"), 0);
}

TEST_F(ImportScreen, AResultShowsItsLineAndFirstSkippedRow) {
  // Numbers built by hand, so the note's wording can be checked without running an import.
  const ledger::ImportResult result{.inserted = 3,
                                    .matched = 2,
                                    .duplicate = 1,
                                    .errors = {"row 5: could not read date/amount ('' / '')", "row 6: x"}};
  const gui::Layout pane = import_pane(*l, {.result = &result});
  const gui::Element& note = gui::get(pane, IMP_NOTE);
  // `matched` reads as the categorised count. `duplicate` reads as the skipped count.
  EXPECT_EQ(note.text, "Imported 3 row(s) — 2 came out categorised, 1 skipped as duplicates.");
  EXPECT_TRUE(note.font->bold);
  EXPECT_EQ(note.colour, PALETTE.mid_green);
  // The count is the size of `errors` (2), followed by only the first error's text.
  EXPECT_TRUE(has_text_starting(pane, "2 row(s) skipped — row 5: could not read date/amount ('' / '')"));
  EXPECT_EQ(gui::find(pane, IMP_PREVIEW_MODE), nullptr);
}

TEST_F(ImportScreen, ManyDuplicatesScrollInABoxAndOnlyTheFirst200AreListed) {
  ledger::Preview preview;
  preview.duplicate_entries.resize(30);
  preview.duplicate = 30;
  // True when any Column in the pane scrolls vertically; that is how the duplicate list is boxed.
  const auto boxed = [](const gui::Layout& pane) {
    for (const auto* e : gui::flatten(pane)) {
      if (e->kind == gui::Kind::Column && e->box.scroll_y) return true;
    }
    return false;
  };
  const gui::Layout thirty = import_pane(*l, {.preview = &preview});
  // With 30 entries every box is built. No "The first …" notice appears, because the count equals
  // the listed entries.
  EXPECT_NE(gui::find(thirty, "-IMP-DUP-29-"), nullptr);
  EXPECT_TRUE(boxed(thirty));
  EXPECT_FALSE(has_text_starting(thirty, "The first"));

  // A statement imported a second time: every row a duplicate, of which the
  // preview keeps only the first 200.
  std::string statement = "Date,Description,Amount\n";
  // Each line has its own description, so the first import takes all 250 rows and none of them is
  // a duplicate of another.
  for (int i = 0; i < 250; ++i) statement += "01/03/2026,SHOP " + std::to_string(i) + ",-1.00\n";
  const std::string path = write_file("again.csv", statement);
  ASSERT_EQ(submit_import_form(form("Current Account", path), *l, {.write = true}).kind(), "imported");
  const auto again = submit_import_form(form("Current Account", path), *l);
  const auto& kept = std::get<ledger::Preview>(again.payload);
  // The count covers all 250 duplicates, but only 200 entries are kept for display.
  EXPECT_EQ(kept.duplicate, 250);
  EXPECT_EQ(kept.duplicate_entries.size(), 200u);
  preview.duplicate_entries.resize(200);
  // The notice quotes preview.duplicate, not the entry count. A count of 10,000 with 200 entries
  // must show both numbers.
  preview.duplicate = 10'000;
  const gui::Layout all = import_pane(*l, {.preview = &preview});
  EXPECT_NE(gui::find(all, "-IMP-DUP-199-"), nullptr);
  EXPECT_EQ(gui::find(all, "-IMP-DUP-200-"), nullptr);
  EXPECT_NE(gui::find_text(all, "The first 200 of 10000 duplicates are listed; the others stay skipped."),
            nullptr);
  preview.duplicate_entries.resize(3);
  preview.duplicate = 3;
  // Three entries are few enough to be listed without the scrolling box.
  EXPECT_FALSE(boxed(import_pane(*l, {.preview = &preview})));
}

TEST_F(ImportScreen, RecentImportsListNewestFirstWithTheirNamesAndRollbackTime) {
  (void)ledger::import_csv(*l, l.current, "Date,Amount\n01/03/2026,5\n", {});
  (void)ledger::import_csv(*l, l.card, "Date,Amount\n01/03/2026,6\n", {.filename = "card.csv"});
  (void)ledger::rollback_import(*l, 1);
  // Import 2 now has no account, so its row shows "(unknown)". Import 1 was rolled back just
  // above.
  l->exec("UPDATE imports SET account_id = NULL WHERE id = 2");  // made before imports named their account
  const Table rows = gui::get(import_pane(*l), IMP_TABLE).table.rows;
  ASSERT_EQ(rows.size(), 2u);
  // Newest first, so row 0 is import 2: card.csv, source csv, and an empty rollback column because
  // it was never rolled back.
  EXPECT_EQ(rows[0], (Names{"2", "card.csv", "csv", "1", "1", "0", "(unknown)", ""}));
  // Import 1 was given no filename.
  EXPECT_EQ(rows[1][1], "(unnamed)");
  EXPECT_EQ(rows[1][6], "Current Account");
  // The rollback time is cut to its first 16 characters. list_imports is also newest first, so its
  // index 1 is import 1.
  EXPECT_EQ(rows[1][7].size(), 16u) << rows[1][7];
  EXPECT_EQ(rows[1][7], ledger::list_imports(*l)[1].rolled_back_at->substr(0, 16));
}

TEST_F(ImportScreen, TheFormRefusesInOrderAndWritesNothing) {
  const std::string good = write_file("good.csv", STATEMENT);
  const std::string headless = write_file("headless.csv", "When,What,How much\n01/03/2026,x,5\n");
  const std::string missing = (files / "missing.csv").string();
  // Each case pairs a form and a write flag with the exact message expected back.
  const struct {
    gui::Values values;
    bool write;
    std::string message;
  } cases[] = {
      {form("", good), false, "Choose the account this statement belongs to."},
      {form("  ", ""), false, "Choose the account this statement belongs to."},
      {form("current account", good), false, "No account called 'current account' — reload the screen."},
      {form("Current Account", "   "), false, "Choose a statement file to import."},
      {form("Current Account", missing), false, "Could not read " + missing + ": No such file or directory"},
      {form("Current Account", files.path().string()), true,
       "Could not read " + files.path().string() + ": it is a folder, not a file"},
      {form("Current Account", headless), false,
       "No recognisable columns in that file — it needs at least a date and an amount column."},
      {form("Current Account", headless), true, "Import failed: no recognisable columns in the CSV header"},
  };
  for (const auto& c : cases) {
    const auto answer = submit_import_form(c.values, *l, {.write = c.write});
    // ASSERT stops at the first case that is not refused. Its expected message identifies the
    // case.
    ASSERT_TRUE(answer.is_error()) << c.message;
    EXPECT_EQ(answer.kind(), "error");
    EXPECT_EQ(answer.message(), c.message);
  }
  // Across every case, including the two with write set, no transaction or import record was
  // written.
  EXPECT_EQ(count_rows(), 0);
  EXPECT_EQ(l.count("imports"), 0);
}

TEST_F(ImportScreen, AWindowsEncodedFileIsReadAndThePreviewSaysSo) {
  // The literal is split after the escape because a hex escape swallows every hex digit that
  // follows; "5" would otherwise join the byte before it.
  const std::string windows = write_file("windows.csv",
                                         "Date,Description,Amount\n01/03/2026,Caf\xE9,\xA3"
                                         "5\n");
  const auto answer = submit_import_form(form("Current Account", windows), *l);
  ASSERT_EQ(answer.kind(), "preview") << (answer.is_error() ? answer.message() : "");
  const auto& preview = std::get<ledger::Preview>(answer.payload);
  ASSERT_EQ(preview.samples.size(), 1u);
  // The memo comes back as UTF-8 bytes, and the amount is still read as five pounds.
  EXPECT_EQ(preview.samples[0].memo, "Caf\xC3\xA9");
  EXPECT_EQ(preview.samples[0].amount, "£5.00");
  const auto note = gui::get(import_pane(*l, {.preview = &preview}), IMP_READ_NOTE).text;
  // The read note shown under the preview must mention 1252.
  EXPECT_NE(note.find("1252"), std::string::npos) << note;
}

TEST_F(ImportScreen, TheFileIsReadAsUtf8WithItsByteOrderMarkDroppedAndPathTrimmed) {
  // Split for the same reason: the "D" of Date is a hex digit and would join the last escaped
  // byte.
  const std::string path = write_file("bom.csv",
                                      "\xEF\xBB\xBF"
                                      "Date,Description,Amount\r\n01/03/2026,Caf\xC3\xA9,-£5\r\n");
  // The spaces around the path are trimmed before the file is opened.
  const auto answer = submit_import_form(form("Current Account", "  " + path + " "), *l);
  ASSERT_EQ(answer.kind(), "preview") << (answer.is_error() ? answer.message() : "");
  const auto& preview = std::get<ledger::Preview>(answer.payload);
  // One sample means the header was recognised. The byte order mark did not stick to the first
  // column name.
  ASSERT_EQ(preview.samples.size(), 1u) << "the first header is Date, not a mark and Date";
  EXPECT_EQ(preview.samples[0].memo, "Café");
  EXPECT_EQ(preview.samples[0].amount, "-£5.00");
}

TEST_F(ImportScreen, ImportWritesWithTheFilesNameAndTheFlipAndAllowedDuplicates) {
  // With flip_signs set the rows read as +10, +10 and +20. The ledger's +£10.00 Tesco on 1 March
  // matches the first line, so only that line is a duplicate.
  const std::string path = write_file("march.csv",
                                      "Date,Description,Amount\n"
                                      "01/03/2026,TESCO,-10\n"
                                      "01/03/2026,TESCO,-10\n"
                                      "02/03/2026,SHELL,-20\n");
  // One Tesco already here (as the flip reads it): the first line is it.
  (void)ledger::add_transaction(*l, l.current, "2026-03-01", 1000, {.memo = "TESCO"});
  // The preview uses the same flip as the write below, and its duplicate fingerprint is taken from
  // here.
  const auto preview = submit_import_form(form("Current Account", path), *l, {.flip_signs = true});
  const auto& dups = std::get<ledger::Preview>(preview.payload).duplicate_entries;
  ASSERT_EQ(dups.size(), 1u);
  EXPECT_EQ(dups[0].row.amount, "£10.00") << "flipped";

  const auto answer =
      submit_import_form(form("Current Account", path), *l,
                         {.write = true, .flip_signs = true, .allow_duplicates = {dups[0].fingerprint}});
  ASSERT_EQ(answer.kind(), "imported") << (answer.is_error() ? answer.message() : "");
  const auto& result = std::get<ledger::ImportResult>(answer.payload);
  EXPECT_EQ(result.inserted, 3);
  EXPECT_EQ(result.duplicate, 0);
  // The import is named by the file's base name, not the full path.
  EXPECT_EQ(ledger::list_imports(*l).at(0).filename, "march.csv");
  EXPECT_EQ(ledger::list_imports(*l).at(0).source, "csv");
  // 1000 already in the ledger, plus 1000 + 1000 + 2000 imported, gives 5000 pence.
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), 5000);
}

TEST_F(ImportScreen, RollbackRefusesInOrderThenVoidsAndNamesTheFile) {
  // Wraps a selection of the imports table into the values that submit_import_rollback reads.
  // Despite its name it serves the accepted cases too.
  const auto refused = [&](gui::Rows rows) { return submit_import_rollback({{IMP_TABLE, rows}}, *l); };
  // With no table selection at all, the selection message comes before any lookup.
  EXPECT_EQ(submit_import_rollback({}, *l).message, "Select an import to roll back first.");
  EXPECT_EQ(refused({0}).message, "That import could not be found — reload the screen.") << "no imports yet";

  (void)ledger::import_csv(*l, l.current, "Date,Amount\n01/03/2026,5\n02/03/2026,6\n", {});
  (void)ledger::import_csv(*l, l.current, "Date,Amount\n03/03/2026,7\n", {.filename = "april.csv"});
  // Table rows are newest first: row 0 is april.csv and row 1 is the unnamed import. Index 2 is
  // past the end and -1 is before it.
  EXPECT_EQ(refused({2}).message, "That import could not be found — reload the screen.");
  EXPECT_EQ(refused({-1}).message, "That import could not be found — reload the screen.");

  // With two rows selected, only the first (row 0, april.csv, one transaction) is rolled back.
  const RollbackAnswer newest = refused({0, 1});
  EXPECT_TRUE(newest.ok);
  EXPECT_EQ(newest.message, "Rolled back 1 transaction(s) from april.csv — they are voided, not deleted.");
  const RollbackAnswer unnamed = refused({1});
  // An import without a filename is called "that import".
  EXPECT_EQ(unnamed.message, "Rolled back 2 transaction(s) from that import — they are voided, not deleted.");
  const RollbackAnswer again = refused({1});
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.message, "That import has already been rolled back.");
  // The three rows remain in the table, but as voided rows they no longer count towards the
  // balance of 0.
  EXPECT_EQ(count_rows(), 3) << "voided, never deleted";
  EXPECT_EQ(ledger::accrued_balance(*l, l.current), 0);
}

TEST_F(ImportScreen, CategoryNamesResolveTrimmedIgnoringCase) {
  // Surrounding spaces are trimmed and case is ignored.
  EXPECT_EQ(_resolve_category_name(*l, "  groceries "), l.groceries);
  EXPECT_EQ(_resolve_category_name(*l, "GROCERIES"), l.groceries);
  // A name that differs from an existing one, even slightly, is not matched.
  EXPECT_EQ(_resolve_category_name(*l, "Grocery"), std::nullopt);
  EXPECT_EQ(_resolve_category_name(*l, "   "), std::nullopt);
  EXPECT_EQ(_resolve_category_name(*l, ""), std::nullopt);
}

TEST_F(ImportScreen, AccountNamesAreTheLiveAccountsInListingOrder) {
  // Archiving the ISA should remove it from the combo's names.
  ledger::archive_account(*l, l.isa);
  Names expected;
  for (const auto& a : ledger::list_accounts(*l)) expected.push_back(a.name);
  // Same order as list_accounts, and the archived ISA is absent.
  EXPECT_EQ(_account_names(*l), expected);
  EXPECT_EQ(std::count(expected.begin(), expected.end(), "Cash ISA"), 0);
}

}  // namespace
}  // namespace hb::ui

namespace hb::ui {
namespace {

// Two accounts of another program's export; the dates cannot tell day from month.
constexpr const char* HISTORY_QIF =
    "!Option:AutoSwitch\n!Account\nNEveryday\nTBank\n^\nNSavings Account\nTBank\n^\n!Clear:AutoSwitch\n"
    "!Account\nNEveryday\nTBank\n^\n!Type:Bank\nD02/03/2024\nT-50.00\nPTo savings\nL[Savings Account]\n^\n"
    "D03/04/2024\nT-7.00\nPShop\n^\n"
    "!Account\nNSavings Account\nTBank\n^\n!Type:Bank\nD02/03/2024\nT50.00\nPFrom everyday\nL[Everyday]\n^\n";

std::string combo_value(const gui::Layout& pane, const std::string& key) {
  const auto* e = gui::find(pane, key);
  return e ? e->text : "<none>";
}

}  // namespace

TEST_F(ImportScreen, AQifOfSeveralAccountsOffersEachAccountTheDateOrderAndTheWholeHistory) {
  const std::string path = write_file("history.qif", HISTORY_QIF);
  // Previewing a QIF without choosing a statement takes the first account block, Everyday, with
  // its two rows.
  auto answer = submit_import_form(form("Current Account", path), *l);
  ASSERT_EQ(answer.kind(), "preview") << (answer.is_error() ? answer.message() : "");
  auto preview = std::get<ledger::Preview>(answer.payload);
  EXPECT_EQ(preview.inserted, 2);
  // The file path is passed too, for the statement and account-mapping combos built from this
  // preview.
  gui::Layout pane = import_pane(*l, {.preview = &preview, .file_path = path});
  EXPECT_EQ(combo_value(pane, IMP_STATEMENT), "1: 'Everyday' (Bank)");
  ASSERT_NE(gui::find(pane, IMP_MONTH_FIRST), nullptr);
  // A new account for Everyday; the file's Savings Account is the ledger's.
  EXPECT_EQ(combo_value(pane, imp_qif_map_key(0)), "Create new (Current account)");
  EXPECT_EQ(combo_value(pane, imp_qif_map_key(1)), "Savings Account");
  {
    // The scope closes the unshown window once the screenshot is taken.
    gui::Window window(pane, {.show = false});
    test::screenshot(window, "import_qif_preview");
  }

  // The second account, its dates read month first.
  gui::Values values = form("Savings Account", path);
  // The chosen statement must equal the combo's text exactly.
  values[IMP_STATEMENT] = std::string("2: 'Savings Account' (Bank)");
  // The dates are ambiguous, so the month-first tick decides how 02/03/2024 is read.
  values[IMP_MONTH_FIRST] = true;
  answer = submit_import_form(values, *l);
  ASSERT_EQ(answer.kind(), "preview");
  preview = std::get<ledger::Preview>(answer.payload);
  // `statement` counts from 0, so the second block is 1.
  EXPECT_EQ(preview.statement, 1u);
  ASSERT_EQ(preview.samples.size(), 1u);
  // Read month first, 02/03 becomes 3 February.
  EXPECT_EQ(preview.samples[0].date, "2024-02-03");

  // The whole history at once: the transfer written once, into the accounts chosen.
  values = form("Current Account", path);
  values[imp_qif_map_key(0)] = std::string("Current Account");
  values[imp_qif_map_key(1)] = std::string("Savings Account");
  // Imports every account block at once, using the map combos rather than the account field.
  const auto history = submit_import_history(values, *l);
  ASSERT_TRUE(history.ok) << history.message;
  // The −50 in Everyday and the +50 in Savings are one transfer: two linked rows, written once.
  // With the shop that makes three rows.
  EXPECT_EQ(l->execAndGet("SELECT COUNT(*) FROM transactions WHERE transfer_id IS NOT NULL").getInt64(), 2);
  EXPECT_EQ(count_rows(), 3);
  values[imp_qif_map_key(0)] = std::string("Nowhere");
  // A mapped name that is not a live account refuses the whole history import.
  EXPECT_EQ(submit_import_history(values, *l).message, "No account called 'Nowhere' — reload the screen.");
}

// Today's balance typed as the opening balance, then older history
// imported: a CSV statement's balance column shows them apart, and the tick
// box agrees the opening balance with the bank as the rows go in.
TEST_F(ImportScreen, ACsvBalanceColumnIsComparedAndTheOpeningBalanceAgreed) {
  // £1,290.00 typed as the opening balance, in pence.
  ledger::edit_account(*l, l.current, {.opening_pence = 129000});
  const std::string path = write_file("march.csv",
                                      "Date,Description,Amount,Balance\n"
                                      "31/03/2026,RENT,-800.00,1290.00\n"
                                      "01/03/2026,SHOP,-10.00,2090.00\n");
  const auto answer = submit_import_form(form("Current Account", path), *l);
  ASSERT_EQ(answer.kind(), "preview") << (answer.is_error() ? answer.message() : "");
  const gui::Layout pane = import_pane(*l, {.preview = &std::get<ledger::Preview>(answer.payload)});
  // The ledger's £480.00 is the £1,290.00 opening minus the £810.00 of the two rows. The bank's
  // last balance is £1,290.00, a gap of £810.00.
  EXPECT_EQ(gui::get(pane, IMP_BALANCE_NOTE).text,
            "The bank says £1,290.00 after 31 Mar 2026; your ledger will say £480.00 — £810.00 apart.");

  gui::Values values = form("Current Account", path);
  values[IMP_AGREE] = true;
  ASSERT_EQ(submit_import_form(values, *l, {.write = true}).kind(), "imported");
  // With IMP_AGREE ticked, the opening balance is set so that the ledger on 31 March equals the
  // bank's £1,290.00.
  EXPECT_EQ(ledger::ledger_balance_on(*l, l.current, "2026-03-31"), 129000);
}

}  // namespace hb::ui
