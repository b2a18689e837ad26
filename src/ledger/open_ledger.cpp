#include "ledger/open_ledger.h"

#include <SQLiteCpp/Exception.h>

#include "ledger/backup.h"
#include "ledger/error.h"
#include "ledger/paths.h"
#include "ledger/seed.h"

namespace hb::ledger {

OpenLedger open_ledger(const std::optional<std::filesystem::path>& path) {
  OpenLedger result;
  result.path = path ? *path : paths::ledger_path();
  // What a restore killed half-way left beside the ledger is of no further use.
  remove_stale_restore_copies(result.path);
  try {
    result.db = connect(result.path, true);
    migrate(*result.db);
    seed_defaults(*result.db);
  } catch (const SQLite::Exception& e) {
    // SQLite's own words name neither the file nor what to do.
    throw Error(user_message(e, result.path));
  }
  const std::string check = integrity_check(*result.db);
  if (check != "ok") {
    throw Error(result.path.string() + " failed its integrity check (" + check +
                "); restore a snapshot from the backups folder");
  }
  return result;
}

}  // namespace hb::ledger
