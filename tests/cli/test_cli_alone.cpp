// The tool as one copied file: it carries the schema inside it, so a copy in
// an empty folder makes and reads a ledger with nothing beside it, the source
// tree hidden from it.
#include <gtest/gtest.h>

#include "cli/cli_run.h"
#include "ledger/db.h"
#include "support/temp_ledger.h"

namespace hb::test {
namespace {

namespace fs = std::filesystem;

TEST(CliAlone, ACopyInAnEmptyFolderMakesAndReadsALedger) {
  TempDir dir;
  const fs::path alone = dir / "empty folder" / "hearthbook-cli";
  fs::create_directories(alone.parent_path());
  fs::copy_file(fs::path(HB_BUILD_DIR) / "hearthbook-cli", alone);
  const std::string ledger = (dir / "new.db").string();

  // Run where an empty folder covers the source tree, in a mount namespace of its own.
  const auto hidden = [&](std::vector<std::string> args) {
    const fs::path source = fs::canonical(fs::path(HB_TEST_DATA_DIR) / ".." / "..");
    args.insert(args.begin(), {"--user", "--map-root-user", "--mount", "sh", "-c",
                               "mount -t tmpfs none \"$0\" && exec \"$@\"", source.string(), alone.string()});
    return run_program("/usr/bin/unshare", args);
  };
  const CliResult made = hidden({"--ledger", ledger, "--create", "accounts"});
  ASSERT_EQ(made.code, 0) << made.err;
  EXPECT_NE(made.out.find("Current Account"), std::string::npos) << made.out;
  const CliResult check = hidden({"--ledger", ledger, "check"});
  EXPECT_EQ(check.code, 0) << check.out << check.err;

  auto db = ledger::connect(ledger, false);
  EXPECT_EQ(ledger::ledger_kind(*db), ledger::LedgerKind::ledger);
  std::vector<std::string> beside;
  for (const auto& e : fs::directory_iterator(alone.parent_path())) beside.push_back(e.path().filename());
  EXPECT_EQ(beside, std::vector<std::string>{"hearthbook-cli"});
}

}  // namespace
}  // namespace hb::test
