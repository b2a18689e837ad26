/*
 * Dispatch keeps exact event keys in a map and prefix keys in a vector. find tries the map first
 * and then picks the longest matching prefix. note_snapshot_failure puts a snapshot-failure note
 * on the note line of the screen the user lands on, falling back to the status line.
 * default_dispatch fills one table through register_handlers on first use.
 */
#include "shell/dispatch.h"

#include <array>
#include <stdexcept>

#include "ledger/backup.h"

namespace hb::shell {

void Dispatch::add(std::string event, Handler handler) {
  // The duplicate check comes before emplace, so the handler registered first stays in place and
  // the second registration throws.
  if (exact_.count(event)) throw std::logic_error("two handlers for the event " + event);
  exact_.emplace(std::move(event), std::move(handler));
}

void Dispatch::add_prefix(std::string prefix, Handler handler) {
  // Prefixes live in a vector, so duplicates are found by a linear scan.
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
    // For "-CAT-DEL-3-", with "-CAT-" and "-CAT-DEL-" both registered, the nine-character prefix
    // wins. Two different matching prefixes cannot have equal length, so ties never arise. An
    // empty prefix would match every event.
    if (event.starts_with(prefix) && prefix.size() >= best_len) {
      best = &handler;
      best_len = prefix.size();
    }
  }
  return best;
}

namespace {

// The note line of each screen that has one.
constexpr std::array<std::pair<std::string_view, const char*>, 7> NOTE_KEYS = {{
    {"HOME", "home_note"},
    {"ACCOUNTS", "account_note"},
    {"SCHEDULES", "schedule_note"},
    {"PAYEES", "payee_note"},
    {"CATEGORIES", "category_note"},
    {"BUDGETS", "budget_note"},
    {"SETTINGS", "backup_note"},
}};

}  // namespace

void note_snapshot_failure(UiState& state, const std::optional<Outcome>& outcome, const std::string& reason) {
  // A nav outcome names the screen the user is about to see, so its note line is used rather than
  // the current screen's.
  const std::string screen =
      outcome && outcome->kind == Outcome::Kind::nav ? outcome->payload : current_screen(state);
  const std::string note = ledger::snapshot_failure_note(reason);
  for (const auto& [id, key] : NOTE_KEYS) {
    if (id != screen) continue;
    const std::string own = state.text_or(key);
    // The note is appended after whatever the handler already set, joined by a dash, so the
    // handler's message is kept.
    state.set(key, own.empty() ? note : own + " — " + note);
    return;
  }
  const std::string own = state.text_or(KEY_STATUS_NOTE);
  state.set(KEY_STATUS_NOTE, own.empty() ? note : own + " — " + note);
}

const Dispatch& default_dispatch() {
  // A function-local static, so register_handlers runs once, on the first call.
  static const Dispatch dispatch = [] {
    Dispatch d;
    register_handlers(d);
    return d;
  }();
  return dispatch;
}

}  // namespace hb::shell
