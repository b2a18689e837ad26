/*
 * Builds a Popup from each pop-up function's arguments, hands it to the responder in charge, and
 * narrows the Reply to what that function returns. A function-local static pointer holds the
 * innermost ScopedResponder's target. Each ScopedResponder saves the previous pointer and restores
 * it when destroyed, so nested scopes must end in reverse order. When no pointer is installed, one
 * process-wide QtResponder answers. Both choosers pass their reply through one helper that turns a
 * cancel or an empty path into no value.
 */
#include "gui/popups.h"

#include <utility>

namespace hb::gui {
namespace {

// The pointer lives inside a function so it is null before any ScopedResponder runs, whatever the
// order of static initialisation.
Responder*& installed() {
  static Responder* current = nullptr;
  return current;
}

// Copies only the options shared by every kind; the callers set kind-specific fields such as
// button texts, sizes and seconds afterwards.
Popup make(PopupKind kind, std::string_view message, const PopupOpts& opts) {
  Popup p;
  p.kind = kind;
  p.title = opts.title;
  p.message = std::string(message);
  p.font = opts.font;
  p.keep_on_top = opts.keep_on_top;
  p.button_colours = opts.button_colours;
  return p;
}

// A path counts only when the reply is Ok and non-empty: {Ok, ""} gives nothing, just as {Cancel,
// "a.csv"} does.
std::optional<std::string> chosen_path(const Reply& reply) {
  if (reply.answer != Answer::Ok || reply.text.empty()) return std::nullopt;
  return reply.text;
}

}  // namespace

Responder& responder() {
  // Created on first use and kept to program exit; it answers whenever no ScopedResponder is
  // alive.
  static QtResponder qt;
  Responder* current = installed();
  return current ? *current : qt;
}

ScopedResponder::ScopedResponder(Responder& responder) : previous_(installed()) { installed() = &responder; }

ScopedResponder::~ScopedResponder() { installed() = previous_; }

void popup(std::string_view message, const PopupOpts& opts) {
  (void)responder().answer(make(PopupKind::Message, message, opts));
}

void popup_error(std::string_view message, const PopupOpts& opts) {
  (void)responder().answer(make(PopupKind::Error, message, opts));
}

Answer popup_yes_no(std::string_view message, const PopupOpts& opts) {
  Answer a = responder().answer(make(PopupKind::YesNo, message, opts)).answer;
  // Any other answer a responder gives, such as Ok, is reported as Closed.
  return a == Answer::Yes || a == Answer::No ? a : Answer::Closed;
}

Answer popup_ok_cancel(std::string_view message, const PopupOpts& opts) {
  Popup p = make(PopupKind::OkCancel, message, opts);
  // Button captions are copied only for this kind; make leaves the Popup defaults.
  p.ok_text = opts.ok_text;
  p.cancel_text = opts.cancel_text;
  Answer a = responder().answer(p).answer;
  return a == Answer::Ok || a == Answer::Cancel ? a : Answer::Closed;
}

std::optional<std::string> popup_get_text(std::string_view message, std::string_view default_text,
                                          const PopupOpts& opts) {
  Popup p = make(PopupKind::GetText, message, opts);
  p.default_text = std::string(default_text);
  Reply reply = responder().answer(p);
  // An empty text accepted with Ok is still returned as an empty string, unlike the choosers.
  if (reply.answer != Answer::Ok) return std::nullopt;
  return std::move(reply.text);
}

void popup_scrolled(std::string_view text, const PopupOpts& opts) {
  Popup p = make(PopupKind::Scrolled, text, opts);
  // Zero or negative sizes fall back to 80 characters by 25 lines, so a width of -3 gives 80.
  p.width = opts.width > 0 ? opts.width : 80;
  p.height = opts.height > 0 ? opts.height : 25;
  (void)responder().answer(p);
}

void popup_auto_close(std::string_view message, int seconds, const PopupOpts& opts) {
  Popup p = make(PopupKind::AutoClose, message, opts);
  // A negative duration is clamped to zero seconds.
  p.seconds = seconds < 0 ? 0 : seconds;
  (void)responder().answer(p);
}

std::optional<std::string> popup_save_as(std::string_view message, std::vector<FileType> types,
                                         std::string_view default_name, const PopupOpts& opts) {
  Popup p = make(PopupKind::SaveAs, message, opts);
  p.file_types = std::move(types);
  p.default_text = std::string(default_name);
  return chosen_path(responder().answer(p));
}

std::optional<std::string> popup_open_file(std::string_view message, std::vector<FileType> types,
                                           std::string_view start_path, const PopupOpts& opts) {
  Popup p = make(PopupKind::OpenFile, message, opts);
  p.file_types = std::move(types);
  p.default_text = std::string(start_path);
  return chosen_path(responder().answer(p));
}

// Adds the pattern in brackets unless the label already ends with it: label "CSV files" with
// pattern "*.csv" gives "CSV files (*.csv)", while the label "CSV files (*.csv)" is returned
// unchanged.
std::string file_filter(const FileType& type) {
  std::string suffix = "(" + type.pattern + ")";
  if (type.label.size() >= suffix.size() &&
      type.label.compare(type.label.size() - suffix.size(), suffix.size(), suffix) == 0) {
    return type.label;
  }
  return type.label + " " + suffix;
}

}  // namespace hb::gui
