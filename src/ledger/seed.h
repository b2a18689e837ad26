#pragma once
// The starter chart a brand-new ledger is given on its first start.
#include <string>
#include <vector>

#include "ledger/db.h"

namespace hb::ledger {

struct StarterAccount {
  std::string name;
  std::string kind;
  bool is_liability = false;
  std::string group_name;
};

struct StarterCategory {
  std::string name;
  std::string kind;  // "income" or "expense"
};

extern const std::vector<StarterAccount> DEFAULT_ACCOUNTS;
extern const std::vector<StarterCategory> DEFAULT_CATEGORIES;

struct SeedCounts {
  int accounts = 0;
  int categories = 0;
};

// True when the ledger has no account rows at all (archived ones count).
[[nodiscard]] bool is_empty(Db& db);

// Seeds an empty ledger in one transaction; does nothing otherwise. Empty
// lists mean the starter tables.
SeedCounts seed_defaults(Db& db, const std::vector<StarterAccount>& accounts = {},
                         const std::vector<StarterCategory>& categories = {});

}  // namespace hb::ledger
