#pragma once
// The Settings screen's household and tax sections: the people whose ISA,
// savings and Gift Aid figures are worked out, and the UK rules table of each
// tax year, read-only, with each figure's status. The person form's submit is
// pure: value map in, result out.
#include <cstdint>
#include <optional>
#include <vector>

#include "gui/element.h"
#include "ledger/db.h"
#include "ui/submit_result.h"

namespace hb::ui {

inline constexpr const char* PEOPLE_TABLE = "-PEOPLE-TABLE-";
inline constexpr const char* TAX_RULES_TABLE = "-TAX-RULES-TABLE-";

namespace person_keys {
inline constexpr const char* NAME = "-PERSON-NAME-";
inline constexpr const char* BORN = "-PERSON-BORN-";
inline constexpr const char* BAND = "-PERSON-BAND-";
inline constexpr const char* OTHER_INCOME = "-PERSON-INCOME-";
}  // namespace person_keys

// "Household": the people table and its Add, Edit and Remove buttons.
[[nodiscard]] gui::Layout household_section(ledger::Db& db);
// "UK tax rules": one table of every tax year's figures, with their status.
[[nodiscard]] gui::Layout tax_rules_section();
// The people table's ids, row by row.
[[nodiscard]] std::vector<std::int64_t> people_ids(ledger::Db& db);

// The person form (add, or edit `person_id`).
[[nodiscard]] gui::Layout person_form(ledger::Db& db, std::optional<std::int64_t> person_id);
[[nodiscard]] SubmitResult submit_person_form(const gui::Values& values, ledger::Db& db,
                                              std::optional<std::int64_t> person_id = std::nullopt);

// The modal person dialog around the form: the "ok" message, or nothing when cancelled.
[[nodiscard]] std::optional<std::string> person_dialog(ledger::Db& db,
                                                       std::optional<std::int64_t> person_id = std::nullopt);

}  // namespace hb::ui
