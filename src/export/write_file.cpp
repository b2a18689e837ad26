#include "export/write_file.h"

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>

namespace hb::exports {

std::uintmax_t write_replacing(const std::string& path, const std::string& bytes) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  fs::path partial = target;
  partial += ".part";
  std::error_code ec;
  const auto fail = [&](const std::string& reason) {
    fs::remove(partial, ec);
    return WriteError("Could not save " + path + ": " + reason);
  };
  {
    errno = 0;
    std::ofstream out(partial, std::ios::binary | std::ios::trunc);
    if (out) out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (out) out.close();
    if (!out) throw fail(errno != 0 ? std::strerror(errno) : "the file could not be written");
  }
  fs::rename(partial, target, ec);
  if (ec) throw fail(ec.message());
  const auto size = fs::file_size(target, ec);
  if (ec) throw fail(ec.message());
  return size;
}

}  // namespace hb::exports
