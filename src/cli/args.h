#pragma once
// Command-line parsing: one command word, its positional arguments and its
// options. The global options --ledger, --json, --csv and --help may stand
// anywhere on the line; a token such as "-12.50" is an amount, not an option.
#include <map>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace hb::cli {

struct OptionSpec {
  std::string name;        // without the leading "--"
  std::string value_name;  // empty: a flag that takes no value
  bool repeatable = false;
  std::string help;
};

struct CommandSpec {
  std::string name;
  // Positional argument names in order; a last name ending in "..." takes one
  // or more values.
  std::vector<std::string> positionals;
  std::vector<OptionSpec> options;
  std::string summary;
};

struct Invocation {
  std::string command;  // empty when none was given
  std::vector<std::string> positionals;
  std::map<std::string, std::vector<std::string>> values;  // options given with values
  std::set<std::string> flags;                             // flags given
  std::optional<std::string> ledger;
  bool json = false;
  bool csv = false;
  bool help = false;

  [[nodiscard]] bool flag(const std::string& name) const { return flags.contains(name); }
  // The last value given for the option, or absent.
  [[nodiscard]] std::optional<std::string> value(const std::string& name) const;
  [[nodiscard]] std::vector<std::string> all(const std::string& name) const;
};

// A command line that does not fit its command: printed with the usage, exit 2.
class UsageError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// True for a token that reads as a negative amount ("-12.50", "-£5", "-.5",
// "-3p") and so is a positional argument rather than an option.
[[nodiscard]] bool looks_like_negative_amount(std::string_view token);

// Throws UsageError for an unknown command or option, a missing option value,
// or the wrong number of positional arguments. With --help present only the
// command word is checked, so "cmd --help" always answers.
[[nodiscard]] Invocation parse_args(const std::vector<std::string>& args,
                                    const std::vector<CommandSpec>& commands);

[[nodiscard]] std::string command_usage(const CommandSpec& spec);
[[nodiscard]] std::string general_usage(const std::vector<CommandSpec>& commands);

}  // namespace hb::cli
