#pragma once
// The benchmark ledgers: generated once per size and generator version under
// the build folder (never committed), then reused by every run.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "ledger/db.h"

namespace hb::bench {

struct Size {
  std::string name;  // "10k", "100k", "1m"
  std::int64_t transactions = 0;
};

[[nodiscard]] const std::vector<Size>& all_sizes();
[[nodiscard]] const Size& size_named(const std::string& name);

// build/bench-data, beside the benchmark executable.
[[nodiscard]] std::filesystem::path data_dir();

// The cached ledger and its 10,000-row statement for one size, generated
// (and announced on standard error) when missing.
struct DataSet {
  std::filesystem::path ledger;
  std::filesystem::path statement;
};
[[nodiscard]] DataSet ensure_data(const Size& size);

// A scratch folder under the data folder, emptied on creation.
[[nodiscard]] std::filesystem::path scratch_dir(const std::string& name);

}  // namespace hb::bench
