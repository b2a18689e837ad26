#pragma once
// A box that arrives holding text ("0.00", a name to change) has it selected
// when it takes focus, by keyboard or by mouse, so typing replaces it rather
// than adding to it.
class QLineEdit;

namespace hb::gui::detail {

void select_on_focus(QLineEdit* edit);

}  // namespace hb::gui::detail
