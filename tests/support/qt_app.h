#pragma once
// One QApplication for a whole test executable: include this header in a GUI
// test file and the application exists before the first test and is destroyed
// after the last. Without a QT_QPA_PLATFORM of their own, tests run offscreen.
#include <gtest/gtest.h>

#include <QApplication>

namespace hb::test {

// The running application, created on first use.
inline QApplication& qt_app() {
  if (auto* app = qobject_cast<QApplication*>(QCoreApplication::instance())) return *app;
  if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
  static int argc = 1;
  static char name[] = "hearthbook-tests";
  static char* argv[] = {name, nullptr};
  return *new QApplication(argc, argv);
}

class QtAppEnvironment : public ::testing::Environment {
 public:
  void SetUp() override { (void)qt_app(); }
  void TearDown() override { delete QCoreApplication::instance(); }
};

inline ::testing::Environment* const qt_app_environment =
    ::testing::AddGlobalTestEnvironment(new QtAppEnvironment);

}  // namespace hb::test
