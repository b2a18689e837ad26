// The real pop-ups, on Qt's stock dialogs.
#include <QAbstractButton>
#include <QApplication>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QMessageBox>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QStringList>
#include <QTimer>
#include <QVBoxLayout>

#include "gui/popups.h"
#include "gui/qt_util.h"

namespace hb::gui {
namespace {

using detail::qs;

// Passing the dialog's own window flags to setParent keeps it a separate dialog window rather than
// turning it into an embedded child widget.
void dress(QWidget& dialog, const Popup& p) {
  // A child of the window it answers: kept over it and centred on it.
  if (QWidget* owner = detail::innermost_window()) dialog.setParent(owner, dialog.windowFlags());
  dialog.setWindowTitle(qs(p.title));
  // The pop-up's font is laid over the dialog's current font, so any part it leaves unset keeps
  // Qt's value.
  if (p.font) dialog.setFont(detail::to_qfont(*p.font, dialog.font()));
  if (p.keep_on_top) dialog.setWindowFlag(Qt::WindowStaysOnTopHint, true);
}

void colour_buttons(const QList<QAbstractButton*>& buttons, const Popup& p) {
  if (!p.button_colours) return;
  // Every button gets the same style sheet; without colours the buttons keep their default look.
  for (QAbstractButton* b : buttons) b->setStyleSheet(detail::button_style(*p.button_colours));
}

// Serves every kind that QtResponder::answer does not route elsewhere: messages, errors, both
// questions and the self-closing message. The yes and no pointers remember the added buttons so
// the clicked one can be mapped back to an Answer.
Reply message_box(const Popup& p) {
  QMessageBox::Icon icon = QMessageBox::Information;
  if (p.kind == PopupKind::Error) icon = QMessageBox::Critical;
  if (p.kind == PopupKind::YesNo || p.kind == PopupKind::OkCancel) icon = QMessageBox::Question;
  QMessageBox box(icon, qs(p.title), qs(p.message));
  // Plain text, so markup-like characters in the message show as typed.
  box.setTextFormat(Qt::PlainText);
  dress(box, p);

  QAbstractButton* yes = nullptr;
  QAbstractButton* no = nullptr;
  switch (p.kind) {
    case PopupKind::YesNo:
      yes = box.addButton(QMessageBox::Yes);
      no = box.addButton(QMessageBox::No);
      box.setDefaultButton(QMessageBox::Yes);
      break;
    case PopupKind::OkCancel:
      // The captions pass through literal_caption so an '&' is shown rather than taken as a
      // mnemonic.
      yes = box.addButton(detail::literal_caption(p.ok_text), QMessageBox::AcceptRole);
      no = box.addButton(detail::literal_caption(p.cancel_text), QMessageBox::RejectRole);
      // Escape clicks the Cancel button, so it reports Cancel rather than Closed.
      box.setEscapeButton(no);
      break;
    default:
      // Message, error and self-closing pop-ups each get a single Ok button.
      yes = box.addButton(QMessageBox::Ok);
      break;
  }
  colour_buttons(box.buttons(), p);
  if (p.kind == PopupKind::AutoClose) {
    // Fires after seconds times 1000 ms, so 3 seconds gives 3000 ms. Because the box is the
    // context object, the timer cannot fire after the box is gone.
    QTimer::singleShot(p.seconds * 1000, &box, [&box] { box.done(QMessageBox::Ok); });
  }
  box.exec();

  QAbstractButton* clicked = box.clickedButton();
  const bool question = p.kind == PopupKind::YesNo;
  // For a yes/no question the two buttons map to Yes and No, and for every other kind to Ok and
  // Cancel. Leaving with no button clicked gives Closed.
  if (clicked && clicked == yes) return {question ? Answer::Yes : Answer::Ok, {}};
  if (clicked && clicked == no) return {question ? Answer::No : Answer::Cancel, {}};
  return {Answer::Closed, {}};
}

Reply get_text(const Popup& p) {
  QInputDialog dialog;
  dress(dialog, p);
  dialog.setInputMode(QInputDialog::TextInput);
  dialog.setLabelText(qs(p.message));
  dialog.setTextValue(qs(p.default_text));
  // Any rejection, Escape and the close box included, is reported as Cancel, never as Closed.
  if (dialog.exec() != QDialog::Accepted) return {Answer::Cancel, {}};
  return {Answer::Ok, detail::ss(dialog.textValue())};
}

Reply scrolled(const Popup& p) {
  QDialog dialog;
  dress(dialog, p);
  // The layout, text view and buttons are parented to the stack dialog, which deletes them when it
  // goes out of scope.
  auto* layout = new QVBoxLayout(&dialog);
  auto* text = new QPlainTextEdit(&dialog);
  text->setReadOnly(true);
  text->setLineWrapMode(QPlainTextEdit::NoWrap);
  text->setPlainText(qs(p.message));
  text->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
  const QFont font = text->font();
  // The minimum size is worked out in character cells. With a 7-pixel '0', 16-pixel lines, a frame
  // width of 1 and the 80 by 25 defaults, the width is 7*80+10+16 = 586 pixels and the height is
  // 16*25+10 = 410.
  const int frame = 2 * text->frameWidth() + 8;
  text->setMinimumSize(detail::char_width(font) * p.width + frame + 16,
                       detail::line_height(font) * p.height + frame);
  layout->addWidget(text);
  auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok, &dialog);
  // Only accepted is connected, so the Ok button gives Ok and any other close gives Closed.
  QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
  colour_buttons(buttons->buttons(), p);
  layout->addWidget(buttons);
  return {dialog.exec() == QDialog::Accepted ? Answer::Ok : Answer::Closed, {}};
}

Reply choose_file(const Popup& p) {
  QStringList filters;
  for (const FileType& type : p.file_types) filters << qs(file_filter(type));
  // The message is the dialog caption when it is given, otherwise the title.
  QFileDialog dialog(nullptr, qs(p.message.empty() ? p.title : p.message));
  dress(dialog, p);
  if (!p.title.empty() && !p.message.empty()) dialog.setWindowTitle(qs(p.title));
  dialog.setNameFilters(filters);
  if (p.kind == PopupKind::SaveAs) {
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setFileMode(QFileDialog::AnyFile);
    if (!p.file_types.empty()) {
      QString pattern = qs(p.file_types.front().pattern);
      // Only a pattern of the form "*.ext" supplies a default suffix: "*.csv" gives "csv", while
      // "data*" gives none.
      if (pattern.startsWith(QStringLiteral("*."))) dialog.setDefaultSuffix(pattern.mid(2));
    }
    if (!p.default_text.empty()) dialog.selectFile(qs(p.default_text));
  } else {
    dialog.setAcceptMode(QFileDialog::AcceptOpen);
    dialog.setFileMode(QFileDialog::ExistingFile);
    if (!p.default_text.empty()) {
      QFileInfo start(qs(p.default_text));
      // A directory start path opens that directory. Any other path opens its containing
      // directory, and an existing file is also preselected.
      dialog.setDirectory(start.isDir() ? start.absoluteFilePath() : start.absolutePath());
      if (start.isFile()) dialog.selectFile(start.absoluteFilePath());
    }
  }
  if (dialog.exec() != QDialog::Accepted) return {Answer::Cancel, {}};
  QStringList chosen = dialog.selectedFiles();
  // A cancel and an empty selection both report Cancel.
  if (chosen.isEmpty() || chosen.front().isEmpty()) return {Answer::Cancel, {}};
  return {Answer::Ok, detail::ss(chosen.front())};
}

}  // namespace

// Without a QApplication no widgets can be built, so nothing is shown. A prompt accepts its
// default text, and every other kind gets the default Reply: Closed with no text.
Reply QtResponder::answer(const Popup& popup) {
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) {
    if (popup.kind == PopupKind::GetText) return {Answer::Ok, popup.default_text};
    return {};
  }
  // Prompts, scrolling text and the two choosers have their own dialogs; every other kind becomes
  // a message box.
  switch (popup.kind) {
    case PopupKind::GetText:
      return get_text(popup);
    case PopupKind::Scrolled:
      return scrolled(popup);
    case PopupKind::SaveAs:
    case PopupKind::OpenFile:
      return choose_file(popup);
    default:
      return message_box(popup);
  }
}

}  // namespace hb::gui
