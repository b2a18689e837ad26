// A large bank statement previewed and imported: memory must stay bounded
// whatever the file's size. The statement is 99,000 rows, about 50 MB, with
// long descriptions and one row in five repeated.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdio>
#include <fstream>
#include <map>

#include "cases.h"
#include "ledger/csv.h"
#include "ledger/import_csv.h"

namespace hb::bench {
namespace {

namespace fs = std::filesystem;

constexpr std::int64_t STATEMENT_ROWS = 99'000;

fs::path big_statement(Env& e) {
  static std::map<std::string, fs::path> made;
  auto& path = made[e.size.name];
  if (!path.empty()) return path;
  path = e.scratch / "big-statement.csv";
  const std::int64_t rows = STATEMENT_ROWS;
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << "Date,Type,Counterparty,Description,Money Out,Money In\r\n";
  const std::string padding(440, 'X');
  char line[768];
  for (std::int64_t i = 0; i < rows; ++i) {
    const std::int64_t k = i % 5 == 4 ? i - 4 : i;  // every fifth row repeats an earlier one
    const long long pence = 100 + (k * 7919) % 99'000;
    std::snprintf(
        line, sizeof line,
        "%02lld/%02lld/%04lld,DEB,SHOP %lld,\"CARD PAYMENT TO SHOP %lld REF %lld %s\",%lld.%02lld,\r\n",
        static_cast<long long>(k % 28 + 1), static_cast<long long>((k / 28) % 12 + 1),
        static_cast<long long>(1990 + k / 336), static_cast<long long>(k % 5000),
        static_cast<long long>(k % 5000), static_cast<long long>(k), padding.c_str(), pence / 100,
        pence % 100);
    out << line;
  }
  return path;
}

}  // namespace

std::vector<Case> statement_cases() {
  std::vector<Case> cases;
  Case c;
  c.name = "big_statement_preview_import";
  c.target = "peak < 200 MB (50 MB file)";
  c.before = [](Env& e) {
    (void)big_statement(e);
    e.db->exec("BEGIN");  // the import is rolled back after each run
  };
  c.after = [](Env& e) { e.db->exec("ROLLBACK"); };
  // The file read from disk, previewed, then imported, as the Import screen does.
  c.run = [](Env& e) {
    const std::string bytes = ledger::read_statement_file(big_statement(e));
    benchmark::DoNotOptimize(ledger::preview_import(*e.db, e.current_account, bytes));
    benchmark::DoNotOptimize(ledger::import_csv(*e.db, e.current_account, bytes, {.filename = "big.csv"}));
  };
  // Reading the file and every record of it, the least any import does.
  c.floor = [](Env& e) {
    const std::string bytes = ledger::read_statement_file(big_statement(e));
    ledger::csv::Reader reader(bytes);
    ledger::csv::Record record;
    std::size_t n = 0;
    while (reader.next(record)) ++n;
    benchmark::DoNotOptimize(n);
  };
  c.check = [](Env& e) {
    const std::string bytes = ledger::read_statement_file(big_statement(e));
    const auto preview = ledger::preview_import(*e.db, e.current_account, bytes);
    const std::int64_t rows = STATEMENT_ROWS;
    return preview.lines == rows && preview.duplicate >= rows / 5
               ? std::string()
               : "big_statement_preview_import: the statement does not read as " + std::to_string(rows) +
                     " rows with a fifth of them repeated";
  };
  cases.push_back(std::move(c));
  return cases;
}

}  // namespace hb::bench
