// Where every family of action handlers, and every later subsystem's service,
// joins the shell. A family is one file under handlers/ defining
//   void register_<family>_handlers(Dispatch& dispatch);
// declared and called below: one line each.
#include "shell/dispatch.h"
#include "shell/services.h"

namespace hb::shell {

void register_register_handlers(Dispatch& dispatch);
void register_settings_handlers(Dispatch& dispatch);
void register_records_handlers(Dispatch& dispatch);
void register_import_handlers(Dispatch& dispatch);
void register_schedules_handlers(Dispatch& dispatch);
void register_updates_handlers(Dispatch& dispatch);
void register_reports_handlers(Dispatch& dispatch);
void register_household_handlers(Dispatch& dispatch);

void register_handlers(Dispatch& dispatch) {
  register_register_handlers(dispatch);
  register_settings_handlers(dispatch);
  register_records_handlers(dispatch);
  register_import_handlers(dispatch);
  register_schedules_handlers(dispatch);
  register_updates_handlers(dispatch);
  register_reports_handlers(dispatch);
  register_household_handlers(dispatch);
}

void register_update_services(Services& services);

// A later subsystem replaces a default service here (services.h).
void register_services(Services& services) { register_update_services(services); }

}  // namespace hb::shell
