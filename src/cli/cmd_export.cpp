// export: the whole ledger in a form other programs read.
#include "cli/app.h"
#include "ledger/journal.h"

namespace hb::cli {

namespace {

// Only the journal format is accepted, and an absent --format counts as journal. Any other format,
// or --json, is refused as a usage error before the database is opened. The result of
// export_journal is dropped, so the command returns 0 whenever no exception escapes.
int export_command(Context& ctx) {
  const std::string format = ctx.inv.value("format").value_or("journal");
  if (format != "journal") throw UsageError("unknown export format '" + format + "'; known: journal");
  if (ctx.json()) throw UsageError("export writes the journal itself; --json does not apply");
  (void)ledger::export_journal(ctx.db(), ctx.out);
  return 0;
}

}  // namespace

// Registers the single export command. Its one option, --format, takes a value, and its help names
// journal as the only format and the default.
void add_export_commands(std::vector<Command>& commands) {
  commands.push_back(
      {{"export",
        {},
        {{"format", "FORMAT", false, "journal (the default): a plain-text double-entry journal"}},
        "Write the whole ledger to standard output as a plain-text double-entry journal that\n"
        "plain-text accounting tools read: accounts by kind and group, categories as income and\n"
        "expense accounts, transfers as one entry, splits as postings, GBP with two decimals,\n"
        "void rows left out."},
       false,
       true,
       export_command});
}

}  // namespace hb::cli
