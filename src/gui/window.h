#pragma once
// A window realised from a Layout and read one event at a time. Every keyed
// element becomes a widget whose objectName is its key; read() waits for the
// next event and hands it over with the form value map. Closing is RAII.
//
// No Qt type appears here: screens, dialogs and their tests drive windows
// through this interface alone (see gui/script.h for scripted driving).
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "gui/element.h"

class QWidget;

namespace hb::gui {

struct WindowOptions {
  std::string title{};
  bool modal = false;          // blocks every other window while it is up; Escape closes it
  std::string icon{};          // path of an icon file; empty: the application's default icon
  std::optional<Font> font{};  // default font of every element
  Colour background{};         // empty: the theme's
  bool resizable = true;
  bool close_box = true;  // false: no title-bar close control (a close that arrives anyway still counts)
  bool keep_on_top = false;
  std::string return_key{};      // Return pressed anywhere but on a button raises this key (a dialog's Save)
  std::optional<Pad> margins{};  // around the whole layout
  bool show = true;              // false: realise without showing (screenshots)
};

// An in-place change of one element; only the fields given change.
struct Update {
  std::optional<std::string> value{};  // text of an input, label, button, drop-down or multi-line text
  std::optional<bool> checked{};       // tick box
  std::optional<bool> visible{};
  std::optional<bool> disabled{};
  std::optional<std::vector<std::string>> items{};              // drop-down or list box choices
  std::optional<std::vector<std::vector<std::string>>> rows{};  // table rows
  std::optional<Rows> selected{};                               // table or list box selection
  std::optional<ColourPair> colours{};                          // text on background
  std::optional<std::string> tooltip{};
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

class Window {
 public:
  // Realises every element before it returns. Throws std::invalid_argument on
  // a layout that cannot be realised (a key used twice, a browse button whose
  // target is no input). Needs a QApplication.
  explicit Window(Layout layout, WindowOptions options = {});
  ~Window();
  Window(Window&&) noexcept;
  Window& operator=(Window&&) noexcept;
  Window(const Window&) = delete;
  Window& operator=(const Window&) = delete;

  // Waits for the next event: a button pressed, a change of an element with
  // events on, Return, or the window closed (WINDOW_CLOSED). After close() it
  // returns WINDOW_CLOSED at once. While a gui::Script is active it performs
  // the script's actions instead of waiting.
  [[nodiscard]] Event read();
  // The form value map as the window shows it now.
  [[nodiscard]] Values values() const;

  // Changes one element in place without raising any event. Throws
  // std::invalid_argument for an unknown key or a change the element cannot take.
  void update(const std::string& key, const Update& change);

  // Appends shapes to a canvas (an Erase among them wipes what came before).
  void draw(const std::string& key, const DisplayList& shapes);
  void erase(const std::string& key);
  // What the canvas holds now, from its last Erase on.
  [[nodiscard]] const DisplayList& drawing(const std::string& key) const;

  // Closes and destroys the widgets; values() keeps answering with the last values.
  void close();
  [[nodiscard]] bool is_closed() const;

  // Reading the realised elements (for tests and for the pop-up-free checks
  // screens make).
  [[nodiscard]] const std::string& title() const;
  [[nodiscard]] bool has(const std::string& key) const;
  [[nodiscard]] bool is_visible(const std::string& key) const;  // would be seen were the window shown
  [[nodiscard]] bool is_enabled(const std::string& key) const;
  [[nodiscard]] Value value(const std::string& key) const;
  [[nodiscard]] std::string text(const std::string& key) const;  // caption or current text
  [[nodiscard]] std::vector<std::string> items(const std::string& key) const;
  [[nodiscard]] std::size_t row_count(const std::string& key) const;
  [[nodiscard]] std::vector<std::string> row(const std::string& key, std::size_t index) const;
  [[nodiscard]] std::string focused_key() const;  // key of the element with keyboard focus, or empty

  // Size and placement, for fitting the window on the screen.
  [[nodiscard]] PixelSize natural_size() const;
  [[nodiscard]] PixelSize size() const;
  [[nodiscard]] std::optional<PixelSize> screen_size() const;
  void resize(PixelSize size);

  // Renders the window as it stands (at its natural size when never shown) to
  // a PNG file. False when the image could not be written.
  [[nodiscard]] bool save_png(const std::string& path) const;

  // The toolkit widgets, for the shell's own Qt work; null once closed.
  [[nodiscard]] QWidget* widget() const;
  [[nodiscard]] QWidget* element_widget(const std::string& key) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_{};
};

}  // namespace hb::gui
