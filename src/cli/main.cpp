// hearthbook-cli: the ledger core without a window, for scripts and checks.
#include <iostream>
#include <string>
#include <vector>

#include "cli/app.h"

int main(int argc, char** argv) {
  std::vector<std::string> args(argv + 1, argv + argc);
  return hb::cli::run(args, std::cout, std::cerr);
}
