#pragma once
// A small JSON writer and reader for the command-line tool. The writer
// streams, so a register of a few hundred thousand rows never sits in memory
// as a tree; the reader serves the few inputs that arrive as JSON (allowed
// duplicate fingerprints) and the tool's own tests.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <utility>
#include <variant>
#include <vector>

namespace hb::cli::json {

// Writes `text` as a JSON string literal. Bytes that are not valid UTF-8
// become U+FFFD, so the output is always valid JSON whatever the ledger holds.
void write_string(std::ostream& out, std::string_view text);

class Writer {
 public:
  explicit Writer(std::ostream& out) : out_(out) {}
  ~Writer();
  Writer(const Writer&) = delete;
  Writer& operator=(const Writer&) = delete;

  // A compact container is written on one line, whatever it holds (for
  // values meant to be copied back onto a command line).
  Writer& begin_object(bool compact = false);
  Writer& end_object();
  Writer& begin_array(bool compact = false);
  Writer& end_array();
  Writer& key(std::string_view name);

  Writer& value(std::string_view text);
  Writer& value(const char* text) { return value(std::string_view(text)); }
  Writer& value(const std::string& text) { return value(std::string_view(text)); }
  Writer& value(std::int64_t number);
  Writer& value(int number) { return value(static_cast<std::int64_t>(number)); }
  Writer& value(bool flag);
  Writer& null();
  template <typename T>
  Writer& value(const std::optional<T>& maybe) {
    if (maybe) return value(*maybe);
    return null();
  }

  // key(name).value(v) in one call.
  template <typename T>
  Writer& field(std::string_view name, const T& v) {
    key(name);
    return value(v);
  }
  Writer& null_field(std::string_view name) { return key(name).null(); }

 private:
  void before_value();
  void newline();

  std::ostream& out_;
  struct Open {
    bool object = false;
    bool compact = false;
    int items = 0;  // written so far: decides the commas
  };
  std::vector<Open> stack_;
  bool after_key_ = false;
};

// A parsed document. Objects keep their members in document order.
struct Value;
using Array = std::vector<Value>;
using Object = std::vector<std::pair<std::string, Value>>;

struct Value {
  std::variant<std::nullptr_t, bool, std::int64_t, double, std::string, Array, Object> data;

  [[nodiscard]] bool is_null() const { return std::holds_alternative<std::nullptr_t>(data); }
  [[nodiscard]] bool is_bool() const { return std::holds_alternative<bool>(data); }
  [[nodiscard]] bool is_int() const { return std::holds_alternative<std::int64_t>(data); }
  [[nodiscard]] bool is_string() const { return std::holds_alternative<std::string>(data); }
  [[nodiscard]] bool is_array() const { return std::holds_alternative<Array>(data); }
  [[nodiscard]] bool is_object() const { return std::holds_alternative<Object>(data); }

  // Accessors throw std::runtime_error on a type mismatch or missing key.
  [[nodiscard]] bool as_bool() const;
  [[nodiscard]] std::int64_t as_int() const;
  [[nodiscard]] const std::string& as_string() const;
  [[nodiscard]] const Array& as_array() const;
  [[nodiscard]] const Object& as_object() const;
  [[nodiscard]] const Value& operator[](std::string_view name) const;
  [[nodiscard]] const Value& operator[](std::size_t index) const;
  [[nodiscard]] bool has(std::string_view name) const;
  [[nodiscard]] std::size_t size() const;
};

// Strict JSON (RFC 8259). Throws std::runtime_error naming the offset of the
// first fault. Nesting deeper than 200 levels is refused.
[[nodiscard]] Value parse(std::string_view text);

}  // namespace hb::cli::json
