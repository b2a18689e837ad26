/*
 * Opens the ledger and decides how much checking for damage it needs. open_ledger connects,
 * migrates and seeds, then runs the chosen check; after a full or unless_verified check passes,
 * mark_verified writes a fingerprint of the file into a record beside it. still_verified compares
 * the file's present fingerprint with that record, so a later unless_verified open can skip the
 * full check. The fingerprint comes from stat and the first 44 bytes of the SQLite file header.
 */
#include "ledger/open_ledger.h"

#include <SQLiteCpp/Exception.h>
#include <sys/stat.h>

#include <array>
#include <cstdint>
#include <fstream>
#include <sstream>

#include "ledger/backup.h"
#include "ledger/error.h"
#include "ledger/paths.h"
#include "ledger/seed.h"

namespace hb::ledger {

namespace {

// The record lives beside the ledger as "<ledger>.verified".
std::filesystem::path record_path(const std::filesystem::path& ledger) {
  return std::filesystem::path(ledger).concat(".verified");
}

}  // namespace

bool still_verified(const std::filesystem::path& ledger) {
  const auto state = ledger_fingerprint(ledger);
  if (!state) return false;
  std::ifstream in(record_path(ledger));
  std::string recorded;
  // A missing record reads as an empty line, which never equals a fingerprint.
  std::getline(in, recorded);
  return recorded == *state;
}

std::optional<std::string> ledger_fingerprint(const std::filesystem::path& ledger) {
  struct stat st {};
  if (::stat(ledger.c_str(), &st) != 0) return std::nullopt;
  std::ifstream in(ledger, std::ios::binary);
  std::array<unsigned char, 44> header{};
  // A file shorter than the 44-byte header gives nullopt.
  if (!in.read(reinterpret_cast<char*>(header.data()), header.size())) return std::nullopt;
  // Bytes 18 and 19 are 2 in write-ahead-log mode: commits then go to the log
  // and nothing read here would move.
  if (header[18] != 1 || header[19] != 1) return std::nullopt;
  // Reads a big-endian 32-bit field; bytes 24 and 40 hold the change counter and schema cookie.
  const auto be32 = [&](std::size_t at) {
    return (std::uint32_t{header[at]} << 24) | (std::uint32_t{header[at + 1]} << 16) |
           (std::uint32_t{header[at + 2]} << 8) | std::uint32_t{header[at + 3]};
  };
  std::ostringstream out;
  out << st.st_dev << ':' << st.st_ino << ' ' << st.st_size << ' ' << st.st_mtim.tv_sec << '.'
      << st.st_mtim.tv_nsec << ' ' << be32(24) << ' ' << be32(40);
  return out.str();
}

// Writes to a ".part" file, limits it to the owner, then renames it over the record, so the record
// is never half-written. Any failure, thrown or not, leaves the previous record as it was.
void mark_verified(const std::filesystem::path& ledger) noexcept {
  try {
    const auto state = ledger_fingerprint(ledger);
    if (!state) return;
    const auto record = record_path(ledger);
    const auto part = std::filesystem::path(record).concat(".part");
    {
      std::ofstream out(part, std::ios::binary | std::ios::trunc);
      out << *state << '\n';
      if (!out) return;
    }
    std::filesystem::permissions(part,
                                 std::filesystem::perms::owner_read | std::filesystem::perms::owner_write);
    std::filesystem::rename(part, record);
  } catch (...) {
  }
}

OpenLedger open_ledger(const std::optional<std::filesystem::path>& path, OpenCheck check_level) {
  OpenLedger result;
  result.path = path ? *path : paths::ledger_path();
  // What a restore killed half-way left beside the ledger is of no further use.
  remove_stale_restore_copies(result.path);
  std::string check;
  try {
    result.db = connect(result.path, true);
    migrate(*result.db);
    seed_defaults(*result.db);
    // none, and an unless_verified open of an unchanged file, return before any check is run.
    if (check_level == OpenCheck::none) return result;
    if (check_level == OpenCheck::unless_verified && still_verified(result.path)) return result;
    check = check_level == OpenCheck::quick ? quick_check(*result.db) : integrity_check(*result.db);
  } catch (const SQLite::Exception& e) {
    // SQLite's own words name neither the file nor what to do.
    throw Error(user_message(e, result.path));
  }
  if (check != "ok") {
    throw Error(result.path.string() + " failed its integrity check (" + check +
                "); restore a snapshot from the backups folder");
  }
  // A quick check does not read every page, so it records nothing.
  if (check_level != OpenCheck::quick) mark_verified(result.path);
  return result;
}

}  // namespace hb::ledger
