#pragma once
// Where the program keeps its per-user files and finds its shipped ones.
// Every path of the program is resolved here, so tests can point the whole
// program at a temporary folder through the environment.
#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace hb::paths {

// What the folder rules depend on; the real one reads the process.
struct Platform {
  bool windows = false;
  std::function<std::optional<std::string>(const std::string&)> getenv;
  std::filesystem::path home;
};

[[nodiscard]] Platform current_platform();

// Pure rules (nothing created), for any platform.
[[nodiscard]] std::filesystem::path data_dir_for(const Platform& p);
[[nodiscard]] std::filesystem::path config_dir_for(const Platform& p);

// Creates the folder and any missing parents, each readable by its owner only;
// folders that exist already are left as they are.
void create_private_dirs(const std::filesystem::path& folder);

// The same, and the folder itself made owner-only when it already existed
// open to others (the configuration folder holds the install id and the logs).
// Never throws.
void ensure_owner_only_dir(const std::filesystem::path& folder);

// Data folder, created (owner-only) with its parents on every look-up.
[[nodiscard]] std::filesystem::path data_dir();
[[nodiscard]] std::filesystem::path ledger_path();
// Created on look-up.
[[nodiscard]] std::filesystem::path backups_dir();
// Not created here: each writer creates it on demand.
[[nodiscard]] std::filesystem::path config_dir();

}  // namespace hb::paths
