#include "shell/handlers/reports.h"

#include <memory>
#include <utility>

#include "export/report_pdf.h"
#include "export/write_file.h"
#include "gui/popups.h"
#include "ledger/error.h"
#include "ledger/report_table.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"
#include "shell/popups.h"

namespace hb::shell {
namespace {

namespace reports = ledger::reports;
using ledger::detail::trim;

PdfRenderer& pdf_renderer() {
  static PdfRenderer renderer = [](const reports::DrawPlan& plan, std::string_view label) {
    return exports::report_export_pdf(plan, label);
  };
  return renderer;
}

Outcome show_reports() { return Outcome::nav("REPORTS"); }

// Asks where to save, writes, and says how many bytes went where.
void save_export(const std::string& bytes, std::string_view filter, std::string_view extension,
                 std::string_view title) {
  const auto path = _save_dialog(filter, extension);
  if (!path) return;
  std::uintmax_t size = 0;
  try {
    size = exports::write_replacing(*path, bytes);
  } catch (const exports::WriteError& e) {
    _alert(e.what(), true, title);
    return;
  }
  _alert("Saved " + std::to_string(size) + " bytes to\n" + *path, false, title);
}

std::optional<Outcome> show(ActionContext& c) {
  // Dates are compared as stored text, so one typed another way would
  // quietly filter the wrong rows: read it first, or say what was wrong.
  std::string start, end;
  try {
    start = ledger::optional_typed_date(gui::value_text(c.values, ui::REP_DATE_FROM), "From");
    end = ledger::optional_typed_date(gui::value_text(c.values, ui::REP_DATE_TO), "To");
  } catch (const ledger::Error& e) {
    _alert(e.what(), true, "Reports");
    return std::nullopt;
  }
  const std::string kind = gui::value_text(c.values, ui::REP_KIND);
  c.state.set(KEY_REPORT, kind.empty() ? std::string(reports::REPORT_DEFAULT) : kind);
  c.state.set(KEY_PERIOD, trim(gui::value_text(c.values, ui::REP_PERIOD)));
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
  const std::string csv =
      reports::report_export_csv(c.db, ui::shown_plan(c.db, view), ui::shown_report(view));
  save_export(csv, CSV_FILTER, "csv", "CSV export");
  return std::nullopt;
}

std::optional<Outcome> export_pdf(ActionContext& c) {
  const ui::ReportsView view = reports_view(c.state);
  std::optional<std::string> pdf;
  try {
    pdf = pdf_renderer()(ui::shown_plan(c.db, view), ui::shown_report(view));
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
  const std::string label = ui::shown_report(view);
  std::string text = reports::report_export_csv(c.db, ui::shown_plan(c.db, view), label);
  // A text view breaks lines at CR and LF alike: one break per record.
  std::string lines;
  lines.reserve(text.size());
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n') continue;
    lines += text[i];
  }
  gui::popup_scrolled(lines, {.title = label + " report", .font = gui::mono(10), .width = 80, .height = 30});
  return std::nullopt;
}

}  // namespace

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
            const std::optional<reports::DrawPlan> plan = std::exchange(*last_plan, std::nullopt);
            ui::paint_chart(window, plan ? *plan : ui::shown_plan(db, reports_view(state)));
          }};
}

ScopedPdfRenderer::ScopedPdfRenderer(PdfRenderer renderer) : previous_(std::move(pdf_renderer())) {
  pdf_renderer() = std::move(renderer);
}

ScopedPdfRenderer::~ScopedPdfRenderer() { pdf_renderer() = std::move(previous_); }

void register_reports_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:REPORT", show);
  dispatch.add("ACT:REP_SEARCH", search);
  // Return in the search box searches too.
  dispatch.add(ui::REP_SEARCH, search);
  dispatch.add("ACT:REP_CSV", export_csv);
  dispatch.add("ACT:REP_PDF", export_pdf);
  dispatch.add("ACT:REP_PRINT", print_view);
}

}  // namespace hb::shell
