#include "shell/dispatch.h"

#include <stdexcept>

namespace hb::shell {

void Dispatch::add(std::string event, Handler handler) {
  if (exact_.count(event)) throw std::logic_error("two handlers for the event " + event);
  exact_.emplace(std::move(event), std::move(handler));
}

void Dispatch::add_prefix(std::string prefix, Handler handler) {
  for (const auto& [existing, h] : prefixes_) {
    if (existing == prefix) throw std::logic_error("two handlers for the event prefix " + prefix);
  }
  prefixes_.emplace_back(std::move(prefix), std::move(handler));
}

const Handler* Dispatch::find(std::string_view event) const {
  if (const auto it = exact_.find(event); it != exact_.end()) return &it->second;
  const Handler* best = nullptr;
  std::size_t best_len = 0;
  for (const auto& [prefix, handler] : prefixes_) {
    if (event.starts_with(prefix) && prefix.size() >= best_len) {
      best = &handler;
      best_len = prefix.size();
    }
  }
  return best;
}

const Dispatch& default_dispatch() {
  static const Dispatch dispatch = [] {
    Dispatch d;
    register_handlers(d);
    return d;
  }();
  return dispatch;
}

}  // namespace hb::shell
