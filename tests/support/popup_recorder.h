#pragma once
// A pop-up responder for tests: records every pop-up shown and answers the
// questions from a queue the test fills beforehand. Installed for its own
// lifetime. A question with no answer queued (or the wrong kind of answer)
// throws std::logic_error, so a test never hangs on a pop-up it did not expect.
//
//   hb::test::PopupRecorder popups;
//   popups.answer_yes();
//   ... code that asks a Yes/No question ...
//   EXPECT_EQ(popups.shown.at(0).title, "Void transaction");
#include <deque>
#include <stdexcept>
#include <string>
#include <vector>

#include "gui/popups.h"

namespace hb::test {

class PopupRecorder : public gui::Responder {
 public:
  PopupRecorder() : scope_(*this) {}

  std::vector<gui::Popup> shown;

  void answer_yes() { queue(gui::Answer::Yes); }
  void answer_no() { queue(gui::Answer::No); }
  void answer_ok() { queue(gui::Answer::Ok); }
  void answer_cancel() { queue(gui::Answer::Cancel); }
  // Leaves the next question without choosing (close box, Escape).
  void answer_close() { queue(gui::Answer::Closed); }
  // Types into the next prompt and confirms.
  void type(std::string text) { queue(gui::Answer::Ok, std::move(text)); }
  // Picks a path in the next file chooser.
  void pick_file(std::string path) { queue(gui::Answer::Ok, std::move(path)); }

  [[nodiscard]] std::size_t unanswered() const { return answers_.size(); }
  // The messages shown, in order.
  [[nodiscard]] std::vector<std::string> messages() const {
    std::vector<std::string> out;
    for (const auto& p : shown) out.push_back(p.message);
    return out;
  }

  gui::Reply answer(const gui::Popup& popup) override {
    shown.push_back(popup);
    if (!is_question(popup.kind)) return {gui::Answer::Ok, {}};
    if (answers_.empty()) {
      throw std::logic_error("unexpected pop-up '" + popup.title + "': " + popup.message);
    }
    gui::Reply reply = answers_.front();
    answers_.pop_front();
    if (!fits(popup.kind, reply.answer)) {
      throw std::logic_error("the queued answer does not fit the pop-up '" + popup.title +
                             "': " + popup.message);
    }
    return reply;
  }

 private:
  static bool is_question(gui::PopupKind kind) {
    using K = gui::PopupKind;
    return kind == K::YesNo || kind == K::OkCancel || kind == K::GetText || kind == K::SaveAs ||
           kind == K::OpenFile;
  }
  static bool fits(gui::PopupKind kind, gui::Answer answer) {
    using K = gui::PopupKind;
    using A = gui::Answer;
    if (answer == A::Closed) return true;
    if (kind == K::YesNo) return answer == A::Yes || answer == A::No;
    return answer == A::Ok || answer == A::Cancel;
  }
  void queue(gui::Answer answer, std::string text = {}) { answers_.push_back({answer, std::move(text)}); }

  std::deque<gui::Reply> answers_;
  gui::ScopedResponder scope_;
};

}  // namespace hb::test
