#pragma once
// One entry point per harness. Built with libFuzzer it is the fuzzer's entry;
// built into the replay test (HB_FUZZ_REPLAY) it is a plain function that the
// test calls once per corpus file, and a broken property fails the test.
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <string>

#ifdef HB_FUZZ_REPLAY
#define HB_FUZZ_TARGET(name) int hb_fuzz_##name(const std::uint8_t* data, std::size_t size)
[[noreturn]] inline void hb_fuzz_fail(const char* what, const char* file, int line) {
  throw std::logic_error(std::string(file) + ":" + std::to_string(line) + ": property broken: " + what);
}
#else
#define HB_FUZZ_TARGET(name) extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
[[noreturn]] inline void hb_fuzz_fail(const char* what, const char* file, int line) {
  std::fprintf(stderr, "%s:%d: property broken: %s\n", file, line, what);
  std::abort();
}
#endif

#define HB_FUZZ_CHECK(condition)                                    \
  do {                                                              \
    if (!(condition)) hb_fuzz_fail(#condition, __FILE__, __LINE__); \
  } while (0)
