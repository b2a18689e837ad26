#include "ledger/open_ledger.h"

#include <SQLiteCpp/Exception.h>
#include <sys/stat.h>

#include <cerrno>

#include "ledger/backup.h"
#include "ledger/error.h"
#include "ledger/paths.h"
#include "ledger/seed.h"

namespace hb::ledger {

namespace {

// A device, a folder or a pipe is never a ledger: SQLite would fail on it
// with a bare I/O error and leave a journal beside it.
void require_regular_file(const std::filesystem::path& path) {
  struct stat st {};
  if (::stat(path.c_str(), &st) != 0) return;  // a new ledger is made there
  if (!S_ISREG(st.st_mode)) {
    throw Error(path.string() + " is not a ledger file (it is not a regular file); choose the ledger file");
  }
}

}  // namespace

OpenLedger open_ledger(const std::optional<std::filesystem::path>& path, OpenCheck check_level) {
  OpenLedger result;
  result.path = path ? *path : paths::ledger_path();
  require_regular_file(result.path);
  // What a restore killed half-way left beside the ledger is of no further use.
  remove_stale_restore_copies(result.path);
  std::string check;
  try {
    result.db = connect(result.path, true);
    migrate(*result.db);
    seed_defaults(*result.db);
    if (check_level == OpenCheck::none) return result;
    if (check_level == OpenCheck::unless_verified && still_verified(*result.db)) return result;
    check = check_level == OpenCheck::quick ? quick_check(*result.db) : integrity_check(*result.db);
  } catch (const SQLite::Exception& e) {
    if (is_damage(e)) revoke_verified(result.path);
    // SQLite's own words name neither the file nor what to do.
    throw Error(user_message(e, result.path));
  }
  if (check != "ok") {
    revoke_verified(result.path);
    throw Error(result.path.string() + " failed its integrity check (" + check +
                "); restore a snapshot from the backups folder");
  }
  if (check_level != OpenCheck::quick) mark_verified(*result.db);
  return result;
}

}  // namespace hb::ledger
