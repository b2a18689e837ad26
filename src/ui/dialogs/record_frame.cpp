/*
 * Builds what the record dialogs share: modal, fixed-size window options whose Return presses the
 * main button, first-column labels, muted hints, the Save/Cancel row and the destructive colours.
 * `run` loops on window reads, hands any other event to `react`, and on the main key calls
 * `submit`, closing the window on success or showing the refusal and reading on.
 */
#include "ui/dialogs/record_frame.h"

#include "gui/popups.h"
#include "ui/blocks.h"
#include "ui/dialogs/records.h"

namespace hb::ui::record_frame {

gui::WindowOptions options(const char* title, const char* main_key) {
  return {.title = title,
          .modal = true,
          .font = gui::sans(10),
          .background = P.bg,
          .resizable = false,
          .close_box = false,
          // Return anywhere but on a button presses the main button; Escape cancels.
          .return_key = main_key};
}

gui::Element label(const char* text, int width, const char* key) {
  return gui::Text(text, {.key = key, .width = width});
}

gui::Row hint(const char* text, int width, int lines) {
  return {gui::Text(text, {.width = width, .height = lines, .font = gui::sans(9), .colour = P.muted})};
}

gui::Row save_cancel() {
  return {gui::Button("Save", record_keys::SAVE, PRIMARY, {.width = 10}),
          gui::Button("Cancel", record_keys::CANCEL, QUIET, {.width = 10})};
}

gui::ColourPair destructive() { return {P.white, P.money_out}; }

std::optional<std::string> run(gui::Window& window, const char* main_key, const char* refusal_title,
                               const std::function<SubmitResult(const gui::Values&)>& submit,
                               const std::function<void(gui::Window&, const gui::Event&)>& react) {
  while (true) {
    const gui::Event event = window.read();
    if (event.closed() || event.key == record_keys::CANCEL) return std::nullopt;
    if (event.key != main_key) {
      // With no `react`, other events are dropped and the loop keeps reading.
      if (react) react(window, event);
      continue;
    }
    const SubmitResult result = submit(event.values);
    if (result.is_ok()) {
      // The window closes only on success; a refusal leaves it open so the loop reads the form as
      // typed.
      window.close();
      return result.message;
    }
    gui::popup_error(result.message, {.title = refusal_title});
  }
}

}  // namespace hb::ui::record_frame
