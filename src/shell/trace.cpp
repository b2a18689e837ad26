#include "shell/trace.h"

#include <cxxabi.h>
#include <dlfcn.h>
#include <execinfo.h>

#include <cstdlib>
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
    std::string line;
    if (dladdr(throw_frames[i], &where) && where.dli_sname) {
      line = demangle(where.dli_sname);
    } else {
      line = "?";
    }
    const char* module = where.dli_fname ? where.dli_fname : "?";
    const auto base = reinterpret_cast<std::uintptr_t>(where.dli_fbase);
    const auto address = reinterpret_cast<std::uintptr_t>(throw_frames[i]);
    char offset[32];
    std::snprintf(offset, sizeof offset, "+0x%zx", static_cast<std::size_t>(address - base));
    out += "  at " + line + " (" + module + offset + ")\n";
  }
  return out;
}

}  // namespace hb::shell
