#include "shell/handlers/import.h"

#include <QCursor>
#include <QDesktopServices>
#include <QGuiApplication>
#include <QSaveFile>
#include <QUrl>
#include <charconv>
#include <string_view>

#include "gui/theme.h"
#include "ledger/paths.h"
#include "ledger/trim.h"
#include "shell/popups.h"
#include "ui/screens/import.h"

namespace hb::shell {
namespace {

using ledger::detail::trim;

bool open_with_desktop(const std::filesystem::path& path) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(path, ec)) return false;
  return QDesktopServices::openUrl(QUrl::fromLocalFile(QString::fromStdString(path.string())));
}

FileOpener& file_opener() {
  static FileOpener opener = open_with_desktop;
  return opener;
}

// The wait cursor while a statement is read and planned or written; one
// thread does the work, so this is what tells the user it is under way.
class BusyCursor {
 public:
  BusyCursor() : shown_(qobject_cast<QGuiApplication*>(QCoreApplication::instance()) != nullptr) {
    if (shown_) QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
  }
  ~BusyCursor() {
    if (shown_) QGuiApplication::restoreOverrideCursor();
  }
  BusyCursor(const BusyCursor&) = delete;
  BusyCursor& operator=(const BusyCursor&) = delete;

 private:
  bool shown_;
};

// The number i of a key "-IMP-DUP-{i}-", or nothing for any other key.
std::optional<std::size_t> duplicate_index(std::string_view key) {
  if (!key.starts_with(ui::IMP_DUP_PREFIX) || !key.ends_with('-')) return std::nullopt;
  const std::string_view digits =
      key.substr(ui::IMP_DUP_PREFIX.size(), key.size() - ui::IMP_DUP_PREFIX.size() - 1);
  std::size_t index = 0;
  const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), index);
  if (digits.empty() || ec != std::errc() || end != digits.data() + digits.size()) return std::nullopt;
  return index;
}

void forget_preview_and_result(UiState& state) {
  state.erase(KEY_IMPORT_PREVIEW);
  state.erase(KEY_IMPORT_RESULT);
}

// Preview, flip and import: one road, writing only for "ACT:DO_IMPORT".
std::optional<Outcome> import_action(ActionContext& c) {
  const bool write = c.event == "ACT:DO_IMPORT";
  if (c.event == "ACT:IMP_FLIP") c.state.set(KEY_IMPORT_FLIP, !c.state.flag(KEY_IMPORT_FLIP, false));
  ui::ImportFormOptions options{.write = write, .flip_signs = c.state.flag(KEY_IMPORT_FLIP, false)};
  if (write)
    options.allow_duplicates =
        _allowed_duplicates(c.values, c.state.get<ledger::Preview>(KEY_IMPORT_PREVIEW));

  ui::ImportAnswer answer = [&] {
    BusyCursor busy;
    return ui::submit_import_form(c.values, c.db, options);
  }();

  forget_preview_and_result(c.state);
  c.state.set(KEY_IMP_FILE_PATH, trim(gui::value_text(c.values, ui::IMP_FILE)));
  if (std::string account = trim(gui::value_text(c.values, ui::IMP_ACCOUNT)); !account.empty()) {
    c.state.set(KEY_IMP_ACCOUNT, std::move(account));
  }

  if (answer.is_error()) {
    _alert(answer.message(), true);
  } else if (auto* result = std::get_if<ledger::ImportResult>(&answer.payload)) {
    _alert("Import finished\n\nImported " + std::to_string(result->inserted) + " row(s); " +
               std::to_string(result->duplicate) + " duplicate(s) skipped.",
           false, "Import");
    // The account and file stay: the next statement is most often for the
    // same account, and Browse opens in the folder this one came from.
    c.state.set(KEY_IMPORT_RESULT, std::move(*result));
  } else {
    c.state.set(KEY_IMPORT_PREVIEW, std::move(std::get<ledger::Preview>(answer.payload)));
  }
  return Outcome::nav("IMPORT");
}

std::optional<Outcome> rollback_action(ActionContext& c) {
  const ui::RollbackAnswer answer = ui::submit_import_rollback(c.values, c.db);
  if (!answer.ok) {
    _alert(answer.message, true);
  } else {
    forget_preview_and_result(c.state);
    _alert(answer.message, false, "Rolled back");
  }
  return Outcome::nav("IMPORT");
}

std::optional<Outcome> history_action(ActionContext& c) {
  const ui::HistoryAnswer answer = [&] {
    BusyCursor busy;
    return ui::submit_import_history(c.values, c.db);
  }();
  if (!answer.ok) {
    _alert(answer.message, true);
  } else {
    forget_preview_and_result(c.state);
    c.state.erase(KEY_IMP_FILE_PATH);
    _alert(answer.message, false, "Import finished");
  }
  return Outcome::nav("IMPORT");
}

std::optional<Outcome> example_action(ActionContext&) {
  const std::filesystem::path path = example_statement_path();
  if (!file_opener()(path)) _alert("Could not open example.csv\n" + path.string(), true);
  return std::nullopt;
}

}  // namespace

ScopedFileOpener::ScopedFileOpener(FileOpener opener) : previous_(std::move(file_opener())) {
  file_opener() = std::move(opener);
}

ScopedFileOpener::~ScopedFileOpener() { file_opener() = std::move(previous_); }

std::filesystem::path example_statement_path() {
  const std::filesystem::path path = paths::config_dir() / "example.csv";
  const auto text = gui::embedded_file("example.csv");
  paths::ensure_owner_only_dir(path.parent_path());
  // Written beside and renamed over, so a reader never sees half a file; a
  // failure leaves the opener to report the path it could not open.
  QSaveFile file(QString::fromStdString(path.string()));
  if (text && file.open(QIODevice::WriteOnly)) {
    if (file.write(text->data(), static_cast<qint64>(text->size())) == static_cast<qint64>(text->size())) {
      (void)file.commit();
    } else {
      file.cancelWriting();
    }
  }
  return path;
}

ledger::FingerprintSet _allowed_duplicates(const gui::Values& values, const ledger::Preview* preview) {
  ledger::FingerprintSet allowed;
  if (!preview) return allowed;
  for (const auto& [key, value] : values) {
    const auto index = duplicate_index(key);
    const bool* ticked = std::get_if<bool>(&value);
    if (!index || !ticked || !*ticked || *index >= preview->duplicate_entries.size()) continue;
    allowed.insert(preview->duplicate_entries[*index].fingerprint);
  }
  return allowed;
}

gui::Layout import_screen_pane(ledger::Db& db, const UiState& state) {
  return ui::import_pane(db, {.preview = state.get<ledger::Preview>(KEY_IMPORT_PREVIEW),
                              .result = state.get<ledger::ImportResult>(KEY_IMPORT_RESULT),
                              .file_path = state.text_or(KEY_IMP_FILE_PATH),
                              .flip_signs = state.flag(KEY_IMPORT_FLIP, false),
                              .default_account = state.text_or(KEY_IMP_ACCOUNT)});
}

void register_import_handlers(Dispatch& dispatch) {
  // Choosing another statement of the file, or the other date order, previews again.
  for (const char* event :
       {"ACT:IMP_PREVIEW", "ACT:IMP_FLIP", "ACT:DO_IMPORT", ui::IMP_STATEMENT, ui::IMP_MONTH_FIRST})
    dispatch.add(event, import_action);
  // The browse button's own chooser fills the file box; nothing else to do.
  dispatch.add("ACT:IMP_BROWSE", [](ActionContext&) -> std::optional<Outcome> { return std::nullopt; });
  dispatch.add("ACT:IMP_EXAMPLE", example_action);
  dispatch.add("ACT:IMP_ROLLBACK", rollback_action);
  dispatch.add("ACT:IMP_HISTORY", history_action);
}

}  // namespace hb::shell
