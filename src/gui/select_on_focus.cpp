#include "gui/select_on_focus.h"

#include <QEvent>
#include <QFocusEvent>
#include <QLineEdit>
#include <QPointer>
#include <QTimer>

namespace hb::gui::detail {
namespace {

class SelectOnFocus : public QObject {
 public:
  explicit SelectOnFocus(QLineEdit* edit) : QObject(edit), edit_(edit) {}

 protected:
  bool eventFilter(QObject* watched, QEvent* event) override {
    if (event->type() == QEvent::FocusIn) {
      // A suggestion list closing hands focus back mid-typing, and so does
      // coming back from another window once the user has typed here: the
      // user did not come to the box afresh, so nothing is selected.
      const auto reason = static_cast<QFocusEvent*>(event)->reason();
      QPointer<QLineEdit> edit = edit_;
      const bool afresh = reason != Qt::PopupFocusReason &&
                          !(reason == Qt::ActiveWindowFocusReason && edit && edit->isModified());
      if (afresh) {
        // After the event: a mouse press that gave the focus would otherwise
        // place the cursor over the selection straight away.
        QTimer::singleShot(0, edit, [edit] {
          if (edit && edit->hasFocus() && !edit->text().isEmpty() && !edit->isReadOnly()) edit->selectAll();
        });
      }
    }
    return QObject::eventFilter(watched, event);
  }

 private:
  QPointer<QLineEdit> edit_;
};

}  // namespace

void select_on_focus(QLineEdit* edit, QWidget* focused) {
  if (!edit) return;
  (focused ? focused : edit)->installEventFilter(new SelectOnFocus(edit));
}

}  // namespace hb::gui::detail
