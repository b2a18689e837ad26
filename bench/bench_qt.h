#pragma once
// What the desktop benchmarks share: one offscreen QApplication with the
// program's theme, and a plain average over repeated runs.
#include <QApplication>
#include <chrono>
#include <functional>

#include "gui/popups.h"
#include "ui/theme.h"

namespace hb::bench {

inline QApplication& app() {
  if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) return *existing;
  static int argc = 1;
  static char name[] = "hearthbook-bench";
  static char* argv[] = {name, nullptr};
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static QApplication* instance = [] {
    auto* a = new QApplication(argc, argv);
    hb::ui::apply_theme();
    return a;
  }();
  return *instance;
}

// Answers every pop-up as if the user pressed OK.
class Silent : public gui::Responder {
 public:
  gui::Reply answer(const gui::Popup&) override { return {gui::Answer::Ok, {}}; }
};

inline double seconds_per(const std::function<void()>& f, int n) {
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < n; ++i) f();
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count() / n;
}

}  // namespace hb::bench
