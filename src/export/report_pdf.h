#pragma once
// A report as a paged document: its label as the heading, the period, the
// chart on the first page, then its table with a totals line, and "Page n of
// m" under every page. An amount never wraps in its column. The same pages
// go to a PDF file and to a printer, so the Reports
// screen's PDF and Print and `hearthbook-cli report --pdf` agree. Needs Qt's
// GUI module (fonts, the PDF writer) but no widgets and no display.
#include <QImage>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/report_charts.h"

class QPagedPaintDevice;

namespace hb::exports {

// Page layout: A4 portrait with 15 mm on every side, leaving 180 mm of width.
inline constexpr double PAGE_MARGIN_MM = 15;
inline constexpr double PRINTABLE_WIDTH_MM = 210 - 2 * PAGE_MARGIN_MM;
// A column is as wide as its on-screen width in characters times this...
inline constexpr double MM_PER_CHARACTER = 6;
// ...scaled down together when the columns would not fit the printable width.
[[nodiscard]] std::vector<double> _column_widths_mm(const std::vector<int>& widths_in_characters);

// Column widths for the table: an amount column as wide as its widest amount
// (so it never wraps), the other columns sharing the rest in proportion to
// their on-screen widths. `amount_mm` is the widest money text of each
// column in millimetres (0 for a text column).
[[nodiscard]] std::vector<double> _fitted_widths_mm(const std::vector<int>& widths_in_characters,
                                                    const std::vector<double>& amount_mm,
                                                    double printable_mm = PRINTABLE_WIDTH_MM);

// "Page 2 of 5".
[[nodiscard]] std::string _page_footer(int page, int pages);

// The chart's display list painted into an image `scale` times the canvas size.
[[nodiscard]] QImage _chart_image(const std::vector<ledger::reports::ChartShape>& shapes, double scale);

// Paints the report's pages onto a paged device (a PDF writer, a printer)
// within its page layout; false when the device cannot be painted on. Needs a
// GUI application.
bool paint_report(const ledger::reports::DrawPlan& plan, std::string_view label, std::string_view period,
                  QPagedPaintDevice& device);

// The report's period as its pages name it: `period` when given, else what
// the plan covers ("Tax year 2026", "2026-01 to 2026-03", "All dates").
[[nodiscard]] std::string _period_line(const ledger::reports::DrawPlan& plan, std::string_view label,
                                       std::string_view period);

// The bytes of the report's PDF document, or nothing when no PDF could be
// produced (no GUI application to lay text out with, or the writer failed).
[[nodiscard]] std::optional<std::string> report_export_pdf(const ledger::reports::DrawPlan& plan,
                                                           std::string_view label,
                                                           std::string_view period = {});

// As report_export_pdf, for a program without a GUI application of its own
// (the command-line tool): one is created on the offscreen platform for the
// length of the call when none exists, so no display is needed.
[[nodiscard]] std::optional<std::string> report_export_pdf_headless(const ledger::reports::DrawPlan& plan,
                                                                    std::string_view label,
                                                                    std::string_view period = {});

}  // namespace hb::exports
