#include "cli/app.h"

#include <charconv>
#include <exception>

#include "cli/pdf_helper.h"
#include "cli/table.h"
#include "ledger/accounts.h"
#include "ledger/backup.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/import_csv.h"
#include "ledger/ledger_file.h"
#include "ledger/open_ledger.h"
#include "ledger/paths.h"
#include "ledger/quote.h"
#include "ledger/trim.h"

namespace hb::cli {
namespace fs = std::filesystem;

Context::Context(const Invocation& invocation, std::ostream& o, std::ostream& e)
    : inv(invocation), out(o), err(e) {}

Context::~Context() = default;

const fs::path& Context::ledger_path() {
  if (!path_) path_ = inv.ledger ? fs::absolute(fs::path(*inv.ledger)) : paths::ledger_path();
  return *path_;
}

fs::path Context::backups_folder() { return ledger::backup_dir_for(ledger_path()); }

ledger::Db& Context::db() {
  if (!db_) {
    // A mistyped --ledger must not quietly become a new, empty ledger.
    std::error_code ec;
    if (inv.ledger && !inv.flag("create") && !fs::exists(ledger_path(), ec)) {
      throw ledger::Error("no ledger at " + ledger_path().string() +
                          "; check the path, or add --create to make a new ledger there");
    }
    auto opened = ledger::open_ledger(ledger_path(), open_check);
    db_ = std::move(opened.db);
  }
  return *db_;
}

void Context::close() { db_.reset(); }

const std::vector<Command>& all_commands() {
  static const std::vector<Command> commands = [] {
    std::vector<Command> list;
    add_account_commands(list);
    add_transaction_commands(list);
    add_category_commands(list);
    add_household_commands(list);
    add_import_commands(list);
    add_moving_in_commands(list);
    add_report_commands(list);
    add_schedule_commands(list);
    add_backup_commands(list);
    add_export_commands(list);
    return list;
  }();
  return commands;
}

namespace {

std::vector<CommandSpec> specs() {
  std::vector<CommandSpec> list;
  for (const auto& c : all_commands()) list.push_back(c.spec);
  return list;
}

const Command* find(const std::string& name) {
  for (const auto& c : all_commands()) {
    if (c.spec.name == name) return &c;
  }
  return nullptr;
}

// The undo point the desktop program would have taken before this change.
// Like there, a failure to take it does not stop the change, but it is said.
// What the command was, for the note kept with its undo point.
std::string command_words(const Invocation& inv) {
  std::string words = "hearthbook-cli " + inv.command;
  for (const auto& p : inv.positionals) words += " " + (p.find(' ') == std::string::npos ? p : hb::quoted(p));
  return words;
}

bool pre_action(Context& ctx) {
  std::optional<std::string> failure;
  try {
    failure = ledger::try_pre_action_snapshot(ctx.db(), ctx.backups_folder());
  } catch (const ledger::LedgerDamaged&) {
    throw;  // no change goes ahead on a damaged ledger
  } catch (const std::exception& e) {
    failure = e.what();  // the backups folder itself could not be made
  }
  if (failure) ctx.err << "hearthbook-cli: warning: " << ledger::snapshot_failure_note(*failure) << "\n";
  return !failure;
}

}  // namespace

int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err, const PdfWriter& pdf) {
  const auto command_specs = specs();
  Invocation inv;
  try {
    inv = parse_args(args, command_specs);
  } catch (const UsageError& e) {
    err << "hearthbook-cli: " << e.what() << "\n\n";
    std::string name;
    for (const auto& a : args) {
      if (find(a)) {
        name = a;
        break;
      }
    }
    if (const Command* c = name.empty() ? nullptr : find(name)) {
      err << command_usage(c->spec);
    } else {
      err << general_usage(command_specs);
    }
    return 2;
  }

  const Command* command = find(inv.command);
  if (inv.help) {
    out << (command ? command_usage(command->spec) : general_usage(command_specs));
    return 0;
  }

  if (!pdf && inv.command == "report" && inv.value("pdf")) return run_pdf_helper(args, out, err);

  Context ctx(inv, out, err);
  ctx.pdf = pdf;
  try {
    if (inv.csv && inv.command != "report") throw UsageError("--csv is for the report command only");
    // A change holds the ledger's write lock from its undo point to its
    // commit, so what decides the change (duplicates, free names) is read as
    // written. The undo point is copied just before the lock is taken (a
    // copy cannot be made under it); when another program changed the
    // ledger in between, it is taken again, so no change falls between the
    // two.
    std::optional<ledger::CommandTransaction> change;
    bool undo_point = false;
    if (command->opens_ledger) {
      (void)ctx.db();
      for (int attempt = 0; command->mutating; ++attempt) {
        undo_point = pre_action(ctx);
        change.emplace(ctx.db());
        if (!undo_point || attempt == 4 || !ledger::undo_point_behind(ctx.db(), ctx.backups_folder())) break;
        change.reset();
      }
    }
    const int code = command->run(ctx);
    if (change) {
      change->commit();
      if (undo_point && code == 0) ledger::describe_undo_point(ctx.backups_folder(), command_words(inv));
      // The file as this command's own committed change left it is as sound
      // as the file it started from.
      if (code == 0) ledger::mark_verified(ctx.db());
    }
    out.flush();
    return code;
  } catch (const UsageError& e) {
    err << "hearthbook-cli: " << e.what() << "\n\n" << command_usage(command->spec);
    return 2;
  } catch (const std::exception& e) {
    // Refusals of the ledger core carry the message the user is meant to
    // read; it is printed unchanged. Other failures (a database that cannot
    // be opened, a file that cannot be written) are reported the same way.
    out.flush();
    fs::path file;
    try {
      file = ctx.ledger_path();
    } catch (...) {
      // The message stands without the path.
    }
    // A file SQLite found damaged is no longer one a check passed.
    if (ledger::is_damage(e)) ledger::revoke_verified(file);
    err << terminal_text(ledger::user_message(e, file)) << "\n";
    return 1;
  }
}

std::int64_t parse_integer(std::string_view text, std::string_view what) {
  std::int64_t v = 0;
  const char* first = text.data();
  const char* last = text.data() + text.size();
  if (!text.empty() && text.front() == '+') ++first;
  const auto [end, ec] = std::from_chars(first, last, v);
  if (text.empty() || ec != std::errc() || end != last) {
    throw UsageError(std::string(what) + " must be a whole number, got " + hb::quoted(text));
  }
  return v;
}

Pence parse_money(std::string_view text, std::string_view prefix) {
  try {
    return str_to_pence(text);
  } catch (const ledger::Error& e) {
    throw ledger::Error(std::string(prefix) + e.what());
  }
}

std::int64_t account_id_for(ledger::Db& db, std::string_view name) {
  return ledger::get_account_id_by_name(db, name);
}

std::optional<std::int64_t> category_id_for(ledger::Db& db, std::string_view name) {
  const std::string trimmed = ledger::detail::trim(name);
  if (trimmed.empty()) return std::nullopt;
  // "Parent:Child" names a sub-category; a bare name several carry is refused.
  const auto id = ledger::find_category(db, trimmed);
  if (!id) throw ledger::Error("no category named " + hb::quoted(trimmed));
  return id;
}

std::string read_statement(const fs::path& path) {
  try {
    return ledger::read_statement_file(path);
  } catch (const std::exception& e) {
    throw ledger::Error("Could not read " + path.string() + ": " + e.what());
  }
}

std::string money(Pence pence) { return pence_to_str(pence, true); }

std::string magnitude(Pence pence) {
  std::string text = money(pence);
  if (!text.empty() && text.front() == '-') text.erase(0, 1);
  return text;
}

}  // namespace hb::cli
