#pragma once
// The UK figures the tax-year reports use, one table per tax year (England,
// Wales and Northern Ireland). Every figure carries its status, so a screen
// can say which are law and which only announced; a later release changes
// this data, not the code that reads it.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/money.h"

namespace hb::ledger {

enum class RuleStatus { legislated, announced, unverified };

[[nodiscard]] std::string_view rule_status_text(RuleStatus status);

// An amount in pence, or a rate in basis points (2000 = 20%), with its status.
struct Rule {
  std::int64_t value = 0;
  RuleStatus status = RuleStatus::legislated;
};

struct TaxYearRules {
  int year = 0;  // the tax year's start year
  // ISAs
  Rule isa_overall;                       // pence, every adult ISA together
  Rule isa_lifetime;                      // pence, inside the overall limit
  Rule isa_junior;                        // pence per child
  std::optional<Rule> isa_cash_under_65;  // pence; absent before the cash limit starts
  Rule isa_cash_age;                      // years: the cash limit applies below this age on 6 April
  // Income tax
  Rule personal_allowance;    // pence
  Rule allowance_taper_from;  // pence of income above which the allowance falls by £1 per £2
  Rule basic_rate_band;       // pence
  Rule additional_rate_from;  // pence of income
  Rule basic_rate;            // basis points, main rates (Gift Aid relief)
  Rule higher_rate;
  Rule additional_rate;
  // Savings
  Rule psa_basic;  // pence
  Rule psa_higher;
  Rule psa_additional;
  Rule starting_rate_savings;  // pence
  Rule savings_basic_rate;     // basis points
  Rule savings_higher_rate;
  Rule savings_additional_rate;
  // Dividends
  Rule dividend_allowance;  // pence
  // Gift Aid: the rate a donation is grossed up at
  Rule gift_aid_rate;  // basis points
};

// Every tax year the table holds, oldest first.
[[nodiscard]] const std::vector<TaxYearRules>& tax_rules_table();

// The rules of a tax year; a year outside the table takes the nearest year's
// figures, and `carried` says so.
struct RulesForYear {
  const TaxYearRules* rules = nullptr;
  bool carried = false;  // the figures are another year's
};
[[nodiscard]] RulesForYear rules_for(int tax_year);

// One line of the table as Settings shows it.
struct RuleLine {
  std::string figure;
  std::string value;
  std::string status;
};
[[nodiscard]] std::vector<RuleLine> rule_lines(const TaxYearRules& rules);

// Basis points of an amount, rounded to the nearest penny (halves away from zero).
[[nodiscard]] Pence apply_rate(Pence amount, std::int64_t basis_points);

}  // namespace hb::ledger
