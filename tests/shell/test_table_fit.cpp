// Every table the program shows, realised as the user sees it, on a ledger
// with a seven-figure sum: each visible column is wide enough for its heading,
// and no amount of money is cut short with an ellipsis.
#include <gtest/gtest.h>

#include <QFontMetrics>
#include <QHeaderView>
#include <QStyle>
#include <QTableView>
#include <map>

#include "gui/window.h"
#include "ledger/budgets.h"
#include "ledger/clock.h"
#include "ledger/report_charts.h"
#include "ledger/schedules.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "shell/handlers/reports.h"
#include "shell/screens.h"
#include "shell/window.h"
#include "support/fixture_ledger.h"
#include "support/qt_app.h"
#include "ui/theme.h"

namespace hb::shell {
namespace {

bool is_money(const QString& text) { return text.startsWith(QStringLiteral("£")) || text.startsWith("-£"); }

// What is cut off in one realised window, one line per fault; `amounts`
// counts the amounts looked at.
std::vector<std::string> cut_off(const gui::Window& window, const std::string& where, int& amounts) {
  std::vector<std::string> faults;
  for (const QTableView* view : window.widget()->findChildren<QTableView*>()) {
    const QAbstractItemModel* model = view->model();
    const QHeaderView* header = view->horizontalHeader();
    const int header_margin = 2 * header->style()->pixelMetric(QStyle::PM_HeaderMargin, nullptr, header);
    // A cell's text sits inside the focus frame's margin on either side.
    const int cell_margin = 2 * (view->style()->pixelMetric(QStyle::PM_FocusFrameHMargin, nullptr, view) + 1);
    for (int c = 0; c < model->columnCount(); ++c) {
      if (view->isColumnHidden(c)) continue;
      const int width = view->columnWidth(c);
      const QString heading = model->headerData(c, Qt::Horizontal).toString();
      if (header->fontMetrics().horizontalAdvance(heading) + header_margin > width) {
        faults.push_back(where + ": heading '" + heading.toStdString() + "' is wider than its column");
      }
      for (int r = 0; r < model->rowCount(); ++r) {
        const QModelIndex index = model->index(r, c);
        const QString text = index.data().toString();
        if (!is_money(text)) continue;
        ++amounts;
        const QVariant font = index.data(Qt::FontRole);
        const QFontMetrics metrics(font.isValid() ? font.value<QFont>() : view->font());
        if (metrics.horizontalAdvance(text) + cell_margin > width) {
          faults.push_back(where + ": '" + text.toStdString() + "' under '" + heading.toStdString() +
                           "' is cut off");
        }
      }
    }
  }
  return faults;
}

TEST(TableFit, HeadingsAndSevenFigureAmountsFitTheirColumnsOnEveryScreen) {
  test::qt_app();
  ui::apply_theme();
  test::TempHome home;
  test::FixtureLedger l;
  // A house sale: the longest amounts a household ledger holds, in and out,
  // with the balances and totals they make, in the period each report opens on.
  const std::string today = clock::today();
  (void)ledger::add_transaction(*l, l.current, today, 123'456'789, {.category_id = l.salary});
  (void)ledger::add_transaction(*l, l.current, today, -98'765'432,
                                {.payee_id = l.tesco, .category_id = l.household});
  (void)ledger::make_transfer(*l, l.current, l.savings, today, 87'654'321, {});
  (void)ledger::set_budget(*l, l.household, today.substr(0, 7), 99'999'999);
  (void)ledger::create_schedule(*l, "monthly", l.current, -12'345'678, {.next_date = today});

  std::vector<std::string> faults;
  std::map<std::string, int> amounts;
  const auto look = [&](UiState state, const std::string& where) {
    const gui::Window window = build_window(*l, state, {.show = false});
    ASSERT_NE(window.widget(), nullptr) << where;
    for (auto& fault : cut_off(window, where, amounts[where])) faults.push_back(std::move(fault));
  };
  for (const auto& screen : SCREENS) {
    UiState state;
    state.set(KEY_SCREEN, std::string(screen.id));
    state.set("register_account", std::string("Current Account"));
    look(state, screen.id);
  }
  for (const auto& choice : ledger::reports::REPORT_CHOICES) {
    UiState state;
    state.set(KEY_SCREEN, std::string("REPORTS"));
    state.set(KEY_REPORT, std::string(choice.label));
    look(state, "REPORTS " + std::string(choice.label));
  }
  for (const char* where : {"REGISTER", "ACCOUNTS", "TRANSACTIONS", "TRANSFERS", "SCHEDULES", "BUDGETS",
                            "REPORTS Budget vs actual", "REPORTS Transactions"}) {
    EXPECT_GT(amounts[where], 0) << where << " showed no amount to look at";
  }
  EXPECT_TRUE(faults.empty()) << ::testing::PrintToString(faults);
}

}  // namespace
}  // namespace hb::shell
