#pragma once
// A box that arrives holding text ("0.00", a name to change) has it selected
// when it takes focus, by keyboard or by mouse, so typing replaces it rather
// than adding to it.
class QLineEdit;
class QWidget;

namespace hb::gui::detail {

// `focused` is the widget that takes the focus: the box itself, or the
// editable drop-down that holds it (which hands its focus to the box
// without passing through event filters).
void select_on_focus(QLineEdit* edit, QWidget* focused = nullptr);

}  // namespace hb::gui::detail
