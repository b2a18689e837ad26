/*
 * Works out the per-user data and configuration folders from a Platform, and creates folders
 * readable by their owner only. current_platform fills a Platform from the real process
 * environment. data_dir_for and config_dir_for apply the rules to any Platform without touching
 * the disk, so a test can pass one it built itself. data_dir and backups_dir resolve their folder
 * and then create it with create_private_dirs on every call, while config_dir only resolves it.
 */
#include "ledger/paths.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>

#include "ledger/db.h"

namespace hb::paths {
namespace fs = std::filesystem;

namespace {
// A variable set to an empty string counts as unset, so an empty APPDATA or XDG_DATA_HOME falls
// back to the home-based folder; a Platform with no getenv behaves as if nothing were set.
std::optional<std::string> nonempty(const Platform& p, const std::string& name) {
  auto v = p.getenv ? p.getenv(name) : std::nullopt;
  if (v && v->empty()) return std::nullopt;
  return v;
}
}  // namespace

Platform current_platform() {
  Platform p;
#ifdef _WIN32
  p.windows = true;
#endif
  p.getenv = [](const std::string& name) -> std::optional<std::string> {
    const char* v = std::getenv(name.c_str());
    if (!v) return std::nullopt;
    return std::string(v);
  };
  // A missing or empty home variable makes the current working directory stand in for home.
  const char* home = std::getenv(p.windows ? "USERPROFILE" : "HOME");
  p.home = home && *home ? fs::path(home) : fs::current_path();
  return p;
}

fs::path data_dir_for(const Platform& p) {
  if (p.windows) {
    const auto appdata = nonempty(p, "APPDATA");
    return (appdata ? fs::path(*appdata) : p.home) / "Hearthbook";
  }
  const auto xdg = nonempty(p, "XDG_DATA_HOME");
  return (xdg ? fs::path(*xdg) : p.home / ".local" / "share") / "hearthbook";
}

fs::path config_dir_for(const Platform& p) {
  if (p.windows) {
    const auto appdata = nonempty(p, "APPDATA");
    return (appdata ? fs::path(*appdata) : p.home) / "Hearthbook";
  }
  return p.home / ".hearthbook";
}

// Recurses up to the first folder that already is a directory, or to an empty parent, so each
// parent is made before its child.
void create_private_dirs(const fs::path& folder) {
  std::error_code ec;
  if (folder.empty() || fs::is_directory(folder, ec)) return;
  create_private_dirs(folder.parent_path());
  // EEXIST is accepted so that a folder another process made in the meantime is not an error; 0700
  // is still narrowed by the process umask.
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) {
    throw fs::filesystem_error("cannot create folder", folder,
                               std::error_code(errno, std::generic_category()));
  }
}

void ensure_owner_only_dir(const fs::path& folder) {
  try {
    create_private_dirs(folder);
    std::error_code ec;
    const auto mode = fs::status(folder, ec).permissions();
    // Only the group and others bits are removed and the owner's bits are kept; a failed status or
    // permissions call is ignored through `ec`.
    if (!ec && (mode & (fs::perms::group_all | fs::perms::others_all)) != fs::perms::none) {
      fs::permissions(folder, fs::perms::group_all | fs::perms::others_all, fs::perm_options::remove, ec);
    }
  } catch (...) {
    // The writer that follows reports its own failure.
  }
}

fs::path data_dir() {
  const fs::path dir = data_dir_for(current_platform());
  create_private_dirs(dir);
  return dir;
}

fs::path ledger_path() { return data_dir() / ledger::DEFAULT_DB_NAME; }

fs::path backups_dir() {
  const fs::path dir = data_dir() / "backups";
  create_private_dirs(dir);
  return dir;
}

fs::path config_dir() { return config_dir_for(current_platform()); }

}  // namespace hb::paths
