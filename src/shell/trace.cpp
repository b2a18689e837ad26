#include "shell/trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <memory>

namespace {

constexpr int MAX_FRAMES = 48;
thread_local void* throw_frames[MAX_FRAMES];
thread_local int throw_depth = 0;

using ThrowFn = void (*)(void*, std::type_info*, void (*)(void*));

std::string demangle(const char* name) {
  int status = 0;
  std::unique_ptr<char, decltype(&std::free)> out(abi::__cxa_demangle(name, nullptr, nullptr, &status),
                                                  &std::free);
  return status == 0 && out ? std::string(out.get()) : std::string(name);
}

}  // namespace

// Every throw in the process passes through here first: remember the stack,
// then hand over to the runtime's own __cxa_throw.
namespace __cxxabiv1 {
extern "C" void __cxa_throw(void* exception, std::type_info* info, void (*destroy)(void*)) {
  throw_depth = backtrace(throw_frames, MAX_FRAMES);
  static const ThrowFn real = reinterpret_cast<ThrowFn>(dlsym(RTLD_NEXT, "__cxa_throw"));
  if (!real) std::abort();
  real(exception, info, destroy);
  __builtin_unreachable();
}
}  // namespace __cxxabiv1

namespace hb::shell {

std::string type_name(const std::type_info& info) { return demangle(info.name()); }

std::string last_throw_trace() {
  std::string out;
  // Frame 0 is the hook itself.
  for (int i = 1; i < throw_depth; ++i) {
    Dl_info where{};
    const bool known = dladdr(throw_frames[i], &where) != 0;
    const std::string module =
        known && where.dli_fname ? std::filesystem::path(where.dli_fname).filename().string() : "?";
    const auto base = known ? reinterpret_cast<std::uintptr_t>(where.dli_fbase) : 0;
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%zx",
                  static_cast<std::size_t>(reinterpret_cast<std::uintptr_t>(throw_frames[i]) - base));
    // Functions of the executable itself carry no exported name: module and
    // offset are what addr2line needs.
    out += "  at " + module + offset;
    if (known && where.dli_sname) out += " " + demangle(where.dli_sname);
    out += "\n";
  }
  return out;
}

}  // namespace hb::shell
