// accounts, add-account.
#include <algorithm>
#include <iterator>

#include "cli/app.h"
#include "cli/records.h"
#include "cli/table.h"
#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/quote.h"

namespace hb::cli {

namespace {

// Lists accounts from home_rows; --all brings archived ones into the rows and the table and adds
// an Archived column. JSON gives one object holding the rows and the totals.
int accounts_command(Context& ctx) {
  const bool all = ctx.inv.flag("all");
  const auto rows = ledger::home_rows(ctx.db(), {.include_archived = all});
  // Totals cover the accounts in use, archived ones left out, as on the home
  // screen: taken from the rows already read rather than a second pass.
  std::vector<ledger::HomeRow> in_use;
  // Without --all the rows were read without archived accounts, so they are totalled as they
  // stand; only with --all are archived rows filtered out first.
  if (all)
    std::copy_if(rows.begin(), rows.end(), std::back_inserter(in_use),
                 [](const auto& r) { return !r.archived; });
  const auto totals = ledger::totals_of(all ? in_use : rows);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().key("accounts").begin_array();
    for (const auto& row : rows) write_home_row(w, row);
    w.end_array().key("totals");
    write_totals(w, totals);
    w.end_object();
    return 0;
  }
  std::vector<Column> columns = {{"Name"},      {"Kind"},          {"Group"},
                                 {"Liability"}, {"Balance", true}, {"Held", true}};
  if (all) columns.push_back({"Archived"});
  std::vector<TableRow> table;
  for (const auto& row : rows) {
    TableRow line = {row.name,
                     ledger::kind_label(row.kind),
                     row.group_name.value_or(""),
                     yes_no(row.is_liability),
                     money(row.balance_pence),
                     money(row.held_pence)};
    if (all) line.push_back(yes_no(row.archived));
    table.push_back(std::move(line));
  }
  print_table(ctx.out, columns, table);
  ctx.out << "\nAssets " << money(totals.assets) << "   Money owed " << money(totals.owed) << "   Net worth "
          << money(totals.net) << "\n";
  return 0;
}

// Builds the new account from --kind, --group, --liability and --opening, leaving kind at its
// NewAccount default when --kind is absent, then rereads the account so the message shows what the
// ledger stored.
int add_account_command(Context& ctx) {
  ledger::NewAccount options;
  if (const auto kind = ctx.inv.value("kind")) options.kind = *kind;
  options.group = ctx.inv.value("group");
  options.is_liability = ctx.inv.flag("liability");
  if (const auto opening = ctx.inv.value("opening"))
    options.opening_pence = parse_money(*opening, "Opening balance: ");
  // parse_args has already required NAME, so position 0 exists.
  const std::int64_t id = ledger::create_account(ctx.db(), ctx.inv.positionals.at(0), options);
  const auto account = ledger::get_account(ctx.db(), id);
  if (!account) throw ledger::Error("no account with id " + std::to_string(id));
  if (ctx.json()) {
    // The new account's row is taken from home_rows, archived included, so JSON has the same shape
    // as in the accounts listing; nothing is printed if no row has the id.
    const auto rows = ledger::home_rows(ctx.db(), {.include_archived = true});
    for (const auto& row : rows) {
      if (row.id != id) continue;
      json::Writer w(ctx.out);
      write_home_row(w, row);
    }
    return 0;
  }
  ctx.out << "Added account " << hb::quoted(account->name) << " (" << ledger::kind_label(account->kind)
          << (account->is_liability ? ", money owed" : "") << ") with opening balance "
          << money(account->opening_balance_pence) << " — account #" << id << ".\n";
  return 0;
}

}  // namespace

// accounts only reads; add-account is marked mutating, so a pre-action snapshot is taken before it
// runs.
void add_account_commands(std::vector<Command>& commands) {
  commands.push_back({{"accounts",
                       {},
                       {{"all", "", false, "include archived accounts"}},
                       "List the accounts with their balances (own frame) and held values, then the totals."},
                      false,
                      true,
                      accounts_command});
  commands.push_back(
      {{"add-account",
        {"NAME"},
        {{"kind", "CODE", false,
          "current, savings, cash, credit, store, invest, pension, property, vehicle, loan, mortgage, asset "
          "or liability (default current)"},
         {"liability", "", false, "money owed (its balance is the amount owed, positive)"},
         {"group", "G", false, "the account group"},
         {"opening", "AMOUNT", false, "opening balance (for money owed: the amount owed)"}},
        "Create an account."},
       true,
       true,
       add_account_command});
}

}  // namespace hb::cli
