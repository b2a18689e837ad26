#pragma once
// The benchmark program's driver (see driver.cpp).

namespace hb::bench {

// Runs the suite and every other registered benchmark, prints the tables and
// returns the exit code.
int run_suite(int argc, char** argv);

}  // namespace hb::bench
