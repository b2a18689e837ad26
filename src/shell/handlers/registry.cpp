// Where every family of action handlers, and every later subsystem's service,
// joins the shell. A family is one file under handlers/ defining
//   void register_<family>_handlers(Dispatch& dispatch);
// declared and called below: one line each.
#include "shell/dispatch.h"
#include "shell/services.h"

namespace hb::shell {

void register_register_handlers(Dispatch& dispatch);
void register_reports_handlers(Dispatch& dispatch);

void register_handlers(Dispatch& dispatch) {
  register_register_handlers(dispatch);
  register_reports_handlers(dispatch);
}

// A later subsystem replaces a default service here (services.h).
void register_services(Services& services) { (void)services; }

}  // namespace hb::shell
