// The Reports handlers through the real dispatch table with the pop-up
// responder: Show, Search, the print view, and the CSV and PDF exports.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "gui/window.h"
#include "ledger/clock.h"
#include "ledger/report_table.h"
#include "ledger/transactions.h"
#include "shell/handlers/reports.h"
#include "shell/loop.h"
#include "shell/window.h"
#include "support/file_bytes.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/qt_app.h"
#include "support/screenshot.h"
#include "ui/screens/reports.h"

namespace hb::shell {
namespace {

namespace fs = std::filesystem;
namespace reports = ledger::reports;

using test::read_bytes;

// Each test gets its own temporary home, fixture ledger, pop-up recorder, pinned clock, empty UI
// state and empty output folder. The constructor opens the Reports screen and adds two March
// transactions to the current account: a salary of 250000 in and a grocery spend of 4560 out with
// the memo "weekly shop". The CSV test shows these as 2500.00 and 45.60.
struct ReportsHandlers : ::testing::Test {
  test::TempHome home;
  test::FixtureLedger l;
  test::PopupRecorder popups;
  // Today is pinned to 31 March 2026, the month that holds both fixture transactions and the
  // single 2026-03 row the CSV test expects.
  clock::Pinned day{"2026-03-31"};
  UiState state;
  // The tests check that this folder is still empty to prove that a failed or cancelled export
  // wrote nothing.
  test::TempDir out;

  ReportsHandlers() {
    // Handlers on this screen answer a redraw with Outcome::nav("REPORTS").
    state.set(KEY_SCREEN, "REPORTS");
    (void)ledger::add_transaction(*l, l.current, "2026-03-01", 250000, {.category_id = l.salary});
    (void)ledger::add_transaction(*l, l.current, "2026-03-02", -4560,
                                  {.payee_id = l.tesco, .category_id = l.groceries, .memo = "weekly shop"});
  }

  // Answers one event as the loop would, on the window the state's view builds.
  std::optional<Outcome> act(const std::string& event, const gui::Values& changes = {}) {
    // The hidden window is rebuilt from the view stored in the state, so its widgets hold what the
    // screen would show before the event.
    gui::Window window(ui::reports_pane(*l, reports_view(state)), {.show = false});
    gui::Values values = window.values();
    // Values in `changes` overwrite the window's values, which stands for what the user typed. A
    // key the pane lacks is simply added.
    for (const auto& [key, value] : changes) values[key] = value;
    // This goes through the real dispatch table, so the event string picks the handler just as it
    // does in the running loop.
    return handle_action(event, values, *l, window, state);
  }
  // This builds the reference CSV from the same plan and report the screen shows, and an export
  // test compares the saved file against it byte for byte.
  std::string shown_csv() {
    const auto view = reports_view(state);
    return reports::report_export_csv(*l, ui::shown_plan(*l, view), ui::shown_report(view));
  }
};

TEST_F(ReportsHandlers, ShowStoresTheChoiceTrimmedAndRebuildsTheScreen) {
  // Both values arrive padded with spaces. Only the period's trim shows in the stored text.
  EXPECT_EQ(act("ACT:REPORT",
                {{ui::REP_KIND, std::string("Transactions")}, {ui::REP_PERIOD, std::string("  2025 ")}}),
            Outcome::nav("REPORTS"));
  EXPECT_EQ(state.text(KEY_REPORT), "Transactions");
  EXPECT_EQ(state.text(KEY_PERIOD), "2025");
  // A successful Show raises no pop-up.
  EXPECT_TRUE(popups.shown.empty());

  // The filter row is there now; its values are stored with the next Show
  // (over the whole ledger: the period narrows the rows too).
  EXPECT_EQ(act("ACT:REPORT", {{ui::REP_PERIOD, std::string("All")},
                               {ui::REP_DATE_FROM, std::string(" 2026-03-02 ")},
                               {ui::REP_DATE_TO, std::string("2026-03-31 ")},
                               {ui::REP_ACCOUNT, std::string("Current Account")},
                               {ui::REP_CATEGORY, std::string("Groceries")},
                               {ui::REP_AUDIT, true}}),
            Outcome::nav("REPORTS"));
  // The filter row's values are stored together as one ReportFilters under KEY_TX_FILTERS, and the
  // dates are trimmed like the period.
  const auto* filters = state.get<reports::ReportFilters>(KEY_TX_FILTERS);
  ASSERT_NE(filters, nullptr);
  EXPECT_EQ(filters->start, "2026-03-02");
  EXPECT_EQ(filters->end, "2026-03-31");
  EXPECT_EQ(filters->account_name, "Current Account");
  EXPECT_EQ(filters->category_name, "Groceries");
  EXPECT_TRUE(filters->audit);
  // Only the 2026-03-02 grocery spend lies inside the dates and matches both the account and the
  // category, so one row is left.
  const gui::Layout filtered = ui::reports_pane(*l, reports_view(state));
  EXPECT_EQ(gui::table_row_count(gui::get(filtered, ui::REP_TABLE)), 1u);
  // The same filters under the period 2025 leave no rows, because the period and the filters
  // narrow the rows together.
  state.set(KEY_PERIOD, "2025");
  EXPECT_EQ(gui::table_row_count(gui::get(ui::reports_pane(*l, reports_view(state)), ui::REP_TABLE)), 0u);

  // Another report drops the filter row; an empty choice is the default report.
  EXPECT_EQ(act("ACT:REPORT", {{ui::REP_KIND, std::string("Net worth")}}), Outcome::nav("REPORTS"));
  // gui::find gives nullptr for a key the pane lacks, which shows that the Net worth pane has no
  // date fields.
  EXPECT_EQ(gui::find(ui::reports_pane(*l, reports_view(state)), ui::REP_DATE_FROM), nullptr);
  EXPECT_EQ(act("ACT:REPORT", {{ui::REP_KIND, std::string()}}), Outcome::nav("REPORTS"));
  // An empty kind is stored as the default report's name, not as an empty text.
  EXPECT_EQ(state.text(KEY_REPORT), "Income vs expense");
}

TEST_F(ReportsHandlers, SearchStoresTheTrimmedTextFromTheButtonOrReturn) {
  // The Search button's event trims the text before it is stored.
  EXPECT_EQ(act("ACT:REP_SEARCH", {{ui::REP_SEARCH, std::string("  shop ")}}), Outcome::nav("REPORTS"));
  EXPECT_EQ(state.text(KEY_SEARCH), "shop");
  // "shop" matches only the memo "weekly shop", so the note counts 1 match.
  EXPECT_EQ(gui::get(ui::reports_pane(*l, reports_view(state)), ui::REP_SEARCH_NOTE).text, "1 match");
  // Return in the search field sends the field's own key as the event. An empty search clears the
  // note.
  EXPECT_EQ(act(ui::REP_SEARCH, {{ui::REP_SEARCH, std::string("")}}), Outcome::nav("REPORTS"));
  EXPECT_EQ(gui::get(ui::reports_pane(*l, reports_view(state)), ui::REP_SEARCH_NOTE).text, "");
}

TEST_F(ReportsHandlers, CsvBeforeAnyReportSavesTheDefaultReportAndCountsBytes) {
  const fs::path path = out / "march.csv";
  // This queues the file name that the Save As chooser will answer with.
  popups.pick_file(path.string());
  // An export returns no outcome, so the screen stays as it is.
  EXPECT_EQ(act("ACT:REP_CSV"), std::nullopt);
  // The first pop-up is the chooser and the second is the result message.
  ASSERT_EQ(popups.shown.size(), 2u);
  const gui::Popup& chooser = popups.shown[0];
  EXPECT_EQ(chooser.kind, gui::PopupKind::SaveAs);
  EXPECT_EQ(chooser.message, "Save report");
  EXPECT_EQ(chooser.default_text, "report.csv");
  EXPECT_EQ(chooser.file_types, (std::vector<gui::FileType>{{"CSV files (*.csv)", "*.csv"}}));

  // The net is 2500.00 − 45.60 = 2454.40, and each line ends with CRLF.
  const std::string written = read_bytes(path);
  // Amounts as plain numbers a spreadsheet adds up, the currency in the heading.
  EXPECT_EQ(written, "Month,In (GBP),Out (GBP),Net (GBP)\r\n2026-03,2500.00,45.60,2454.40\r\n");
  EXPECT_EQ(written, shown_csv());
  // The byte count in the message is the size of the written text, and the next check confirms it
  // against the file on disk.
  EXPECT_EQ(popups.shown[1].message,
            "Saved " + std::to_string(written.size()) + " bytes to\n" + path.string());
  EXPECT_EQ(fs::file_size(path), written.size());
  EXPECT_EQ(popups.shown[1].title, "CSV export");
  EXPECT_EQ(popups.shown[1].kind, gui::PopupKind::Message);
}

TEST_F(ReportsHandlers, CancellingTheChooserWritesNothingAndSaysNothing) {
  for (const char* event : {"ACT:REP_CSV", "ACT:REP_PDF"}) {
    // Clearing the pop-ups first makes the count apply to the current export only.
    popups.shown.clear();
    // The chooser is answered with a cancel, so neither export writes a file or shows a message
    // after it.
    popups.answer_cancel();
    EXPECT_EQ(act(event), std::nullopt);
    ASSERT_EQ(popups.shown.size(), 1u) << event;
    EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::SaveAs);
  }
  EXPECT_TRUE(fs::is_empty(out.path()));
  // Every queued answer has been used, so no dialog was skipped.
  EXPECT_EQ(popups.unanswered(), 0u);
}

TEST_F(ReportsHandlers, PdfSavesTheShownReportAsAPdfDocument) {
  state.set(KEY_REPORT, "Spending by category");
  const fs::path path = out / "spending.pdf";
  // A file already at the target path checks that saving replaces it.
  std::ofstream(path) << "an older file";
  popups.pick_file(path.string());
  EXPECT_EQ(act("ACT:REP_PDF"), std::nullopt);
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[0].default_text, "report.pdf");
  EXPECT_EQ(popups.shown[0].file_types, (std::vector<gui::FileType>{{"PDF files (*.pdf)", "*.pdf"}}));
  const std::string pdf = read_bytes(path);
  EXPECT_TRUE(pdf.starts_with("%PDF")) << "the old file is replaced";
  EXPECT_EQ(popups.shown[1].title, "PDF export");
  EXPECT_EQ(popups.shown[1].message, "Saved " + std::to_string(pdf.size()) + " bytes to\n" + path.string());
  // No .part file is left next to the saved PDF.
  EXPECT_FALSE(fs::exists(out / "spending.pdf.part"));
}

TEST_F(ReportsHandlers, NoPdfMeansAnErrorAndNothingWritten) {
  // For its scope, the PDF renderer is replaced by one that always returns nullopt. The handler
  // then reports NO_PDF before it shows any chooser.
  ScopedPdfRenderer broken(
      [](const reports::DrawPlan&, std::string_view, std::string_view) { return std::nullopt; });
  EXPECT_EQ(act("ACT:REP_PDF"), std::nullopt);
  ASSERT_EQ(popups.shown.size(), 1u) << "no file name is asked for";
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  EXPECT_EQ(popups.shown[0].message, std::string(NO_PDF));
  EXPECT_EQ(popups.shown[0].title, "PDF export");
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(ReportsHandlers, AFileThatCannotBeWrittenIsAnErrorNotACrash) {
  // The parent folder does not exist, so the write fails. The message names the path, then a colon
  // and the reason.
  const fs::path path = out / "no such folder" / "report.csv";
  popups.pick_file(path.string());
  EXPECT_EQ(act("ACT:REP_CSV"), std::nullopt);
  ASSERT_EQ(popups.shown.size(), 2u);
  EXPECT_EQ(popups.shown[1].kind, gui::PopupKind::Error);
  EXPECT_TRUE(popups.shown[1].message.starts_with("Could not save " + path.string() + ": "))
      << popups.shown[1].message;
  // A failed save creates no folder and leaves no partial file in the output folder.
  EXPECT_TRUE(fs::is_empty(out.path()));
}

TEST_F(ReportsHandlers, APeriodThatCannotBeReadIsSaidAndTheShownReportStays) {
  // The stored period is 2025/26, and the new choice is the unreadable 2025/27.
  state.set(KEY_PERIOD, "2025/26");
  EXPECT_EQ(
      act("ACT:REPORT", {{ui::REP_KIND, std::string("Net worth")}, {ui::REP_PERIOD, std::string("2025/27")}}),
      std::nullopt);
  ASSERT_EQ(popups.shown.size(), 1u);
  EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Error);
  // The error text must contain 2025/26.
  EXPECT_NE(popups.shown[0].message.find("2025/26"), std::string::npos) << popups.shown[0].message;
  EXPECT_EQ(state.text(KEY_PERIOD), "2025/26");
  // Neither choice from the rejected Show is stored: the period keeps its old value and the report
  // stays unset.
  EXPECT_EQ(state.text(KEY_REPORT), std::nullopt);

  // A period that reads but that the report cannot cover says why in its caption.
  state.set(KEY_REPORT, "Budget vs actual");
  const auto plan = ui::shown_plan(*l, reports_view(state));
  EXPECT_NE(plan.caption.find("Budget vs actual covers a month"), std::string::npos) << plan.caption;
}

TEST_F(ReportsHandlers, PrintHandsTheShownReportToThePrinterAndSaysOnlyWhenItFails) {
  state.set(KEY_REPORT, "Tax year");
  state.set(KEY_PERIOD, "2025");
  std::vector<std::string> asked;
  // The lambda captures `answer` by reference, so changing it between calls changes what the
  // printer reports.
  Printed answer = Printed::cancelled;
  // For its scope, the printer is replaced by this recorder, so nothing reaches a real printer.
  ScopedReportPrinter printer(
      [&](const reports::DrawPlan& plan, std::string_view label, std::string_view period) {
        // Each call records the label and the period text it was given, followed by the plan's own
        // period.
        asked.push_back(std::string(label) + " " + std::string(period) + " " + plan.period.value_or(""));
        return answer;
      });
  EXPECT_EQ(act("ACT:REP_PRINT"), std::nullopt);
  EXPECT_TRUE(popups.shown.empty()) << "cancelled in the print dialog: nothing to say";
  answer = Printed::printed;
  EXPECT_EQ(act("ACT:REP_PRINT"), std::nullopt);
  EXPECT_TRUE(popups.shown.empty());
  answer = Printed::failed;
  EXPECT_EQ(act("ACT:REP_PRINT"), std::nullopt);
  // Of the three results, only a failed print raises a pop-up, and it shows NOT_PRINTED.
  EXPECT_EQ(popups.messages(), (std::vector<std::string>{std::string(NOT_PRINTED)}));
  // The label and period arguments arrive as "Tax year" and "2025", while the plan's period names
  // the tax year with its dates.
  EXPECT_EQ(asked, (std::vector<std::string>(3, "Tax year 2025 2025/26 (6 April 2025 \u2013 5 April 2026)")))
      << "a calendar year shows the tax year it ends in";

  ui::ReportsView view;
  view.report = "Transactions";
  view.period = "2026";
  view.tx_filters = reports::ReportFilters{.start = "2026-01-01", .end = "2026-03-31"};
  // With the Transactions report, the text comes from the filter dates and not from the view's
  // period.
  EXPECT_EQ(_report_period(view), "2026-01-01 to 2026-03-31") << "the Transactions report's own dates";
  view.tx_filters = reports::ReportFilters{};
  // With empty filters the text is empty, even though the view's period is 2026.
  EXPECT_EQ(_report_period(view), "");
}

TEST_F(ReportsHandlers, TheReportsWindowPaintsTheChartOfTheShownReport) {
  // build_window builds the whole window from the state, not only the reports pane.
  gui::Window window = build_window(*l, state, {.show = false});
  const gui::DisplayList& chart = window.drawing(ui::REP_CHART);
  // The default report draws a non-empty chart.
  ASSERT_FALSE(chart.empty());
  EXPECT_TRUE(std::holds_alternative<gui::draw::Rect>(chart.front())) << "income bars";
  test::screenshot(window, "reports-window");

  state.set(KEY_REPORT, "Tax year");
  // The Tax year report draws nothing into the chart area.
  gui::Window tax = build_window(*l, state, {.show = false});
  EXPECT_TRUE(tax.drawing(ui::REP_CHART).empty());
}

}  // namespace
}  // namespace hb::shell

namespace hb::shell {
namespace {

TEST_F(ReportsHandlers, ShowTransactionsListsTheRowsBehindTheSelectedFigure) {
  state.set(KEY_REPORT, std::string("Spending by category"));
  state.set(KEY_PERIOD, std::string("2026-03"));
  // With no row selected, the handler shows NO_ROW_PICKED and nothing else.
  EXPECT_EQ(act("ACT:REP_SOURCE"), std::nullopt);
  ASSERT_EQ(popups.messages(), (std::vector<std::string>{std::string(NO_ROW_PICKED)}));

  // The button and a double-click (the table's own key) both open the listing.
  for (const std::string event : {"ACT:REP_SOURCE", ui::REP_TABLE}) {
    popups.shown.clear();
    // Rows{0} selects the first row, Groceries, the only category with spending in March 2026.
    EXPECT_EQ(act(event, {{ui::REP_TABLE, gui::Rows{0}}}), std::nullopt);
    ASSERT_EQ(popups.shown.size(), 1u) << event;
    EXPECT_EQ(popups.shown[0].kind, gui::PopupKind::Scrolled);
    const std::string& text = popups.shown[0].message;
    // rfind(…, 0) == 0 checks that the text starts with the heading, where 4560 shows as £45.60.
    EXPECT_EQ(text.rfind("Groceries: \u00a345.60\n", 0), 0u) << text;
    EXPECT_NE(text.find("2026-03-02  \u00a345.60  Current Account"), std::string::npos) << text;
    EXPECT_NE(text.find("weekly shop"), std::string::npos) << text;
    // The closing line counts the one transaction and repeats the total.
    EXPECT_NE(text.find("Total of 1 transaction: \u00a345.60"), std::string::npos) << text;
  }

  // A report whose rows are not sums of transactions raises nothing.
  popups.shown.clear();
  state.set(KEY_REPORT, std::string("Net worth"));
  // With a row selected, the Net worth report still raises no pop-up.
  EXPECT_EQ(act("ACT:REP_SOURCE", {{ui::REP_TABLE, gui::Rows{0}}}), std::nullopt);
  EXPECT_TRUE(popups.shown.empty());

  state.set(KEY_REPORT, std::string("Tax-year summary"));
  state.set(KEY_PERIOD, std::string("2025/26"));
  const auto plan = ui::shown_plan(*l, reports_view(state));
  // std::get throws if the Tax-year summary's rows are of another type, which would fail the test.
  const auto& lines = std::get<std::vector<ledger::TaxSummaryLine>>(plan.rows);
  const auto total = std::find_if(lines.begin(), lines.end(), [](const auto& line) {
    return line.section == "Interest" && line.item == "Taxable, all accounts";
  });
  ASSERT_NE(total, lines.end());
  // The row index passed is the position of the "Taxable, all accounts" interest line within the
  // summary's lines.
  EXPECT_EQ(act("ACT:REP_SOURCE", {{ui::REP_TABLE, gui::Rows{static_cast<int>(total - lines.begin())}}}),
            std::nullopt);
  // That line is not a sum of transactions, so the handler says NOT_A_SUM.
  EXPECT_EQ(popups.messages(), (std::vector<std::string>{std::string(NOT_A_SUM)}));
}

}  // namespace
}  // namespace hb::shell
