#include "export/report_pdf.h"

#include <QAbstractTextDocumentLayout>
#include <QBuffer>
#include <QFontMetricsF>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPainter>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextImageFormat>
#include <QTextTable>
#include <QTextTableFormat>
#include <QUrl>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <numeric>

#include "ledger/report_table.h"

namespace hb::exports {
namespace {

QString qs(std::string_view text) {
  return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

// The heading as the text document's own first-level heading.
void insert_heading(QTextCursor& cursor, std::string_view label) {
  cursor.insertHtml(QStringLiteral("<h1>%1</h1>").arg(qs(label).toHtmlEscaped()));
}

// An empty line exactly `points` high.
void insert_space(QTextCursor& cursor, double points, double dpi) {
  QTextBlockFormat space;
  space.setTopMargin(0);
  space.setBottomMargin(0);
  space.setLineHeight(points / 72.0 * dpi, QTextBlockFormat::FixedHeight);
  QTextCharFormat tiny;
  tiny.setFontPointSize(1);
  cursor.insertBlock(space, tiny);
}

// Table text: small enough that a column scaled to fit the page still holds
// as many characters as it shows on screen (a date never wraps).
constexpr double TABLE_POINTS = 8;
// Between neighbouring columns, in the document's units.
constexpr double CELL_PADDING = 4;
// Room under each page's body for "Page n of m".
constexpr double FOOTER_MM = 8;

QFont table_font(bool bold) {
  QFont font;
  font.setPointSizeF(TABLE_POINTS);
  if (bold) font.setWeight(QFont::Bold);
  return font;
}

// An amount never wraps (its column is made wide enough for it); a text cell
// may wrap within its column.
void fill_cell(QTextTable& table, int row, int column, const std::string& text, bool right, bool bold,
               double /*width_px*/) {
  QTextCursor cell = table.cellAt(row, column).firstCursorPosition();
  QTextBlockFormat format = cell.blockFormat();
  format.setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
  format.setNonBreakableLines(right);
  cell.setBlockFormat(format);
  QTextCharFormat characters;
  characters.setFontPointSize(TABLE_POINTS);
  if (bold) characters.setFontWeight(QFont::Bold);
  cell.insertText(qs(text), characters);
}

void insert_table(QTextCursor& cursor, const ledger::reports::PlanTable& table, double printable_mm,
                  double dpi) {
  const int columns = static_cast<int>(table.headings.size());
  const bool totals = !table.totals.empty();
  const int rows = static_cast<int>(table.rows.size()) + 1 + (totals ? 1 : 0);
  const auto money = [&](int column) {
    return static_cast<std::size_t>(column) < table.money.size() && table.money[column];
  };
  // The widest amount of each money column, heading and totals included, in millimetres.
  std::vector<double> amount_mm(static_cast<std::size_t>(columns), 0);
  const QFontMetricsF plain(table_font(false));
  const QFontMetricsF bold(table_font(true));
  const auto widen = [&](int c, const std::string& text, const QFontMetricsF& metrics) {
    const double mm = (metrics.horizontalAdvance(qs(text)) + 2 * CELL_PADDING + 2) / dpi * 25.4;
    amount_mm[static_cast<std::size_t>(c)] = std::max(amount_mm[static_cast<std::size_t>(c)], mm);
  };
  for (int c = 0; c < columns; ++c) {
    if (!money(c)) continue;
    widen(c, table.headings[c], bold);
    for (const auto& cells : table.rows) {
      if (c < static_cast<int>(cells.size())) widen(c, cells[c], plain);
    }
    if (totals && c < static_cast<int>(table.totals.size())) widen(c, table.totals[c], bold);
  }
  const std::vector<double> widths = _fitted_widths_mm(table.widths, amount_mm, printable_mm);

  QTextTableFormat format;
  format.setBorder(0);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
  format.setCellSpacing(0);
  format.setCellPadding(CELL_PADDING);  // about a millimetre between neighbouring columns
  format.setHeaderRowCount(1);          // repeated at the top of every page the table runs onto
  format.setAlignment(Qt::AlignLeft);
  QList<QTextLength> lengths;
  double total = 0;
  for (const double mm : widths) {
    lengths.append(QTextLength(QTextLength::PercentageLength, mm / printable_mm * 100));
    total += mm;
  }
  format.setColumnWidthConstraints(lengths);
  format.setWidth(QTextLength(QTextLength::PercentageLength, std::min(total / printable_mm * 100, 100.0)));
  QTextTable* out = cursor.insertTable(rows, columns, format);
  const auto room = [&](int c) {
    return widths[static_cast<std::size_t>(c)] / 25.4 * dpi - 2 * CELL_PADDING - 2;
  };
  for (int c = 0; c < columns; ++c) fill_cell(*out, 0, c, table.headings[c], money(c), true, room(c));
  for (int r = 1; r <= static_cast<int>(table.rows.size()); ++r) {
    const auto& cells = table.rows[r - 1];
    for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
      fill_cell(*out, r, c, cells[c], money(c), false, room(c));
    }
  }
  if (totals) {
    for (int c = 0; c < columns && c < static_cast<int>(table.totals.size()); ++c) {
      fill_cell(*out, rows - 1, c, table.totals[c], money(c), true, room(c));
    }
  }
}

void insert_line(QTextCursor& cursor, const std::string& text, double points, bool muted) {
  QTextBlockFormat block;
  block.setTopMargin(0);
  block.setBottomMargin(0);
  QTextCharFormat characters;
  characters.setFontPointSize(points);
  if (muted) characters.setForeground(QColor(0x5B, 0x6B, 0x63));
  cursor.insertBlock(block, characters);
  cursor.insertText(qs(text), characters);
}

// The chart on the first page, across the printable width.
void insert_chart(QTextCursor& cursor, QTextDocument& document, const ledger::reports::DrawPlan& plan,
                  double printable_px) {
  if (plan.shapes.empty()) return;
  const QImage image = _chart_image(plan.shapes, 3);
  const QUrl name(QStringLiteral("hearthbook://chart"));
  document.addResource(QTextDocument::ImageResource, name, image);
  QTextImageFormat picture;
  picture.setName(name.toString());
  picture.setWidth(printable_px);
  picture.setHeight(printable_px * ledger::reports::CHART_HEIGHT / ledger::reports::CHART_WIDTH);
  QTextBlockFormat block;
  block.setTopMargin(0);
  block.setBottomMargin(0);
  cursor.insertBlock(block);
  cursor.insertImage(picture);
}

// The resolution a text document is laid out in when it has no device of its
// own: the screen's, as the document measures its fonts.
double document_dpi() {
  if (QCoreApplication::testAttribute(Qt::AA_Use96Dpi)) return 96;
  if (const QScreen* screen = QGuiApplication::primaryScreen()) return qRound(screen->logicalDotsPerInchY());
  return 100;
}

}  // namespace

std::vector<double> _column_widths_mm(const std::vector<int>& widths_in_characters) {
  std::vector<double> mm;
  for (const int width : widths_in_characters) mm.push_back(width * MM_PER_CHARACTER);
  const double total = std::accumulate(mm.begin(), mm.end(), 0.0);
  if (total > PRINTABLE_WIDTH_MM) {
    for (double& width : mm) width *= PRINTABLE_WIDTH_MM / total;
  }
  return mm;
}

std::vector<double> _fitted_widths_mm(const std::vector<int>& widths_in_characters,
                                      const std::vector<double>& amount_mm, double printable_mm) {
  // The on-screen proportions first, scaled down together when too wide...
  std::vector<double> mm;
  for (const int width : widths_in_characters) mm.push_back(width * MM_PER_CHARACTER);
  const double total = std::accumulate(mm.begin(), mm.end(), 0.0);
  if (total > printable_mm) {
    for (double& width : mm) width *= printable_mm / total;
  }
  // ...then every amount column widened to its widest amount, the room taken
  // from the text columns in proportion.
  double deficit = 0;
  double text = 0;
  for (std::size_t i = 0; i < mm.size(); ++i) {
    const double amount = i < amount_mm.size() ? amount_mm[i] : 0;
    if (amount > mm[i]) {
      deficit += amount - mm[i];
      mm[i] = amount;
    } else if (amount <= 0) {
      text += mm[i];
    }
  }
  const double over = std::accumulate(mm.begin(), mm.end(), 0.0) - printable_mm;
  if (deficit > 0 && over > 0) {
    if (text > over) {
      for (std::size_t i = 0; i < mm.size(); ++i) {
        if (i >= amount_mm.size() || amount_mm[i] <= 0) mm[i] *= (text - over) / text;
      }
    } else {
      const double sum = std::accumulate(mm.begin(), mm.end(), 0.0);
      for (double& width : mm) width *= printable_mm / sum;
    }
  }
  return mm;
}

std::string _page_footer(int page, int pages) {
  return "Page " + std::to_string(page) + " of " + std::to_string(pages);
}

std::string _period_line(const ledger::reports::DrawPlan& plan, std::string_view label,
                         std::string_view period) {
  namespace r = ledger::reports;
  const std::string_view code = r::report_code(label);
  if (code == "tax") return "Tax year " + plan.period.value_or(std::string(period));
  // The period the report was drawn for, when the caller names none.
  const std::string drawn_for = plan.period.value_or("");
  if (period.empty() && drawn_for != "All") period = drawn_for;
  if (!period.empty()) return "Period: " + std::string(period);
  const auto span = [](const std::string& first, const std::string& last) {
    return first == last ? "Period: " + first : "Period: " + first + " to " + last;
  };
  if (const auto* months = std::get_if<std::vector<r::MonthIncomeExpense>>(&plan.rows);
      months && !months->empty()) {
    return span(months->front().month, months->back().month);
  }
  if (const auto* points = std::get_if<std::vector<r::NetWorthPoint>>(&plan.rows);
      points && !points->empty()) {
    return span(points->front().date, points->back().date);
  }
  if (const auto* rows = std::get_if<std::vector<r::ReportTransaction>>(&plan.rows); rows && !rows->empty()) {
    return span(rows->back().date, rows->front().date);  // newest first
  }
  return "Period: all dates";
}

bool paint_report(const ledger::reports::DrawPlan& plan, std::string_view label, std::string_view period,
                  QPagedPaintDevice& device) {
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return false;
  const ledger::reports::PlanTable table = ledger::reports::_plan_table(plan, label);
  const QPageLayout layout = device.pageLayout();
  const QRectF paint_mm = layout.paintRect(QPageLayout::Millimeter);
  const double dpi = document_dpi();
  const double to_px = dpi / 25.4;
  const double body_height = (paint_mm.height() - FOOTER_MM) * to_px;

  QTextDocument document;
  // Each page's body is the printable area less the footer's room, in the
  // document's own units; the pages are painted one by one below.
  document.setPageSize(QSizeF(paint_mm.width() * to_px, body_height));
  document.setDocumentMargin(0);
  QTextCursor cursor(&document);
  insert_heading(cursor, label);
  insert_line(cursor, _period_line(plan, label, period), 10, true);
  insert_chart(cursor, document, plan, paint_mm.width() * to_px);
  if (!plan.caption.empty() && !plan.shapes.empty()) insert_line(cursor, plan.caption, 8, true);
  insert_space(cursor, 6, dpi);
  if (!table.headings.empty()) insert_table(cursor, table, paint_mm.width(), dpi);

  QPainter painter;
  if (!painter.begin(&device)) return false;
  const int pages = document.pageCount();
  const double device_per_px = device.logicalDpiY() / dpi;
  const double page_device_height = paint_mm.height() / 25.4 * device.logicalDpiY();
  const double page_device_width = paint_mm.width() / 25.4 * device.logicalDpiX();
  for (int page = 0; page < pages; ++page) {
    if (page > 0 && !device.newPage()) return false;
    painter.save();
    painter.scale(device.logicalDpiX() / dpi, device_per_px);
    const QRectF body(0, page * body_height, paint_mm.width() * to_px, body_height);
    painter.translate(0, -body.top());
    painter.setClipRect(body);
    QAbstractTextDocumentLayout::PaintContext context;
    context.clip = body;
    context.palette.setColor(QPalette::Text, Qt::black);
    document.documentLayout()->draw(&painter, context);
    painter.restore();
    // The footer in the device's own units, so its point size is the device's.
    QFont footer;
    footer.setPointSizeF(8);
    painter.setFont(footer);
    painter.setPen(QColor(0x5B, 0x6B, 0x63));
    const QFontMetricsF metrics(footer, &device);
    painter.drawText(QRectF(0, page_device_height - metrics.height(), page_device_width, metrics.height()),
                     Qt::AlignHCenter | Qt::AlignBottom, qs(_page_footer(page + 1, pages)));
  }
  return painter.end();
}

std::optional<std::string> report_export_pdf(const ledger::reports::DrawPlan& plan, std::string_view label,
                                             std::string_view period) {
  // Text is laid out with the application's fonts: without one there is nothing to lay out with.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  QByteArray bytes;
  QBuffer buffer(&bytes);
  if (!buffer.open(QIODevice::WriteOnly)) return std::nullopt;
  {
    QPdfWriter writer(&buffer);
    writer.setTitle(qs(label));
    writer.setCreator(QStringLiteral("Hearthbook"));
    const QPageLayout layout(QPageSize(QPageSize::A4), QPageLayout::Portrait,
                             QMarginsF(PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM, PAGE_MARGIN_MM),
                             QPageLayout::Millimeter);
    if (!writer.setPageLayout(layout)) return std::nullopt;
    if (!paint_report(plan, label, period, writer)) return std::nullopt;
  }
  buffer.close();
  if (!bytes.startsWith("%PDF")) return std::nullopt;
  return bytes.toStdString();
}

std::optional<std::string> report_export_pdf_headless(const ledger::reports::DrawPlan& plan,
                                                      std::string_view label, std::string_view period) {
  if (QCoreApplication::instance() != nullptr) return report_export_pdf(plan, label, period);
  // No window is ever shown, so the offscreen platform serves wherever this
  // runs; the toolkit's own notices (no runtime folder, and the like) would
  // only clutter a script's output, so they are not printed meanwhile.
  qputenv("QT_QPA_PLATFORM", "offscreen");
  const QtMessageHandler previous =
      qInstallMessageHandler([](QtMsgType type, const QMessageLogContext&, const QString& text) {
        if (type == QtCriticalMsg || type == QtFatalMsg) std::fprintf(stderr, "%s\n", qPrintable(text));
      });
  std::optional<std::string> pdf;
  {
    static int argc = 1;
    static char name[] = "hearthbook-cli";
    static char* argv[] = {name, nullptr};
    QGuiApplication app(argc, argv);
    pdf = report_export_pdf(plan, label, period);
  }
  qInstallMessageHandler(previous);
  return pdf;
}

}  // namespace hb::exports
