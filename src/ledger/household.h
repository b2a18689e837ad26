#pragma once
// The people of the household, the holders of each account, and the ISA
// details of an account. Figures per person (ISA allowance, savings interest,
// Gift Aid) are worked out from these; a ledger with no people has none.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"

namespace hb::ledger {

struct TaxBand {
  std::string_view code;
  std::string_view label;
};
inline constexpr std::array<TaxBand, 3> TAX_BANDS{{
    {"basic", "Basic rate"},
    {"higher", "Higher rate"},
    {"additional", "Additional rate"},
}};

struct Person {
  std::int64_t id = 0;
  std::string name;
  std::optional<std::string> date_of_birth = std::nullopt;  // YYYY-MM-DD
  std::string tax_band = "basic";
  // The person's estimate of a year's income other than savings; absent when not given.
  std::optional<Pence> other_income_pence = std::nullopt;
  bool operator==(const Person&) const = default;
};

struct PersonFields {
  std::string name;
  std::optional<std::string> date_of_birth = std::nullopt;
  std::string tax_band = "basic";
  std::optional<Pence> other_income_pence = std::nullopt;
};

// Ordered by name, ignoring case.
[[nodiscard]] std::vector<Person> list_people(Db& db);
[[nodiscard]] std::optional<Person> get_person(Db& db, std::int64_t id);
// The person of that name, ignoring case.
[[nodiscard]] std::optional<Person> find_person(Db& db, std::string_view name);
// Refuses a blank or taken name, a date of birth that is not a past
// YYYY-MM-DD day, an unknown band and a negative income.
std::int64_t add_person(Db& db, const PersonFields& fields);
void edit_person(Db& db, std::int64_t id, const PersonFields& fields);
// Refused while the person holds an account or an ISA.
void delete_person(Db& db, std::int64_t id);

// The holders of an account, by person id ascending. An empty list clears them.
void set_account_holders(Db& db, std::int64_t account_id, const std::vector<std::int64_t>& person_ids);
[[nodiscard]] std::vector<std::int64_t> account_holders(Db& db, std::int64_t account_id);
// Whose an account's money is for the per-person figures: its holders; an
// account with none belongs to the only person of a one-person household,
// and to nobody otherwise.
[[nodiscard]] std::vector<std::int64_t> effective_holders(Db& db, std::int64_t account_id);

struct IsaType {
  std::string_view code;
  std::string_view label;
};
inline constexpr std::array<IsaType, 5> ISA_TYPES{{
    {"cash", "Cash ISA"},
    {"stocks_shares", "Stocks and shares ISA"},
    {"lifetime", "Lifetime ISA"},
    {"innovative_finance", "Innovative finance ISA"},
    {"junior", "Junior ISA"},
}};
[[nodiscard]] std::string_view isa_type_label(std::string_view code);
// A type given by its code or its label, ignoring case; absent when unknown.
[[nodiscard]] std::optional<std::string_view> isa_type_code(std::string_view text);

struct IsaDetails {
  std::int64_t account_id = 0;
  std::string isa_type;  // a code of ISA_TYPES
  bool is_flexible = false;
  std::int64_t person_id = 0;  // whose ISA; a junior ISA's child
  bool operator==(const IsaDetails&) const = default;
};

// Sets or (with nullopt) clears an account's ISA details. Refuses an unknown
// type, an unknown person and a liability account.
void set_isa_details(Db& db, std::int64_t account_id, const std::optional<IsaDetails>& details);
[[nodiscard]] std::optional<IsaDetails> isa_details(Db& db, std::int64_t account_id);
[[nodiscard]] std::vector<IsaDetails> list_isa_accounts(Db& db);

}  // namespace hb::ledger
