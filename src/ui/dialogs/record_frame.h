#pragma once
// The frame the record dialogs share: the window options, labels and hints of
// their forms, and the loop that runs a form until it is saved or cancelled.
#include <functional>
#include <optional>
#include <string>

#include "gui/element.h"
#include "gui/window.h"
#include "ui/submit_result.h"

namespace hb::ui::record_frame {

[[nodiscard]] gui::WindowOptions options(const char* title, const char* main_key);
// A label of the form's first column.
[[nodiscard]] gui::Element label(const char* text, int width, const char* key = "");
// A muted 9-point hint wrapped over `lines` lines.
[[nodiscard]] gui::Row hint(const char* text, int width, int lines);
// "Save" and "Cancel".
[[nodiscard]] gui::Row save_cancel();
// The destructive buttons ("Delete", "Merge"): white on the money-out red.
[[nodiscard]] gui::ColourPair destructive();

// Reads the window until Cancel, a close (Escape included) or a successful
// `main_key`: nothing for the first two, the "ok" message for the last. A
// refusal is shown in an error pop-up titled `refusal_title` and the form
// stays as the user left it. `react` answers any other event.
[[nodiscard]] std::optional<std::string> run(
    gui::Window& window, const char* main_key, const char* refusal_title,
    const std::function<SubmitResult(const gui::Values&)>& submit,
    const std::function<void(gui::Window&, const gui::Event&)>& react = {});

}  // namespace hb::ui::record_frame
