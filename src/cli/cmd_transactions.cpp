// add, transfer, void, register, search.
#include <algorithm>
#include <limits>

#include "cli/app.h"
#include "cli/isa_warning.h"
#include "cli/records.h"
#include "cli/table.h"
#include "ledger/accounts.h"
#include "ledger/error.h"
#include "ledger/import_csv.h"
#include "ledger/quote.h"
#include "ledger/reports.h"
#include "ledger/tax_gift_aid.h"
#include "ledger/transactions.h"
#include "ledger/transfers.h"
#include "ledger/trim.h"
#include "ledger/typed_date.h"

namespace hb::cli {

namespace {

// Looks the account up by id and turns a missing one into a ledger::Error naming the id, so each
// command can use the result without checking it.
ledger::Account require_account(ledger::Db& db, std::int64_t id) {
  auto account = ledger::get_account(db, id);
  if (!account) throw ledger::Error("no account with id " + std::to_string(id));
  return *account;
}

// Same as require_account but for transactions; the commands use it to read a row back after
// writing it, so what they print is what the ledger holds.
ledger::Transaction require_transaction(ledger::Db& db, std::int64_t id) {
  auto row = ledger::get_transaction(db, id);
  if (!row) throw ledger::Error("no transaction with id " + std::to_string(id));
  return *row;
}

// The parts given with --split CATEGORY=AMOUNT, each signed as the user sees
// it (like the whole amount) and turned into the account's stored frame.
std::vector<ledger::Split> split_parts(ledger::Db& db, const std::vector<std::string>& given,
                                       bool is_liability) {
  // Parts come back in the order given; whether they add up to the whole amount is not checked in
  // this function.
  std::vector<ledger::Split> parts;
  for (const auto& text : given) {
    // The last '=' divides the text, so a category name may itself hold '=': "Gifts=Misc=-5.00"
    // gives category "Gifts=Misc" and amount "-5.00".
    const std::size_t eq = text.rfind('=');
    if (eq == std::string::npos)
      throw ledger::Error("--split takes CATEGORY=AMOUNT, got " + hb::quoted(text));
    const auto category_id = category_id_for(db, std::string_view(text).substr(0, eq));
    if (!category_id) throw ledger::Error("--split needs a category, got " + hb::quoted(text));
    const Pence held = parse_money(text.substr(eq + 1));
    // As for the whole amount in add_command, the minimum Pence value is refused only on a
    // liability account, the one case where it would have to be negated.
    if (is_liability && held == std::numeric_limits<Pence>::min()) {
      throw ledger::Error("Amount: bad amount: " + hb::quoted(text.substr(eq + 1)));
    }
    // Each part goes through the same conversion as the whole amount, so the parts and the total
    // end up in one frame.
    parts.push_back({*category_id, ledger::_uniform_value(held, is_liability)});
  }
  return parts;
}

// Handles add ACCOUNT DATE AMOUNT. It parses and checks the amount before any write, then resolves
// category, payee, memo, splits and date and saves the row inside one write scope, and only after
// commit prints it.
int add_command(Context& ctx) {
  auto& db = ctx.db();
  const auto& args = ctx.inv.positionals;
  const ledger::Account account = require_account(db, account_id_for(db, args.at(0)));
  // The amount is typed as the user sees it: negative for money out, positive
  // for money in. That is the held frame, which on a liability account is the
  // debt frame negated; the same conversion takes it back to the stored frame.
  const Pence held = parse_money(args.at(2));
  // The one amount whose negation does not fit in 64 bits cannot be stored
  // on a liability account.
  if (account.is_liability && held == std::numeric_limits<Pence>::min()) {
    throw ledger::Error("Amount: bad amount: " + hb::quoted(args.at(2)));
  }
  const Pence stored = ledger::_uniform_value(held, account.is_liability);
  // Read here, but the Gift Aid tags can only be written once the transaction has an id.
  const auto gift_aid = ctx.inv.value("gift-aid");

  // One transaction for the whole command, so a refusal after the payee was
  // resolved leaves no new payee behind.
  ledger::WriteScope write(db);
  // A missing --category is passed on as an empty name.
  const auto category_id = category_id_for(db, ctx.inv.value("category").value_or(""));
  std::optional<std::int64_t> payee_id;
  if (const auto payee = ctx.inv.value("payee")) payee_id = ledger::get_or_create_payee(db, *payee);
  std::optional<std::string> memo;
  // Trimmed only when given, so an absent --memo stays nullopt rather than becoming an empty
  // string.
  if (const auto m = ctx.inv.value("memo")) memo = ledger::detail::trim(*m);
  const auto splits = split_parts(db, ctx.inv.all("split"), account.is_liability);
  // The date is checked after the payee may already have been created; the open write scope is
  // what keeps a bad date from leaving that payee behind.
  const std::string date = ledger::require_typed_date(args.at(1), "Date");
  // The warning runs before the save and gets the held amount, as the user typed it, passed
  // through subscription_part together with the category and the splits.
  warn_isa_payment(ctx, {.account_id = account.id,
                         .date = date,
                         .amount = ledger::subscription_part(db, held, category_id, splits)});
  // Only the stored-frame amount is saved; the held amount is used just for the warning and the
  // message below.
  const std::int64_t id = ledger::add_transaction(
      db, account.id, date, stored,
      {.payee_id = payee_id, .category_id = category_id, .memo = memo, .splits = splits});
  if (gift_aid) ledger::write_gift_aid_tags(db, id, true, *gift_aid);
  write.commit();

  // Read back after commit, so the JSON carries the row as it was saved.
  const ledger::Transaction row = require_transaction(db, id);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    write_transaction(w, row);
    return 0;
  }
  // Any amount that is not above zero is reported as "out"; held -1250, for example, prints its
  // magnitude followed by "out".
  ctx.out << magnitude(held) << ' ' << (held > 0 ? "in" : "out") << " from " << account.name
          << " (transaction #" << id << ").\n";
  return 0;
}

// Handles transfer FROM TO DATE AMOUNT. Both accounts must be named, must differ and must exist,
// and the amount must be positive; make_transfer then writes both legs.
int transfer_command(Context& ctx) {
  auto& db = ctx.db();
  const auto& args = ctx.inv.positionals;
  const std::string from_name = ledger::detail::trim(args.at(0));
  const std::string to_name = ledger::detail::trim(args.at(1));
  if (from_name.empty() || to_name.empty()) throw ledger::Error("Choose both a 'From' and a 'To' account.");
  // The names are compared after trimming, so " Cash" and "Cash" count as the same account.
  if (from_name == to_name) throw ledger::Error("A transfer needs two different accounts.");
  const ledger::Account from = require_account(db, account_id_for(db, from_name));
  const ledger::Account to = require_account(db, account_id_for(db, to_name));
  const Pence amount = parse_money(args.at(3));
  // The direction comes only from the order of FROM and TO, so the amount has to be a positive
  // magnitude.
  if (amount <= 0) throw ledger::Error("The amount must be more than zero.");
  const std::string date = ledger::require_typed_date(args.at(2), "Date");
  const std::string memo = ledger::detail::trim(ctx.inv.value("memo").value_or(""));

  // The ISA check is made against the receiving account and is also told which account the money
  // comes from.
  warn_isa_payment(ctx, {.account_id = to.id, .date = date, .amount = amount, .from_account_id = from.id});

  ledger::TransferOptions options;
  // With no --memo each leg names the other account: from Current to Savings gives "Transfer to
  // Savings" on the Current leg and "Transfer from Current" on the Savings leg. A given memo goes
  // on both legs.
  options.memo_from = memo.empty() ? "Transfer to " + to.name : memo;
  options.memo_to = memo.empty() ? "Transfer from " + from.name : memo;
  const ledger::TransferPair pair = ledger::make_transfer(db, from.id, to.id, date, amount, options);

  if (ctx.json()) {
    json::Writer w(ctx.out);
    // In JSON the transfer id is the canonical leg's id, and that leg is listed before the mirror.
    w.begin_object().field("transfer_id", pair.canonical_id).key("legs").begin_array();
    write_transaction(w, require_transaction(db, pair.canonical_id));
    write_transaction(w, require_transaction(db, pair.mirror_id));
    w.end_array().end_object();
    return 0;
  }
  ctx.out << "Transferred " << money(amount) << " from " << from.name << " to " << to.name
          << " — mirror written as transaction #" << pair.mirror_id << " (legs #" << pair.canonical_id << "/#"
          << pair.mirror_id << ").\n";
  return 0;
}

int void_command(Context& ctx) {
  std::vector<std::int64_t> ids;
  // Every id is parsed before the database is opened, so malformed text fails before anything is
  // written.
  for (const auto& text : ctx.inv.positionals) ids.push_back(parse_integer(text, "ID"));
  auto& db = ctx.db();
  // All or nothing: an unknown id among several leaves every row as it was.
  ledger::WriteScope write(db);
  // The count printed is the one apply_void_many returns, not the number of ids given.
  const std::int64_t count = ledger::apply_void_many(db, ids);
  write.commit();
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("voided", count).end_object();
    return 0;
  }
  ctx.out << "Voided " << count << " transaction(s).\n";
  return 0;
}

// Void outranks the transfer marker, so a voided transfer leg shows "void".
std::string_view register_type(const ledger::RegisterRow& r) {
  if (r.is_void()) return "void";
  return r.transfer_id ? "⇄" : "";
}

// A void row shows a dash in Clr whatever its cleared flag says.
std::string_view register_clr(const ledger::RegisterRow& r) {
  if (r.is_void()) return "—";
  return r.cleared ? "✓" : "";
}

// Picks the payee, else the category, else the memo, else an empty label. The view points into r,
// so r must outlive it.
std::string_view register_label(const ledger::RegisterRow& r) {
  if (r.payee_name) return *r.payee_name;
  if (r.category_name) return *r.category_name;
  return r.memo ? std::string_view(*r.memo) : std::string_view();
}

// Handles register ACCOUNT. --all keeps void rows and --unreconciled drops cleared ones, and both
// filters apply to rows whose running balances are already computed.
int register_command(Context& ctx) {
  auto& db = ctx.db();
  const ledger::Account account = require_account(db, account_id_for(db, ctx.inv.positionals.at(0)));
  const bool include_void = ctx.inv.flag("all");
  const bool unreconciled = ctx.inv.flag("unreconciled");
  auto rows = ledger::account_register(db, account.id);
  // Filters hide rows without changing the running balances; newest first.
  std::erase_if(rows, [&](const ledger::RegisterRow& r) {
    // A void row is dropped unless --all is given; a cleared row is dropped only with
    // --unreconciled; the two flags combine.
    return (!include_void && r.is_void()) || (unreconciled && r.cleared);
  });
  std::reverse(rows.begin(), rows.end());

  if (ctx.json()) {
    // The balance comes from balance_map with archived accounts included, so an archived account
    // still reports one; an account missing from the map falls back to its opening balance.
    const auto balances = ledger::balance_map(db, {.include_archived = true});
    const auto it = balances.find(account.id);
    const Pence balance = it == balances.end() ? account.opening_balance_pence : it->second;
    json::Writer w(ctx.out);
    w.begin_object().key("account").begin_object();
    write_account_fields(w, account);
    // Both frames are given: balance_pence as stored, and held_pence converted by the account's
    // liability flag.
    w.field("balance_pence", balance).field("held_pence", ledger::held_pence(balance, account.is_liability));
    w.end_object().key("rows").begin_array();
    for (const auto& r : rows) write_register_row(w, r);
    w.end_array().end_object();
    return 0;
  }
  Table table({{"ID", true},
               {"Date"},
               {"Payee / category • memo"},
               {"Type"},
               {"Amount", true},
               {"Balance", true},
               {"Clr"}});
  for (const auto& r : rows) {
    table.add_row({std::to_string(r.id), r.date, register_label(r), register_type(r), money(r.amount_pence),
                   money(r.running_balance_pence), register_clr(r)});
  }
  table.print(ctx.out);
  // The count is of the rows left after filtering.
  ctx.out << rows.size()
          << " row(s) — Clr: ✓ reconciled, blank = not yet reconciled, — void and never reconcilable.\n";
  return 0;
}

int search_command(Context& ctx) {
  // Without --limit the search uses SEARCH_LIMIT.
  int limit = ledger::reports::SEARCH_LIMIT;
  if (const auto text = ctx.inv.value("limit")) {
    const std::int64_t n = parse_integer(*text, "--limit");
    // The upper bound keeps the value within int before the cast; 0 is accepted.
    if (n < 0 || n > 1'000'000'000) throw UsageError("--limit must be between 0 and 1000000000");
    limit = static_cast<int>(n);
  }
  const auto results = ledger::reports::search(ctx.db(), ctx.inv.positionals.at(0), limit);
  // The JSON is a bare array with one object per match, in the order search returns them.
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& r : results) {
      w.begin_object()
          .field("id", r.id)
          .field("date", r.date)
          .field("amount_pence", r.amount_pence)
          .field("memo", r.memo)
          .field("payee", r.payee)
          .field("category", r.category)
          .field("account", r.account)
          .end_object();
    }
    w.end_array();
    return 0;
  }
  Table table({{"ID", true}, {"Date"}, {"Amount", true}, {"Memo"}, {"Payee"}, {"Category"}, {"Account"}});
  for (const auto& r : results) {
    table.add_row(
        {std::to_string(r.id), r.date, money(r.amount_pence), r.memo, r.payee, r.category, r.account});
  }
  table.print(ctx.out);
  ctx.out << results.size() << " match(es)\n";
  return 0;
}

}  // namespace

// Registers the five commands. Each entry gives the name, positionals, options and help text, then
// two flags and the handler. The first flag is set for add, transfer and void and clear for
// register and search, and split is the only option whose third field is true.
void add_transaction_commands(std::vector<Command>& commands) {
  commands.push_back(
      {{"add",
        {"ACCOUNT", "DATE", "AMOUNT"},
        {{"payee", "P", false, "the payee (created when new)"},
         {"category", "C", false, "the category"},
         {"memo", "M", false, "a memo"},
         {"split", "CATEGORY=AMOUNT", true,
          "one part of a split transaction (repeat it; the parts must add up to AMOUNT)"},
         {"gift-aid", "CHARITY", false, "a donation under Gift Aid to the charity named"}},
        "Add a transaction. AMOUNT is signed as you see it: negative for money out, positive for money in\n"
        "(on a credit card or loan, money out raises what is owed). DATE is day first\n"
        "(17/12/2026, 17/12/26, 17 Dec 2026), 2026-12-17, today or yesterday."},
       true,
       true,
       add_command});
    commands.push_back(
        {{"transfer",
          {"FROM", "TO", "DATE", "AMOUNT"},
          {{"memo", "M", false, "memo on both legs (default: \"Transfer to …\" / \"Transfer from …\")"}},
          "Move money between two of your own accounts; both legs are written together."},
         true,
         true,
         transfer_command});
    commands.push_back({{"void",
                         {"ID..."},
                         {},
                         "Void transactions (a transfer leg takes its partner with it) and print how many."},
                        true,
                        true,
                        void_command});
    commands.push_back({{"register",
                         {"ACCOUNT"},
                         {{"all", "", false, "include voided rows"},
                          {"unreconciled", "", false, "only rows not yet reconciled"}},
                         "One account's register, newest first, with the running balance after each row."},
                        false,
                        true,
                        register_command});
    commands.push_back({{"search",
                         {"TEXT"},
                         {{"limit", "N", false, "at most N results (default 200)"}},
                         "Search memos, payees and categories, newest first."},
                        false,
                        true,
                        search_command});
}

}  // namespace hb::cli
