// The update server's part of the shell: the help viewer and the announcements.
#include "shell/dispatch.h"
#include "shell/help.h"
#include "shell/services.h"
#include "updater/online_texts.h"

namespace hb::shell {

void register_update_services(Services& services) {
  services.show_help = [](const std::string& screen) { show_help_window(screen); };
  services.announcements_text = [] { return updater::get_announcements_text(); };
}

}  // namespace hb::shell
