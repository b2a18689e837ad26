// The update server's part of the shell: the help viewer, the announcements,
// the update checks, the channel choice and installing.
#include "shell/handlers/updates.h"

#include "gui/element.h"
#include "shell/help.h"
#include "shell/services.h"
#include "updater/check.h"
#include "updater/config_store.h"
#include "updater/install.h"
#include "updater/online_texts.h"
#include "updater/prompts.h"

namespace hb::shell {

// Any channel other than "latest" gets the public-releases wording, so "stable" yields "... you
// will be offered public releases only — ...".
std::string channel_note_for(const std::string& channel) {
  const std::string detail = channel == "latest"
                                 ? "every build, including fixes not yet promoted to stable."
                                 : "public releases only — this lags the newest release on purpose.";
  return "Update channel saved: " + channel + " — you will be offered " + detail;
}

std::optional<Outcome> save_update_channel(const gui::Values& values, UiState& state) {
  const std::string chosen = gui::value_text(values, UPDATE_CHANNEL_KEY);
  // A value that is not a known channel leaves the store untouched; only the note reports it.
  if (!updater::is_channel(chosen)) {
    state.set(KEY_CHANNEL_NOTE, "Could not read the channel dropdown — nothing changed.");
    return Outcome::nav("SETTINGS");
  }
  // A store that cannot be written is not swallowed: it ends the run's report.
  const std::string stored = updater::set_update_channel(chosen);
  // The note is built from what set_update_channel returns, not from the dropdown's text.
  state.set(KEY_CHANNEL_NOTE, channel_note_for(stored));
  return Outcome::nav("SETTINGS");
}

void register_updates_handlers(Dispatch& dispatch) {
  dispatch.add("ACT:SETTINGS_CHANNEL",
               [](ActionContext& ctx) { return save_update_channel(ctx.values, ctx.state); });
  // Exactly the sidebar's "Check for updates".
  dispatch.add("ACT:CHECK_UPDATES", [](ActionContext& ctx) -> std::optional<Outcome> {
    services().manual_update_check(ctx.db, ctx.state);
    // No outcome is returned, so the window is not rebuilt after the check.
    return std::nullopt;
  });
  dispatch.add("ACT:INSTALL", [](ActionContext&) -> std::optional<Outcome> {
    (void)updater::_install_and_restart();
    return Outcome::nav("HOME");
  });
}

void register_update_services(Services& services) {
  // Each service is a lambda that forwards to the updater or the help viewer; both update checks
  // ignore the ledger and the state they are given.
  services.headless_install = [] { return updater::_headless_install(); };
  services.startup_update_check = [](ledger::Db&, UiState&) { updater::startup_update_check(); };
  services.manual_update_check = [](ledger::Db&, UiState&) { updater::check_for_updates(); };
  services.show_help = [](const std::string& screen) { show_help_window(screen); };
  services.announcements_text = [] { return updater::get_announcements_text(); };
  // The program counts as installed exactly when offer_install returns false.
  services.is_installed = [] { return !updater::offer_install(); };
}

}  // namespace hb::shell
