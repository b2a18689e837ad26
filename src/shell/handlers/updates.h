#pragma once
// The update and install actions: saving the update channel (Settings),
// "Check now", and "Install Hearthbook"; and the services that connect the
// shell's help, announcements, update checks and install hand-off to the updater.
#include <optional>
#include <string>

#include "gui/element.h"
#include "shell/dispatch.h"
#include "shell/handlers/settings.h"
#include "shell/outcome.h"
#include "shell/state.h"
#include "ui/screens/settings.h"

namespace hb::shell {

// The Settings screen's channel drop-down (its note is KEY_CHANNEL_NOTE).
inline constexpr const char* UPDATE_CHANNEL_KEY = ui::UPDATE_CHANNEL;

// "Update channel saved: latest — you will be offered every build, ..."
[[nodiscard]] std::string channel_note_for(const std::string& channel);

// "ACT:SETTINGS_CHANNEL": stores the chosen channel and notes it; nav SETTINGS.
[[nodiscard]] std::optional<Outcome> save_update_channel(const gui::Values& values, UiState& state);

void register_updates_handlers(Dispatch& dispatch);
void register_update_services(Services& services);

}  // namespace hb::shell
