#pragma once
// Opening the ledger the way start-up does: create, migrate, seed, check.
#include <filesystem>
#include <memory>
#include <optional>

#include "ledger/db.h"

namespace hb::ledger {

struct OpenLedger {
  std::unique_ptr<Db> db;
  std::filesystem::path path;
};

// Throws Error "ledger failed its integrity check: ..." on a damaged file.
[[nodiscard]] OpenLedger open_ledger(const std::optional<std::filesystem::path>& path = std::nullopt);

}  // namespace hb::ledger
