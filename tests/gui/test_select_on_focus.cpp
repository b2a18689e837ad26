// A box that opens with text in it has the text selected when the user comes
// to it, so typing replaces "0.00" instead of making "0.0045.20".
#include <gtest/gtest.h>

#include <QApplication>
#include <QComboBox>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>

#include "gui/window.h"
#include "support/qt_app.h"

namespace hb::gui {
namespace {

// Three passes of the event loop let events posted while handling focus changes run before the
// test checks the selection.
void settle() {
  for (int i = 0; i < 3; ++i) QApplication::processEvents();
}

// Each key press carries the character only as its text, with no key code. The line edit inserts
// that text and replaces any selection.
void type(QWidget* target, const QString& text) {
  for (const QChar c : text) {
    QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
    QApplication::sendEvent(target, &press);
  }
}

void click(QWidget* target) {
  // The press lands 4 pixels from the right edge, half-way down, where a plain press would put the
  // cursor into the text and clear a selection.
  const QPointF at(target->width() - 4, target->height() / 2.0);
  QMouseEvent press(QEvent::MouseButtonPress, at, target->mapToGlobal(at), Qt::LeftButton, Qt::LeftButton,
                    Qt::NoModifier);
  QMouseEvent release(QEvent::MouseButtonRelease, at, target->mapToGlobal(at), Qt::LeftButton, Qt::NoButton,
                      Qt::NoModifier);
  QApplication::sendEvent(target, &press);
  QApplication::sendEvent(target, &release);
}

struct Form : ::testing::Test {
  Window window{{{Input("-AMOUNT-", "0.00", {.width = 10}), Input("-NAME-", "Groceries", {.width = 16})},
                 {EditableCombo("-PAYEE-", {"Tesco", "Boots"}, "Tesco")}}};
  QLineEdit* amount = qobject_cast<QLineEdit*>(window.element_widget("-AMOUNT-"));
  QLineEdit* name = qobject_cast<QLineEdit*>(window.element_widget("-NAME-"));
  // An editable drop-down types into its own line edit, so the selection is checked there and not
  // on the combo box.
  QLineEdit* payee = qobject_cast<QComboBox*>(window.element_widget("-PAYEE-"))->lineEdit();

  void SetUp() override {
    // The window is activated before each test so that setFocus calls actually move the keyboard
    // focus.
    window.widget()->activateWindow();
    settle();
  }
};

TEST_F(Form, TabbingOrClickingIntoAFilledBoxSelectsItsTextSoTypingReplacesIt) {
  name->setFocus(Qt::OtherFocusReason);
  settle();
  amount->setFocus(Qt::TabFocusReason);
  settle();
  EXPECT_EQ(amount->selectedText(), "0.00");
  type(amount, "45.20");
  EXPECT_EQ(amount->text(), "45.20");

  // A click: the focus arrives first, then the press places the cursor.
  name->setFocus(Qt::MouseFocusReason);
  click(name);
  settle();
  ASSERT_TRUE(name->hasFocus());
  EXPECT_EQ(name->selectedText(), "Groceries") << "a click selects too, not only Tab";

  window.element_widget("-PAYEE-")->setFocus(Qt::MouseFocusReason);
  settle();
  EXPECT_EQ(payee->selectedText(), "Tesco") << "an editable drop-down's box as well";
}

TEST_F(Form, ComingBackToABoxTheUserIsTypingInKeepsTheirCursor) {
  amount->setFocus(Qt::TabFocusReason);
  settle();
  type(amount, "12");
  // Focus that leaves and comes back for a pop-up reason must not select the text, so "12"
  // followed by "3" gives "123".
  name->setFocus(Qt::PopupFocusReason);  // a suggestion list opened and took the focus
  amount->setFocus(Qt::PopupFocusReason);
  settle();
  EXPECT_EQ(amount->selectedText(), "");
  type(amount, "3");
  EXPECT_EQ(amount->text(), "123");
}

}  // namespace
}  // namespace hb::gui
