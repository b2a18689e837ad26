// statements, preview-history, import-history: the statements inside an OFX
// or QIF file, and another program's whole QIF history moved in at once.
#include <filesystem>
#include <map>

#include "cli/app.h"
#include "cli/json.h"
#include "cli/table.h"
#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/import_qif.h"
#include "ledger/quote.h"
#include "ledger/statement_accounts.h"

namespace hb::cli {
namespace fs = std::filesystem;
namespace {

// Looks the id up by walking the whole account list on every call, so each call costs one
// list_accounts query; an absent id, or one that matches no listed account, gives nullopt.
std::optional<std::string> account_name(ledger::Db& db, const std::optional<std::int64_t>& id) {
  if (!id) return std::nullopt;
  for (const auto& account : ledger::list_accounts(db)) {
    if (account.id == *id) return account.name;
  }
  return std::nullopt;
}

// Reads FILE, detects whether it is OFX or QIF, splits it into statements, and for each statement
// asks the ledger which account that format and statement key went into last time; the result is
// written as JSON or as a table.
int statements_command(Context& ctx) {
  const std::string text = read_statement(ctx.inv.positionals.at(0));
  const auto format = ledger::detect_statement_format(text);
  const auto statements = ledger::list_statements(text);
  std::vector<std::optional<std::int64_t>> remembered;
  // remembered is index-aligned with statements, and both output branches below read remembered[i]
  // for statements[i].
  for (const auto& s : statements) remembered.push_back(ledger::remembered_account(ctx.db(), format, s.key));
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("format", ledger::format_name(format)).key("statements").begin_array();
    for (std::size_t i = 0; i < statements.size(); ++i) {
      // Statements are numbered from 1 in the output, so the first one in the file is statement 1.
      w.begin_object()
          .field("statement", static_cast<std::int64_t>(i + 1))
          .field("label", statements[i].label)
          .field("transactions", statements[i].transactions)
          .field("bank_balance", statements[i].bank_balance)
          .field("account_id", remembered[i])
          .field("account_name", account_name(ctx.db(), remembered[i]))
          .end_object();
    }
    w.end_array().end_object();
    return 0;
  }
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < statements.size(); ++i) {
    const auto& s = statements[i];
    // A missing bank balance or remembered account leaves an empty cell rather than a placeholder.
    rows.push_back({std::to_string(i + 1), s.label, std::to_string(s.transactions),
                    s.bank_balance ? pence_to_str(*s.bank_balance) : "",
                    account_name(ctx.db(), remembered[i]).value_or("")});
  }
  ctx.out << ledger::format_name(format) << " file:\n";
  print_table(ctx.out,
              {{"N", true}, {"Statement"}, {"Rows", true}, {"Bank balance", true}, {"Imported into last"}},
              rows);
  return 0;
}

// Dates use the plan's default order unless --month-first is given; the plan's order_from_file
// shows whether the file's own dates decided it instead.
ledger::QifOptions qif_options(Context& ctx) {
  ledger::QifOptions options;
  if (ctx.inv.flag("month-first")) options.order = ledger::DayOrder::month_first;
  return options;
}

// --map "NAME IN FILE=ACCOUNT" maps one account of the file onto a live
// account, "NAME=new" makes a new one; unmapped accounts go to a live account
// of the same name, else a new one.
std::vector<ledger::QifTarget> targets_for(Context& ctx, const ledger::QifHistoryPlan& plan) {
  // Keyed by the account name in the file; a second --map for the same name overwrites the first.
  std::map<std::string, std::string> maps;
  for (const auto& text : ctx.inv.all("map")) {
    // Splitting at the last '=' lets a file name contain '=': "A=B=new" maps the file account
    // "A=B" to a new account. A '=' in first place means an empty name and is refused.
    const std::size_t eq = text.rfind('=');
    if (eq == std::string::npos || eq == 0) {
      throw UsageError("--map takes NAME=ACCOUNT or NAME=new, got " + hb::quoted(text));
    }
    maps[text.substr(0, eq)] = text.substr(eq + 1);
  }
  std::vector<ledger::QifTarget> targets;
  // targets comes out index-aligned with plan.accounts, which preview_history_command relies on
  // when it reads targets[i].
  for (const auto& a : plan.accounts) {
    ledger::QifTarget t;
    const auto it = maps.find(a.name);
    // Without a mapping the plan's own choice stands; a mapping of "new" leaves account_id unset,
    // which destination() shows as a new account.
    if (it == maps.end()) {
      t.account_id = a.account_id;
    } else if (it->second != "new") {
      t.account_id = account_id_for(ctx.db(), it->second);
    }
    // Each used mapping is erased, so only names absent from the file are left over. If two file
    // accounts share a name, only the first gets the mapping and the second falls back to the
    // plan's choice.
    if (it != maps.end()) maps.erase(it);
    targets.push_back(std::move(t));
  }
  // Only one leftover is named, the alphabetically first, because std::map iterates in key order.
  if (!maps.empty()) {
    throw ledger::Error("the file holds no account called " + hb::quoted(maps.begin()->first));
  }
  return targets;
}

// An id that no longer matches any listed account shows as "?".
std::string destination(ledger::Db& db, const ledger::QifAccountPlan& a, const ledger::QifTarget& t) {
  if (t.account_id) return account_name(db, t.account_id).value_or("?");
  return "create new (kind " + ledger::kind_label(a.kind) + ")";
}

// Builds the same plan and targets as import-history without writing anything, so a bad --map
// fails here exactly as it would on import.
int preview_history_command(Context& ctx) {
  const std::string text = read_statement(ctx.inv.positionals.at(0));
  const auto plan = ledger::plan_qif_history(ctx.db(), text, qif_options(ctx));
  const auto targets = targets_for(ctx, plan);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object()
        .field("day_first", plan.order == ledger::DayOrder::day_first)
        .field("order_from_file", plan.order_from_file)
        .key("accounts")
        .begin_array();
    for (std::size_t i = 0; i < plan.accounts.size(); ++i) {
      const auto& a = plan.accounts[i];
      w.begin_object()
          .field("name", a.name)
          .field("type", a.type)
          .field("transactions", a.transactions)
          .field("closing_sum", a.closing_sum)
          .field("account_id", targets[i].account_id)
          .field("kind", a.kind)
          .end_object();
    }
    w.end_array().end_object();
    return 0;
  }
  std::vector<TableRow> rows;
  for (std::size_t i = 0; i < plan.accounts.size(); ++i) {
    const auto& a = plan.accounts[i];
    rows.push_back({a.name.empty() ? "(unnamed)" : a.name, a.type, std::to_string(a.transactions),
                    pence_to_str(a.closing_sum), destination(ctx.db(), a, targets[i])});
  }
  print_table(ctx.out, {{"Account in file"}, {"Type"}, {"Rows", true}, {"Closing sum", true}, {"Goes into"}},
              rows);
  // order_from_file tells the reader whether --month-first could change anything for this file.
  ctx.out << "Dates read " << (plan.order == ledger::DayOrder::day_first ? "day first" : "month first")
          << (plan.order_from_file ? " (the file's dates say so)."
                                   : " (the file's dates cannot tell: --month-first switches).")
          << "\nPreview mode — nothing written yet.\n";
  return 0;
}

// The plan is rebuilt here with the same options rather than trusted from a preview, so targets
// come from the file as it is now.
int import_history_command(Context& ctx) {
  const fs::path file = ctx.inv.positionals.at(0);
  const std::string text = read_statement(file);
  const auto options = qif_options(ctx);
  const auto plan = ledger::plan_qif_history(ctx.db(), text, options);
  // targets_for runs before import_qif_history, so a --map error throws before anything is
  // written. The file name, without its directory, goes to the import.
  const auto result =
      ledger::import_qif_history(ctx.db(), text, targets_for(ctx, plan), options, file.filename().string());
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object()
        .field("import_id", result.import_id)
        .field("rows", result.rows)
        .field("transfers", result.transfers)
        .field("accounts_created", result.accounts_created)
        .field("categories_created", result.categories_created)
        .end_object();
    return 0;
  }
  // The account count comes from account_ids, while accounts_created counts only the new ones
  // among them.
  ctx.out << "Imported " << result.rows << " row(s) into " << result.account_ids.size() << " account(s) ("
          << result.accounts_created << " new), " << result.transfers << " transfer(s), "
          << result.categories_created << " new categor" << (result.categories_created == 1 ? "y" : "ies")
          << " (import #" << result.import_id << "; rollback " << result.import_id
          << " takes it all back).\n";
  return 0;
}

// MONTH_FIRST is read with flag() and MAP with all(); both are shared by preview-history and
// import-history so the two commands read a file the same way.
const OptionSpec MONTH_FIRST = {"month-first", "", false,
                                "read dates month first when the file's own dates cannot tell"};
const OptionSpec MAP = {"map", "NAME=ACCOUNT", true,
                        "put the file's account NAME into ACCOUNT (or NAME=new for a new one); by default an "
                        "account of the same name, else a new one"};

}  // namespace

// Among these three commands, the first boolean is true only for import-history, the one that
// writes to the ledger.
void add_moving_in_commands(std::vector<Command>& commands) {
  commands.push_back({{"statements",
                       {"FILE"},
                       {},
                       "List the statements (OFX) or accounts (QIF) in FILE, each with the account it went\n"
                       "into last time."},
                      false,
                      true,
                      statements_command});
  commands.push_back(
      {{"preview-history",
        {"FILE"},
        {MONTH_FIRST, MAP},
        "Show what moving another program's QIF export in would do: every account of the file\n"
        "with its rows and closing sum, and where it would go. Writes nothing."},
       false,
       true,
       preview_history_command});
  commands.push_back(
      {{"import-history",
        {"FILE"},
        {MONTH_FIRST, MAP},
        "Move another program's QIF export in: accounts, categories, transfers (written once)\n"
        "and splits, as one import that rollback takes back whole."},
       true,
       true,
       import_history_command});
}

}  // namespace hb::cli
