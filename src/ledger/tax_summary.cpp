/*
 * Assembles the tax-year summary as one flat list of lines, each tagged with its section. The
 * sections come in a fixed order: income by category, interest and dividends by account, ISA
 * subscriptions and allowances, savings allowance per person, Gift Aid, gifts, and last a note
 * when the year's rules were carried over. Each helper appends to the same vector, so the order of
 * calls in tax_summary is the order the lines appear. The savings figures are computed once and
 * feed both the per-account lines and the per-person allowance lines.
 */
#include "ledger/tax_summary.h"

#include "ledger/categories.h"
#include "ledger/household.h"
#include "ledger/period.h"
#include "ledger/reports.h"
#include "ledger/tax_gift_aid.h"
#include "ledger/tax_isa.h"
#include "ledger/tax_rules.h"
#include "ledger/tax_savings.h"

namespace hb::ledger {
namespace {

// Joins the notes with "; "; an empty list gives an empty string, and a single note comes back
// unchanged.
std::string join(const std::vector<std::string>& notes) {
  std::string text;
  for (const auto& note : notes) text += (text.empty() ? "" : "; ") + note;
  return text;
}

// Adds one line per income category, its category id looked up by name so the line can lead to its
// rows, then a total of all of them.
void income_section(Db& db, int year, std::vector<TaxSummaryLine>& lines) {
  const reports::DateWindow window{reports::tax_year_start(year), reports::tax_year_end(year)};
  Pence total = 0;
  for (const auto& line : reports::category_breakdown(db, "income", window)) {
    TaxSummaryLine out{"Income", line.name, line.amount_pence, "income category"};
    out.category_id = get_category_id_by_name(db, line.name);
    lines.push_back(std::move(out));
    total = add_pence(total, line.amount_pence);
  }
  lines.push_back({"Income", "Total income", total, "every income category, transfers left out"});
}

// Each account line carries its transaction ids; the two totals separate ISA accounts from taxable
// ones, and both are added even when zero.
void account_income(const std::string& section, const std::vector<AccountIncome>& list,
                    std::vector<TaxSummaryLine>& lines) {
  Pence taxable = 0;
  Pence isa = 0;
  for (const auto& line : list) {
    TaxSummaryLine out{section, line.account, line.amount, line.is_isa ? "ISA: tax free" : "taxable",
                       line.transaction_ids};
    out.account_id = line.account_id;
    lines.push_back(std::move(out));
    Pence& total = line.is_isa ? isa : taxable;
    total = add_pence(total, line.amount);
  }
  lines.push_back({section, "Taxable, all accounts", taxable, "accounts that are not ISAs"});
  lines.push_back({section, "In ISAs, all accounts", isa, "tax free"});
}

void isa_section(Db& db, int year, std::vector<TaxSummaryLine>& lines) {
  const IsaYear isa = isa_year(db, year);
  for (const auto& sub : isa.subscriptions) {
    std::string note = "new money paid in";
    if (sub.replaced > 0) note += "; " + pence_to_str(sub.replaced) + " put back after withdrawals left out";
    TaxSummaryLine out{
        "ISA subscriptions",
        sub.person + " \u2014 " + std::string(isa_type_label(sub.isa_type)) + " (" + sub.account + ")",
        sub.amount, note, sub.transaction_ids};
    out.account_id = sub.account_id;
    lines.push_back(std::move(out));
  }
  for (const auto& a : isa.allowances) {
    const std::string who = a.person + " \u2014 ";
    // A person with only a junior ISA and no adult subscriptions gets no adult allowance line;
    // anyone else gets one, even with nothing used.
    if (a.adult_used > 0 || !a.has_junior) {
      lines.push_back(
          {"ISA allowance", who + "allowance left", a.overall_left(),
           pence_to_str(a.overall_limit) + " less " + pence_to_str(a.adult_used) + " subscribed"});
    }
    // The Lifetime line appears only once a Lifetime ISA has been paid into this year. The cash
    // line appears only in a year whose rules have a cash limit, and cash_left() has a value
    // exactly when cash_limit does.
    if (a.lifetime_used > 0) {
      lines.push_back(
          {"ISA allowance", who + "Lifetime ISA left", a.lifetime_left(),
           pence_to_str(a.lifetime_limit) + " less " + pence_to_str(a.lifetime_used) + " subscribed"});
    }
    if (a.cash_limit) {
      lines.push_back({"ISA allowance", who + "cash ISA left", *a.cash_left(),
                       pence_to_str(*a.cash_limit) + " less " + pence_to_str(a.cash_used) + " subscribed"});
    }
    if (a.has_junior) {
      lines.push_back(
          {"ISA allowance", who + "Junior ISA left", a.junior_left(),
           pence_to_str(a.junior_limit) + " less " + pence_to_str(a.junior_used) + " paid in by everyone"});
    }
    // The notes follow the figures as lines without an amount.
    for (const auto& note : a.notes) lines.push_back({"ISA allowance", a.person, std::nullopt, note});
  }
}

void savings_section(const SavingsYear& savings, std::vector<TaxSummaryLine>& lines) {
  for (const auto& s : savings.people) {
    const std::string who = s.person + " \u2014 ";
    lines.push_back({"Savings allowance", who + "taxable interest", s.taxable_interest,
                     "interest on accounts they hold that are not ISAs; joint accounts shared equally"});
    lines.push_back({"Savings allowance", who + "received tax free", s.tax_free,
                     "allowance " + pence_to_str(s.psa) + " + starting rate " +
                         pence_to_str(s.starting_rate) + " + personal allowance unused " +
                         pence_to_str(s.personal_allowance_left)});
    lines.push_back({"Savings allowance", who + "left", s.left, join(s.notes)});
  }
  // Shown only when some taxable interest could not be shared among holders.
  if (savings.unassigned_interest != 0) {
    lines.push_back({"Savings allowance", "Interest on accounts nobody holds", savings.unassigned_interest,
                     "set each account's holders in Accounts to share it out"});
  }
}

void gift_aid_section(Db& db, int year, std::vector<TaxSummaryLine>& lines) {
  for (const auto& p : gift_aid_year(db, year)) {
    const std::string who = p.person + " \u2014 ";
    for (const auto& d : p.donations) {
      lines.push_back({"Gift Aid", who + d.date + " " + d.charity, d.net, "donation", {d.transaction_id}});
    }
    // ids collects every donation row, so the per-person total can be traced to the lines above
    // it.
    std::vector<std::int64_t> ids;
    for (const auto& d : p.donations) ids.push_back(d.transaction_id);
    lines.push_back({"Gift Aid", who + "donations", p.net, "for the tax return", ids});
    lines.push_back({"Gift Aid", who + "gross value", p.gross, "donations \u00f7 0.8"});
    lines.push_back({"Gift Aid", who + "charities reclaim", p.charity_claim, "25% of the donations"});
    // Relief gets a line only when person_id tests true; otherwise only the notes are shown, under
    // p.person.
    if (p.person_id) {
      lines.push_back({"Gift Aid", who + "relief to claim", p.relief, join(p.notes)});
    } else {
      lines.push_back({"Gift Aid", p.person, std::nullopt, join(p.notes)});
    }
  }
}

void gifts_section(Db& db, int year, std::vector<TaxSummaryLine>& lines) {
  Pence total = 0;
  for (const auto& g : gifts_in_year(db, year)) {
    lines.push_back({"Gifts",
                     g.date + " " + g.description,
                     g.amount,
                     g.exemption.empty() ? "no exemption recorded" : g.exemption,
                     {g.transaction_id}});
    total = add_pence(total, g.amount);
  }
  // The total line appears even when no gift was recorded, as zero.
  lines.push_back({"Gifts", "Total gifts", total, "transactions tagged as gifts"});
}

}  // namespace

TaxSummary tax_summary(Db& db, int tax_year) {
  TaxSummary summary;
  summary.tax_year = tax_year;
  summary.title = tax_year_title(tax_year);
  income_section(db, tax_year, summary.lines);
  // Computed once here, then used by the Interest, Dividends and Savings allowance sections.
  const SavingsYear savings = savings_year(db, tax_year);
  account_income("Interest", savings.interest, summary.lines);
  account_income("Dividends", savings.dividends, summary.lines);
  isa_section(db, tax_year, summary.lines);
  savings_section(savings, summary.lines);
  gift_aid_section(db, tax_year, summary.lines);
  gifts_section(db, tax_year, summary.lines);
  // Added last, and only when the year was outside the table and took another year's figures.
  if (const auto rules = rules_for(tax_year); rules.carried) {
    summary.lines.push_back({"Rules", "Figures used", std::nullopt,
                             tax_year_label(tax_year) + " is not in the rules table; the limits of " +
                                 tax_year_label(rules.rules->year) + " are used"});
  }
  return summary;
}

}  // namespace hb::ledger
