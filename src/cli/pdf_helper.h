#pragma once
// The PDF writer lives in a helper program of its own, hearthbook-cli-pdf:
// it needs the GUI toolkit, and loading that would slow every other command.
#include <filesystem>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

namespace hb::cli {

// Where the helper is looked for, in order, for the tool at `exe`: beside it
// (a build folder), then in the install's libexec folder beside its bin folder.
[[nodiscard]] std::vector<std::filesystem::path> pdf_helper_candidates(const std::filesystem::path& exe);

// The first candidate that exists and may be run, or absent.
[[nodiscard]] std::optional<std::filesystem::path> find_pdf_helper(const std::filesystem::path& exe);

// Runs the helper with the same command line in place of this process, so its
// output and exit code are the command's own. Returns only when it cannot be
// run: 1, with the reason on `err`.
[[nodiscard]] int run_pdf_helper(const std::vector<std::string>& args, std::ostream& out, std::ostream& err);

}  // namespace hb::cli
