#pragma once
// A seeded ledger with a household: Alice and Bob, their child Charlie, and
// short ways to make ISA and joint accounts and the rows the tax figures read.
#include <cstdint>
#include <string>
#include <vector>

#include "ledger/household.h"
#include "support/reports_fixture.h"

namespace hb::test {

class HouseholdLedger : public ReportsLedger {
 protected:
  const std::int64_t alice = ledger::add_person(db, {.name = "Alice", .date_of_birth = "1980-05-01"});
  const std::int64_t bob = ledger::add_person(db, {.name = "Bob", .tax_band = "higher"});
  const std::int64_t charlie = ledger::add_person(db, {.name = "Charlie", .date_of_birth = "2015-09-09"});

  std::int64_t isa(const std::string& name, const std::string& type, std::int64_t person,
                   bool flexible = false) {
    const std::int64_t id = ledger::create_account(db, name, {.kind = "savings"});
    ledger::set_isa_details(db, id, ledger::IsaDetails{id, type, flexible, person});
    return id;
  }

  std::int64_t held_by(const std::string& name, const std::vector<std::int64_t>& people) {
    const std::int64_t id = ledger::create_account(db, name, {.kind = "savings"});
    ledger::set_account_holders(db, id, people);
    return id;
  }
};

}  // namespace hb::test
