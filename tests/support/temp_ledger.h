#pragma once
// Shared fixtures: a private temporary folder and a fresh migrated ledger in it.
#include <unistd.h>

#include <atomic>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>

#include "ledger/db.h"
#include "ledger/seed.h"

namespace hb::test {

// A folder of its own under the system temp folder, removed with the object.
class TempDir {
 public:
  TempDir() {
    static std::atomic<int> counter{0};
    path_ = std::filesystem::temp_directory_path() /
            ("hb-test-" + std::to_string(::getpid()) + "-" + std::to_string(counter++));
    std::filesystem::remove_all(path_);
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

inline std::filesystem::path source_migrations() { return std::filesystem::path(HB_TEST_DATA_DIR) / ".." / ".." / "migrations"; }

// A migrated ledger in a temporary file; seeded with the starter chart unless asked not to.
struct TempLedger {
  TempDir dir;
  std::filesystem::path path = dir / "hearthbook.db";
  std::unique_ptr<ledger::Db> db;

  explicit TempLedger(bool seed = true) {
    db = ledger::connect(path);
    // Test ledgers need no durability; skipping the disk syncs makes setup fast.
    db->exec("PRAGMA synchronous = OFF");
    ledger::migrate(*db, source_migrations());
    if (seed) ledger::seed_defaults(*db);
  }
  ledger::Db& operator*() { return *db; }
  ledger::Db* operator->() { return db.get(); }
};

// Points HOME and XDG_DATA_HOME at a temporary folder for the object's life.
class TempHome {
 public:
  TempHome() {
    save("HOME", home_);
    save("XDG_DATA_HOME", xdg_);
    setenv("HOME", (dir_ / "home").c_str(), 1);
    setenv("XDG_DATA_HOME", (dir_ / "data").c_str(), 1);
  }
  ~TempHome() {
    restore("HOME", home_);
    restore("XDG_DATA_HOME", xdg_);
  }
  const TempDir& dir() const { return dir_; }

 private:
  static void save(const char* name, std::unique_ptr<std::string>& slot) {
    if (const char* v = std::getenv(name)) slot = std::make_unique<std::string>(v);
  }
  static void restore(const char* name, const std::unique_ptr<std::string>& slot) {
    if (slot) setenv(name, slot->c_str(), 1); else unsetenv(name);
  }
  TempDir dir_;
  std::unique_ptr<std::string> home_, xdg_;
};

}  // namespace hb::test
