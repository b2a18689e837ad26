#pragma once
// Runs the built hearthbook-cli as a separate process, the way a script
// would, and hands back its exit code and both output streams.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "cli/json.h"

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

// Runs with "--ledger PATH" in front of the arguments.
[[nodiscard]] CliResult run_on(const std::string& ledger, std::vector<std::string> args);

}  // namespace hb::test
