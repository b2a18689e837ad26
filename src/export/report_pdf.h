#pragma once
// A report as an A4 PDF document: its label as the heading, then its table.
// Shared by the Reports screen's PDF button and `hearthbook-cli report --pdf`,
// so both write the same document. Needs Qt's GUI module (fonts and the PDF
// writer) but no widgets and no display.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/report_charts.h"

namespace hb::exports {

// Page layout: A4 portrait with 15 mm on every side, leaving 180 mm of width.
inline constexpr double PAGE_MARGIN_MM = 15;
inline constexpr double PRINTABLE_WIDTH_MM = 210 - 2 * PAGE_MARGIN_MM;
// A column is as wide as its on-screen width in characters times this...
inline constexpr double MM_PER_CHARACTER = 6;
// ...scaled down together when the columns would not fit the printable width.
[[nodiscard]] std::vector<double> _column_widths_mm(const std::vector<int>& widths_in_characters);

// The bytes of the report's PDF document, or nothing when no PDF could be
// produced (no GUI application to lay text out with, or the writer failed).
[[nodiscard]] std::optional<std::string> report_export_pdf(const ledger::reports::DrawPlan& plan,
                                                           std::string_view label);

// As report_export_pdf, for a program without a GUI application of its own
// (the command-line tool): one is created on the offscreen platform for the
// length of the call when none exists, so no display is needed.
[[nodiscard]] std::optional<std::string> report_export_pdf_headless(const ledger::reports::DrawPlan& plan,
                                                                    std::string_view label);

}  // namespace hb::exports
