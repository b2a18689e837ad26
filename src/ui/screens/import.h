#pragma once
// The Import screen: pick an account and a bank CSV, preview what the import
// would do, let chosen duplicates through or flip the signs, import, and roll
// a whole import back later. The pane only reads; the shell's handlers call
// the submit operations below and keep the preview between rebuilds.
#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "gui/element.h"
#include "ledger/accounts.h"
#include "ledger/db.h"
#include "ledger/import_csv.h"

namespace hb::ui {

inline constexpr const char* IMP_ACCOUNT = "-IMP-ACCOUNT-";
inline constexpr const char* IMP_FILE = "-IMP-FILE-";
inline constexpr const char* IMP_NOTE = "-IMP-NOTE-";
inline constexpr const char* IMP_PREVIEW_MODE = "-IMP-PREVIEW-MODE-";
inline constexpr const char* IMP_READ_NOTE = "-IMP-READ-NOTE-";
inline constexpr const char* IMP_PREVIEW_TABLE = "-IMP-PREVIEW-TABLE-";
inline constexpr const char* IMP_TABLE = "-IMP-TABLE-";
// OFX/QIF: which statement of the file ("2: credit card ending 9876"); raises its key.
inline constexpr const char* IMP_STATEMENT = "-IMP-STATEMENT-";
// QIF whose dates cannot tell: read them month first; raises its key.
inline constexpr const char* IMP_MONTH_FIRST = "-IMP-MONTH-FIRST-";
// With a bank balance that differs: set the opening balance so they agree on import.
inline constexpr const char* IMP_AGREE = "-IMP-AGREE-";
inline constexpr const char* IMP_BALANCE_NOTE = "-IMP-BALANCE-NOTE-";
// A QIF export of several accounts: where account i of the file goes,
// "-IMP-QIF-MAP-{i}-" (an account's name, or the create-new choice).
inline constexpr std::string_view IMP_QIF_MAP_PREFIX = "-IMP-QIF-MAP-";
[[nodiscard]] std::string imp_qif_map_key(std::size_t index);
// The create-new choice for an account of the kind named: "Create new (Credit card)".
[[nodiscard]] std::string create_new_choice(std::string_view kind);
// The tick box of duplicate i of the preview: "-IMP-DUP-{i}-".
inline constexpr std::string_view IMP_DUP_PREFIX = "-IMP-DUP-";
[[nodiscard]] std::string imp_dup_key(std::size_t index);

// What the shell keeps for the screen between rebuilds. The pointers are
// borrowed for the length of the build (a preview may list thousands of
// duplicates, so it is never copied).
struct ImportView {
  const ledger::Preview* preview = nullptr;
  const ledger::ImportResult* result = nullptr;
  std::string file_path{};
  bool flip_signs = false;
  std::string default_account{};  // empty, or not a live account: the first account
};

[[nodiscard]] gui::Layout import_pane(ledger::Db& db, const ImportView& view = {});

// The answer of the import form: a preview, the result of an import, or a
// message saying why neither happened.
struct ImportAnswer {
  std::variant<std::string, ledger::Preview, ledger::ImportResult> payload;

  // "error", "preview" or "imported".
  [[nodiscard]] std::string_view kind() const;
  [[nodiscard]] bool is_error() const { return payload.index() == 0; }
  [[nodiscard]] const std::string& message() const { return std::get<std::string>(payload); }
};

// The statement and date order chosen on the form (-IMP-STATEMENT-,
// -IMP-MONTH-FIRST-): the first statement and the file's own order when absent.
struct ImportFormOptions {
  bool write = false;  // off: preview only, nothing is written
  bool flip_signs = false;
  ledger::FingerprintSet allow_duplicates{};
};

// Reads the account and file from the form and previews or imports. Never
// throws for anything the user can cause; with write off it never writes.
[[nodiscard]] ImportAnswer submit_import_form(const gui::Values& values, ledger::Db& db,
                                              const ImportFormOptions& options = {});

// Moves a QIF export of several accounts in at once, each account where its
// "-IMP-QIF-MAP-{i}-" choice says. Ok with the message to show, or the refusal.
struct HistoryAnswer {
  bool ok = false;
  std::string message{};
};
[[nodiscard]] HistoryAnswer submit_import_history(const gui::Values& values, ledger::Db& db);

// The answer of a rollback: ok with the message to show, or the refusal.
struct RollbackAnswer {
  bool ok = false;  // "rolled_back"
  std::string message{};
};

// Rolls back the import selected in the recent-imports table.
[[nodiscard]] RollbackAnswer submit_import_rollback(const gui::Values& values, ledger::Db& db);

// The names of the live accounts in listing order.
[[nodiscard]] std::vector<std::string> _account_names(ledger::Db& db);

// The live account whose name is exactly `name` (case counts), first in
// listing order; nothing when there is none.
[[nodiscard]] std::optional<ledger::Account> _live_account(ledger::Db& db, std::string_view name);

// The category whose name equals the trimmed name, ignoring the case of ASCII
// letters; nothing for a blank or unknown name.
[[nodiscard]] std::optional<std::int64_t> _resolve_category_name(ledger::Db& db, std::string_view name);

// The text of a statement file as the importer takes it. The one place that
// decides which encodings a statement may arrive in. Throws ledger::Error
// with the reason alone.
[[nodiscard]] std::string _read_statement(const std::filesystem::path& path);

}  // namespace hb::ui
