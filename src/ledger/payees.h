#pragma once
// Payees: the one list of names for the other side of transactions, each with
// two independent role ticks and an optional default category.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"

namespace hb::ledger {

inline constexpr std::string_view ROLE_SUPPLIER = "supplier";
inline constexpr std::string_view ROLE_INCOME = "income";

struct Payee {
  std::int64_t id = 0;
  std::string name = {};
  std::optional<std::int64_t> category_id = std::nullopt;  // the default category
  bool is_supplier = false;
  bool is_income_source = false;
};

// A payee as listed: with the number of transaction rows naming it, void
// rows included.
struct PayeeRow : Payee {
  std::int64_t tx_count = 0;
};

struct CreatePayeeOptions {
  std::optional<std::int64_t> category_id = std::nullopt;
  bool is_supplier = false;
  bool is_income_source = false;
};

struct ListPayeesOptions {
  std::optional<std::string> role = std::nullopt;  // ROLE_SUPPLIER or ROLE_INCOME; absent = every payee
};

struct DeletePayeeOptions {
  std::optional<std::int64_t> reassign_to = std::nullopt;
};

// `moved` counts the transactions handed to `reassign_to`; schedules and
// import rules naming the payee move with them.
struct DeletePayeeResult {
  std::int64_t moved = 0;
  std::int64_t schedules = 0;
  std::int64_t import_rules = 0;
};

// What names a payee: rows (void ones too), schedules and import rules.
struct PayeeUses {
  std::int64_t transactions = 0;
  std::int64_t schedules = 0;
  std::int64_t import_rules = 0;
  [[nodiscard]] bool any() const { return transactions > 0 || schedules > 0 || import_rules > 0; }
};
[[nodiscard]] PayeeUses payee_uses(Db& db, std::int64_t payee_id);
// "3 transactions, 1 recurring schedule and 2 import rules", leaving out what is none.
[[nodiscard]] std::string uses_text(const PayeeUses& uses);

[[nodiscard]] std::optional<Payee> get_payee(Db& db, std::int64_t payee_id);

std::int64_t create_payee(Db& db, std::string_view name, const CreatePayeeOptions& options = {});

// Ordered by name ignoring case.
[[nodiscard]] std::vector<PayeeRow> list_payees(Db& db, const ListPayeesOptions& options = {});

// "Supplier & income", "Supplier", "Income source" or "—".
[[nodiscard]] std::string role_label(bool is_supplier, bool is_income_source);
[[nodiscard]] std::string role_label(const Payee& payee);

void set_supplier(Db& db, std::int64_t payee_id, bool flag);
void set_income_source(Db& db, std::int64_t payee_id, bool flag);
void rename_payee(Db& db, std::int64_t payee_id, std::string_view name);
// An absent category clears the default.
void set_default_category(Db& db, std::int64_t payee_id, std::optional<std::int64_t> category_id);

// Deletes the payee; anything still naming it must be handed to `reassign_to`
// in the same transaction, or the delete is refused.
DeletePayeeResult delete_payee(Db& db, std::int64_t payee_id, const DeletePayeeOptions& options = {});

}  // namespace hb::ledger
