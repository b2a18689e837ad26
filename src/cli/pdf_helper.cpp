/*
 * Finds and starts the separate PDF helper for this tool. run_pdf_helper reads the tool's own path
 * from /proc/self/exe and asks find_pdf_helper for the first candidate from pdf_helper_candidates
 * that may be executed. It then replaces this process with that helper through execv, passing the
 * same arguments. It only returns, with 1, when the path, the helper or the exec fails.
 */
#include "cli/pdf_helper.h"

#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace hb::cli {
namespace fs = std::filesystem;

std::vector<fs::path> pdf_helper_candidates(const fs::path& exe) {
  const fs::path dir = exe.parent_path();
  // An absolute libexec folder stands as it is; a relative one is under the prefix.
  return {dir / HB_CLI_PDF_HELPER, dir.parent_path() / HB_CLI_PDF_HELPER_DIR / HB_CLI_PDF_HELPER};
}

std::optional<fs::path> find_pdf_helper(const fs::path& exe) {
  for (const auto& candidate : pdf_helper_candidates(exe)) {
    if (::access(candidate.c_str(), X_OK) == 0) return candidate;
  }
  return std::nullopt;
}

int run_pdf_helper(const std::vector<std::string>& args, std::ostream& out, std::ostream& err) {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  const auto helper = ec ? std::nullopt : find_pdf_helper(exe);
  if (!helper) {
    err << "this build of hearthbook-cli cannot write PDF files (" HB_CLI_PDF_HELPER " is not installed)\n";
    return 1;
  }
  std::vector<char*> argv;
  std::string name = helper->string();
  argv.push_back(name.data());
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  // Anything still buffered in these streams would be lost when execv replaces the process image,
  // so it is written out first.
  out.flush();
  err.flush();
  ::execv(name.c_str(), argv.data());
  // Reached only when execv failed, with errno saying why.
  err << "cannot run " << name << ": " << std::strerror(errno) << "\n";
  return 1;
}

}  // namespace hb::cli
