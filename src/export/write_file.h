#pragma once
// Saving an export: the bytes go to a file beside the target first and take
// its name only once complete, so a failed write never leaves half a report
// where the old one was.
#include <cstdint>
#include <stdexcept>
#include <string>

namespace hb::exports {

// A file that could not be written; what() is "Could not save PATH: REASON".
class WriteError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// Replaces the file at `path` with the bytes, unchanged, and returns its size
// on disk in bytes. Throws WriteError, leaving any earlier file as it was.
std::uintmax_t write_replacing(const std::string& path, const std::string& bytes);

}  // namespace hb::exports
