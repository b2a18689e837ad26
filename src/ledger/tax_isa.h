#pragma once
// ISA subscriptions and what is left of each allowance, per person and tax year.
//
// A subscription is new money paid into an ISA account: every money-in row
// of the account in the tax year, less the part categorised as income
// (interest, dividends, a Lifetime ISA bonus), leaving out transfers from
// another ISA of the same person, and for a flexible ISA the money put back
// in the same tax year after a withdrawal from that account.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/transactions.h"

namespace hb::ledger {

// One ISA account's subscriptions in a tax year.
struct IsaSubscription {
  std::int64_t person_id = 0;
  std::string person;
  std::string isa_type;  // a code of ISA_TYPES
  std::int64_t account_id = 0;
  std::string account;
  Pence amount = 0;
  Pence replaced = 0;                         // flexible ISA: put back without using allowance
  std::vector<std::int64_t> transaction_ids;  // the rows that paid in new money
};

struct IsaAllowance {
  std::int64_t person_id = 0;
  std::string person;
  Pence adult_used = 0;  // every ISA type but junior
  Pence overall_limit = 0;
  Pence lifetime_used = 0;
  Pence lifetime_limit = 0;
  Pence cash_used = 0;
  std::optional<Pence> cash_limit = std::nullopt;  // the under-65 cash limit, where it applies
  bool has_junior = false;                         // holds a junior ISA (as the child)
  Pence junior_used = 0;
  Pence junior_limit = 0;
  int lifetime_accounts_paid = 0;
  // What the figures rest on, and warnings (limits passed, a second Lifetime ISA).
  std::vector<std::string> notes;

  [[nodiscard]] Pence overall_left() const { return overall_limit - adult_used; }
  [[nodiscard]] Pence lifetime_left() const { return lifetime_limit - lifetime_used; }
  [[nodiscard]] Pence junior_left() const { return junior_limit - junior_used; }
  [[nodiscard]] std::optional<Pence> cash_left() const {
    return cash_limit ? std::optional<Pence>(*cash_limit - cash_used) : std::nullopt;
  }
};

struct IsaYear {
  std::vector<IsaSubscription> subscriptions;  // by person name, then account name
  std::vector<IsaAllowance> allowances;        // everyone holding an ISA, by name
};

[[nodiscard]] IsaYear isa_year(Db& db, int tax_year);

// A payment about to be saved into an account.
struct IsaPayment {
  std::int64_t account_id = 0;
  std::string date;                                            // YYYY-MM-DD
  Pence amount = 0;                                            // money in, positive
  std::optional<std::int64_t> from_account_id = std::nullopt;  // a transfer's paying account
  // An edit: the row (or transfer pair) the payment replaces.
  std::optional<std::int64_t> replacing_transaction_id = std::nullopt;
};

// The part of a payment in that could be a subscription: all of it, less
// what its category (or its split parts' categories) marks as income.
[[nodiscard]] Pence subscription_part(Db& db, Pence amount, std::optional<std::int64_t> category_id,
                                      const std::vector<Split>& splits = {});

// What the user should hear before the payment is saved: each limit it takes
// its person past, and a second Lifetime ISA paid into in one tax year. Empty
// for an account that is not an ISA, money out, or nothing to say.
[[nodiscard]] std::vector<std::string> isa_payment_warnings(Db& db, const IsaPayment& payment);

}  // namespace hb::ledger
