#pragma once
// Runs the built hearthbook-cli as a separate process, the way a script
// would, and hands back its exit code and both output streams.
#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/json.h"
#include "support/temp_ledger.h"

namespace hb::test {

struct CliResult {
  int code = -1;
  std::string out;
  std::string err;

  // Standard output parsed as JSON (fails the test on invalid JSON).
  [[nodiscard]] cli::json::Value json() const;
};

// `env` entries are set (or, with nullopt, removed) for the child only.
[[nodiscard]] CliResult run_cli(const std::vector<std::string>& args,
                                const std::map<std::string, std::optional<std::string>>& env = {});

// The same for another copy of the tool (or another program) at `exe`.
[[nodiscard]] CliResult run_program(const std::string& exe, const std::vector<std::string>& args,
                                    const std::map<std::string, std::optional<std::string>>& env = {});

// Runs with "--ledger PATH" in front of the arguments.
[[nodiscard]] CliResult run_on(const std::string& ledger, std::vector<std::string> args);

// A ledger file of its own in a temporary folder, and the tool run on it.
struct CliLedger {
  TempDir dir;
  std::string path = (dir / "hearthbook.db").string();

  CliResult run(std::vector<std::string> args) const { return run_on(path, std::move(args)); }
  // Runs with --json, expects success, and parses the output.
  cli::json::Value json(std::vector<std::string> args) const {
    args.push_back("--json");
    const auto r = run(args);
    EXPECT_EQ(r.code, 0) << r.err;
    return r.json();
  }
};

}  // namespace hb::test
