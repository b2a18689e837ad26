// hearthbook-cli: the ledger core without a window, for scripts and checks.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"

int main(int argc, char** argv) {
  // Nothing here writes through C's stdio, so the streams need not keep in
  // step with it; unsynchronised, a report of many small writes is buffered.
  std::ios::sync_with_stdio(false);
  std::vector<std::string> args(argv + 1, argv + argc);
  return hb::cli::run(args, std::cout, std::cerr);
}
