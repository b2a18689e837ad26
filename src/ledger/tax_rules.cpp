/*
 * Builds the tax figures year by year, each table a copy of the year before with only its changes
 * applied, and serves them three ways. rules_for picks a year's table and falls back to the first
 * or last entry. rule_lines turns a table into labelled text lines, each with its figure's status.
 * apply_rate applies a basis-point rate to a pence amount and rounds the result. The table is
 * built once, on the first call to tax_rules_table, and lives until the program ends, so the
 * pointers rules_for hands out stay valid.
 */
#include "ledger/tax_rules.h"

#include <cstdio>

namespace hb::ledger {
namespace {

// These short aliases keep each figure below to one line; each is the status that figure is tagged
// with.
constexpr RuleStatus L = RuleStatus::legislated;
constexpr RuleStatus A = RuleStatus::announced;
constexpr RuleStatus U = RuleStatus::unverified;

// Converts whole pounds to pence: pounds(20000) is 2000000.
constexpr Pence pounds(std::int64_t whole) { return whole * 100; }

TaxYearRules year_2025() {
  TaxYearRules r;
  r.year = 2025;
  r.isa_overall = {pounds(20000), L};
  r.isa_lifetime = {pounds(4000), L};
  r.isa_junior = {pounds(9000), L};
  r.isa_cash_under_65 = std::nullopt;
  r.isa_cash_age = {65, A};
  r.personal_allowance = {pounds(12570), L};
  r.allowance_taper_from = {pounds(100000), L};
  r.basic_rate_band = {pounds(37700), L};
  r.additional_rate_from = {pounds(125140), L};
  r.basic_rate = {2000, L};
  r.higher_rate = {4000, L};
  r.additional_rate = {4500, L};
  r.psa_basic = {pounds(1000), L};
  r.psa_higher = {pounds(500), L};
  r.psa_additional = {0, L};
  r.starting_rate_savings = {pounds(5000), L};
  r.savings_basic_rate = {2000, L};
  r.savings_higher_rate = {4000, L};
  r.savings_additional_rate = {4500, L};
  r.dividend_allowance = {pounds(500), L};
  r.gift_aid_rate = {2000, L};
  return r;
}

TaxYearRules year_2026() {
  TaxYearRules r = year_2025();
  r.year = 2026;
  return r;
}

// Announced in November 2025; no enacted text found for the ISA, savings-rate
// and later-year figures.
TaxYearRules year_2027() {
  // Starts from 2026 so only the differences are written: the ISA limits keep their values but
  // change status, the cash limit gains a value, and the savings rates change.
  TaxYearRules r = year_2026();
  r.year = 2027;
  r.isa_overall.status = A;
  r.isa_lifetime.status = A;
  r.isa_junior.status = A;
  r.isa_cash_under_65 = Rule{pounds(12000), A};
  r.isa_cash_age = {65, U};
  r.psa_basic.status = U;
  r.psa_higher.status = U;
  r.psa_additional.status = U;
  r.starting_rate_savings.status = U;
  r.savings_basic_rate = {2200, A};
  r.savings_higher_rate = {4200, A};
  r.savings_additional_rate = {4700, A};
  r.dividend_allowance.status = U;
  return r;
}

std::string money_text(Pence pence) { return pence_to_str(pence); }

// 2000 prints as "20%" and 2250 as "22.50%"; a fraction always shows two digits.
std::string rate_text(std::int64_t basis_points) {
  char text[32];
  if (basis_points % 100 == 0) {
    std::snprintf(text, sizeof text, "%lld%%", static_cast<long long>(basis_points / 100));
  } else {
    std::snprintf(text, sizeof text, "%lld.%02lld%%", static_cast<long long>(basis_points / 100),
                  static_cast<long long>(basis_points % 100));
  }
  return text;
}

}  // namespace

std::string_view rule_status_text(RuleStatus status) {
  switch (status) {
    case RuleStatus::legislated:
      return "law";
    case RuleStatus::announced:
      return "announced, not yet law";
    case RuleStatus::unverified:
      return "unconfirmed";
  }
  return "";
}

// A function-local static is initialised once, on first use, even if the first calls race.
const std::vector<TaxYearRules>& tax_rules_table() {
  static const std::vector<TaxYearRules> table{year_2025(), year_2026(), year_2027()};
  return table;
}

// With the 2025 to 2027 entries, 2024 gets 2025 with carried set, 2026 is found exactly, and 2030
// falls through to 2027, also with carried set. front() and back() rely on the table never being
// empty.
RulesForYear rules_for(int tax_year) {
  const auto& table = tax_rules_table();
  if (tax_year < table.front().year) return {&table.front(), true};
  for (const auto& rules : table) {
    if (rules.year == tax_year) return {&rules, false};
  }
  return {&table.back(), true};
}

std::vector<RuleLine> rule_lines(const TaxYearRules& r) {
  std::vector<RuleLine> lines;
  const auto money = [&](std::string figure, const Rule& rule) {
    lines.push_back({std::move(figure), money_text(rule.value), std::string(rule_status_text(rule.status))});
  };
  const auto rate = [&](std::string figure, const Rule& rule) {
    lines.push_back({std::move(figure), rate_text(rule.value), std::string(rule_status_text(rule.status))});
  };
  money("ISA allowance (all adult ISAs)", r.isa_overall);
  money("Lifetime ISA (inside the allowance)", r.isa_lifetime);
  money("Junior ISA, per child", r.isa_junior);
  if (r.isa_cash_under_65) {
    money("Cash ISA limit under age " + std::to_string(r.isa_cash_age.value), *r.isa_cash_under_65);
  } else {
    // With no cash limit, this line's status is written as law outright instead of coming from a
    // Rule.
    lines.push_back({"Cash ISA limit", "the whole allowance", "law"});
  }
  money("Personal allowance", r.personal_allowance);
  money("Personal allowance falls £1 per £2 above", r.allowance_taper_from);
  money("Basic-rate band", r.basic_rate_band);
  money("Additional rate from", r.additional_rate_from);
  rate("Income tax basic rate", r.basic_rate);
  rate("Income tax higher rate", r.higher_rate);
  rate("Income tax additional rate", r.additional_rate);
  money("Personal Savings Allowance, basic rate", r.psa_basic);
  money("Personal Savings Allowance, higher rate", r.psa_higher);
  money("Personal Savings Allowance, additional rate", r.psa_additional);
  money("Starting rate for savings", r.starting_rate_savings);
  rate("Savings basic rate", r.savings_basic_rate);
  rate("Savings higher rate", r.savings_higher_rate);
  rate("Savings additional rate", r.savings_additional_rate);
  money("Dividend allowance", r.dividend_allowance);
  rate("Gift Aid: basic rate a donation is grossed up at", r.gift_aid_rate);
  return lines;
}

Pence apply_rate(Pence amount, std::int64_t basis_points) {
  // Amounts are bounded far below the range where this product could overflow.
  const std::int64_t scaled = amount * basis_points;
  const std::int64_t whole = scaled / 10000;
  const std::int64_t rest = scaled % 10000;
  // Example: 1234 pence at 2000 gives scaled 2468000, whole 246 and rest 8000, so 247; -1234 gives
  // rest -8000 and so -247. Integer division truncates toward zero and the remainder keeps the
  // sign, so both tests are needed to round halves away from zero.
  if (rest >= 5000) return whole + 1;
  if (rest <= -5000) return whole - 1;
  return whole;
}

}  // namespace hb::ledger
