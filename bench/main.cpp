// The one entry point of the benchmark program; each bench_*.cpp file only
// registers its benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
