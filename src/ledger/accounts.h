#pragma once
// Accounts, their balances, the home screen's totals and sections, and
// account groups (a group is only a label shared by accounts).
//
// Every balance is in the account's own frame: a liability's balance is the
// amount owed, positive. Accounts of both sorts are summed only in the held
// frame (held_pence), never as raw balances.
#include <array>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/money.h"
#include "ledger/transactions.h"

namespace hb::ledger {

struct AccountKind {
  std::string_view code;
  std::string_view label;
};

// The thirteen kinds in the order every list of kinds is shown in. The kind is
// a description only; it never implies is_liability.
inline constexpr std::array<AccountKind, 13> KIND_LABELS = {{
    {"current", "Current account"},
    {"savings", "Savings"},
    {"cash", "Cash in hand"},
    {"credit", "Credit card"},
    {"store", "Store card"},
    {"invest", "Investments"},
    {"pension", "Pension"},
    {"property", "Property"},
    {"vehicle", "Vehicle"},
    {"loan", "Loan"},
    {"mortgage", "Mortgage"},
    {"asset", "Asset"},
    {"liability", "Liability"},
}};

inline constexpr std::string_view ASSET_LABEL = "Cash & assets";
inline constexpr std::string_view LIABILITY_LABEL = "Money owed";

// One row of `accounts`, every column.
struct Account {
  std::int64_t id = 0;
  std::string name{};
  std::string kind{};
  std::optional<std::string> group_name{};
  bool is_liability = false;
  Pence opening_balance_pence = 0;  // own frame: for a liability, the amount owed at the start
  std::optional<std::string> colour{};
  bool archived = false;
  std::string created_at{};
  std::string updated_at{};
};

// An account with its balance, as the home and accounts screens show it.
struct HomeRow : Account {
  Pence balance_pence = 0;  // own frame
  Pence held_pence = 0;     // held frame: negated for a liability
};

struct Section {
  std::string label{};  // ASSET_LABEL or LIABILITY_LABEL
  std::vector<HomeRow> rows;
};

// Over the non-archived accounts only.
struct Totals {
  Pence assets = 0;       // balances of asset accounts (an overdraft lowers it)
  Pence owed = 0;         // balances of liability accounts, positive while money is owed
  Pence liabilities = 0;  // -owed
  Pence net = 0;          // assets - owed
};

// A row of the whole ledger's newest transactions, with its names joined in.
struct RecentTransaction : Transaction {
  std::optional<std::string> account_name{};
  std::optional<std::string> payee_name{};
  std::optional<std::string> category_name{};
  bool is_transfer = false;
};

struct Listing {
  bool include_archived = false;
};

struct NewAccount {
  std::string kind = "current";
  std::optional<std::string> group{};  // stored unchanged; absent is no group
  bool is_liability = false;
  Pence opening_pence = 0;
  std::optional<std::string> colour{};
};

// Absent fields are left unchanged; an empty group or colour clears it.
struct AccountEdit {
  std::optional<std::string> name{};
  std::optional<std::string> kind{};
  std::optional<std::string> group{};
  std::optional<bool> is_liability{};
  std::optional<Pence> opening_pence{};
  std::optional<std::string> colour{};
};

// The label of a kind code; an unknown code is shown tidied ("foreign_CURRENCY"
// reads "Foreign currency"); an empty code gives empty text.
[[nodiscard]] std::string kind_label(std::string_view kind);
[[nodiscard]] bool is_known_kind(std::string_view kind);
[[nodiscard]] Pence held_pence(Pence balance_pence, bool is_liability);

// Assets first, then by group (no group first, exact order), then name ignoring case.
[[nodiscard]] std::vector<Account> list_accounts(Db& db, const Listing& listing = {});
// Every account's balance from one grouped query.
[[nodiscard]] std::map<std::int64_t, Pence> balance_map(Db& db, const Listing& listing = {});
[[nodiscard]] std::vector<HomeRow> home_rows(Db& db, const Listing& listing = {});
[[nodiscard]] Totals totals(Db& db);
// Assets section then liabilities section, each sorted by kind then name;
// an empty section is left out.
[[nodiscard]] std::vector<Section> grouped(Db& db, const Listing& listing = {});
// The same two figures from rows already read, so a screen that shows both
// reads the balances once.
[[nodiscard]] Totals totals_of(const std::vector<HomeRow>& rows);
[[nodiscard]] std::vector<Section> grouped_of(std::vector<HomeRow> rows);

[[nodiscard]] std::optional<Account> get_account(Db& db, std::int64_t account_id);
// The account whose name equals `name` ignoring case, archived ones included.
[[nodiscard]] std::optional<Account> get_raw(Db& db, std::string_view name);
// Throws "no account named '...'" when there is none.
[[nodiscard]] std::int64_t get_account_id_by_name(Db& db, std::string_view name);
// Newest first (date, then id), void rows included.
[[nodiscard]] std::vector<RecentTransaction> recent_transactions(Db& db, int limit = 50);
[[nodiscard]] std::vector<std::string> group_names(Db& db, const Listing& listing = {});
[[nodiscard]] bool group_exists(Db& db, std::string_view name);

[[nodiscard]] std::int64_t create_account(Db& db, std::string_view name, const NewAccount& options = {});
void edit_account(Db& db, std::int64_t account_id, const AccountEdit& edit);
void archive_account(Db& db, std::int64_t account_id, bool archived = true);
// Returns the number of accounts changed; renaming onto an existing group merges them.
std::int64_t rename_group(Db& db, std::string_view old_name, std::string_view new_name);
// Detaches the group from its accounts; returns how many.
std::int64_t delete_group(Db& db, std::string_view name);

}  // namespace hb::ledger
