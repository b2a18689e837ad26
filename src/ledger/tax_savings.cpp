/*
 * Gathers the tax year's interest and dividends per account from one query, then sets each
 * household member's taxable share of the interest against what they can receive tax free. Query
 * rows go through add_line into either the interest list or the dividend list. Taxable interest is
 * then divided among each account's holders with equal_shares. Each person's allowance comes from
 * the year's rules, their band and their other-income estimate, and interest on accounts with no
 * holders is kept as one unassigned total.
 */
#include "ledger/tax_savings.h"

#include <algorithm>
#include <map>

#include "ledger/household.h"
#include "ledger/period.h"
#include "ledger/reports.h"
#include "ledger/tax_rules.h"

namespace hb::ledger {
namespace {

// Interest and dividend lines of the tax year, in the held frame, mirror legs
// left out and split rows counted through their parts.
constexpr const char* INCOME_LINES = R"sql(
  WITH lines AS (
    SELECT t.id AS id, t.account_id AS account_id, t.category_id AS category_id,
           CASE WHEN a.is_liability = 1 THEN -t.amount_pence ELSE t.amount_pence END AS value
    FROM transactions t JOIN accounts a ON a.id = t.account_id
    WHERE t.date >= :start AND t.date <= :end AND t.status = 'normal' AND t.category_id IS NOT NULL
      AND (t.transfer_id IS NULL OR t.transfer_id = t.id)
      AND NOT EXISTS (SELECT 1 FROM tx_splits s WHERE s.transaction_id = t.id)
    UNION ALL
    SELECT t.id, t.account_id, s.category_id,
           CASE WHEN a.is_liability = 1 THEN -s.amount_pence ELSE s.amount_pence END
    FROM transactions t JOIN accounts a ON a.id = t.account_id JOIN tx_splits s ON s.transaction_id = t.id
    WHERE t.date >= :start AND t.date <= :end AND t.status = 'normal'
      AND (t.transfer_id IS NULL OR t.transfer_id = t.id)
  )
  SELECT l.id AS id, l.account_id AS account_id, a.name AS account, l.value AS value,
         (SELECT 1 FROM account_isa i WHERE i.account_id = l.account_id) IS NOT NULL AS is_isa,
         CASE WHEN c.name COLLATE NOCASE = 'Interest' OR p.name COLLATE NOCASE = 'Interest' THEN 'interest'
              ELSE 'dividend' END AS class
  FROM lines l
  JOIN accounts a ON a.id = l.account_id
  JOIN categories c ON c.id = l.category_id
  LEFT JOIN categories p ON p.id = c.parent_id
  WHERE c.kind = 'income'
    AND (c.name COLLATE NOCASE IN ('Interest', 'Dividends', 'Dividend')
         OR p.name COLLATE NOCASE IN ('Interest', 'Dividends', 'Dividend'))
  ORDER BY a.name COLLATE NOCASE, l.account_id, l.id
)sql";

// Finds the account by linear search and appends a new account at the end, so the lists keep the
// query's order. A split row gives one query row per matching part, all with the same id. Those
// rows sit next to each other because the query orders by id within an account, so comparing with
// the last stored id records each row once.
void add_line(std::vector<AccountIncome>& list, std::int64_t account_id, const std::string& account,
              bool is_isa, Pence value, std::int64_t id) {
  auto found = std::find_if(list.begin(), list.end(),
                            [&](const AccountIncome& line) { return line.account_id == account_id; });
  if (found == list.end()) {
    list.push_back({account_id, account, is_isa, 0, {}});
    found = list.end() - 1;
  }
  found->amount = add_pence(found->amount, value);
  if (found->transaction_ids.empty() || found->transaction_ids.back() != id)
    found->transaction_ids.push_back(id);
}

// Any other band code, empty or unknown included, gets the basic-rate allowance.
Pence psa_for(const TaxYearRules& rules, const std::string& band) {
  if (band == "additional") return rules.psa_additional.value;
  if (band == "higher") return rules.psa_higher.value;
  return rules.psa_basic.value;
}

// Falls back to the raw code when TAX_BANDS has no such entry.
std::string band_label(const std::string& band) {
  for (const auto& b : TAX_BANDS) {
    if (b.code == band) return std::string(b.label);
  }
  return band;
}

}  // namespace

// Example: 100 among 3 gives base 33 and rest 1, so [34, 33, 33]. -100 gives base -33, since
// division truncates toward zero, then rest -1 and [-34, -33, -33]. The rest is always smaller
// than the holder count, so the loop stays in range and the shares sum back to the amount.
std::vector<Pence> equal_shares(Pence amount, std::size_t holders) {
  if (holders == 0) return {};
  const auto n = static_cast<Pence>(holders);
  const Pence base = amount / n;
  Pence rest = amount - base * n;  // same sign as amount, smaller than n
  std::vector<Pence> shares(holders, base);
  for (std::size_t i = 0; rest != 0; ++i) {
    shares[i] += rest > 0 ? 1 : -1;
    rest += rest > 0 ? -1 : 1;
  }
  return shares;
}

SavingsYear savings_year(Db& db, int tax_year) {
  SavingsYear year;
  {
    SQLite::Statement st(db, INCOME_LINES);
    st.bind(":start", reports::tax_year_start(tax_year));
    st.bind(":end", reports::tax_year_end(tax_year));
    while (st.executeStep()) {
      const bool interest = st.getColumn("class").getString() == "interest";
      add_line(interest ? year.interest : year.dividends, st.getColumn("account_id").getInt64(),
               st.getColumn("account").getString(), st.getColumn("is_isa").getInt() != 0,
               st.getColumn("value").getInt64(), st.getColumn("id").getInt64());
    }
  }

  // rules_for always points at a table entry, even for a year outside the table.
  const TaxYearRules& rules = *rules_for(tax_year).rules;
  const std::vector<Person> people = list_people(db);
  std::map<std::int64_t, Pence> interest_of;
  for (const auto& line : year.interest) {
    // ISA interest is tax free, so it is not shared out or counted against anyone's allowance.
    if (line.is_isa) continue;
    const auto holders = effective_holders(db, line.account_id);
    if (holders.empty()) {
      year.unassigned_interest = add_pence(year.unassigned_interest, line.amount);
      continue;
    }
    const auto shares = equal_shares(line.amount, holders.size());
    // The first holder in effective_holders' order takes any odd pennies.
    for (std::size_t i = 0; i < holders.size(); ++i) interest_of[holders[i]] += shares[i];
  }

  const Pence higher_from = rules.personal_allowance.value + rules.basic_rate_band.value;
  for (const auto& person : people) {
    SavingsAllowance s;
    s.person_id = person.id;
    s.person = person.name;
    s.tax_band = person.tax_band;
    // operator[] gives 0 to anyone with no taxable interest; people that list_people does not
    // return get no entry.
    s.taxable_interest = interest_of[person.id];
    s.other_income = person.other_income_pence;
    s.psa = psa_for(rules, person.tax_band);
    s.notes.push_back("Personal Savings Allowance " + pence_to_str(s.psa) + " for the " +
                      band_label(person.tax_band) + " band chosen in Settings");
    if (person.other_income_pence) {
      const Pence other = *person.other_income_pence;
      // Above the taper point the personal allowance falls by £1 for every £2.
      const Pence income = add_pence(other, std::max<Pence>(0, s.taxable_interest));
      // Example with the 2025 figures: other income of £15,000 and no interest stays below the
      // £100,000 taper point, so the taper is 0, the allowance is £12,570 and
      // personal_allowance_left is 0. The starting rate is £5,000 less the £2,430 above the
      // allowance, which is £2,570. Negative interest does not lower income, and each figure is
      // floored at 0.
      const Pence taper = std::max<Pence>(0, (income - rules.allowance_taper_from.value) / 2);
      const Pence allowance = std::max<Pence>(0, rules.personal_allowance.value - taper);
      s.personal_allowance_left = std::max<Pence>(0, allowance - other);
      s.starting_rate =
          std::max<Pence>(0, rules.starting_rate_savings.value - std::max<Pence>(0, other - allowance));
      s.notes.push_back("Starting rate for savings " + pence_to_str(s.starting_rate) + ": " +
                        pence_to_str(rules.starting_rate_savings.value) + " less other income of " +
                        pence_to_str(other) + " above the personal allowance of " + pence_to_str(allowance));
      // Only a basic-band person is warned; the figures still use the band set in Settings, and
      // this threshold ignores any taper.
      if (person.tax_band == "basic" && income > higher_from) {
        s.notes.push_back("Interest takes " + person.name + "'s income to " + pence_to_str(income) +
                          ", over the higher-rate threshold of " + pence_to_str(higher_from) +
                          ": the allowance would be " + pence_to_str(rules.psa_higher.value));
      }
    } else {
      s.notes.push_back("Starting rate for savings not counted: no estimate of other income in Settings");
    }
    // Without an income estimate both other parts stay 0, so only the Personal Savings Allowance
    // counts.
    s.tax_free = s.personal_allowance_left + s.starting_rate + s.psa;
    s.left = s.tax_free - s.taxable_interest;
    if (s.left < 0) {
      s.notes.push_back("Taxable interest of " + pence_to_str(s.taxable_interest) + " is " +
                        pence_to_str(-s.left) + " over the " + pence_to_str(s.tax_free) +
                        " that can be received tax free");
    }
    year.people.push_back(std::move(s));
  }
  return year;
}

}  // namespace hb::ledger
