#pragma once
// A deterministic synthetic household ledger for the benchmarks: eight
// accounts of the starter kinds over twenty years with salary, bills,
// groceries, card spending and card payments as transfers, savings transfers,
// split purchases, some void rows and budgets; and a bank statement of the
// current account in CSV that partly overlaps the ledger.
//
// Rows are written with the generator's own SQL (in the schema the migrations
// create) because the ledger core's one-row-at-a-time operations would take
// minutes for a million rows; the result is checked afterwards with the core's
// own integrity check and transfer invariant in the benchmark set-up.
#include <cstdint>
#include <filesystem>
#include <string>

namespace hb::bench {

struct GenerateOptions {
  std::int64_t transactions = 100'000;  // approximate number of transaction rows
  std::uint64_t seed = 20260331;
  std::string first_day = "2006-01-01";  // twenty years
  std::string last_day = "2025-12-31";
};

struct GenerateResult {
  std::int64_t transactions = 0;
  std::int64_t splits = 0;
  std::int64_t voids = 0;
  std::int64_t transfers = 0;  // pairs
  std::int64_t budgets = 0;
};

// Creates (replacing any file there) a migrated, seeded ledger at `path` and
// fills it. The same options always give the same rows.
GenerateResult generate_ledger(const std::filesystem::path& path, const GenerateOptions& options);

// A statement of `rows` rows for the current account of a ledger made by
// generate_ledger with the same seed: its first fifth repeats the newest rows
// already in the ledger (so the import finds duplicates), the rest are new
// rows dated after the ledger's last day. Header:
// Date,Type,Counterparty,Description,Money Out,Money In (dates DD/MM/YYYY).
void generate_statement(const std::filesystem::path& ledger_path, const std::filesystem::path& csv_path,
                        std::int64_t rows, std::uint64_t seed = 20260331);

// Bumped whenever the generator's output changes, so cached files are remade.
inline constexpr int GENERATOR_VERSION = 1;

}  // namespace hb::bench
