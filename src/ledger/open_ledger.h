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

// Throws Error "{path} failed its integrity check (...); restore a snapshot ..." on a
// damaged file, and names the file and what to do for every failure to open it.
[[nodiscard]] OpenLedger open_ledger(const std::optional<std::filesystem::path>& path = std::nullopt);

}  // namespace hb::ledger
