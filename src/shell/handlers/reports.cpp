/*
 * Handles the Reports screen. Show and search store the chosen report, period, search text and
 * filters in the state record and rebuild REPORTS, where reports_view reads them back. Export,
 * print and source handlers rebuild the shown plan from that same stored view and return nothing,
 * so no screen changes. PDF rendering and printing go through two function-local static
 * std::function holders, which ScopedPdfRenderer and ScopedReportPrinter swap out and then
 * restore. reports_pane_entry lets the pane's build hand its plan to the chart paint that follows.
 * Each failure ends in an alert.
 */
#include "shell/handlers/reports.h"

#include <QApplication>
#include <QPrintDialog>
#include <QPrinter>
#include <exception>
#include <memory>
#include <utility>

#include "export/report_pdf.h"
#include "export/write_file.h"
#include "gui/popups.h"
#include "ledger/clock.h"
#include "ledger/error.h"
#include "ledger/paths.h"
#include "ledger/period.h"
#include "ledger/report_sources.h"
#include "ledger/report_table.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"
#include "shell/popups.h"

namespace hb::shell {
namespace {

namespace reports = ledger::reports;
using ledger::detail::trim;

// The static is built on first call. A reference is returned so the scoped classes can assign a
// replacement in place.
PdfRenderer& pdf_renderer() {
  static PdfRenderer renderer = [](const reports::DrawPlan& plan, std::string_view label,
                                   std::string_view period) {
    return exports::report_export_pdf(plan, label, period);
  };
  return renderer;
}

// The system's print dialog over the program's window; on OK the report's
// pages go to the printer chosen there.
Printed print_with_dialog(const reports::DrawPlan& plan, std::string_view label, std::string_view period) {
  QPrinter printer(QPrinter::HighResolution);
  printer.setDocName(QString::fromUtf8(label.data(), static_cast<qsizetype>(label.size())));
  // Uses the same margin constant as the exports module, so printed pages are laid out with the
  // PDF's margins.
  printer.setPageMargins(QMarginsF(exports::PAGE_MARGIN_MM, exports::PAGE_MARGIN_MM, exports::PAGE_MARGIN_MM,
                                   exports::PAGE_MARGIN_MM),
                         QPageLayout::Millimeter);
  QPrintDialog dialog(&printer, QApplication::activeWindow());
  dialog.setWindowTitle(QStringLiteral("Print report"));
  // Cancel maps to Printed::cancelled, which print_view shows no alert for.
  if (dialog.exec() != QDialog::Accepted) return Printed::cancelled;
  return exports::paint_report(plan, label, period, printer) ? Printed::printed : Printed::failed;
}

ReportPrinter& report_printer() {
  static ReportPrinter printer = print_with_dialog;
  return printer;
}

Outcome show_reports() { return Outcome::nav("REPORTS"); }

// Asks where to save, writes, and says how many bytes went where.
void save_export(const std::string& bytes, std::string_view filter, std::string_view extension,
                 std::string_view title) {
  const auto path = _save_dialog(filter, extension);
  // No path means the chooser was cancelled, and nothing is written.
  if (!path) return;
  std::uintmax_t size = 0;
  try {
    // write_replacing returns the size the message reports. A WriteError is shown under the
    // export's own title instead.
    size = exports::write_replacing(*path, bytes, paths::ledger_path());
  } catch (const exports::WriteError& e) {
    _alert(e.what(), true, title);
    return;
  }
  _alert("Saved " + std::to_string(size) + " bytes to\n" + *path, false, title);
}

std::optional<Outcome> show(ActionContext& c) {
  // The period is parsed only to check it; the parsed result is dropped and the trimmed text is
  // what gets stored.
  const std::string period = trim(gui::value_text(c.values, ui::REP_PERIOD));
  // A period that cannot be read is said at once and the report stays as it was.
  try {
    (void)ledger::parse_period(period, clock::today());
  } catch (const ledger::Error& e) {
    _alert(e.what(), true, "Period");
    return std::nullopt;
  }
  // Dates are compared as stored text, so one typed another way would
  // quietly filter the wrong rows: read it first, or say what was wrong.
  std::string start, end;
  try {
    // A bad From or To throws ledger::Error carrying its field label, and nothing is stored.
    start = ledger::optional_typed_date(gui::value_text(c.values, ui::REP_DATE_FROM), "From");
    end = ledger::optional_typed_date(gui::value_text(c.values, ui::REP_DATE_TO), "To");
  } catch (const ledger::Error& e) {
    _alert(e.what(), true, "Reports");
    return std::nullopt;
  }
  const std::string kind = gui::value_text(c.values, ui::REP_KIND);
  // An empty kind stores REPORT_DEFAULT, so the view always names a report after Show.
  c.state.set(KEY_REPORT, kind.empty() ? std::string(reports::REPORT_DEFAULT) : kind);
  c.state.set(KEY_PERIOD, period);
  // The filters are stored as a typed value, which reports_view reads back with
  // get<ReportFilters>.
  c.state.set(KEY_TX_FILTERS, reports::ReportFilters{
                                  .start = start,
                                  .end = end,
                                  .account_name = gui::value_text(c.values, ui::REP_ACCOUNT),
                                  .category_name = gui::value_text(c.values, ui::REP_CATEGORY),
                                  .audit = gui::value_flag(c.values, ui::REP_AUDIT),
                              });
  return show_reports();
}

std::optional<Outcome> search(ActionContext& c) {
  c.state.set(KEY_SEARCH, trim(gui::value_text(c.values, ui::REP_SEARCH)));
  return show_reports();
}

std::optional<Outcome> export_csv(ActionContext& c) {
  const ui::ReportsView view = reports_view(c.state);
  // The plan comes from the stored view, not the form. Changes typed since the last Show are not
  // exported until Show is pressed again.
  const std::string csv =
      reports::report_export_csv(c.db, ui::shown_plan(c.db, view), ui::shown_report(view));
  save_export(csv, CSV_FILTER, "csv", "CSV export");
  return std::nullopt;
}

std::optional<Outcome> export_pdf(ActionContext& c) {
  const ui::ReportsView view = reports_view(c.state);
  std::optional<std::string> pdf;
  try {
    // An exception from the renderer is treated the same as a renderer returning no PDF.
    pdf = pdf_renderer()(ui::shown_plan(c.db, view), ui::shown_report(view), _report_period(view));
  } catch (const std::exception&) {
    pdf.reset();
  }
  // Said before the chooser opens, so no file name is asked for in vain.
  if (!pdf) {
    _alert(NO_PDF, true, "PDF export");
    return std::nullopt;
  }
  save_export(*pdf, PDF_FILTER, "pdf", "PDF export");
  return std::nullopt;
}

std::optional<Outcome> print_view(ActionContext& c) {
  const ui::ReportsView view = reports_view(c.state);
  Printed printed = Printed::failed;
  try {
    // An exception counts as failed. Only failed gets an alert; a cancelled dialog ends silently.
    printed = report_printer()(ui::shown_plan(c.db, view), ui::shown_report(view), _report_period(view));
  } catch (const std::exception&) {
    printed = Printed::failed;
  }
  if (printed == Printed::failed) _alert(std::string(NOT_PRINTED), true, "Print");
  return std::nullopt;
}

// The transactions behind the selected row's figure, in a scrolled listing
// ending with their total.
std::optional<Outcome> show_source(ActionContext& c) {
  const ui::ReportsView view = reports_view(c.state);
  const std::string label = ui::shown_report(view);
  // For a report whose rows cannot be traced, this does nothing and shows no alert.
  if (!reports::traces_rows(label)) return std::nullopt;
  const gui::Rows rows = gui::value_rows(c.values, ui::REP_TABLE);
  if (rows.empty()) {
    _alert(NO_ROW_PICKED, false, "Show transactions");
    return std::nullopt;
  }
  std::optional<reports::FigureSource> source;
  try {
    // The first selected row's index picks the figure. An unset period is passed as empty text.
    source =
        reports::figure_source(c.db, label, view.period.value_or(""), static_cast<std::size_t>(rows.front()));
  } catch (const ledger::Error& e) {
    _alert(e.what(), true, "Show transactions");
    return std::nullopt;
  }
  // No source means the figure is worked out from other lines, not summed from transactions.
  if (!source) {
    _alert(NOT_A_SUM, false, "Show transactions");
    return std::nullopt;
  }
  gui::popup_scrolled(reports::figure_source_text(*source),
                      {.title = "Transactions behind the figure", .font = gui::mono(10), .width = 100});
  return std::nullopt;
}

}  // namespace

// Keys never set leave their fields of the view empty.
ui::ReportsView reports_view(const UiState& state) {
  ui::ReportsView view;
  view.report = state.text(KEY_REPORT);
  view.period = state.text(KEY_PERIOD);
  view.search = state.text(KEY_SEARCH);
  if (const auto* filters = state.get<reports::ReportFilters>(KEY_TX_FILTERS)) view.tx_filters = *filters;
  return view;
}

Pane reports_pane_entry() {
  // The build and the paint of one window follow each other, so the paint
  // takes the plan the build just made instead of running the report again.
  auto last_plan = std::make_shared<std::optional<reports::DrawPlan>>();
  return {[last_plan](ledger::Db& db, const UiState& state) {
            reports::DrawPlan plan;
            gui::Layout layout = ui::reports_pane(db, reports_view(state), &plan);
            *last_plan = std::move(plan);
            return layout;
          },
          [last_plan](gui::Window& window, ledger::Db& db, const UiState& state) {
            // std::exchange empties the slot. A paint with no fresh build recomputes the plan from
            // state rather than reusing one already painted.
            const std::optional<reports::DrawPlan> plan = std::exchange(*last_plan, std::nullopt);
            ui::paint_chart(window, plan ? *plan : ui::shown_plan(db, reports_view(state)));
          }};
}

std::string _report_period(const ui::ReportsView& view) {
  // Only the Transactions report with filters set names its own dates. From A to B gives "A to B",
  // only A gives "from A", and only B gives "up to B".
  if (reports::report_code(ui::shown_report(view)) == "transactions" && view.tx_filters) {
    const std::string& from = view.tx_filters->start;
    const std::string& to = view.tx_filters->end;
    if (!from.empty() && !to.empty()) return from + " to " + to;
    if (!from.empty()) return "from " + from;
    if (!to.empty()) return "up to " + to;
    return {};
  }
  return view.period.value_or("");
}

// The current printer is moved into previous_ before the new one is installed. The destructor
// moves it back, so nested scopes restore in reverse order.
ScopedReportPrinter::ScopedReportPrinter(ReportPrinter printer) : previous_(std::move(report_printer())) {
  report_printer() = std::move(printer);
}

ScopedReportPrinter::~ScopedReportPrinter() { report_printer() = std::move(previous_); }

// Works the same way as ScopedReportPrinter, for the PDF renderer holder.
ScopedPdfRenderer::ScopedPdfRenderer(PdfRenderer renderer) : previous_(std::move(pdf_renderer())) {
  pdf_renderer() = std::move(renderer);
}

ScopedPdfRenderer::~ScopedPdfRenderer() { pdf_renderer() = std::move(previous_); }

// The search box and the report table are also bound as event keys, alongside the buttons, to the
// search and source handlers.
void register_reports_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:REPORT", show);
  dispatch.add("ACT:REP_SEARCH", search);
  // Return in the search box searches too.
  dispatch.add(ui::REP_SEARCH, search);
  dispatch.add("ACT:REP_CSV", export_csv);
  dispatch.add("ACT:REP_PDF", export_pdf);
  dispatch.add("ACT:REP_PRINT", print_view);
  dispatch.add("ACT:REP_SOURCE", show_source);
  // Double-click or Return on a row of a traced report.
  dispatch.add(ui::REP_TABLE, show_source);
}

}  // namespace hb::shell
