#include "ledger/open_ledger.h"

#include "ledger/error.h"
#include "ledger/paths.h"
#include "ledger/seed.h"

namespace hb::ledger {

OpenLedger open_ledger(const std::optional<std::filesystem::path>& path) {
  OpenLedger result;
  result.path = path ? *path : paths::ledger_path();
  result.db = connect(result.path, true);
  migrate(*result.db);
  seed_defaults(*result.db);
  const std::string check = integrity_check(*result.db);
  if (check != "ok") throw Error("ledger failed its integrity check: " + check);
  return result;
}

}  // namespace hb::ledger
