#pragma once
// The UI state record: what must survive a window rebuild. One map from text
// keys to values, owned by the shell for the whole run. Values are held as
// std::any so a screen can keep structured data (an import preview, report
// filters) next to plain texts and flags without this record knowing them.
#include <any>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hb::shell {

class UiState {
 public:
  [[nodiscard]] bool contains(const std::string& key) const { return values_.count(key) != 0; }
  void erase(const std::string& key) { values_.erase(key); }
  [[nodiscard]] std::vector<std::string> keys() const;

  template <class T>
  void set(const std::string& key, T value) {
    values_[key] = std::any(std::move(value));
  }
  // Texts are always stored as std::string, however they were spelled.
  void set(const std::string& key, const char* text) { set(key, std::string(text)); }
  void set(const std::string& key, std::string_view text) { set(key, std::string(text)); }

  // Null when the key is absent. A value of another type is a programming
  // error and throws std::bad_any_cast rather than reading as absent.
  template <class T>
  [[nodiscard]] const T* get(const std::string& key) const {
    const auto it = values_.find(key);
    if (it == values_.end()) return nullptr;
    return &std::any_cast<const T&>(it->second);
  }
  template <class T>
  [[nodiscard]] T value_or(const std::string& key, T fallback) const {
    const T* v = get<T>(key);
    return v ? *v : std::move(fallback);
  }

  [[nodiscard]] std::optional<std::string> text(const std::string& key) const;
  [[nodiscard]] std::string text_or(const std::string& key, std::string fallback = {}) const;
  [[nodiscard]] bool flag(const std::string& key, bool fallback) const;

 private:
  std::map<std::string, std::any> values_;
};

// Keys written at start-up and by the loop.
inline constexpr const char* KEY_SCREEN = "screen";
inline constexpr const char* KEY_SELFTEST = "selftest";
// Path of the PNG the first window is saved to (set by --screenshot=).
inline constexpr const char* KEY_SCREENSHOT = "screenshot";

// The current screen id ("HOME" when unset).
[[nodiscard]] std::string current_screen(const UiState& state);

// Drops the notes and filters of every screen other than `screen`; a screen's
// own state survives the rebuild that follows its own action.
UiState& clear_pane_state(UiState& state, std::string_view screen);

}  // namespace hb::shell
