/*
 * Shows the update and install dialogs around the check, download, swap and install routines.
 * check_for_updates and startup_update_check each get a CheckResult and offer it through ask; on
 * "Update Now" both hand off to startup_update_check_prompt, which runs prepare_update under a
 * progress dialog and then apply_update, reports any failure in a pop-up, and ends the process
 * through platform().exit_now after success. The start-up check runs only in a release build with
 * a QApplication. If the user declines or nothing is offered, it goes on to offer installation of
 * a portable copy through _install_and_restart. The checking and progress windows appear only when
 * a QApplication exists; without one the work still runs.
 */
#include "updater/prompts.h"

#include <QApplication>
#include <QLabel>
#include <QProgressDialog>
#include <QVBoxLayout>
#include <QWidget>
#include <memory>

#include "gui/popups.h"
#include "ledger/version.h"
#include "updater/check.h"
#include "updater/install.h"
#include "updater/platform.h"
#include "updater/swap.h"

namespace hb::updater {
namespace {

const gui::ColourPair OFFER_BUTTONS{"#ffffff", "#2b6cb0"};

// The base options every pop-up here shares: the given title, the sans font at 10, kept on top.
// Callers add buttons and colours.
gui::PopupOpts style(std::string title) {
  return {.title = std::move(title), .font = gui::sans(10), .keep_on_top = true};
}

// "Update Now" or "Later": true only for Update Now.
bool ask(const std::string& title, const std::string& text, const std::string& yes) {
  gui::PopupOpts opts = style(title);
  opts.button_colours = OFFER_BUTTONS;
  opts.ok_text = yes;
  opts.cancel_text = "Later";
  // Any answer other than Ok, however the pop-up was closed, counts as "Later".
  return gui::popup_ok_cancel(text, opts) == gui::Answer::Ok;
}

// Builds the version headline, then either the server's notes or the fallback line, and puts the
// mandatory notice first. For example, latest "2.1" with no notes and an empty fallback gives just
// "A newer version of Hearthbook (2.1) is available.".
std::string offer_text(const CheckResult& r, const std::string& no_notes_line) {
  const std::string latest = r.latest.value_or("?");
  std::string text = "A newer version of Hearthbook (" + latest + ") is available.";
  if (!r.notes.empty()) {
    text += "\n\n" + r.notes;
  } else if (!no_notes_line.empty()) {
    text += "\n\n" + no_notes_line;
  }
  if (r.mandatory) text = "A mandatory update is available.\n\n" + text;
  return text;
}

// A small window that says the server is being asked, up while `work` runs.
template <class F>
auto with_checking_window(F work) {
  std::unique_ptr<QWidget> note;
  // qobject_cast yields null both for a core-only application and when there is no instance at
  // all. In either case no window is made and `work` still runs.
  if (qobject_cast<QApplication*>(QCoreApplication::instance())) {
    note = std::make_unique<QWidget>(nullptr, Qt::Dialog | Qt::WindowStaysOnTopHint);
    note->setWindowTitle(APP_NAME);
    auto* layout = new QVBoxLayout(note.get());
    layout->setContentsMargins(24, 16, 24, 16);
    layout->addWidget(new QLabel(QString::fromUtf8("Checking for updates…"), note.get()));
    note->setObjectName("-CHECKING-UPDATES-");
    note->show();
    // Lets the window paint before `work` holds up the event loop.
    QCoreApplication::processEvents();
  }
  // `note` is destroyed when this returns or `work` throws, which takes the window down.
  return work();
}

// A window with the download's progress and a Cancel button, up while `work`
// runs; `work` is handed the progress callback to pass to the download.
template <class F>
auto with_progress_window(const std::string& latest, F work) {
  // Without a GUI, an empty callback is passed, so the download runs unwatched and cannot be
  // cancelled.
  if (!qobject_cast<QApplication*>(QCoreApplication::instance())) return work(DownloadProgress{});
  // A range of 0 to 0 shows a busy indicator until the first report with a known total.
  QProgressDialog dialog(QString::fromUtf8("Downloading Hearthbook " + latest + "…"),
                         QStringLiteral("Cancel"), 0, 0);
  dialog.setObjectName("-UPDATE-PROGRESS-");
  dialog.setWindowTitle(QStringLiteral("Update"));
  dialog.setWindowModality(Qt::ApplicationModal);
  dialog.setMinimumDuration(0);
  // With auto-close and auto-reset off, reaching the maximum neither hides nor resets the dialog
  // before `work` returns.
  dialog.setAutoClose(false);
  dialog.setAutoReset(false);
  dialog.show();
  QCoreApplication::processEvents();
  return work([&dialog](std::int64_t received, std::int64_t total) {
    // A total of -1 (unknown) or 0 leaves the busy indicator. For example, a total of 52428800
    // bytes sets the maximum to 51200.
    if (total > 0) {
      // In KiB, so a build of any size fits the dialog's int range.
      dialog.setMaximum(static_cast<int>(total / 1024));
      dialog.setValue(static_cast<int>(received / 1024));
    }
    // Returning false once Cancel has been pressed is what asks the download to stop.
    return !dialog.wasCanceled();
  });
}

}  // namespace

// For example, latest "2.1" and mandatory gives "Update required — Hearthbook 2.1".
std::string offer_title(const std::string& latest, bool mandatory) {
  return mandatory ? "Update required — Hearthbook " + latest : "Hearthbook " + latest + " is available";
}

void check_for_updates() {
  const CheckResult r = check_for_update();
  if (r.available) {
    const std::string latest = r.latest.value_or("?");
    // The empty fallback means the manual offer shows no extra line when the server sends no
    // notes.
    if (ask(offer_title(latest, r.mandatory), offer_text(r, ""), "Update Now"))
      startup_update_check_prompt(latest);
    return;
  }
  // Reached only when no update is available, so an error is reported only in that case.
  if (r.error) {
    gui::popup("Could not reach the update server.\n\nThe update check failed with:\n  " + *r.error,
               style("Update check"));
    return;
  }
  // When the server names no version, the running APP_VERSION is shown.
  gui::popup("You're up to date!\n\nHearthbook " + r.latest.value_or(APP_VERSION) + " is the newest release.",
             style("Update check"));
}

void startup_update_check() {
  if (!platform().release_build || !qobject_cast<QApplication*>(QCoreApplication::instance())) return;
  CheckResult r;
  try {
    r = with_checking_window([] { return check_for_update(); });
  } catch (...) {
    r = CheckResult{};
  }
  if (r.available) {
    const std::string latest = r.latest.value_or("?");
    if (ask(offer_title(latest, r.mandatory),
            offer_text(r, "Click 'Update Now' to download and install it (the app will restart after)."),
            "Update Now")) {
      startup_update_check_prompt(latest);
      return;
    }
  }
  // Reached after "Later" and when no update is offered, so a portable copy is offered
  // installation either way.
  if (!is_installed()) {
    const std::string text =
        "Hearthbook is running from a portable copy.\n\n"
        "To receive automatic updates, install it to the default location first. Click 'Install' to copy it "
        "to "
        "~/.local/bin/Hearthbook (or %LOCALAPPDATA%\\Hearthbook on Windows); Hearthbook will then restart "
        "itself "
        "from there.";
    // The result is ignored because every failure has already been shown to the user.
    if (ask(std::string(APP_NAME) + " — Not installed", text, "Install")) (void)_install_and_restart();
  }
}

void startup_update_check_prompt(const std::string& latest) {
  DownloadResult download;
  try {
    download = with_progress_window(
        latest, [](const DownloadProgress& progress) { return prepare_update(std::nullopt, progress); });
  } catch (const std::exception& e) {
    // The exception's message is kept so the pop-up below can show it.
    download.error = e.what();
  }
  // A cancelled download gets no pop-up; prepare_update has already removed its staging.
  if (download.cancelled) return;
  if (!download.ok) {
    gui::popup_error("Update could not be applied:\n" + download.error.value_or("unknown"),
                     style("Update failed"));
    return;
  }
  SwapResult swap;
  try {
    // prepare_update sets temp_path whenever it reports ok, so the dereference holds here.
    swap = apply_update(*download.temp_path);
  } catch (const UpdateRefused&) {
    remove_staging(*download.temp_path);
    gui::popup(
        "Update cannot be applied while running from source.\n"
        "Update the source tree (git pull) and build it again.\n"
        "(Release builds support one-click auto-update.)",
        style("Hearthbook " + latest + " available"));
    return;
  } catch (const std::exception& e) {
    // The installed program is as it was; this one carries on.
    remove_staging(*download.temp_path);
    gui::popup_error("The update could not be installed:\n" + std::string(e.what()) +
                         "\n\nHearthbook keeps running as it is.",
                     style("Update failed"));
    return;
  }
  // Deferred means the Windows hand-off: the new build was started with /install and replaces the
  // installed file after this process ends.
  if (swap.deferred) {
    gui::popup_auto_close("Update downloaded.\n\nHearthbook will close and reopen as the new version.", 3,
                          style("Update complete"));
  } else {
    gui::popup("Update installed. Please restart Hearthbook.", style("Update complete"));
  }
  // Ends the process in both cases. On Windows this lets the started build do the replacement;
  // elsewhere the rename is done and the user restarts by hand.
  platform().exit_now(0);
}

bool _install_and_restart() {
  const InstallResult result = install_app();
  if (!platform().release_build) {
    // In a non-release build this failure is shown regardless of what install_app returned.
    gui::popup_error(std::string("Install failed:\n") + INSTALL_REFUSED, style(APP_NAME));
    return false;
  }
  if (!result.ok) {
    gui::popup_error("Install failed:\n" + result.error.value_or("unknown error"), style(APP_NAME));
    return false;
  }
  // A success with no target path is still a failure, since there is nothing to start.
  if (result.target.empty()) {
    gui::popup_error("Install failed: no install path returned.", style(APP_NAME));
    return false;
  }
  gui::popup("Hearthbook installed to its default location.\n\nRestarting from the installed copy…",
             style("Install complete"));
  // The installed copy is started detached so it outlives this process, which ends just below.
  const std::string error = platform().start_detached(result.target, {});
  if (!error.empty()) {
    gui::popup_error("Hearthbook is installed, but it could not be reopened automatically:\n\n" + error +
                         "\n\nStart it from the application menu.",
                     style(APP_NAME));
    return false;
  }
  platform().exit_now(0);
  // Reached only when exit_now returns, as a replacement platform record may do.
  return false;
}

}  // namespace hb::updater
