#pragma once
// Interest and dividends by account in a tax year, and each person's taxable
// interest against what they can receive tax free: the Personal Savings
// Allowance of their band, the starting rate for savings and any personal
// allowance their other income leaves unused.
//
// Interest is income under a category named "Interest" (or one of its
// subcategories), dividends under "Dividends" or "Dividend". Interest on an
// ISA is tax free and kept apart; a joint account's interest is shared
// equally among its holders, the odd pennies going to the first of them.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

struct AccountIncome {
  std::int64_t account_id = 0;
  std::string account;
  bool is_isa = false;
  Pence amount = 0;
  std::vector<std::int64_t> transaction_ids;
};

struct SavingsAllowance {
  std::int64_t person_id = 0;
  std::string person;
  std::string tax_band;  // basic, higher or additional
  Pence taxable_interest = 0;
  std::optional<Pence> other_income = std::nullopt;  // the person's estimate, when given
  Pence personal_allowance_left = 0;                 // what other income leaves of the personal allowance
  Pence starting_rate = 0;                           // starting rate for savings still open
  Pence psa = 0;                                     // Personal Savings Allowance of the band
  Pence tax_free = 0;                                // the three together
  Pence left = 0;                                    // tax_free - taxable_interest; negative when passed
  std::vector<std::string> notes;                    // what the figures rest on, and warnings
};

struct SavingsYear {
  std::vector<AccountIncome> interest;   // by account name; ISA and taxable both
  std::vector<AccountIncome> dividends;  // the same
  std::vector<SavingsAllowance> people;  // everyone in the household, by name
  Pence unassigned_interest = 0;         // taxable interest on accounts nobody holds
};

[[nodiscard]] SavingsYear savings_year(Db& db, int tax_year);

// Shares of an amount among n holders: equal, the odd pennies to the first.
[[nodiscard]] std::vector<Pence> equal_shares(Pence amount, std::size_t holders);

}  // namespace hb::ledger
