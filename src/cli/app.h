#pragma once
// The command-line tool's frame: the command table, the context a command
// runs in (its arguments, its output streams and the ledger opened the way
// the desktop program opens it), and the helpers several commands share.
// Commands are thin: each reads its arguments, calls the ledger core and
// prints what came back. No rule of the ledger lives here.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <ostream>
#include <string>
#include <string_view>
#include <vector>

#include "cli/args.h"
#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/open_ledger.h"
#include "ledger/report_charts.h"

namespace hb::cli {

// Writes a report's PDF document to `path` and says so on `out`. Only the
// helper program that carries the GUI toolkit has one; the tool hands a
// command line asking for a PDF to that helper (see pdf_helper.h).
// It never writes over the ledger at `ledger`, its journal or its snapshots.
using PdfWriter =
    std::function<void(const ledger::reports::DrawPlan& plan, std::string_view label, const std::string& path,
                       const std::filesystem::path& ledger, std::ostream& out)>;

class Context {
 public:
  Context(const Invocation& inv, std::ostream& out, std::ostream& err);
  ~Context();
  Context(const Context&) = delete;
  Context& operator=(const Context&) = delete;

  const Invocation& inv;
  std::ostream& out;
  std::ostream& err;
  // A sound file verified before, and unchanged since, is not read in full again.
  ledger::OpenCheck open_check = ledger::OpenCheck::unless_verified;

  // The PDF writer, when this program has one.
  PdfWriter pdf;

  [[nodiscard]] bool json() const { return inv.json; }
  [[nodiscard]] bool csv() const { return inv.csv; }

  // The ledger file: --ledger, or the desktop program's own ledger.
  [[nodiscard]] const std::filesystem::path& ledger_path();
  // The snapshot folder beside the ledger file (for the default ledger, the
  // desktop program's own backups folder).
  [[nodiscard]] std::filesystem::path backups_folder();
  // Opens the ledger on first use: create, migrate, seed, and the check the
  // command asks for (open_check).
  ledger::Db& db();
  // Closes the connection (a restore replaces the file underneath it).
  void close();

 private:
  std::optional<std::filesystem::path> path_;
  std::unique_ptr<ledger::Db> db_;
};

struct Command {
  CommandSpec spec;
  // Changes the ledger: a "pre-action" snapshot is taken first and the
  // folder pruned, exactly as the desktop program does before a change.
  bool mutating = false;
  // Opens the ledger before running (every command but parse-csv and restore).
  bool opens_ledger = true;
  std::function<int(Context&)> run;
};

// The command families, each in its own file.
void add_account_commands(std::vector<Command>& commands);
void add_transaction_commands(std::vector<Command>& commands);
void add_import_commands(std::vector<Command>& commands);
void add_moving_in_commands(std::vector<Command>& commands);
void add_report_commands(std::vector<Command>& commands);
void add_schedule_commands(std::vector<Command>& commands);
void add_backup_commands(std::vector<Command>& commands);
void add_export_commands(std::vector<Command>& commands);
void add_category_commands(std::vector<Command>& commands);
void add_household_commands(std::vector<Command>& commands);

[[nodiscard]] const std::vector<Command>& all_commands();

// Runs one command line (without the program name). Exit codes: 0 done,
// 1 refused or failed (the message on `err`), 2 usage error (the usage on `err`).
// Without a PDF writer, a report asked for as a PDF is handed to the helper.
[[nodiscard]] int run(const std::vector<std::string>& args, std::ostream& out, std::ostream& err,
                      const PdfWriter& pdf = {});

// ---- shared helpers -----------------------------------------------------------

// A whole decimal number for an id, count or priority; UsageError otherwise.
[[nodiscard]] std::int64_t parse_integer(std::string_view text, std::string_view what);

// Money typed on the command line; a parse failure is refused with the
// parser's message behind "Amount: ", as the program's forms do.
[[nodiscard]] Pence parse_money(std::string_view text, std::string_view prefix = "Amount: ");

// The account named (ignoring case, as the ledger looks names up).
[[nodiscard]] std::int64_t account_id_for(ledger::Db& db, std::string_view name);

// The category named (trimmed, ignoring case); refused with
// "no category named '...'" when there is none. Blank gives absent.
[[nodiscard]] std::optional<std::int64_t> category_id_for(ledger::Db& db, std::string_view name);

// A statement file read the way the Import screen reads it: its bytes as
// UTF-8 text, a leading byte-order mark dropped. Refused with
// "Could not read {path}: {reason}" when unreadable or not UTF-8.
[[nodiscard]] std::string read_statement(const std::filesystem::path& path);

// Money text with the pound sign, as every screen shows it.
[[nodiscard]] std::string money(Pence pence);
// The same without its sign (safe for the most negative amount).
[[nodiscard]] std::string magnitude(Pence pence);

}  // namespace hb::cli
