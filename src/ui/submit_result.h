#pragma once
// What a screen's submit function answers: "ok" with the message for the
// screen's note line, or "error" with the message for an error pop-up. A
// check that fails answers "error" before anything is written.
#include <string>
#include <utility>

namespace hb::ui {

struct SubmitResult {
  std::string kind{};  // "ok" or "error"
  std::string message{};

  [[nodiscard]] static SubmitResult ok(std::string message) { return {"ok", std::move(message)}; }
  [[nodiscard]] static SubmitResult error(std::string message) { return {"error", std::move(message)}; }
  [[nodiscard]] bool is_ok() const { return kind == "ok"; }
  bool operator==(const SubmitResult&) const = default;
};

}  // namespace hb::ui
