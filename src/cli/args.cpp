/*
 * Parses a command line in two passes against a table of command specs. The first pass only finds
 * the command word, stepping over options and the values they take, so global options may stand
 * before it. The second pass walks every other token and sorts it into help, flags, option values,
 * the ledger path or positionals, checked against the global options and then the found command's
 * own. Positional counts are checked last, only once the command is known and help was not asked
 * for. command_usage and general_usage render the same specs and global options as help text,
 * aligning the help column by the widest label.
 */
#include "cli/args.h"

#include <algorithm>
#include <sstream>

namespace hb::cli {

namespace {

// The options accepted with every command word; the list is built once, on the first call, and the
// same vector is returned after that.
const std::vector<OptionSpec>& global_options() {
  static const std::vector<OptionSpec> options = {
      {"ledger", "PATH", false, "the ledger file (default: the desktop program's own ledger)"},
      {"create", "", false, "with --ledger: make a new, empty ledger when none exists at PATH"},
      {"json", "", false, "print JSON instead of a table"},
      {"csv", "", false, "print a report as CSV text"},
      {"help", "", false, "show this help"},
  };
  return options;
}

const OptionSpec* find_option(const std::vector<OptionSpec>& options, std::string_view name) {
  for (const auto& o : options) {
    if (o.name == name) return &o;
  }
  return nullptr;
}

const CommandSpec* find_command(const std::vector<CommandSpec>& commands, std::string_view name) {
  for (const auto& c : commands) {
    if (c.name == name) return &c;
  }
  return nullptr;
}

// A last positional named like "FILE..." takes one or more values; a name that is just "..."
// (three characters) does not count as variadic.
bool is_variadic(const std::string& name) { return name.size() > 3 && name.ends_with("..."); }

// Whether some command's option of this name takes a value (used only for
// options written before the command word).
bool takes_value_anywhere(const std::vector<CommandSpec>& commands, std::string_view name) {
  // The answer comes from the first command in the table that has an option of this name, so if
  // two commands disagree, the earlier one decides how many tokens are skipped.
  for (const auto& c : commands) {
    if (const auto* o = find_option(c.options, name)) return !o->value_name.empty();
  }
  return false;
}

}  // namespace

std::optional<std::string> Invocation::value(const std::string& name) const {
  const auto it = values.find(name);
  // Values are pushed in the order given, so back() is the last one; both an option never given
  // and an empty list give absent.
  if (it == values.end() || it->second.empty()) return std::nullopt;
  return it->second.back();
}

std::vector<std::string> Invocation::all(const std::string& name) const {
  const auto it = values.find(name);
  if (it == values.end()) return {};
  return it->second;
}

bool looks_like_negative_amount(std::string_view token) {
  // Only the first two characters decide: "-5" and "-.5" pass on the digit or dot, "-£5" on the
  // two UTF-8 bytes of the pound sign; a lone "-" or "-x" fails.
  if (token.size() < 2 || token[0] != '-') return false;
  const unsigned char c = static_cast<unsigned char>(token[1]);
  if ((c >= '0' && c <= '9') || c == '.') return true;
  return token.substr(1).starts_with("\xC2\xA3");  // "£"
}

Invocation parse_args(const std::vector<std::string>& args, const std::vector<CommandSpec>& commands) {
  // First pass: find the command word, stepping over options and their values.
  std::optional<std::size_t> command_at;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // A "--" before any command word makes the next token the command, even one starting with a
    // dash; a trailing "--" leaves no command.
    if (a == "--") {
      if (i + 1 < args.size()) command_at = i + 1;
      break;
    }
    if (a.starts_with("--")) {
      // For "--ledger=x.db" the value is inline and nothing is skipped; for "--ledger x.db" the
      // next token is stepped over as the value. A non-global option is looked up across every
      // command, since the command is not known yet.
      const std::string name =
          a.substr(2, a.find('=') == std::string::npos ? std::string::npos : a.find('=') - 2);
      const bool inline_value = a.find('=') != std::string::npos;
      const OptionSpec* g = find_option(global_options(), name);
      const bool needs_value = g ? !g->value_name.empty() : takes_value_anywhere(commands, name);
      if (needs_value && !inline_value) ++i;
      continue;
    }
    // A single-dash token that is not an amount is stepped over without a value; anything else,
    // "-12.50" included, ends the scan as the command word.
    if (a.size() > 1 && a[0] == '-' && !looks_like_negative_amount(a)) continue;
    command_at = i;
    break;
  }

  Invocation inv;
  const CommandSpec* spec = nullptr;
  if (command_at) {
    inv.command = args[*command_at];
    spec = find_command(commands, inv.command);
  }

  bool only_positionals = false;
  for (std::size_t i = 0; i < args.size(); ++i) {
    // The command word is skipped by its position, so a later token with the same text is still a
    // positional.
    if (command_at && i == *command_at) continue;
    const std::string& a = args[i];
    // After the first "--", every token, even "--json" or "-h", is kept as a positional.
    if (!only_positionals && a == "--") {
      only_positionals = true;
      continue;
    }
    if (!only_positionals && (a == "-h" || a == "--help")) {
      inv.help = true;
      continue;
    }
    if (!only_positionals && a.starts_with("--")) {
      const std::size_t eq = a.find('=');
      const std::string name = a.substr(2, eq == std::string::npos ? std::string::npos : eq - 2);
      std::optional<std::string> inline_value;
      if (eq != std::string::npos) inline_value = a.substr(eq + 1);
      const OptionSpec* o = find_option(global_options(), name);
      // Global options are looked up first, so a command option sharing a global's name is never
      // reached.
      if (!o && spec) o = find_option(spec->options, name);
      if (!o) {
        // Without a known command, unknown options are passed over so the error names the command
        // instead.
        if (!spec) continue;  // reported below as an unknown command
        throw UsageError("unknown option --" + name + " for " + spec->name);
      }
      if (o->value_name.empty()) {
        if (inline_value) throw UsageError("--" + name + " takes no value");
        // --json and --csv set their own fields; every other flag, --create included, goes into
        // the set.
        if (name == "json")
          inv.json = true;
        else if (name == "csv")
          inv.csv = true;
        else
          inv.flags.insert(name);
        continue;
      }
      std::string v;
      if (inline_value) {
        v = *inline_value;
      } else {
        if (i + 1 >= args.size()) throw UsageError("--" + name + " needs a value (" + o->value_name + ")");
        v = args[++i];
      }
      if (name == "ledger") {
        // --ledger is kept apart from the values map, and a second --ledger replaces the first
        // instead of being refused.
        inv.ledger = v;
      } else {
        auto& slot = inv.values[name];
        // A repeatable option collects each value: "--tag a --tag b" gives ["a", "b"]; otherwise
        // the second one is a usage error.
        if (!slot.empty() && !o->repeatable) throw UsageError("--" + name + " given more than once");
        slot.push_back(v);
      }
      continue;
    }
    if (!only_positionals && a.size() > 1 && a[0] == '-' && !looks_like_negative_amount(a)) {
      if (!spec) continue;
      throw UsageError("unknown option " + a + " for " + spec->name);
    }
    inv.positionals.push_back(a);
  }

  if (!command_at) {
    // Help with no command word returns here so the caller can print the general usage.
    if (inv.help) return inv;
    throw UsageError("no command given");
  }
  if (!spec) throw UsageError("unknown command '" + inv.command + "'");
  // With help asked for, the --json/--csv clash and the positional counts are not checked.
  if (inv.help) return inv;

  if (inv.json && inv.csv) throw UsageError("choose one of --json and --csv");
  const auto& names = spec->positionals;
  const bool variadic = !names.empty() && is_variadic(names.back());
  const std::size_t fixed = variadic ? names.size() - 1 : names.size();
  // The comparison uses every name, the variadic one included, so it needs at least one value:
  // names {"FILE..."} with none given reports "needs FILE...".
  if (inv.positionals.size() < names.size()) {
    throw UsageError(spec->name + " needs " + names[inv.positionals.size()]);
  }
  // For example names {"SOURCE", "TARGET"} with three positionals gives "merge-categories takes 2
  // argument(s), got 3".
  if (!variadic && inv.positionals.size() > fixed) {
    throw UsageError(spec->name + " takes " + std::to_string(fixed) + " argument(s), got " +
                     std::to_string(inv.positionals.size()));
  }
  return inv;
}

std::string command_usage(const CommandSpec& spec) {
  std::ostringstream out;
  out << "usage: hearthbook-cli " << spec.name;
  for (const auto& p : spec.positionals) out << ' ' << p;
  for (const auto& o : spec.options) {
    out << " [--" << o.name;
    if (!o.value_name.empty()) out << ' ' << o.value_name;
    out << ']';
    if (o.repeatable) out << "...";
  }
  out << "\n\n" << spec.summary << "\n";
  // One width covers both the command's options and the global ones, so both lists line up, with
  // two spaces after the longest label.
  std::size_t width = 0;
  const auto label = [](const OptionSpec& o) {
    return "--" + o.name + (o.value_name.empty() ? std::string() : " " + o.value_name);
  };
  for (const auto& o : spec.options) width = std::max(width, label(o).size());
  for (const auto& o : global_options()) width = std::max(width, label(o).size());
  if (!spec.options.empty()) {
    out << "\noptions:\n";
    for (const auto& o : spec.options) {
      const std::string l = label(o);
      out << "  " << l << std::string(width - l.size() + 2, ' ') << o.help << "\n";
    }
  }
  out << "\nglobal options:\n";
  for (const auto& o : global_options()) {
    const std::string l = label(o);
    out << "  " << l << std::string(width - l.size() + 2, ' ') << o.help << "\n";
  }
  return out.str();
}

std::string general_usage(const std::vector<CommandSpec>& commands) {
  std::ostringstream out;
  out << "usage: hearthbook-cli [--ledger PATH] [--json | --csv] COMMAND [ARGS...]\n\n"
         "A headless tool over the Hearthbook ledger. Amounts are pounds (\"12.50\", \"-£4.99\", \"75p\").\n"
         "\ncommands:\n";
  std::size_t width = 0;
  for (const auto& c : commands) width = std::max(width, c.name.size());
  for (const auto& c : commands) {
    // Only a multi-line summary's first line appears in the command list.
    const std::string first_line = c.summary.substr(0, c.summary.find('\n'));
    out << "  " << c.name << std::string(width - c.name.size() + 2, ' ') << first_line << "\n";
  }
  out << "\n\"hearthbook-cli COMMAND --help\" describes one command.\n";
  return out.str();
}

}  // namespace hb::cli
