#include "export/report_pdf.h"

#include <QBuffer>
#include <QGuiApplication>
#include <QPageLayout>
#include <QPageSize>
#include <QPdfWriter>
#include <QScreen>
#include <QTextBlockFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextTable>
#include <QTextTableFormat>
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

void fill_cell(QTextTable& table, int row, int column, const std::string& text, bool right) {
  QTextCursor cell = table.cellAt(row, column).firstCursorPosition();
  QTextBlockFormat format = cell.blockFormat();
  format.setAlignment(right ? Qt::AlignRight : Qt::AlignLeft);
  cell.setBlockFormat(format);
  QTextCharFormat characters;
  characters.setFontPointSize(TABLE_POINTS);
  if (row == 0) characters.setFontWeight(QFont::Bold);
  cell.insertText(qs(text), characters);
}

void insert_table(QTextCursor& cursor, const ledger::reports::PlanTable& table) {
  const int columns = static_cast<int>(table.headings.size());
  const int rows = static_cast<int>(table.rows.size()) + 1;
  QTextTableFormat format;
  format.setBorder(0);
  format.setBorderStyle(QTextFrameFormat::BorderStyle_None);
  format.setCellSpacing(0);
  format.setCellPadding(4);     // about a millimetre between neighbouring columns
  format.setHeaderRowCount(1);  // repeated at the top of every page the table runs onto
  format.setAlignment(Qt::AlignLeft);
  QList<QTextLength> lengths;
  double total = 0;
  for (const double mm : _column_widths_mm(table.widths)) {
    lengths.append(QTextLength(QTextLength::PercentageLength, mm / PRINTABLE_WIDTH_MM * 100));
    total += mm;
  }
  format.setColumnWidthConstraints(lengths);
  format.setWidth(QTextLength(QTextLength::PercentageLength, total / PRINTABLE_WIDTH_MM * 100));
  QTextTable* out = cursor.insertTable(rows, columns, format);
  const auto money = [&](int column) {
    return static_cast<std::size_t>(column) < table.money.size() && table.money[column];
  };
  for (int c = 0; c < columns; ++c) fill_cell(*out, 0, c, table.headings[c], money(c));
  for (int r = 1; r < rows; ++r) {
    const auto& cells = table.rows[r - 1];
    for (int c = 0; c < columns && c < static_cast<int>(cells.size()); ++c) {
      fill_cell(*out, r, c, cells[c], money(c));
    }
  }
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

std::optional<std::string> report_export_pdf(const ledger::reports::DrawPlan& plan, std::string_view label) {
  // Text is laid out with the application's fonts: without one there is nothing to lay out with.
  if (qobject_cast<QGuiApplication*>(QCoreApplication::instance()) == nullptr) return std::nullopt;
  const ledger::reports::PlanTable table = ledger::reports::_plan_table(plan, label);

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

    QTextDocument document;
    // The page is the printable area itself (the writer keeps the margins),
    // in the document's own units, so printing adds no margins of its own
    // and scales each page onto the writer's.
    const double dpi = document_dpi();
    const QSizeF page_mm = layout.paintRect(QPageLayout::Millimeter).size();
    document.setPageSize(QSizeF(page_mm.width() / 25.4 * dpi, page_mm.height() / 25.4 * dpi));
    document.setDocumentMargin(0);

    QTextCursor cursor(&document);
    // The heading says what the figures cover, as the screen's caption does.
    const bool whole = !plan.period || *plan.period == "All";
    insert_heading(cursor, whole ? std::string(label) : std::string(label) + " \u2014 " + *plan.period);
    insert_space(cursor, 6, dpi);
    if (!table.headings.empty()) insert_table(cursor, table);
    document.print(&writer);
  }
  buffer.close();
  if (!bytes.startsWith("%PDF")) return std::nullopt;
  return bytes.toStdString();
}

std::optional<std::string> report_export_pdf_headless(const ledger::reports::DrawPlan& plan,
                                                      std::string_view label) {
  if (QCoreApplication::instance() != nullptr) return report_export_pdf(plan, label);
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
    pdf = report_export_pdf(plan, label);
  }
  qInstallMessageHandler(previous);
  return pdf;
}

}  // namespace hb::exports
