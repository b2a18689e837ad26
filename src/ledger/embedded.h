#pragma once
// Files compiled into the program, so one copied executable needs no folder of
// read-only files beside it.
#include <span>
#include <string_view>

namespace hb::ledger {

struct EmbeddedFile {
  std::string_view name;  // the file name, without its folder
  std::string_view data;
};

// The migrations folder's "*.sql" files as they were at build time, sorted by name.
[[nodiscard]] std::span<const EmbeddedFile> embedded_migrations();

}  // namespace hb::ledger
