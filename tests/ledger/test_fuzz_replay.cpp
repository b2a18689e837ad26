// The fuzz harnesses' seed corpus replayed through the same harnesses, built
// here without libFuzzer: every property the fuzzers check holds on every
// seed (and on every input a fuzzer once found that broke one).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <stdexcept>

#define HB_FUZZ_REPLAY
#include "../../fuzz/fuzz_csv.cpp"
#include "../../fuzz/fuzz_dates.cpp"
#include "../../fuzz/fuzz_money.cpp"
#include "../../fuzz/fuzz_ofx.cpp"
#include "../../fuzz/fuzz_qif.cpp"
#include "../../fuzz/fuzz_statement.cpp"

namespace {

namespace fs = std::filesystem;

std::size_t replay(const std::string& name,
                   const std::function<int(const std::uint8_t*, std::size_t)>& target) {
  const fs::path dir = fs::path(HB_TEST_DATA_DIR) / ".." / ".." / "fuzz" / "corpus" / name;
  std::size_t count = 0;
  for (const auto& entry : fs::directory_iterator(dir)) {
    std::ifstream in(entry.path(), std::ios::binary);
    std::ostringstream bytes;
    bytes << in.rdbuf();
    const std::string input = bytes.str();
    try {
      (void)target(reinterpret_cast<const std::uint8_t*>(input.data()), input.size());
    } catch (const std::exception& e) {
      ADD_FAILURE() << entry.path().filename() << ": " << e.what();
    }
    ++count;
  }
  return count;
}

}  // namespace

TEST(FuzzReplay, EverySeedKeepsTheProperties) {
  EXPECT_GT(replay("money", hb_fuzz_money), 10u);
  EXPECT_GT(replay("dates", hb_fuzz_dates), 10u);
  EXPECT_GT(replay("csv", hb_fuzz_csv), 5u);
  EXPECT_GT(replay("statement", hb_fuzz_statement), 10u);
  EXPECT_GT(replay("ofx", hb_fuzz_ofx), 5u);
  EXPECT_GT(replay("qif", hb_fuzz_qif), 5u);
}
