#include "shell/popups.h"

#include "gui/popups.h"

namespace hb::shell {

bool _confirm(std::string_view message, std::string_view title) {
  return gui::popup_yes_no(message, {.title = std::string(title)}) == gui::Answer::Yes;
}

void _alert(std::string_view message, bool error, std::string_view title) {
  const gui::PopupOpts opts{.title = std::string(title), .font = gui::sans(10), .keep_on_top = true};
  if (error) {
    gui::popup_error(message, opts);
  } else {
    gui::popup(message, opts);
  }
}

std::optional<std::string> _prompt(std::string_view message, std::string_view default_text) {
  return gui::popup_get_text(message, default_text, {.title = APP_NAME});
}

std::optional<std::string> _save_dialog(std::string_view filter_label, std::string_view extension) {
  const std::string ext(extension);
  // A label given with its pattern behind it ("CSV files (*.csv)*.csv") is
  // shown without it: the chooser lists the pattern itself.
  std::string label(filter_label);
  if (label.ends_with(")*." + ext)) label.resize(label.size() - ext.size() - 2);
  return gui::popup_save_as("Save report", {{label, "*." + ext}}, "report." + ext, {.title = "Save report"});
}

}  // namespace hb::shell
