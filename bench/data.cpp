#include "data.h"

#include <SQLiteCpp/Statement.h>

#include <chrono>
#include <cstdio>
#include <fstream>
#include <stdexcept>

#include "generate.h"
#include "ledger/open_ledger.h"
#include "ledger/transfers.h"

namespace hb::bench {
namespace fs = std::filesystem;

const std::vector<Size>& all_sizes() {
  static const std::vector<Size> sizes = {{"10k", 10'000}, {"100k", 100'000}, {"1m", 1'000'000}};
  return sizes;
}

const Size& size_named(const std::string& name) {
  for (const auto& s : all_sizes()) {
    if (s.name == name) return s;
  }
  throw std::runtime_error("no benchmark size named " + name + " (10k, 100k or 1m)");
}

fs::path data_dir() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const fs::path dir = (ec ? fs::current_path() : exe.parent_path()) / "bench-data";
  fs::create_directories(dir);
  return dir;
}

namespace {

// The generator writes with its own SQL, so its output is held to the
// ledger's own rules before anything is measured on it: the file opens the
// way the program opens it (integrity check included), every transfer pair
// nets to zero in the held frame, and every split sums to its row.
void verify(const fs::path& path) {
  auto opened = ledger::open_ledger(path);
  auto& db = *opened.db;
  SQLite::Statement pairs(db, "SELECT DISTINCT transfer_id FROM transactions WHERE transfer_id IS NOT NULL");
  while (pairs.executeStep()) {
    const std::int64_t id = pairs.getColumn(0).getInt64();
    if (!ledger::transfer_net_zero(db, id)) {
      throw std::runtime_error("generated transfer " + std::to_string(id) + " does not net to zero");
    }
  }
  const std::int64_t unbalanced = db.execAndGet(
                                        "SELECT COUNT(*) FROM (SELECT t.id FROM transactions t JOIN "
                                        "tx_splits s ON s.transaction_id = t.id "
                                        "GROUP BY t.id HAVING SUM(s.amount_pence) <> MAX(t.amount_pence))")
                                      .getInt64();
  if (unbalanced != 0) throw std::runtime_error("generated splits do not sum to their rows");
}

}  // namespace

DataSet ensure_data(const Size& size) {
  const std::string stem = "v" + std::to_string(GENERATOR_VERSION) + "-" + size.name;
  DataSet data{data_dir() / ("ledger-" + stem + ".db"), data_dir() / ("statement-" + stem + ".csv")};
  // The marker is written last, so a generation cut short is redone.
  const fs::path done = data_dir() / ("ready-" + stem);
  if (fs::exists(done) && fs::exists(data.ledger) && fs::exists(data.statement)) return data;

  const auto start = std::chrono::steady_clock::now();
  std::fprintf(stderr, "generating the %s benchmark ledger (once; cached in %s)...\n", size.name.c_str(),
               data_dir().c_str());
  const GenerateResult r = generate_ledger(data.ledger, {.transactions = size.transactions});
  verify(data.ledger);
  generate_statement(data.ledger, data.statement, 10'000);
  std::ofstream(done) << r.transactions << " transactions\n";
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  std::fprintf(stderr,
               "  %lld transactions (%lld transfer pairs, %lld split, %lld void), %lld budgets in %.1f s\n",
               static_cast<long long>(r.transactions), static_cast<long long>(r.transfers),
               static_cast<long long>(r.splits), static_cast<long long>(r.voids),
               static_cast<long long>(r.budgets), seconds);
  return data;
}

fs::path scratch_dir(const std::string& name) {
  const fs::path dir = data_dir() / "scratch" / name;
  std::error_code ec;
  fs::remove_all(dir, ec);
  fs::create_directories(dir);
  return dir;
}

}  // namespace hb::bench
