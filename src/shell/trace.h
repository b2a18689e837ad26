#pragma once
// Where the failure that ends the program was thrown from. The call trace of
// the most recent throw on this thread is recorded as it happens, because by
// the time the top-level report catches it the stack is gone.
#include <string>
#include <typeinfo>

namespace hb::shell {

// One frame per line, innermost first; empty when nothing was recorded.
[[nodiscard]] std::string last_throw_trace();

// A readable type name ("hb::ledger::Error").
[[nodiscard]] std::string type_name(const std::type_info& info);

}  // namespace hb::shell
