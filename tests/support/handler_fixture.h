#pragma once
// What a handler test stands on: a home folder and a small ledger of its own,
// pop-ups recorded instead of shown, a pinned day, the window's state, and one
// event answered as the window loop would answer it.
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "gui/element.h"
#include "gui/window.h"
#include "ledger/clock.h"
#include "shell/loop.h"
#include "shell/state.h"
#include "support/fixture_ledger.h"
#include "support/popup_recorder.h"
#include "support/temp_ledger.h"

namespace hb::test {

struct HandlerFixture : ::testing::Test {
  TempHome home;
  FixtureLedger l;
  PopupRecorder popups;
  clock::Pinned day{"2026-03-31"};
  shell::UiState state;

  // Answers one event on a window showing `pane`, with `changes` made to its values.
  std::optional<shell::Outcome> act_on(const std::string& event, const gui::Layout& pane,
                                       const gui::Values& changes = {}) {
    gui::Window window(pane, {.show = false});
    gui::Values values = window.values();
    for (const auto& [key, value] : changes) values[key] = value;
    return shell::handle_action(event, values, *l, window, state);
  }
};

}  // namespace hb::test
