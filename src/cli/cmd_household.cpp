// people, add-person, edit-person, set-holders, set-isa, isa-allowance: the
// household behind the per-person tax figures.
#include "cli/app.h"
#include "cli/isa_warning.h"
#include "cli/json.h"
#include "cli/table.h"
#include "ledger/clock.h"
#include "ledger/dates.h"
#include "ledger/error.h"
#include "ledger/household.h"
#include "ledger/period.h"
#include "ledger/quote.h"
#include "ledger/reports.h"
#include "ledger/tax_isa.h"
#include "ledger/trim.h"

namespace hb::cli {

// Prints each warning from isa_payment_warnings to the error stream with the CLI's warning prefix;
// it refuses nothing itself. A payment whose date is not an ISO date gets no warnings here, so the
// write that follows reports the bad date in its own message.
void warn_isa_payment(Context& ctx, const ledger::IsaPayment& payment) {
  if (!dates::is_iso_date(payment.date)) return;  // the write refuses it in its own words
  for (const auto& warning : ledger::isa_payment_warnings(ctx.db(), payment)) {
    ctx.err << "hearthbook-cli: warning: " << warning << "\n";
  }
}

namespace {

// Turns a failed lookup into a ledger::Error that quotes the trimmed name. Every command here that
// takes a person by name refuses an unknown one in these same words.
ledger::Person require_person(ledger::Db& db, std::string_view name) {
  const auto person = ledger::find_person(db, name);
  if (!person) throw ledger::Error("no person named " + hb::quoted(ledger::detail::trim(name)));
  return *person;
}

// The fields of a person as given, on top of `base`.
ledger::PersonFields fields_from(Context& ctx, ledger::PersonFields base) {
  // Only options actually given overwrite `base`. So add-person starts from empty fields, while
  // edit-person keeps every field it is not told about. The band is trimmed; the birth date is
  // passed on as typed.
  if (const auto born = ctx.inv.value("born")) base.date_of_birth = *born;
  if (const auto band = ctx.inv.value("band")) base.tax_band = ledger::detail::trim(*band);
  if (const auto income = ctx.inv.value("other-income")) {
    // A blank --other-income, even after trimming, clears the stored figure instead of being
    // parsed; for example --other-income "" leaves other_income_pence empty. Any other text must
    // parse as money, and parse errors are prefixed "Other income: ".
    if (ledger::detail::trim(*income).empty()) {
      base.other_income_pence.reset();
    } else {
      base.other_income_pence = parse_money(*income, "Other income: ");
    }
  }
  return base;
}

int people_command(Context& ctx) {
  // The people list feeds both outputs. JSON hands each optional field to the writer as it is,
  // while the table shows a missing birth date or income as an empty cell.
  const auto people = ledger::list_people(ctx.db());
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_array();
    for (const auto& p : people) {
      w.begin_object()
          .field("id", p.id)
          .field("name", p.name)
          .field("date_of_birth", p.date_of_birth)
          .field("tax_band", p.tax_band)
          .field("other_income_pence", p.other_income_pence)
          .end_object();
    }
    w.end_array();
    return 0;
  }
  std::vector<TableRow> rows;
  for (const auto& p : people) {
    rows.push_back({p.name, p.date_of_birth.value_or(""), p.tax_band,
                    p.other_income_pence ? money(*p.other_income_pence) : std::string()});
  }
  print_table(ctx.out, {{"Name"}, {"Born"}, {"Tax band"}, {"Other income", true}}, rows);
  return 0;
}

int add_person_command(Context& ctx) {
  // The name comes from the positional argument and is set after the options are read, because
  // PERSON_OPTIONS has no name option for add-person.
  ledger::PersonFields fields = fields_from(ctx, {});
  fields.name = ctx.inv.positionals.at(0);
  const auto id = ledger::add_person(ctx.db(), fields);
  // The confirmation reads the name back from the stored row by the new id, so it shows the name
  // as add_person saved it, not the raw argument.
  ctx.out << "Added " << hb::quoted(ledger::get_person(ctx.db(), id)->name) << " to the household.\n";
  return 0;
}

int edit_person_command(Context& ctx) {
  const ledger::Person person = require_person(ctx.db(), ctx.inv.positionals.at(0));
  // The fields start as the person's current values, so edit-person with no options saves the
  // person unchanged. --name is applied last and exists only in edit-person's options.
  ledger::PersonFields fields =
      fields_from(ctx, {person.name, person.date_of_birth, person.tax_band, person.other_income_pence});
  if (const auto name = ctx.inv.value("name")) fields.name = *name;
  ledger::edit_person(ctx.db(), person.id, fields);
  ctx.out << "Saved " << hb::quoted(ledger::get_person(ctx.db(), person.id)->name) << ".\n";
  return 0;
}

int set_holders_command(Context& ctx) {
  auto& db = ctx.db();
  const std::int64_t account = account_id_for(db, ctx.inv.positionals.at(0));
  std::vector<std::int64_t> ids;
  // Every --person is looked up before anything is written, so one unknown name refuses the whole
  // command and leaves the holders as they were. With no --person the list is empty, and the
  // message then says the account has no holders.
  for (const auto& name : ctx.inv.all("person")) ids.push_back(require_person(db, name).id);
  ledger::set_account_holders(db, account, ids);
  ctx.out << (ids.empty() ? "The account has no holders now.\n"
                          : "The account has " + std::to_string(ids.size()) + " holder(s).\n");
  return 0;
}

int set_isa_command(Context& ctx) {
  auto& db = ctx.db();
  const std::int64_t account = account_id_for(db, ctx.inv.positionals.at(0));
  // --clear takes precedence: it removes the ISA details and returns before --type and --person
  // are looked at.
  if (ctx.inv.flag("clear")) {
    ledger::set_isa_details(db, account, std::nullopt);
    ctx.out << "The account is no longer an ISA.\n";
    return 0;
  }
  const auto type_text = ctx.inv.value("type");
  const auto person_name = ctx.inv.value("person");
  // When not clearing, both options are required. The type must be one isa_type_code recognises
  // and the person must exist, and each check runs before set_isa_details is called.
  if (!type_text || !person_name) throw UsageError("an ISA needs --type and --person (or --clear)");
  const auto type = ledger::isa_type_code(*type_text);
  if (!type) throw ledger::Error("unknown ISA type: " + hb::quoted(*type_text));
  const ledger::Person person = require_person(db, *person_name);
  ledger::set_isa_details(
      db, account, ledger::IsaDetails{account, std::string(*type), ctx.inv.flag("flexible"), person.id});
  ctx.out << "The account is " << person.name << "'s " << ledger::isa_type_label(*type)
          << (ctx.inv.flag("flexible") ? " (flexible)" : "") << ".\n";
  return 0;
}

int isa_allowance_command(Context& ctx) {
  // An explicit --tax-year goes through require_tax_year. Without it, the tax year that contains
  // the clock's current date is used.
  const int year = ctx.inv.value("tax-year") ? ledger::require_tax_year(*ctx.inv.value("tax-year"))
                                             : ledger::reports::tax_year_of(clock::today());
  const ledger::IsaYear isa = ledger::isa_year(ctx.db(), year);
  if (ctx.json()) {
    json::Writer w(ctx.out);
    w.begin_object().field("tax_year", year).key("people").begin_array();
    // In JSON, junior_left_pence is null for a person with no junior ISA rather than zero, and
    // cash_left() is written as it comes.
    for (const auto& a : isa.allowances) {
      w.begin_object()
          .field("person", a.person)
          .field("subscribed_pence", a.adult_used)
          .field("allowance_left_pence", a.overall_left())
          .field("lifetime_left_pence", a.lifetime_left())
          .field("cash_left_pence", a.cash_left())
          .field("junior_left_pence", a.has_junior ? std::optional<Pence>(a.junior_left()) : std::nullopt)
          .key("notes")
          .begin_array();
      for (const auto& note : a.notes) w.value(note);
      w.end_array().end_object();
    }
    w.end_array().end_object();
    return 0;
  }
  ctx.out << "ISA allowance " << ledger::tax_year_title(year) << "\n\n";
  std::vector<TableRow> rows;
  for (const auto& a : isa.allowances) {
    // The table leaves Cash left empty when the person has no cash limit, and Junior left empty
    // when they have no junior ISA.
    rows.push_back({a.person, money(a.adult_used), money(a.overall_left()), money(a.lifetime_left()),
                    a.cash_limit ? money(*a.cash_left()) : std::string(),
                    a.has_junior ? money(a.junior_left()) : std::string()});
  }
  print_table(ctx.out,
              {{"Person"},
               {"Subscribed", true},
               {"Left", true},
               {"Lifetime left", true},
               {"Cash left", true},
               {"Junior left", true}},
              rows);
  // Notes follow the table, one per line, taking each person's notes in turn in the order isa_year
  // listed them.
  for (const auto& a : isa.allowances) {
    for (const auto& note : a.notes) ctx.out << "\n" << note;
  }
  ctx.out << "\n";
  return 0;
}

// Shared by add-person as is; edit-person copies the list and appends --name.
const std::vector<OptionSpec> PERSON_OPTIONS = {
    {"born", "YYYY-MM-DD", false, "date of birth (for the cash ISA limit by age)"},
    {"band", "BAND", false,
     "basic, higher or additional: the Personal Savings Allowance and Gift Aid relief"},
    {"other-income", "AMOUNT", false, "estimated yearly income other than savings (for the starting rate)"},
};

}  // namespace

// Registers the household commands. edit-person gets its own copy of the person options with
// --name added, so add-person's list stays without it.
void add_household_commands(std::vector<Command>& commands) {
  commands.push_back({{"people", {}, {}, "List the people of the household."}, false, true, people_command});
  commands.push_back({{"add-person", {"NAME"}, PERSON_OPTIONS, "Add a person to the household."},
                      true,
                      true,
                      add_person_command});
  auto edit_options = PERSON_OPTIONS;
  edit_options.push_back({"name", "NAME", false, "a new name"});
  commands.push_back({{"edit-person", {"NAME"}, edit_options, "Change a person's details."},
                      true,
                      true,
                      edit_person_command});
  // --person may be repeated; set_holders_command reads every occurrence, and giving none clears
  // the holders.
  commands.push_back(
      {{"set-holders",
        {"ACCOUNT"},
        {{"person", "NAME", true, "a holder (repeat it for a joint account; none clears them)"}},
        "Say whose an account is; a joint account's interest is shared equally."},
       true,
       true,
       set_holders_command});
  commands.push_back(
      {{"set-isa",
        {"ACCOUNT"},
        {{"type", "TYPE", false, "cash, stocks_shares, lifetime, innovative_finance or junior"},
         {"person", "NAME", false, "whose ISA it is (a junior ISA's child)"},
         {"flexible", "", false, "money taken out may be put back in the same tax year"},
         {"clear", "", false, "the account is not an ISA"}},
        "Record an account's ISA details."},
       true,
       true,
       set_isa_command});
  commands.push_back({{"isa-allowance",
                       {},
                       {{"tax-year", "Y", false, "the tax year (default: this one), e.g. 2025/26"}},
                       "What each person has paid into ISAs in a tax year and what is left of each limit."},
                      false,
                      true,
                      isa_allowance_command});
}

}  // namespace hb::cli
