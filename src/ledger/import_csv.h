#pragma once
// Statement import: deciding row by row what importing a bank CSV into one
// account would do (the plan), showing it (the preview), writing it, and
// taking a whole import back later. A preview and an import run on exactly
// the same plan, so what the user saw is what gets written.
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "ledger/db.h"
#include "ledger/import_parse.h"
#include "ledger/import_qif.h"
#include "ledger/import_rules.h"
#include "ledger/money.h"

namespace hb::ledger {

// The identity of a transaction for duplicate detection. The category is
// not part of it, so recategorising a row never makes it look new.
struct Fingerprint {
  std::int64_t account_id = 0;
  std::string date = {};   // YYYY-MM-DD
  Pence pence = 0;         // signed as the statement signs it: plus is money in
  std::string memo = {};   // normalised
  std::string payee = {};  // the payee's name normalised, or the memo when there is no payee

  auto operator<=>(const Fingerprint&) const = default;
};

using FingerprintSet = std::set<Fingerprint>;

enum class PlanStatus { new_row, duplicate, error };
// "new", "duplicate" or "error".
[[nodiscard]] std::string_view status_name(PlanStatus status);

// What the import would do with one parsed row.
struct PlanEntry {
  std::int64_t n = 0;  // record number in the file
  std::optional<std::string> date = std::nullopt;
  std::optional<Pence> pence = std::nullopt;
  std::string memo = {};  // the memo cell, trimmed
  std::string payee_name = {};
  std::optional<std::int64_t> payee_id = std::nullopt;     // new rows: an existing payee of that name
  std::optional<std::int64_t> category_id = std::nullopt;  // new rows: the resolved category
  std::string category_name = {};                          // new rows: its name, or empty
  PlanStatus status = PlanStatus::new_row;
  std::optional<std::string> error = std::nullopt;
  std::optional<Fingerprint> fingerprint = std::nullopt;  // new and duplicate rows
  std::string fitid = {};                                 // the bank's own id for the row (OFX), or empty
};

struct Plan {
  std::vector<PlanEntry> entries = {};  // file order
  HeaderMapping mapping = {};
  ReadFacts facts = {};  // what the reader did beyond the plain case
};

struct PlanOptions {
  bool use_rules = true;
  bool flip_signs = false;
  std::size_t statement = 0;  // OFX/QIF with several statements or accounts: the one read
  std::optional<DayOrder> day_order = std::nullopt;  // QIF whose dates cannot tell
};

// One row of a preview as the screen shows it.
struct PreviewRow {
  std::string date = {};
  std::string amount = {};  // money text with the pound sign
  std::string payee = {};
  std::string memo = {};
  std::string category = {};  // name, or empty
};

struct DuplicateEntry {
  PreviewRow row = {};
  Fingerprint fingerprint = {};  // what the user hands back to let it through
};

struct Preview {
  std::int64_t lines = 0;
  std::int64_t inserted = 0;
  std::int64_t duplicate = 0;
  std::int64_t categorised = 0;
  std::vector<std::string> errors = {};  // file order
  HeaderMapping mapping = {};            // empty: no recognisable column (not an error here)
  std::vector<PreviewRow> samples = {};  // the first new rows
  std::vector<DuplicateEntry> duplicate_entries = {};
  ReadFacts facts = {};
  std::string note = {};  // read_note(facts): "" in the plain case
  // With a bank balance in the file: what the account will hold on that
  // balance's date once the new rows are in (the last row's date when the
  // file gives none), signed as the statement signs it.
  std::optional<Pence> ledger_balance_after = std::nullopt;
  // OFX/QIF: every statement or account of the file by its label, when
  // there are several, and the account this one went into last time.
  std::vector<std::string> statement_labels = {};
  std::size_t statement = 0;  // the one previewed
  std::optional<std::int64_t> remembered_account_id = std::nullopt;
  // A QIF export of several accounts: each of them, for moving the whole
  // history in at once (import_qif_history).
  std::vector<QifAccountPlan> qif_accounts = {};
};

struct PreviewOptions {
  bool use_rules = true;
  std::size_t sample = 25;
  bool flip_signs = false;
  std::size_t statement = 0;
  std::optional<DayOrder> day_order = std::nullopt;
  // The first duplicates kept in duplicate_entries; the rest are counted only.
  std::size_t duplicates = std::numeric_limits<std::size_t>::max();
};

enum class OnDuplicate { skip, error };

struct ImportOptions {
  std::string filename = "";
  std::string source = "csv";
  OnDuplicate on_duplicate = OnDuplicate::skip;
  bool use_rules = true;
  bool flip_signs = false;
  std::size_t statement = 0;  // OFX/QIF with several statements or accounts: the one read
  std::optional<DayOrder> day_order = std::nullopt;  // QIF whose dates cannot tell
  FingerprintSet allow_duplicates = {};              // duplicates the user ticked to keep
};

struct ImportResult {
  std::int64_t import_id = 0;
  std::int64_t lines = 0;
  std::int64_t inserted = 0;
  std::int64_t matched = 0;
  std::int64_t duplicate = 0;
  std::vector<std::string> errors = {};
  HeaderMapping mapping = {};
  ReadFacts facts = {};
};

// One `imports` record with the destination account's name.
struct ImportRecord {
  std::int64_t id = 0;
  std::string filename = {};
  std::string source = {};
  std::int64_t lines = 0;
  std::int64_t inserted = 0;
  std::int64_t matched = 0;
  std::int64_t duplicate = 0;
  std::string created_at = {};
  std::optional<std::string> rolled_back_at = std::nullopt;
  std::optional<std::int64_t> account_id = std::nullopt;
  std::optional<std::string> account_name = std::nullopt;  // absent when the account is unknown
};

// Writes nothing. Throws Error only when the text cannot be read as CSV.
// The text may be the file's raw bytes (see decode_statement).
[[nodiscard]] Plan plan_rows(Db& db, std::int64_t account_id, std::string_view text,
                             const PlanOptions& options = {});

// What a plan read from the statement before its rows.
struct PlanHead {
  HeaderMapping mapping = {};
  ReadFacts facts = {};
};

// The plan one entry at a time, in file order, each handed to `each` and
// then dropped: what plan_rows returns, without holding it. For a caller
// that shows or writes every row of a statement of any size.
PlanHead for_each_planned(Db& db, std::int64_t account_id, std::string_view text, const PlanOptions& options,
                          const std::function<void(PlanEntry&)>& each);

// Writes nothing. An empty mapping is returned, not refused: the caller says so.
[[nodiscard]] Preview preview_import(Db& db, std::int64_t account_id, std::string_view text,
                                     const PreviewOptions& options = {});

// Plans afresh and writes the import record, the new payees and the rows in
// one database transaction: all of it or none of it. Statement amounts are
// plus for money in; on a liability account each is stored negated, in the
// debt frame, exactly as a row typed into the transaction dialog.
// Fingerprints compare amounts signed the statement's way.
ImportResult import_csv(Db& db, std::int64_t account_id, std::string_view text,
                        const ImportOptions& options = {});

// Newest first.
[[nodiscard]] std::vector<ImportRecord> list_imports(Db& db);

// Voids the rows the import wrote (never deletes them) and stamps the record
// as rolled back. Returns the number of rows found to void.
std::int64_t rollback_import(Db& db, std::int64_t import_id);

// The bytes of a statement file, read whole for the import: a leading UTF-8
// byte-order mark dropped, the rest as written (plan_rows, preview_import
// and import_csv decode them with decode_statement and say which encoding
// they found). Throws Error whose message is the reason alone (the caller
// names the file), for a file that cannot be read or is larger than the
// reader accepts.
[[nodiscard]] std::string read_statement_file(const std::filesystem::path& path);

}  // namespace hb::ledger
