/*
 * Works out each ISA account's subscriptions for a tax year and each person's use of their
 * allowances, and warns before a payment that would take someone over a limit. isa_rows reads the
 * year's normal transactions on ISA accounts, together with their income-categorised part and the
 * other leg of any transfer. compute turns those rows into per-account IsaSubscription totals,
 * then into per-person IsaAllowance totals with notes checked against the year's rules. isa_year
 * runs these two on stored data. isa_payment_warnings runs compute twice, on the stored rows and
 * on rows with the payment added and any replaced transaction removed, and compares the two
 * results.
 */
#include "ledger/tax_isa.h"

#include <algorithm>
#include <map>

#include "ledger/categories.h"
#include "ledger/dates.h"
#include "ledger/household.h"
#include "ledger/period.h"
#include "ledger/reports.h"
#include "ledger/tax_rules.h"

namespace hb::ledger {
namespace {

struct IsaRow {
  std::int64_t id = 0;
  std::int64_t account_id = 0;
  std::string date;
  Pence value = 0;                                           // as stored: money in is positive
  Pence income_part = 0;                                     // the part categorised as income
  std::optional<std::int64_t> other_account = std::nullopt;  // a transfer's other leg
  std::optional<std::int64_t> transfer_id = std::nullopt;
};

struct IsaAccount {
  IsaDetails details;
  std::string name;
};

// Keyed by account id, with one entry for each account_isa row joined to its account.
std::map<std::int64_t, IsaAccount> isa_accounts(Db& db) {
  SQLite::Statement st(db,
                       "SELECT i.account_id, i.isa_type, i.is_flexible, i.person_id, a.name "
                       "FROM account_isa i JOIN accounts a ON a.id = i.account_id");
  std::map<std::int64_t, IsaAccount> map;
  while (st.executeStep()) {
    IsaAccount account{{st.getColumn(0).getInt64(), st.getColumn(1).getString(),
                        st.getColumn(2).getInt() != 0, st.getColumn(3).getInt64()},
                       st.getColumn(4).getString()};
    map.emplace(account.details.account_id, std::move(account));
  }
  return map;
}

// The normal rows of every ISA account in the tax year, each account's in date order.
std::vector<IsaRow> isa_rows(Db& db, int tax_year) {
  // income_part adds the whole amount when the transaction's own category is income, plus any
  // income splits. other_account finds the other row sharing transfer_id and is null for a
  // transaction that is not a transfer.
  SQLite::Statement st(db, R"sql(
    SELECT t.id AS id, t.account_id AS account_id, t.date AS date, t.amount_pence AS value,
           (CASE WHEN c.kind = 'income' THEN t.amount_pence ELSE 0 END)
             + COALESCE((SELECT SUM(s.amount_pence) FROM tx_splits s JOIN categories sc ON sc.id = s.category_id
                         WHERE s.transaction_id = t.id AND sc.kind = 'income'), 0) AS income_part,
           (SELECT o.account_id FROM transactions o
             WHERE t.transfer_id IS NOT NULL AND o.transfer_id = t.transfer_id AND o.id <> t.id) AS other_account,
           t.transfer_id AS transfer_id
    FROM account_isa i
    JOIN transactions t ON t.account_id = i.account_id
    LEFT JOIN categories c ON c.id = t.category_id
    WHERE t.status = 'normal' AND t.date >= :start AND t.date <= :end
    ORDER BY t.account_id, t.date, t.id)sql");
  st.bind(":start", reports::tax_year_start(tax_year));
  st.bind(":end", reports::tax_year_end(tax_year));
  std::vector<IsaRow> rows;
  while (st.executeStep()) {
    rows.push_back({st.getColumn("id").getInt64(), st.getColumn("account_id").getInt64(),
                    st.getColumn("date").getString(), st.getColumn("value").getInt64(),
                    st.getColumn("income_part").getInt64(), opt_int(st.getColumn("other_account")),
                    opt_int(st.getColumn("transfer_id"))});
  }
  return rows;
}

// Whole years of age on a day.
int age_on(const std::string& date_of_birth, const std::string& day) {
  const auto born = dates::parse_iso(date_of_birth);
  const auto on = dates::parse_iso(day);
  if (!born || !on) return 0;
  int age = on->year - born->year;
  if (on->month < born->month || (on->month == born->month && on->day < born->day)) --age;
  return age;
}

// The year's figures from its rows.
IsaYear compute(Db& db, int tax_year, std::vector<IsaRow> rows) {
  const auto accounts = isa_accounts(db);
  const TaxYearRules& rules = *rules_for(tax_year).rules;
  const std::string label = tax_year_label(tax_year);
  // The rows are sorted again because isa_payment_warnings appends its row at the end. The stable
  // sort puts that row after the stored rows of the same account and date.
  std::stable_sort(rows.begin(), rows.end(), [](const IsaRow& a, const IsaRow& b) {
    if (a.account_id != b.account_id) return a.account_id < b.account_id;
    return a.date < b.date;
  });

  std::map<std::int64_t, IsaSubscription> by_account;
  // Every ISA account gets an entry, so an account with nothing paid in still appears with zero.
  for (const auto& [id, account] : accounts) {
    IsaSubscription sub;
    sub.person_id = account.details.person_id;
    sub.isa_type = account.details.isa_type;
    sub.account_id = id;
    sub.account = account.name;
    by_account.emplace(id, std::move(sub));
  }
  // Withdrawn this year from a flexible ISA, and not yet put back.
  std::map<std::int64_t, Pence> replaceable;
  for (const auto& row : rows) {
    const auto found = accounts.find(row.account_id);
    if (found == accounts.end()) continue;
    const IsaDetails& isa = found->second.details;
    if (row.other_account) {
      const auto other = accounts.find(*row.other_account);
      // Moved between two ISAs of one person: a transfer, not a subscription.
      if (other != accounts.end() && other->second.details.person_id == isa.person_id) continue;
    }
    IsaSubscription& sub = by_account[row.account_id];
    // Only withdrawals from a flexible ISA can be put back; other withdrawals are ignored.
    if (row.value < 0) {
      if (isa.is_flexible) replaceable[row.account_id] += -row.value;
      continue;
    }
    // Income such as interest is not a subscription: a deposit of 1000 with 300 of income splits
    // gives 700 fresh, and interest of 50 categorised as income gives 0.
    Pence fresh = std::max<Pence>(0, row.value - std::max<Pence>(0, row.income_part));
    // Earlier withdrawals are refilled first. After withdrawing 500, a deposit of 800 gives back
    // 500 and fresh 300. Rows are in date order, so a withdrawal made after a deposit does not
    // reduce that deposit.
    if (isa.is_flexible) {
      const Pence back = std::min(fresh, replaceable[row.account_id]);
      replaceable[row.account_id] -= back;
      sub.replaced += back;
      fresh -= back;
    }
    if (fresh > 0) {
      sub.amount += fresh;
      // Only rows that added fresh subscription are listed.
      sub.transaction_ids.push_back(row.id);
    }
  }

  IsaYear year;
  std::map<std::int64_t, IsaAllowance> allowances;
  for (auto& [id, sub] : by_account) {
    const auto person = get_person(db, sub.person_id);
    sub.person = person ? person->name : std::string();
    IsaAllowance& a = allowances[sub.person_id];
    a.person_id = sub.person_id;
    a.person = sub.person;
    // Junior subscriptions count only against the junior limit. Lifetime and cash subscriptions
    // also count towards the overall adult figure.
    if (sub.isa_type == "junior") {
      a.has_junior = true;
      a.junior_used += sub.amount;
    } else {
      a.adult_used += sub.amount;
      if (sub.isa_type == "lifetime") {
        a.lifetime_used += sub.amount;
        if (sub.amount > 0) ++a.lifetime_accounts_paid;
      }
      if (sub.isa_type == "cash") a.cash_used += sub.amount;
    }
    year.subscriptions.push_back(sub);
  }
  for (auto& [person_id, a] : allowances) {
    const auto person = get_person(db, person_id);
    a.overall_limit = rules.isa_overall.value;
    a.lifetime_limit = rules.isa_lifetime.value;
    a.junior_limit = rules.isa_junior.value;
    // The lower cash limit applies only when the rules define it. Age is taken on the tax year's
    // first day, and a missing date of birth assumes the limit applies. Someone at or over the age
    // gets no cash_limit, so no cash check is made.
    if (rules.isa_cash_under_65) {
      const std::string start = reports::tax_year_start(tax_year);
      const bool dob = person && person->date_of_birth;
      if (!dob) {
        a.cash_limit = rules.isa_cash_under_65->value;
        a.notes.push_back("No date of birth for " + a.person + ": the cash limit for under-" +
                          std::to_string(rules.isa_cash_age.value) + "s is assumed (announced, not yet law)");
      } else if (age_on(*person->date_of_birth, start) < rules.isa_cash_age.value) {
        a.cash_limit = rules.isa_cash_under_65->value;
        a.notes.push_back(a.person + " is under " + std::to_string(rules.isa_cash_age.value) + " on " +
                          start + ": cash ISAs are limited to " + pence_to_str(*a.cash_limit) +
                          " (announced, not yet law)");
      }
    }
    // A note is added only when the figure is strictly over the limit; reaching the limit exactly
    // adds nothing.
    const auto over = [&](std::string_view what, Pence used, Pence limit) {
      if (used > limit) {
        a.notes.push_back(a.person + "'s " + std::string(what) + " for " + label + " come to " +
                          pence_to_str(used) + ", " + pence_to_str(used - limit) + " over the " +
                          pence_to_str(limit) + " limit");
      }
    };
    over("ISA subscriptions", a.adult_used, a.overall_limit);
    over("Lifetime ISA subscriptions", a.lifetime_used, a.lifetime_limit);
    if (a.cash_limit) over("cash ISA subscriptions", a.cash_used, *a.cash_limit);
    if (a.has_junior) over("Junior ISA subscriptions", a.junior_used, a.junior_limit);
    if (a.lifetime_accounts_paid > 1) {
      a.notes.push_back(a.person + " paid into " + std::to_string(a.lifetime_accounts_paid) +
                        " Lifetime ISAs in " + label + "; only one may be paid into in a tax year");
    }
    // carried means the rules are those of an earlier year.
    if (rules_for(tax_year).carried) {
      a.notes.push_back("Limits for " + label + " are not in the rules table; those of " +
                        tax_year_label(rules.year) + " are used");
    }
    year.allowances.push_back(std::move(a));
  }
  const auto by_name = [](const std::string& a, const std::string& b) { return a < b; };
  std::stable_sort(year.subscriptions.begin(), year.subscriptions.end(),
                   [&](const IsaSubscription& a, const IsaSubscription& b) {
                     if (a.person != b.person) return by_name(a.person, b.person);
                     return by_name(a.account, b.account);
                   });
  std::stable_sort(year.allowances.begin(), year.allowances.end(),
                   [&](const IsaAllowance& a, const IsaAllowance& b) { return by_name(a.person, b.person); });
  return year;
}

}  // namespace

// With splits, the transaction's own category is ignored and only income splits are subtracted; a
// negative income total subtracts nothing. For example, 1000 with a 200 income split gives 800.
// Without splits, a transaction whose whole category is income gives 0.
Pence subscription_part(Db& db, Pence amount, std::optional<std::int64_t> category_id,
                        const std::vector<Split>& splits) {
  const auto is_income = [&](std::int64_t id) {
    const auto category = get_category(db, id);
    return category && category->kind == "income";
  };
  if (!splits.empty()) {
    Pence income = 0;
    for (const auto& part : splits) {
      if (is_income(part.category_id)) income += part.amount_pence;
    }
    return amount - std::max<Pence>(0, income);
  }
  return category_id && is_income(*category_id) ? 0 : amount;
}

IsaYear isa_year(Db& db, int tax_year) { return compute(db, tax_year, isa_rows(db, tax_year)); }

std::vector<std::string> isa_payment_warnings(Db& db, const IsaPayment& payment) {
  const auto details = isa_details(db, payment.account_id);
  // Accounts that are not ISAs and amounts of zero or less produce no warnings.
  if (!details || payment.amount <= 0) return {};
  const int tax_year = reports::tax_year_of(payment.date);
  std::vector<IsaRow> rows = isa_rows(db, tax_year);
  // before is computed from the stored rows, so it still contains the transaction being replaced.
  const IsaYear before = compute(db, tax_year, rows);
  if (payment.replacing_transaction_id) {
    const std::int64_t replaced = *payment.replacing_transaction_id;
    // Rows whose transfer_id equals the replaced id are removed as well as the row with that id.
    std::erase_if(rows, [&](const IsaRow& r) { return r.id == replaced || r.transfer_id == replaced; });
  }
  IsaRow added;
  added.account_id = payment.account_id;
  added.date = payment.date;
  added.value = payment.amount;
  // Setting other_account makes a payment from another ISA of the same person count as a transfer
  // in compute, so it adds no subscription.
  added.other_account = payment.from_account_id;
  rows.push_back(added);
  const IsaYear after = compute(db, tax_year, rows);

  // A person with no allowance entry reads as all zeros.
  const auto find = [&](const IsaYear& year) -> IsaAllowance {
    for (const auto& a : year.allowances) {
      if (a.person_id == details->person_id) return a;
    }
    return {};
  };
  const IsaAllowance was = find(before);
  const IsaAllowance now = find(after);
  const std::string label = tax_year_label(tax_year);
  std::vector<std::string> warnings;
  const auto passes = [&](std::string_view what, Pence used_before, Pence used_after, Pence limit,
                          std::string_view limit_name) {
    // A payment warns only when it raises the figure and the result is over the limit. Lowering an
    // edited payment that is still over the limit gives no warning.
    if (used_after > limit && used_after > used_before) {
      warnings.push_back("This payment takes " + now.person + "'s " + std::string(what) + " for " + label +
                         " to " + pence_to_str(used_after) + ", over the " + pence_to_str(limit) + " " +
                         std::string(limit_name) + " (" +
                         pence_to_str(std::max<Pence>(0, limit - used_before)) + " was left)");
    }
  };
  if (details->isa_type == "junior") {
    passes("Junior ISA subscriptions", was.junior_used, now.junior_used, now.junior_limit,
           "limit for a child");
  } else {
    passes("ISA subscriptions", was.adult_used, now.adult_used, now.overall_limit, "ISA allowance");
    if (details->isa_type == "lifetime") {
      passes("Lifetime ISA subscriptions", was.lifetime_used, now.lifetime_used, now.lifetime_limit,
             "Lifetime ISA limit");
      // This warning needs this payment to have raised Lifetime ISA use while more than one
      // Lifetime ISA has been paid into.
      if (now.lifetime_accounts_paid > 1 && now.lifetime_used > was.lifetime_used) {
        warnings.push_back(now.person + " has already paid into another Lifetime ISA in " + label +
                           "; only one may be paid into in a tax year");
      }
    }
    // The cash check runs only when a cash limit was set for the person.
    if (details->isa_type == "cash" && now.cash_limit) {
      passes("cash ISA subscriptions", was.cash_used, now.cash_used, *now.cash_limit,
             "cash limit (announced, not yet law)");
    }
  }
  return warnings;
}

}  // namespace hb::ledger
