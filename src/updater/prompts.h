#pragma once
// The update and install dialogs: the manual and start-up checks with their
// offers, "Update Now", and the Install flow.
#include <string>

namespace hb::updater {

// The manual check ("Check for updates", "Check now") with its pop-ups.
void check_for_updates();

// Before the first window of a release build: offers a newer build, then
// (portable copies) installation. A small "Checking for updates…" window
// shows while the server is asked.
void startup_update_check();

// "Update Now": download, verify and swap, then end the process. Returns
// only after a failure it has reported.
void startup_update_check_prompt(const std::string& latest);

// The Install flow. Returns false after a reported failure; never returns
// after success (the installed copy is started and this process ends).
bool _install_and_restart();

// The offer's texts, for the dialogs and their tests.
[[nodiscard]] std::string offer_title(const std::string& latest, bool mandatory);

}  // namespace hb::updater
