#pragma once
// Pop-ups: messages, errors, questions, a one-line prompt, scrolling text, a
// message that closes itself, and the save-as and open-file choosers. Each is
// modal and returns once answered. Every one of them goes through a single
// replaceable Responder, so tests answer them and read what was shown.
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "gui/element.h"
#include "gui/style.h"

namespace hb::gui {

enum class PopupKind { Message, Error, YesNo, OkCancel, GetText, Scrolled, AutoClose, SaveAs, OpenFile };

// Everything a responder needs to show one pop-up.
struct Popup {
  PopupKind kind = PopupKind::Message;
  std::string title{};
  std::string message{};       // the message; the whole text of a scrolling pop-up
  std::string default_text{};  // prompt: the prefilled text; choosers: the suggested file name or path
  std::vector<FileType> file_types{};  // choosers
  std::string ok_text = "OK";          // OK/Cancel pop-up buttons
  std::string cancel_text = "Cancel";
  std::optional<ColourPair> button_colours{};
  std::optional<Font> font{};
  bool keep_on_top = false;
  int width = 0;    // scrolling pop-up, characters
  int height = 0;   // scrolling pop-up, lines
  int seconds = 0;  // self-closing pop-up
};

// How the user left a pop-up. Closed: closed without choosing (close box, Escape).
enum class Answer { Ok, Cancel, Yes, No, Closed };

struct Reply {
  Answer answer = Answer::Closed;
  std::string text{};  // prompt: the typed text; choosers: the chosen path
};

class Responder {
 public:
  virtual ~Responder() = default;
  // Shows the pop-up and waits for the user.
  virtual Reply answer(const Popup& popup) = 0;
};

// The responder in charge: the innermost ScopedResponder's, else the Qt one.
[[nodiscard]] Responder& responder();

// Puts a responder in charge for its own lifetime, then restores the one before.
class ScopedResponder {
 public:
  explicit ScopedResponder(Responder& responder);
  ~ScopedResponder();
  ScopedResponder(const ScopedResponder&) = delete;
  ScopedResponder& operator=(const ScopedResponder&) = delete;

 private:
  Responder* previous_;
};

// Real dialogs on Qt. Without a QApplication it shows nothing: prompts answer
// with their default text, everything else as closed.
class QtResponder : public Responder {
 public:
  Reply answer(const Popup& popup) override;
};

// Optional named arguments of the pop-up functions.
struct PopupOpts {
  std::string title{};
  std::optional<Font> font{};
  bool keep_on_top = false;
  std::optional<ColourPair> button_colours{};
  std::string ok_text = "OK";  // popup_ok_cancel only
  std::string cancel_text = "Cancel";
  int width = 0;   // popup_scrolled: characters (80 when 0)
  int height = 0;  // popup_scrolled: lines (25 when 0)
};

void popup(std::string_view message, const PopupOpts& opts = {});
void popup_error(std::string_view message, const PopupOpts& opts = {});
// Yes, No, or Closed.
[[nodiscard]] Answer popup_yes_no(std::string_view message, const PopupOpts& opts = {});
// Ok, Cancel, or Closed; the buttons read opts.ok_text and opts.cancel_text.
[[nodiscard]] Answer popup_ok_cancel(std::string_view message, const PopupOpts& opts = {});
// The text typed, or nothing when cancelled.
[[nodiscard]] std::optional<std::string> popup_get_text(std::string_view message,
                                                        std::string_view default_text = {},
                                                        const PopupOpts& opts = {});
void popup_scrolled(std::string_view text, const PopupOpts& opts = {});
void popup_auto_close(std::string_view message, int seconds, const PopupOpts& opts = {});
// The chosen path, or nothing when cancelled or left empty.
[[nodiscard]] std::optional<std::string> popup_save_as(std::string_view message, std::vector<FileType> types,
                                                       std::string_view default_name = {},
                                                       const PopupOpts& opts = {});
[[nodiscard]] std::optional<std::string> popup_open_file(std::string_view message,
                                                         std::vector<FileType> types,
                                                         std::string_view start_path = {},
                                                         const PopupOpts& opts = {});

// "CSV files (*.csv)": one chooser filter.
[[nodiscard]] std::string file_filter(const FileType& type);

}  // namespace hb::gui
