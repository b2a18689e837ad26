#pragma once
// The Reports screen's handlers: choosing and showing a report, searching,
// printing, and saving the shown report as CSV or PDF. None changes the
// ledger. Also the screen's entry in the pane table, which reads the view
// from the state record and paints the chart once the window exists.
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "ledger/report_charts.h"
#include "shell/dispatch.h"
#include "shell/panes.h"
#include "shell/state.h"
#include "ui/screens/reports.h"

namespace hb::shell {

// State keys of the Reports view; none is dropped on navigation.
inline constexpr const char* KEY_REPORT = "report";
inline constexpr const char* KEY_PERIOD = "period";
inline constexpr const char* KEY_TX_FILTERS = "tx_filters";  // ledger::reports::ReportFilters
inline constexpr const char* KEY_SEARCH = "search";

// The chooser's file types and the export pop-ups' titles.
inline constexpr std::string_view CSV_FILTER = "CSV files (*.csv)*.csv";
inline constexpr std::string_view PDF_FILTER = "PDF files (*.pdf)*.pdf";
inline constexpr std::string_view NO_PDF = "The PDF could not be produced, so nothing was saved.";
inline constexpr std::string_view NOT_PRINTED = "The report could not be printed.";
inline constexpr std::string_view NO_ROW_PICKED = "Select a row of the report first.";
inline constexpr std::string_view NOT_A_SUM =
    "This figure is worked out from other lines of the report, not added up from transactions. "
    "Select one of the lines it comes from.";

void register_reports_handlers(Dispatch& dispatch);

// The Reports view the state record holds.
[[nodiscard]] ui::ReportsView reports_view(const UiState& state);

// The REPORTS entry of the pane table: the pane, and its chart painted from
// the very plan the pane was built from.
[[nodiscard]] Pane reports_pane_entry();

// Makes the PDF bytes of a report, or nothing when no PDF can be produced.
using PdfRenderer = std::function<std::optional<std::string>(
    const ledger::reports::DrawPlan&, std::string_view label, std::string_view period)>;

// What became of a print request.
enum class Printed { printed, cancelled, failed };
// Prints a report: the system's print dialog, then the same pages as the PDF.
using ReportPrinter =
    std::function<Printed(const ledger::reports::DrawPlan&, std::string_view label, std::string_view period)>;

// The period the shown report's pages name: the Transactions report's dates
// when set, else the period box; empty when neither says.
[[nodiscard]] std::string _report_period(const ui::ReportsView& view);

// Puts another printer in charge for its own lifetime (tests), then restores
// the one before.
class ScopedReportPrinter {
 public:
  explicit ScopedReportPrinter(ReportPrinter printer);
  ~ScopedReportPrinter();
  ScopedReportPrinter(const ScopedReportPrinter&) = delete;
  ScopedReportPrinter& operator=(const ScopedReportPrinter&) = delete;

 private:
  ReportPrinter previous_;
};

// Puts another PDF renderer in charge for its own lifetime (tests), then
// restores the one before.
class ScopedPdfRenderer {
 public:
  explicit ScopedPdfRenderer(PdfRenderer renderer);
  ~ScopedPdfRenderer();
  ScopedPdfRenderer(const ScopedPdfRenderer&) = delete;
  ScopedPdfRenderer& operator=(const ScopedPdfRenderer&) = delete;

 private:
  PdfRenderer previous_;
};

}  // namespace hb::shell
