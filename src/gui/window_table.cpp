// Tables: a QTableView over the one small string model, with fixed column
// widths in characters, a height in rows and the selection read as rows.
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QScrollBar>
#include <QStyle>
#include <QTableView>
#include <algorithm>
#include <numeric>

#include "gui/qt_util.h"
#include "gui/table_model.h"
#include "gui/window_impl.h"

namespace hb::gui {
namespace {

constexpr int DEFAULT_VISIBLE_ROWS = 10;
constexpr int CELL_PADDING = 12;  // pixels around a cell's text

Qt::Alignment cell_alignment(Justify j) {
  if (j == Justify::Right) return Qt::AlignRight;
  if (j == Justify::Centre) return Qt::AlignHCenter;
  return Qt::AlignLeft;
}

QAbstractItemView::SelectionMode mode_of(Selection s) {
  if (s == Selection::None) return QAbstractItemView::NoSelection;
  if (s == Selection::Single) return QAbstractItemView::SingleSelection;
  return QAbstractItemView::ExtendedSelection;
}

}  // namespace

// r.widget and r.model are set before select_rows runs at the end, because select_rows finds the
// view through r.widget. The headings, rows and source are moved out of spec into the model, so
// they are empty in e afterwards.
QWidget* Window::Impl::make_table(Element& e, QWidget* parent, detail::Realised& r) {
  // Copied because the signal lambdas outlive e.
  const std::string key = e.key;
  TableSpec& spec = e.table;
  auto* view = new QTableView(parent);
  if (e.font) view->setFont(detail::to_qfont(*e.font, view->font()));

  // Every row the same height, never measured per row: that is what keeps a
  // long register quick to build. Set before the model arrives: set after,
  // each setting walks every row of a long listing.
  const int row_height = detail::line_height(view->font()) + 6;
  QHeaderView* rows = view->verticalHeader();
  rows->hide();
  rows->setSectionResizeMode(QHeaderView::Fixed);
  rows->setMinimumSectionSize(row_height);
  rows->setDefaultSectionSize(row_height);
  // The model is parented to the view and is destroyed with it.
  auto* model = new detail::TableModel(std::move(spec.headings), std::move(spec.rows), std::move(spec.source),
                                       cell_alignment(e.justify), view);
  view->setModel(model);
  r.model = model;
  r.widget = view;

  view->setSelectionBehavior(QAbstractItemView::SelectRows);
  view->setSelectionMode(mode_of(spec.selection));
  view->setEditTriggers(QAbstractItemView::NoEditTriggers);
  view->setShowGrid(false);
  view->setWordWrap(false);
  view->setCornerButtonEnabled(false);
  view->setTextElideMode(Qt::ElideRight);
  view->setHorizontalScrollMode(QAbstractItemView::ScrollPerPixel);

  QPalette pal = view->palette();
  // A colour that converts to an invalid QColor leaves the palette's own colour for that role.
  auto set = [&pal](QPalette::ColorRole role, const Colour& colour) {
    QColor c = detail::to_qcolor(colour);
    if (c.isValid()) pal.setColor(role, c);
  };
  set(QPalette::Base, e.background);
  set(QPalette::Text, e.colour);
  set(QPalette::AlternateBase, spec.alternate);
  set(QPalette::Highlight, spec.selected.background);
  set(QPalette::HighlightedText, spec.selected.text);
  view->setPalette(pal);
  view->setAlternatingRowColors(!spec.alternate.empty());

  QHeaderView* heading = view->horizontalHeader();
  heading->setSectionResizeMode(QHeaderView::Fixed);
  heading->setStretchLastSection(false);
  heading->setHighlightSections(false);
  heading->setSectionsClickable(false);
  heading->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
  if (!spec.heading.text.empty() || !spec.heading.background.empty()) {
    // The whole heading strip takes the colour, past the last column too.
    QString colours;
    if (!spec.heading.background.empty()) {
      colours += QStringLiteral(" background-color: %1;").arg(detail::qs(spec.heading.background));
    }
    if (!spec.heading.text.empty())
      colours += QStringLiteral(" color: %1;").arg(detail::qs(spec.heading.text));
    // arg() fills both %1 markers, so the header strip and each section share the same colours.
    heading->setStyleSheet(QStringLiteral("QHeaderView {%1 border: none; }"
                                          "QHeaderView::section {%1 border: none; padding: 2px 4px; }")
                               .arg(colours));
  }

  const int char_px = detail::char_width(view->font());
  int shown_width = 0;
  // A width of n characters becomes n × char_px + 12 pixels, so 10 characters at 7 px give 82.
  // Columns past col_widths keep their default width, columns past visible_columns are shown, and
  // only shown columns count toward the width.
  for (int c = 0; c < model->columnCount(); ++c) {
    const auto i = static_cast<std::size_t>(c);
    if (i < spec.col_widths.size()) view->setColumnWidth(c, char_px * spec.col_widths[i] + CELL_PADDING);
    const bool shown = i >= spec.visible_columns.size() || spec.visible_columns[i];
    view->setColumnHidden(c, !shown);
    if (shown) shown_width += view->columnWidth(c);
  }

  // A height of 0 or less means 10 rows. The view's height fits the heading, those rows and the
  // frame: a 22 px heading, 10 rows of 20 px and a 1 px frame give 224.
  const int visible_rows = e.height > 0 ? e.height : DEFAULT_VISIBLE_ROWS;
  const int frame = 2 * view->frameWidth();
  const int scrollbar = view->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
  view->setFixedHeight(heading->sizeHint().height() + visible_rows * row_height + frame);
  // Room for a vertical scroll bar is added only when the rows present at build time outnumber the
  // visible rows.
  const int width = shown_width + frame + (model->rowCount() > visible_rows ? scrollbar : 0);
  // With expand_x the width is only a minimum and the view may grow sideways; otherwise the width
  // is fixed.
  if (e.expand_x) {
    view->setMinimumWidth(width);
    view->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
  } else {
    view->setFixedWidth(width);
  }

  // The initial selection is made before the signal is connected, so it raises no event.
  select_rows(r, e.selected);
  QObject::connect(view->selectionModel(), &QItemSelectionModel::selectionChanged, view, [this, key] {
    if (wants_events(key)) raise(key);
  });
  if (e.bind_return_key) {
    // A double-click raises the key even when the element does not ask for events.
    QObject::connect(view, &QTableView::doubleClicked, view, [this, key] { raise(key); });
  }
  if (!key.empty()) watch_keys(view, key);
  return view;
}

}  // namespace hb::gui
