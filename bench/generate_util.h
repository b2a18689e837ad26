#pragma once
// Small pieces the ledger generator and the statement generator share.
#include <cstdint>
#include <string>

#include "ledger/db.h"

namespace hb::bench::detail {

// splitmix64: small, fast and the same on every machine.
class Rng {
 public:
  explicit Rng(std::uint64_t seed) : state_(seed) {}
  std::uint64_t next() {
    std::uint64_t z = (state_ += 0x9E3779B97F4A7C15ull);
    z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
    z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
    return z ^ (z >> 31);
  }
  double uniform() { return static_cast<double>(next() >> 11) * (1.0 / 9007199254740992.0); }
  int below(int n) { return static_cast<int>(next() % static_cast<std::uint64_t>(n)); }

 private:
  std::uint64_t state_;
};

// The id of the row of `table` named `name`; throws when there is none.
std::int64_t id_of(ledger::Db& db, const char* table, const std::string& name);

// ASCII letters upper-cased, as banks print descriptions.
std::string upper(std::string text);

}  // namespace hb::bench::detail
