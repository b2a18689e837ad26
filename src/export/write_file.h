#pragma once
// Saving an export: the bytes go to a new private file beside the target
// first and take its name only once complete, so a failed write never leaves
// half a report where the old one was.
#include <cstdint>
#include <filesystem>
#include <stdexcept>
#include <string>

namespace hb::exports {

// A file that could not be written; what() is "Could not save PATH: REASON".
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the file at `path` with the bytes, unchanged, and returns its size
// on disk in bytes. Throws WriteError, leaving any earlier file as it was,
// when the target is the ledger at `ledger`, its journal or a file in its
// backups folder, or exists and is not a regular file (a device, a folder).
// The bytes are written to a file made exclusively under a random name in
// the target's folder, never through a link, and then renamed.
std::uintmax_t write_replacing(const std::string& path, const std::string& bytes,
                               const std::filesystem::path& ledger = {});

}  // namespace hb::exports
