#pragma once
// The account dialog's household rows: whose the account is (several people
// for a joint account) and its ISA details. Shown only once the household
// has people; a ledger without people keeps the dialog as it was.
#include <cstdint>
#include <optional>
#include <string>

#include "gui/element.h"
#include "ledger/db.h"
#include "ui/submit_result.h"

namespace hb::ui {

namespace account_household_keys {
inline constexpr const char* ISA_TYPE = "-ACC-ISA-TYPE-";
inline constexpr const char* ISA_FLEXIBLE = "-ACC-ISA-FLEX-";
inline constexpr const char* ISA_PERSON = "-ACC-ISA-PERSON-";
inline constexpr const char* NOT_ISA = "Not an ISA";
}  // namespace account_household_keys

// The tick box of one holder: "-ACC-HOLDER-3-" for person 3.
[[nodiscard]] std::string holder_key(std::int64_t person_id);

// The rows, empty when the household has nobody.
[[nodiscard]] gui::Layout account_household_rows(ledger::Db& db, std::optional<std::int64_t> account_id);

// Saves the account form and then its household rows as one change: a
// refusal of either leaves the ledger as it was.
[[nodiscard]] SubmitResult submit_account_with_household(const gui::Values& values, ledger::Db& db,
                                                         std::optional<std::int64_t> account_id);

}  // namespace hb::ui
