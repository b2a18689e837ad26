// parse-csv, preview, import, imports, rollback, add-rule, rules, delete-rule.
#include <filesystem>
#include <functional>
#include <limits>
#include <sstream>

#include "cli/app.h"
#include "cli/json.h"
#include "cli/table.h"
#include "ledger/categories.h"
#include "ledger/error.h"
#include "ledger/import_balance.h"
#include "ledger/import_csv.h"
#include "ledger/quote.h"
#include "ledger/statement_accounts.h"

namespace hb::cli {
namespace fs = std::filesystem;

namespace {

// Writes one JSON object that maps each field name to its column index; an empty mapping gives {}.
void write_mapping(json::Writer& w, const ledger::HeaderMapping& mapping) {
  w.begin_object();
  for (const auto& [field, index] : mapping)
    w.field(ledger::field_name(field), static_cast<std::int64_t>(index));
  w.end_object();
}

// What the reader did beyond the plain case, as fields of the open object.
void write_facts(json::Writer& w, const ledger::ReadFacts& f) {
  // Any delimiter other than tab or semicolon is reported as comma. The card-charge test runs
  // after the swap test, so when both facts are set the orientation reads as card charges.
  const std::string delimiter = f.delimiter == '\t' ? "tab" : f.delimiter == ';' ? "semicolon" : "comma";
  std::string orientation = "as written";
  if (f.columns_swapped) orientation = "paid in and paid out swapped";
  if (f.card_charges_positive) orientation = "card charges turned to money out";
  // For the header, a block layout takes precedence over an inferred header, and a plain header
  // row is the fallback.
  w.field("encoding", ledger::encoding_name(f.encoding))
      .field("delimiter", delimiter)
      .field("lines_skipped", f.lines_skipped)
      .field("header", f.blocks      ? "blocks"
                       : f.no_header ? "inferred"
                                     : "header row")
      .field("pending_rows", f.pending_rows)
      .field("balance_rows", f.balance_rows)
      .field("orientation", orientation)
      .field("note", ledger::read_note(f));
}

// A fingerprint as JSON: the five values in their order, the form --allow reads back.
void write_fingerprint(json::Writer& w, const ledger::Fingerprint& f) {
  // The five values must stay in this order: account id, date, pence, memo, payee.
  // read_fingerprint takes them back by position 0 to 4.
  w.begin_array(true)
      .value(f.account_id)
      .value(f.date)
      .value(f.pence)
      .value(f.memo)
      .value(f.payee)
      .end_array();
}

std::string fingerprint_text(const ledger::Fingerprint& f) {
  std::ostringstream out;
  {
    json::Writer w(out);
    write_fingerprint(w, f);
  }
  std::string text = out.str();
  while (!text.empty() && text.back() == '\n') text.pop_back();
  return text;
}

ledger::Fingerprint read_fingerprint(const std::string& text) {
  // Every failure gives the same UsageError quoting the text: input that is not JSON, not an array
  // of exactly five, or has an element of the wrong type. For example, [1,"2026-03-31"] has two
  // elements and is refused.
  const auto refuse = [&] {
    return UsageError(
        "--allow takes a fingerprint as printed by preview --json, such as "
        "[1,\"2026-03-31\",-4560,\"tesco\",\"tesco\"], got " +
        hb::quoted(text));
  };
  try {
    const json::Value v = json::parse(text);
    if (!v.is_array() || v.size() != 5) throw refuse();
    return {v[0].as_int(), v[1].as_string(), v[2].as_int(), v[3].as_string(), v[4].as_string()};
  } catch (const UsageError&) {
    throw;
  } catch (const std::exception&) {
    throw refuse();
  }
}

// Adds fields to an object the caller has already opened; the caller also closes it.
void write_preview_row(json::Writer& w, const ledger::PreviewRow& r) {
  w.field("date", r.date)
      .field("amount", r.amount)
      .field("payee", r.payee)
      .field("memo", r.memo)
      .field("category", r.category);
}

void write_plan_entry(json::Writer& w, const ledger::PlanEntry& e) {
  w.begin_object()
      .field("n", e.n)
      .field("date", e.date)
      .field("pence", e.pence)
      .field("memo", e.memo)
      .field("payee_name", e.payee_name)
      .field("payee_id", e.payee_id)
      .field("category_id", e.category_id)
      .field("category_name", e.category_name)
      .field("status", ledger::status_name(e.status))
      .field("error", e.error)
      .key("fingerprint");
  // An entry without a fingerprint gets an explicit null, so every entry object has the same keys.
  if (e.fingerprint) {
    write_fingerprint(w, *e.fingerprint);
  } else {
    w.null();
  }
  w.end_object();
}

int parse_csv_command(Context& ctx) {
  const std::string text = read_statement(ctx.inv.positionals.at(0));
  // This command is always JSON, whatever --json says. --flip is passed to the reader, and each
  // row's memo is taken from its memo cell.
  const auto parsed = ledger::read_rows(text, ctx.inv.flag("flip"));
  // JSON only: this is the statement exactly as the importer reads it.
  json::Writer w(ctx.out);
  w.begin_object();
  write_facts(w, parsed.facts);
  w.key("mapping");
  write_mapping(w, parsed.mapping);
  w.key("rows").begin_array();
  for (const auto& row : parsed.rows) {
    w.begin_object()
        .field("n", row.n)
        .field("date", row.date)
        .field("pence", row.pence)
        .field("payee_name", row.payee_name)
        .field("memo", row.cell(ledger::Field::memo))
        .end_object();
  }
  w.end_array().end_object();
  return 0;
}

// The text preview lists this many duplicates, as the Import screen does;
// --json gives every one.
constexpr std::size_t DUPLICATES_LISTED = 200;

const char* const NO_COLUMNS =
    "No recognisable columns in that file — it needs at least a date and an amount column.";

// The arguments shared by preview and import. `statement` is zero-based, and day_order stays empty
// unless --month-first is given.
struct ImportArgs {
  std::int64_t account_id = 0;
  fs::path file;
  std::string text;
  bool use_rules = true;
  bool flip = false;
  std::size_t statement = 0;
  std::optional<ledger::DayOrder> day_order;
};

// --statement N counts from 1, as `statements` lists them.
std::size_t statement_arg(Context& ctx) {
  // An absent --statement means the first statement, 0. --statement 2 returns 1. Zero or a
  // negative number is refused, so the subtraction cannot wrap below zero.
  const auto text = ctx.inv.value("statement");
  if (!text) return 0;
  const std::int64_t n = parse_integer(*text, "--statement");
  if (n < 1) throw UsageError("--statement counts from 1, got " + *text);
  return static_cast<std::size_t>(n - 1);
}

ImportArgs import_args(Context& ctx) {
  ImportArgs a;
  // The account is resolved before the file is read, so an unknown account is refused without
  // touching the file.
  a.account_id = account_id_for(ctx.db(), ctx.inv.positionals.at(0));
  a.file = ctx.inv.positionals.at(1);
  a.text = read_statement(a.file);
  a.use_rules = !ctx.inv.flag("no-rules");
  a.flip = ctx.inv.flag("flip");
  a.statement = statement_arg(ctx);
  if (ctx.inv.flag("month-first")) a.day_order = ledger::DayOrder::month_first;
  return a;
}

ledger::PreviewRow preview_row(const ledger::PlanEntry& e) {
  // A planned row with no date shows an empty date, and one with no amount shows the amount as
  // zero pence.
  return {e.date.value_or(""), pence_to_str(e.pence.value_or(0)), e.payee_name, e.memo, e.category_name};
}

// The whole preview as JSON. Its counts come first and every row of the
// statement follows three times (new rows, duplicates, the plan), so the plan
// is made once per part and streamed out: a statement of any size is never
// held as rows, only its counts and unreadable lines.
void write_preview_json(Context& ctx, const ImportArgs& a) {
  // The plan options repeat the preview's settings, so the three streamed passes plan the
  // statement exactly as the counts did.
  const ledger::PlanOptions plan_options{
      .use_rules = a.use_rules, .flip_signs = a.flip, .statement = a.statement, .day_order = a.day_order};
  // With sample and duplicates set to 0, this call returns counts, facts, errors and the mapping
  // but no rows.
  const auto preview = ledger::preview_import(ctx.db(), a.account_id, a.text,
                                              {.use_rules = a.use_rules,
                                               .sample = 0,
                                               .flip_signs = a.flip,
                                               .statement = a.statement,
                                               .day_order = a.day_order,
                                               .duplicates = 0});
  // An empty mapping is refused before any JSON is written, so the output is never a half-open
  // object.
  if (preview.mapping.empty()) throw ledger::Error(NO_COLUMNS);
  // Each call to `each` runs for_each_planned over the whole statement again. Nothing is written
  // between the three runs, so each pass sees the same plan.
  const auto each = [&](const std::function<void(const ledger::PlanEntry&)>& write) {
    (void)ledger::for_each_planned(ctx.db(), a.account_id, a.text, plan_options,
                                   [&](ledger::PlanEntry& e) { write(e); });
  };
  json::Writer w(ctx.out);
  w.begin_object();
  write_facts(w, preview.facts);
  w.field("lines", preview.lines)
      .field("inserted", preview.inserted)
      .field("duplicate", preview.duplicate)
      .field("categorised", preview.categorised)
      .field("bank_balance", preview.facts.bank_balance)
      .field("ledger_balance_after", preview.ledger_balance_after)
      .key("errors")
      .begin_array();
  for (const auto& e : preview.errors) w.value(e);
  w.end_array().key("mapping");
  write_mapping(w, preview.mapping);
  w.key("samples").begin_array();
  each([&](const ledger::PlanEntry& e) {
    // The samples array keeps only rows the plan would insert.
    if (e.status != ledger::PlanStatus::new_row) return;
    w.begin_object();
    write_preview_row(w, preview_row(e));
    w.end_object();
  });
  w.end_array().key("duplicate_entries").begin_array();
  each([&](const ledger::PlanEntry& e) {
    // duplicate_entries keeps only rows the plan marks as duplicates, each with the fingerprint
    // --allow accepts.
    if (e.status != ledger::PlanStatus::duplicate) return;
    w.begin_object();
    write_preview_row(w, preview_row(e));
    w.key("fingerprint");
    write_fingerprint(w, *e.fingerprint);
    w.end_object();
  });
  w.end_array().key("entries").begin_array();
  // The entries array holds every planned row whatever its status, including those with errors.
  each([&](const ledger::PlanEntry& e) { write_plan_entry(w, e); });
  w.end_array().end_object();
}

int preview_command(Context& ctx) {
  const ImportArgs a = import_args(ctx);
  if (ctx.json()) {
    write_preview_json(ctx, a);
    return 0;
  }
  // The text preview uses the default sample size and lists at most DUPLICATES_LISTED duplicates.
  const auto preview = ledger::preview_import(ctx.db(), a.account_id, a.text,
                                              {.use_rules = a.use_rules,
                                               .flip_signs = a.flip,
                                               .statement = a.statement,
                                               .day_order = a.day_order,
                                               .duplicates = DUPLICATES_LISTED});
  if (preview.mapping.empty()) throw ledger::Error(NO_COLUMNS);
  ctx.out << preview.inserted << " new row(s), " << preview.duplicate << " already here, "
          << preview.categorised << " categorised.\n";
  ctx.out << "Preview mode — nothing written yet.\n";
  if (!preview.note.empty()) ctx.out << preview.note << "\n";
  // A balance check exists only when the statement carries a bank balance. The hint about
  // --agree-balance appears only when the two figures differ.
  if (const auto check = ledger::balance_check(preview)) {
    ctx.out << ledger::balance_sentence(*check) << "\n";
    if (check->apart() != 0) {
      ctx.out << "import --agree-balance sets the opening balance so the two agree.\n";
    }
  }
  if (!preview.errors.empty()) {
    ctx.out << preview.errors.size() << " row(s) could not be read — " << preview.errors.front() << "\n";
  }
  ctx.out << "\n";
  std::vector<TableRow> rows;
  for (const auto& s : preview.samples) rows.push_back({s.date, s.amount, s.payee, s.memo, s.category});
  print_table(ctx.out, {{"Date"}, {"Amount", true}, {"Payee"}, {"Memo"}, {"Category"}}, rows);
  // For example, with 500 new rows and 20 samples, this prints "(first 20 of 500 new rows)".
  if (preview.inserted > static_cast<std::int64_t>(preview.samples.size())) {
    ctx.out << "(first " << preview.samples.size() << " of " << preview.inserted << " new rows)\n";
  }
  if (!preview.duplicate_entries.empty()) {
    ctx.out << "\nDuplicates, skipped unless let through with --allow FINGERPRINT:\n";
    rows.clear();
    for (const auto& d : preview.duplicate_entries) {
      rows.push_back({d.row.date, d.row.amount, d.row.payee, d.row.memo, fingerprint_text(d.fingerprint)});
    }
    print_table(ctx.out, {{"Date"}, {"Amount", true}, {"Payee"}, {"Memo"}, {"Fingerprint"}}, rows);
    // For example, with 350 duplicates only the first 200 are listed, followed by a note pointing
    // to preview --json.
    if (preview.duplicate > static_cast<std::int64_t>(preview.duplicate_entries.size())) {
      ctx.out << "(first " << preview.duplicate_entries.size() << " of " << preview.duplicate
              << " duplicates; preview --json lists them all)\n";
    }
  }
  return 0;
}

int import_command(Context& ctx) {
  const ImportArgs a = import_args(ctx);
  ledger::ImportOptions options;
  options.filename = a.file.filename().string();
  options.use_rules = a.use_rules;
  options.flip_signs = a.flip;
  options.statement = a.statement;
  options.day_order = a.day_order;
  // Every --allow is parsed before anything is written, so one malformed fingerprint refuses the
  // whole import.
  for (const auto& text : ctx.inv.all("allow")) options.allow_duplicates.insert(read_fingerprint(text));
  // The bank's balance is compared with the ledger as the plan leaves it,
  // so it is taken before the rows go in.
  std::optional<ledger::BalanceCheck> check;
  // A statement with no bank balance is refused here, before import_csv runs, so --agree-balance
  // never leaves a half-finished import.
  if (ctx.inv.flag("agree-balance")) {
    check = ledger::balance_check(ledger::preview_import(ctx.db(), a.account_id, a.text,
                                                         {.use_rules = a.use_rules,
                                                          .sample = 0,
                                                          .flip_signs = a.flip,
                                                          .statement = a.statement,
                                                          .day_order = a.day_order,
                                                          .duplicates = 0}));
    if (!check) throw ledger::Error("The statement carries no bank balance to agree with.");
  }
  const auto result = ledger::import_csv(ctx.db(), a.account_id, a.text, options);
  // The opening balance moves only after the rows are in, and only when the check found a non-zero
  // difference.
  if (check && check->apart() != 0) ledger::agree_opening_balance(ctx.db(), a.account_id, *check);
  const auto statements = ledger::list_statements(a.text);
  // The statement key is linked to the account only if the chosen index exists in the file. For
  // example, --statement 3 on a file of two statements links nothing.
  if (a.statement < statements.size()) {
    ledger::remember_account(ctx.db(), result.facts.format, statements[a.statement].key, a.account_id);
  }
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object();
    write_facts(w, result.facts);
    w.field("import_id", result.import_id)
        .field("lines", result.lines)
        .field("inserted", result.inserted)
        .field("matched", result.matched)
        .field("duplicate", result.duplicate)
        .key("errors")
        .begin_array();
    for (const auto& e : result.errors) w.value(e);
    w.end_array().key("mapping");
    write_mapping(w, result.mapping);
    w.end_object();
    return 0;
  }
  // The counts are reported after the opening balance has been agreed, and the first unreadable
  // row's message stands in for all of them.
  ctx.out << "Imported " << result.inserted << " row(s) — " << result.matched << " came out categorised, "
          << result.duplicate << " skipped as duplicates (import #" << result.import_id << ").\n";
  if (check && check->apart() != 0) {
    ctx.out << "Opening balance moved by " << pence_to_str(check->apart())
            << ": the ledger now says what the bank says.\n";
  }
  if (!result.errors.empty()) {
    ctx.out << result.errors.size() << " row(s) skipped — " << result.errors.front() << "\n";
  }
  return 0;
}

void write_import_record(json::Writer& w, const ledger::ImportRecord& r) {
  w.begin_object()
      .field("id", r.id)
      .field("filename", r.filename)
      .field("source", r.source)
      .field("lines", r.lines)
      .field("inserted", r.inserted)
      .field("matched", r.matched)
      .field("duplicate", r.duplicate)
      .field("created_at", r.created_at)
      .field("rolled_back_at", r.rolled_back_at)
      .field("account_id", r.account_id)
      .field("account_name", r.account_name)
      .end_object();
}

int imports_command(Context& ctx) {
  // Rows appear in list_imports' order. A blank filename shows as "(unnamed)", a missing account
  // as "(unknown)", and the rollback time as its first 16 characters.
  const auto records = ledger::list_imports(ctx.db());
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& r : records) write_import_record(w, r);
    w.end_array();
    return 0;
  }
  std::vector<TableRow> rows;
  for (const auto& r : records) {
    rows.push_back({std::to_string(r.id), r.filename.empty() ? "(unnamed)" : r.filename, r.source,
                    std::to_string(r.lines), std::to_string(r.inserted), std::to_string(r.duplicate),
                    r.account_name.value_or("(unknown)"),
                    r.rolled_back_at ? r.rolled_back_at->substr(0, 16) : ""});
  }
  print_table(ctx.out,
              {{"ID", true},
               {"File"},
               {"Source"},
               {"Lines", true},
               {"In", true},
               {"Dup", true},
               {"Account"},
               {"Rolled back"}},
              rows);
  return 0;
}

int rollback_command(Context& ctx) {
  const std::int64_t id = parse_integer(ctx.inv.positionals.at(0), "IMPORT_ID");
  // The ledger's rollback neither refuses an unknown import nor one already
  // rolled back (it would stamp it again); the Import screen checks both
  // first, and so does this command.
  std::optional<ledger::ImportRecord> record;
  // Scans every import for the id. An unknown id and an import already rolled back are both
  // refused before rollback_import runs.
  for (auto& r : ledger::list_imports(ctx.db())) {
    if (r.id == id) record = std::move(r);
  }
  if (!record) throw ledger::Error("no import with id " + std::to_string(id));
  if (record->rolled_back_at) throw ledger::Error("That import has already been rolled back.");
  // The command reports the count rollback_import returns.
  const std::int64_t count = ledger::rollback_import(ctx.db(), id);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("import_id", id).field("voided", count).end_object();
    return 0;
  }
  ctx.out << "Rolled back " << count << " transaction(s) from "
          << (record->filename.empty() ? std::string("that import") : record->filename)
          << " — they are voided, not deleted.\n";
  return 0;
}

// Returns an empty name both for no category and for an id that get_category does not find.
std::string category_name(ledger::Db& db, const std::optional<std::int64_t>& id) {
  if (!id) return "";
  const auto c = ledger::get_category(db, *id);
  return c ? c->name : "";
}

// category_name is null when the rule has no category, but an empty string when the category id no
// longer resolves.
void write_rule(json::Writer& w, ledger::Db& db, const ledger::ImportRule& r) {
  w.begin_object()
      .field("id", r.id)
      .field("match_field", r.match_field)
      .field("match_text", r.match_text)
      .field("category_id", r.category_id)
      .field("category_name", r.category_id ? std::optional<std::string>(category_name(db, r.category_id))
                                            : std::optional<std::string>())
      .field("payee_id", r.payee_id)
      .field("priority", r.priority)
      .end_object();
}

int add_rule_command(Context& ctx) {
  auto& db = ctx.db();
  ledger::AddRuleOptions options;
  // --field and --priority override the defaults only when given. A missing --category reaches
  // category_id_for as an empty string.
  if (const auto field = ctx.inv.value("field")) options.match_field = *field;
  if (const auto priority = ctx.inv.value("priority"))
    options.priority = parse_integer(*priority, "--priority");
  const auto category_id = category_id_for(db, ctx.inv.value("category").value_or(""));
  const std::int64_t id = ledger::add_rule(db, ctx.inv.positionals.at(0), category_id, options);
  // The new rule is found again by its id in list_rules so the output shows it as stored. If the
  // id is not in the list, nothing is printed.
  for (const auto& r : ledger::list_rules(db)) {
    if (r.id != id) continue;
    if (ctx.json()) {
      json::Writer w(ctx.out);
      write_rule(w, db, r);
    } else {
      ctx.out << "Added rule #" << id << ": " << r.match_field << " contains " << hb::quoted(r.match_text)
              << " → " << (r.category_id ? category_name(db, r.category_id) : std::string("no category"))
              << ".\n";
    }
  }
  return 0;
}

int rules_command(Context& ctx) {
  auto& db = ctx.db();
  // Both outputs keep list_rules' order.
  const auto rules = ledger::list_rules(db);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& r : rules) write_rule(w, db, r);
    w.end_array();
    return 0;
  }
  std::vector<TableRow> rows;
  for (const auto& r : rules) {
    rows.push_back({std::to_string(r.id), r.match_field, r.match_text, category_name(db, r.category_id),
                    std::to_string(r.priority)});
  }
  print_table(ctx.out, {{"ID", true}, {"Field"}, {"Contains"}, {"Category"}, {"Priority", true}}, rows);
  return 0;
}

int delete_rule_command(Context& ctx) {
  auto& db = ctx.db();
  const std::int64_t id = parse_integer(ctx.inv.positionals.at(0), "ID");
  bool existed = false;
  // Whether the rule existed is read before delete_rule is called, which happens in either case.
  // An unknown id is reported as "deleted": false, not as an error.
  for (const auto& r : ledger::list_rules(db)) existed = existed || r.id == id;
  ledger::delete_rule(db, id);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("id", id).field("deleted", existed).end_object();
    return 0;
  }
  ctx.out << (existed ? "Deleted rule #" + std::to_string(id) + ".\n"
                      : "There was no rule #" + std::to_string(id) + "; nothing deleted.\n");
  return 0;
}

// Option specs shared by parse-csv, preview and import, so each option reads the same in their
// help.
const OptionSpec FLIP = {"flip", "", false, "flip the sign of every amount in the file"};
const OptionSpec STATEMENT = {
    "statement", "N", false,
    "OFX/QIF: the statement or account of the file to read (default 1; see statements)"};
const OptionSpec MONTH_FIRST = {"month-first", "", false,
                                "QIF: read dates month first when the file's own dates cannot tell"};
const OptionSpec NO_RULES = {"no-rules", "", false, "do not apply the auto-categorisation rules"};

}  // namespace

// Registers the import and rule commands. preview and import share FLIP, NO_RULES, STATEMENT and
// MONTH_FIRST, and import adds --agree-balance and the repeatable --allow.
void add_import_commands(std::vector<Command>& commands) {
  commands.push_back(
      {{"parse-csv",
        {"FILE"},
        {FLIP},
        "Print a bank statement as the importer reads it (JSON only): the column mapping and,\n"
        "per row, its record number, date, amount in pence, payee name and memo."},
       false,
       false,
       parse_csv_command});
  commands.push_back({{"preview",
                       {"ACCOUNT", "FILE"},
                       {FLIP, NO_RULES, STATEMENT, MONTH_FIRST},
                       "Show what importing FILE (CSV, OFX, QFX or QIF) into ACCOUNT would do, writing "
                       "nothing. With --json: all of it,\n"
                       "every planned row and the fingerprints that --allow takes."},
                      false,
                      true,
                      preview_command});
  commands.push_back({{"import",
                       {"ACCOUNT", "FILE"},
                       {FLIP,
                        NO_RULES,
                        STATEMENT,
                        MONTH_FIRST,
                        {"agree-balance", "", false,
                         "set the opening balance so the ledger agrees with the bank's balance in the file"},
                        {"allow", "FINGERPRINT_JSON", true,
                         "let one duplicate through (its fingerprint as preview shows it)"}},
                       "Import a bank statement (CSV, OFX, QFX or QIF) into an account; rows already in "
                       "the\nledger are skipped."},
                      true,
                      true,
                      import_command});
  commands.push_back({{"imports", {}, {}, "List the imports, newest first."}, false, true, imports_command});
  commands.push_back(
      {{"rollback", {"IMPORT_ID"}, {}, "Roll back an import: its rows are voided, never deleted."},
       true,
       true,
       rollback_command});
  commands.push_back({{"add-rule",
                       {"TEXT"},
                       {{"field", "memo|payee", false, "the cell the text is looked for in (default memo)"},
                        {"category", "C", false, "the category a matching row gets"},
                        {"priority", "N", false, "higher priorities are tried first (default 0)"}},
                       "Add an auto-categorisation rule for statement imports."},
                      true,
                      true,
                      add_rule_command});
  commands.push_back({{"rules", {}, {}, "List the auto-categorisation rules in the order they are tried."},
                      false,
                      true,
                      rules_command});
  commands.push_back(
      {{"delete-rule", {"ID"}, {}, "Delete an auto-categorisation rule."}, true, true, delete_rule_command});
}

}  // namespace hb::cli
