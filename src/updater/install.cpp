/*
 * Installs the running release build as the per-user copy, reports whether the process already is
 * that copy, and records each step in update.log. install_dir and install_exe_path choose the
 * location from the shared Platform that platform() returns, and is_installed and offer_install
 * compare the running program against that location. install_app copies the running file to a
 * fresh sibling name and renames it over the target, retrying as asked, then removes the source
 * and makes shortcuts through _create_shortcut_in_dir. _update_log swallows its own failures and
 * trims the log once it passes its cap. _headless_install runs kill_other_instances, a pause,
 * install_app with retries and a detached relaunch, in that order.
 */
#include "updater/install.h"

#include <QUuid>
#include <algorithm>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <ctime>
#include <fstream>
#include <iostream>

#include "gui/theme.h"
#include "ledger/paths.h"
#include "ledger/version.h"
#include "updater/platform.h"

namespace hb::updater {
namespace fs = std::filesystem;

namespace {

// An unset variable, an empty one and a Platform without a getenv function all give nullopt, so
// callers only need to test has_value.
std::optional<std::string> nonempty_env(const Platform& p, const std::string& name) {
  auto v = p.getenv ? p.getenv(name) : std::nullopt;
  if (v && v->empty()) return std::nullopt;
  return v;
}

// ASCII lower-casing used for comparing file names; the cast to unsigned char keeps tolower
// defined for bytes above 127.
std::string lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Sets mode 0755 exactly, replacing whatever bits the copy had.
void make_executable(const fs::path& p) {
  fs::permissions(p,
                  fs::perms::owner_all | fs::perms::group_read | fs::perms::group_exec |
                      fs::perms::others_read | fs::perms::others_exec,
                  fs::perm_options::replace);
}

// Copies with the source's times to a fresh name beside the target, then
// renames it over the target: a running copy of the target keeps its own
// file (writing into it would fail with "Text file busy"), and a failed copy
// never leaves a half-written program under the target's name.
void copy_keeping_times(const fs::path& from, const fs::path& to, bool executable) {
  // The suffix is 12 characters of a random UUID in its bare hex form, so a retried or concurrent
  // install does not reuse another's temporary file.
  const fs::path fresh =
      fs::path(to.string() + ".new-" + QUuid::createUuid().toString(QUuid::Id128).left(12).toStdString());
  try {
    fs::copy_file(from, fresh, fs::copy_options::overwrite_existing);
    fs::last_write_time(fresh, fs::last_write_time(from));
    if (executable) make_executable(fresh);
    fs::rename(fresh, to);
  } catch (...) {
    std::error_code ec;
    // The error_code overload keeps a failed cleanup from replacing the original exception, which
    // is rethrown below.
    fs::remove(fresh, ec);
    throw;
  }
}

// Both names lead to the same place once links and ".." are resolved.
bool same_place(const fs::path& a, const fs::path& b) {
  std::error_code ec1, ec2;
  const fs::path ca = fs::weakly_canonical(fs::absolute(a), ec1);
  const fs::path cb = fs::weakly_canonical(fs::absolute(b), ec2);
  // If either path can't be resolved, absolute forms are compared as text, so "/x/a/../b" and
  // "/x/b" count as different there.
  if (ec1 || ec2) return fs::absolute(a) == fs::absolute(b);
  return ca == cb;
}

// A desktop-entry string value: backslash and control characters escaped.
std::string desktop_string(const std::string& text) {
  std::string out;
  for (char c : text) {
    switch (c) {
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\r':
        out += "\\r";
        break;
      default:
        out += c;
    }
  }
  return out;
}

// One argument of an Exec line: in double quotes, with the characters the
// format reserves inside quotes escaped and "%" doubled so no field code is
// read; then escaped again as a string value, as the format applies that rule first.
std::string exec_argument(const std::string& text) {
  // Example: a$b becomes "a\$b" inside quotes, then desktop_string doubles that backslash to
  // "a\\$b"; x%y becomes "x%%y".
  std::string quoted = "\"";
  for (char c : text) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') {
      quoted += '\\';
      quoted += c;
    } else if (c == '%') {
      quoted += "%%";
    } else {
      quoted += c;
    }
  }
  return desktop_string(quoted + "\"");
}

// The icon embedded in the program, written to `icon`.
void write_embedded_icon(const fs::path& icon) {
  const auto bytes = gui::embedded_file("hearthbook.png");
  // The exception reaches the handler in _create_shortcut_in_dir, which logs it and returns no
  // shortcut.
  if (!bytes) throw std::runtime_error("the program carries no icon");
  std::ofstream out(icon, std::ios::binary | std::ios::trunc);
  out.write(bytes->data(), static_cast<std::streamsize>(bytes->size()));
  out.close();
  // Checked after close, so a failed final flush also counts as a failed write.
  if (!out) throw std::runtime_error("could not write " + icon.string());
}

// For filesystem errors gives the system message and the first path, e.g. "Permission denied:
// '/opt/x'"; otherwise what().
std::string reason_of(const std::exception& e) {
  if (const auto* fe = dynamic_cast<const fs::filesystem_error*>(&e))
    return fe->code().message() + ": '" + fe->path1().string() + "'";
  return e.what();
}

// One decimal place for log text: 2.0 gives "2.0".
std::string decimal(double seconds) {
  char buffer[32];
  std::snprintf(buffer, sizeof buffer, "%.1f", seconds);
  return buffer;
}

void remove_named_file(const fs::path& p) {
  std::error_code ec;
  // symlink_status does not follow the link, so even a dangling link is removed; a directory under
  // the name is left alone, and every error is ignored.
  if (fs::is_symlink(fs::symlink_status(p, ec)) || (fs::exists(p, ec) && !fs::is_directory(p, ec))) {
    fs::remove(p, ec);
  }
}

}  // namespace

std::string log_time_stamp() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t seconds = std::chrono::system_clock::to_time_t(now);
  // The microsecond count since the epoch modulo one million is the fraction of the current
  // second.
  const auto micros =
      std::chrono::duration_cast<std::chrono::microseconds>(now.time_since_epoch()).count() % 1000000;
  std::tm local{};
#ifdef _WIN32
  localtime_s(&local, &seconds);
#else
  localtime_r(&seconds, &local);
#endif
  char buffer[40];
  std::strftime(buffer, sizeof buffer, "%Y-%m-%dT%H:%M:%S", &local);
  char with_micros[48];
  // %06lld pads the fraction, so 4213 microseconds prints as ".004213".
  std::snprintf(with_micros, sizeof with_micros, "%s.%06lld", buffer, static_cast<long long>(micros));
  return with_micros;
}

void _trim_log(const fs::path& log, std::uintmax_t keep_bytes) {
  std::error_code ec;
  const std::uintmax_t size = fs::file_size(log, ec);
  // A missing or unreadable file, or one already within keep_bytes, is left as is.
  if (ec || size <= keep_bytes) return;
  std::string tail(keep_bytes, '\0');
  {
    std::ifstream in(log, std::ios::binary);
    in.seekg(static_cast<std::streamoff>(size - keep_bytes));
    in.read(tail.data(), static_cast<std::streamsize>(keep_bytes));
    // gcount shrinks the tail if fewer bytes could be read than the size reported.
    tail.resize(static_cast<std::size_t>(in.gcount()));
  }
  // Whole lines only: the cut falls after the first line break kept.
  const auto first_break = tail.find('\n');
  // Example: tail "ab\ncd\n" keeps "cd\n". A tail with no line break is dropped whole, leaving an
  // empty log.
  tail.erase(0, first_break == std::string::npos ? tail.size() : first_break + 1);
  // The kept lines go to a sibling file that is then renamed over the log, so a failed write
  // leaves the log whole.
  const fs::path fresh = fs::path(log.string() + ".trim");
  {
    std::ofstream out(fresh, std::ios::binary | std::ios::trunc);
    out << tail;
    out.close();
    if (!out) {
      fs::remove(fresh, ec);
      return;
    }
  }
  fs::rename(fresh, log, ec);
  if (ec) fs::remove(fresh, ec);
}

void _update_log(const std::string& message) {
  try {
    const fs::path folder = platform_config_dir(platform());
    // Creates the configuration folder with owner-only access before the append.
    paths::ensure_owner_only_dir(folder);
    const fs::path log = folder / "update.log";
    {
      // Binary mode keeps each "\n" one byte on every system.
      std::ofstream out(log, std::ios::app | std::ios::binary);
      out << log_time_stamp() << "  " << message << "\n";
    }
    // Cut back well below the cap, so the copying happens once in a while
    // rather than at every line.
    std::error_code ec;
    // file_size returns the largest value on error, hence the extra ec test. With the 1 MiB cap
    // the trim keeps 786432 bytes.
    if (fs::file_size(log, ec) > UPDATE_LOG_MAX_BYTES && !ec) _trim_log(log, UPDATE_LOG_MAX_BYTES * 3 / 4);
  } catch (...) {
    // The log must never stop an update.
  }
}

std::string executable_name() {
  return platform().system == System::Windows ? std::string(APP_NAME) + ".exe" : std::string(APP_NAME);
}

// Windows uses %LOCALAPPDATA% (or home when unset or empty), macOS ~/Library/Application Support,
// and Linux ~/.local/bin, each followed by a folder named after the program.
fs::path install_dir() {
  const Platform& p = platform();
  switch (p.system) {
    case System::Windows: {
      const auto local = nonempty_env(p, "LOCALAPPDATA");
      return (local ? fs::path(*local) : p.home) / APP_NAME;
    }
    case System::MacOS:
      return p.home / "Library" / "Application Support" / APP_NAME;
    case System::Linux:
      // Linux leaves the switch to share the return below, which any other System value also
      // reaches.
      break;
  }
  return p.home / ".local" / "bin" / APP_NAME;
}

fs::path install_exe_path() { return install_dir() / executable_name(); }

bool is_installed() {
  const Platform& p = platform();
  // A non-release build never counts as installed.
  if (!p.release_build) return false;
  try {
    // running_exe or the path building may throw; any exception counts as not installed.
    return same_place(p.running_exe(), install_exe_path());
  } catch (...) {
    return false;
  }
}

bool running_from_build_folder() {
  try {
    std::error_code ec;
    // The marker is a CMake cache file beside the executable; any error answers false.
    return fs::is_regular_file(platform().running_exe().parent_path() / "CMakeCache.txt", ec);
  } catch (...) {
    return false;
  }
}

bool offer_install() { return !is_installed() && !running_from_build_folder(); }

std::string desktop_entry(const fs::path& exe, const fs::path& icon) {
  return "[Desktop Entry]\n"
         "Version=1.0\n"
         "Type=Application\n"
         "Name=" +
         std::string(APP_NAME) + "\nExec=" + exec_argument(exe.string()) +
         "\nIcon=" + desktop_string(icon.string()) +
         "\nCategories=Office;Finance;\n"
         "Terminal=false\n";
}

// Three outcomes: a shell link on Windows, a symbolic link when folder is not the executable's
// folder, otherwise a menu entry under ~/.local/share/applications.
std::optional<fs::path> _create_shortcut_in_dir(const fs::path& exe, const fs::path& folder) {
  const Platform& p = platform();
  try {
    if (p.system == System::Windows) {
      const fs::path link = folder / (std::string(APP_NAME) + ".lnk");
      // The link starts the program in its own folder and takes its icon from the executable; a
      // non-empty string reports failure.
      const std::string error = p.make_shell_link(link, exe, exe.parent_path(), exe);
      if (!error.empty()) throw std::runtime_error(error);
      return link;
    }
    if (!same_place(folder, exe.parent_path())) {
      // create_symlink fails if the name exists, so any file or link under the program name and
      // any stale .desktop file go first; a directory there stays and makes the creation throw.
      remove_named_file(folder / (std::string(APP_NAME) + ".desktop"));
      remove_named_file(folder / APP_NAME);
      const fs::path link = folder / APP_NAME;
      fs::create_symlink(exe, link);
      _update_log("_create_shortcut_in_dir: symlink " + link.string() + " -> " + exe.string());
      return link;
    }
    const fs::path icon = folder / "hearthbook.png";
    std::error_code ec;
    // An icon already present is kept, not rewritten.
    if (!fs::exists(icon, ec)) write_embedded_icon(icon);
    const fs::path apps = p.home / ".local" / "share" / "applications";
    fs::create_directories(apps);
    const fs::path entry = apps / "hearthbook.desktop";
    {
      std::ofstream out(entry, std::ios::binary | std::ios::trunc);
      out << desktop_entry(exe, icon);
      out.close();
      if (!out) throw std::runtime_error("could not write " + entry.string());
    }
    // The entry gets mode 0755 like the program.
    make_executable(entry);
    // Marks the entry trusted for the file manager; no shell sees the path.
    std::string ignored;
    (void)p.run({"gio", "set", entry.string(), "metadata::trusted", "true"}, 30, ignored);
    // Drops a .desktop file from the install folder itself, as the entry now lives under
    // applications.
    remove_named_file(folder / (std::string(APP_NAME) + ".desktop"));
    _update_log("_create_shortcut: installed menu entry at " + entry.string());
    return entry;
  } catch (const std::exception& e) {
    _update_log("_create_shortcut_in_dir: failed to create shortcut in " + folder.string() + ": " +
                reason_of(e));
    // Failure is only logged; install_app still reports success with no shortcut.
    return std::nullopt;
  }
}

std::optional<fs::path> _create_shortcut(const fs::path& exe) {
  // The install folder is the executable's own folder, so outside Windows this call takes the
  // menu-entry branch.
  return _create_shortcut_in_dir(exe, exe.parent_path());
}

InstallResult install_app(int attempts, double delay_seconds, bool link_in_source) {
  const Platform& p = platform();
  InstallResult result;
  if (!p.release_build) {
    result.error = INSTALL_REFUSED;
    return result;
  }
  // The source is the running file; after a successful copy it is deleted.
  const fs::path source = fs::absolute(p.running_exe());
  const fs::path target = install_exe_path();
  result.target = target;
  std::error_code ec;
  // Optionally links from the folder the portable copy came from to the target, then makes the
  // install-folder shortcut; only the second result is reported.
  auto shortcuts = [&] {
    if (link_in_source) (void)_create_shortcut_in_dir(target, source.parent_path());
    return _create_shortcut(target);
  };
  if (same_place(source, target)) {
    // Already the installed copy (reached by another name): nothing to copy.
    result.ok = true;
    result.shortcut = _create_shortcut(target);
    return result;
  }
  if (!fs::exists(source, ec)) {
    // A missing source with an existing target counts as success.
    if (fs::exists(target, ec)) {
      _update_log("install_app: source " + source.string() + " missing but target " + target.string() +
                  " already exists — no-op");
      result.ok = true;
      result.shortcut = shortcuts();
      return result;
    }
    _update_log("install_app: source " + source.string() + " missing and target " + target.string() +
                " not found — cannot install");
    // The message takes the "[Errno 2] No such file or directory" form.
    result.error = "[Errno 2] No such file or directory: '" + source.string() + "'";
    return result;
  }
  // Values below 1 still make one attempt.
  attempts = std::max(attempts, 1);
  std::string reason;
  bool copied = false;
  // Each attempt recreates the folder and copies anew; the sleep comes only between attempts, so
  // 15 attempts at 2.0 s wait at most 28 s besides copy time.
  for (int attempt = 1; attempt <= attempts && !copied; ++attempt) {
    try {
      fs::create_directories(target.parent_path());
      copy_keeping_times(source, target, p.system != System::Windows);
      copied = true;
    } catch (const std::exception& e) {
      // Only the last failure's reason reaches the result.
      reason = reason_of(e);
      if (attempt < attempts) {
        _update_log("install_app: copy attempt " + std::to_string(attempt) + "/" + std::to_string(attempts) +
                    " failed (" + reason + ") — retrying in " + decimal(delay_seconds) + "s");
        p.sleep(delay_seconds);
      }
    }
  }
  if (!copied) {
    _update_log("install_app: failed to copy " + source.string() + " -> " + target.string() + ": " + reason);
    result.error = reason;
    return result;
  }
  _update_log("install_app: installed " + source.string() + " -> " + target.string());
  // Removing the source is best effort: a failure is logged and the install still succeeds.
  if (fs::remove(source, ec); ec) {
    _update_log("install_app: could not remove source " + source.string() + ": " + ec.message());
  } else {
    _update_log("install_app: removed source file " + source.string());
  }
  result.ok = true;
  result.shortcut = shortcuts();
  return result;
}

int kill_other_instances() {
  const Platform& p = platform();
  // Outside Windows nothing is ended and the count is 0.
  if (p.system != System::Windows) return 0;
  std::string image;
  try {
    image = install_exe_path().filename().string();
  } catch (const std::exception& e) {
    _update_log(std::string("kill_other_instances: no install path (") + e.what() + ")");
    return 0;
  }
  // taskkill /IM matches by file name, so if the running file carries the installed name it would
  // end this process too; the comparison ignores case and folder.
  if (lower(p.running_exe().filename().string()) == lower(image)) {
    _update_log("kill_other_instances: this process IS the installed exe; skipping");
    return 0;
  }
  std::string error;
  // Waits up to 30 s; any exit code of taskkill counts as one command issued.
  const auto rc = p.run({"taskkill", "/F", "/IM", image}, 30, error);
  if (!rc) {
    _update_log("kill_other_instances: taskkill failed: " + error);
    return 0;
  }
  _update_log("kill_other_instances: taskkill /F /IM " + image + " rc=" + std::to_string(*rc));
  return 1;
}

int _headless_install() {
  const Platform& p = platform();
  // Every message goes to the log and to standard output; a stream failure is ignored.
  auto log = [](const std::string& message) {
    _update_log("/install: " + message);
    try {
      std::cout << "/install: " << message << std::endl;
    } catch (...) {
    }
  };
  InstallResult result;
  try {
    // Other copies are ended and two seconds pass before the copy starts.
    log("killed_others=" + std::to_string(kill_other_instances()));
    p.sleep(2.0);
    // The source is the staged copy in the temporary folder: no link there.
    result = install_app(15, 2.0, false);
  } catch (const std::exception& e) {
    log(std::string("install failed: ") + e.what());
    return 1;
  }
  if (!result.ok) {
    log("install failed: " + result.error.value_or("unknown error"));
    return 1;
  }
  // Unreachable in practice for a successful result, since install_app sets target before any
  // success path.
  if (result.target.empty()) return 1;
  log("installed ok -> " + result.target.string());
  // A failed relaunch still exits 0, as the install itself succeeded.
  const std::string error = p.start_detached(result.target, {});
  if (!error.empty()) {
    log("installed, but relaunch failed: " + error);
    return 0;
  }
  p.sleep(2.0);
  // Ends the process at once; the return below is reached only if the Platform's exit_now returns.
  p.exit_now(0);
  return 0;
}

}  // namespace hb::updater
