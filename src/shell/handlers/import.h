#pragma once
// The Import screen's handlers: preview, sign flip, import, rollback and the
// example statement, with the state the screen keeps between rebuilds.
#include <filesystem>
#include <functional>

#include "gui/element.h"
#include "ledger/db.h"
#include "ledger/import_csv.h"
#include "shell/dispatch.h"
#include "shell/state.h"

namespace hb::shell {

// State keys of the Import screen.
inline constexpr const char* KEY_IMPORT_PREVIEW = "import_preview";  // ledger::Preview
inline constexpr const char* KEY_IMPORT_RESULT = "import_result";    // ledger::ImportResult
inline constexpr const char* KEY_IMPORT_FLIP = "import_flip";        // bool
inline constexpr const char* KEY_IMP_FILE_PATH = "imp_file_path";    // text
inline constexpr const char* KEY_IMP_ACCOUNT = "imp_account";        // text

void register_import_handlers(Dispatch& dispatch);

// The Import pane for the state the screen keeps.
[[nodiscard]] gui::Layout import_screen_pane(ledger::Db& db, const UiState& state);

// The fingerprints of the stored preview's duplicates whose tick boxes
// ("-IMP-DUP-{i}-") are ticked; a box beyond the preview's list counts for
// nothing, and so does every box without a preview.
[[nodiscard]] ledger::FingerprintSet _allowed_duplicates(const gui::Values& values,
                                                         const ledger::Preview* preview);

// Opens a file with the system's default application; false when it could
// not be launched. The real one asks the desktop, never a shell.
using FileOpener = std::function<bool(const std::filesystem::path&)>;

// Puts an opener in charge for its own lifetime (tests), then restores the one before.
class ScopedFileOpener {
 public:
  explicit ScopedFileOpener(FileOpener opener);
  ~ScopedFileOpener();
  ScopedFileOpener(const ScopedFileOpener&) = delete;
  ScopedFileOpener& operator=(const ScopedFileOpener&) = delete;

 private:
  FileOpener previous_;
};

// The example statement, written out from the copy embedded in the program
// into the configuration folder (so an outside program can open it).
[[nodiscard]] std::filesystem::path example_statement_path();

}  // namespace hb::shell
