// The one entry point of the benchmark program; each bench_*.cpp file only
// registers its benchmarks. The driver runs them all, together with the
// suite's case-against-floor pairs, and prints the results table.
#include "driver.h"

int main(int argc, char** argv) { return hb::bench::run_suite(argc, argv); }
