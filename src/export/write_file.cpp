/*
 * Saves export bytes in three steps: it refuses a target that is one of the ledger's files or an
 * existing non-regular file, writes to a freshly created hidden ".part" file in the target's
 * folder, and flushes that file to disk. It then renames the part file over the target. Every
 * failure after the part file exists closes and removes it before throwing WriteError, so the
 * target keeps its earlier content.
 */
#include "export/write_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <random>

#include "ledger/ledger_file.h"

namespace hb::exports {

std::uintmax_t write_replacing(const std::string& path, const std::string& bytes,
                               const std::filesystem::path& ledger) {
  namespace fs = std::filesystem;
  const fs::path target(path);
  const auto refuse = [&](const std::string& reason) {
    return WriteError("Could not save " + path + ": " + reason);
  };

  if (const auto reason = ledger::ledger_file_at(target, ledger))
    throw refuse(*reason + "; choose another file");
  struct stat st {};
  // A target that does not exist yet makes stat fail and is allowed; only an existing file that is
  // not regular is refused.
  if (::stat(target.c_str(), &st) == 0 && !S_ISREG(st.st_mode)) {
    throw refuse("it is not a regular file; choose another file");
  }

  const fs::path folder = target.has_parent_path() ? target.parent_path() : fs::path(".");
  std::random_device random;
  fs::path partial;
  int fd = -1;
  // O_EXCL makes a name collision fail with EEXIST, which retries with a new random name; any
  // other error refuses at once. After 16 collisions the save is refused with EEXIST's message.
  for (int attempt = 0; fd < 0 && attempt < 16; ++attempt) {
    partial = folder / ("." + target.filename().string() + "." + std::to_string(random()) + ".part");
    fd = ::open(partial.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && errno != EEXIST) throw refuse(std::strerror(errno));
  }
  if (fd < 0) throw refuse(std::strerror(EEXIST));

  const auto fail = [&](int error) {
    ::close(fd);
    ::unlink(partial.c_str());
    return refuse(std::strerror(error));
  };
  const char* data = bytes.data();
  std::size_t left = bytes.size();
  while (left > 0) {
    const ssize_t n = ::write(fd, data, left);
    if (n < 0) {
      if (errno == EINTR) continue;
      throw fail(errno);
    }
    data += n;
    left -= static_cast<std::size_t>(n);
  }
  if (::fsync(fd) != 0) throw fail(errno);
  // The size is read from the still-open part file before the rename, so it is what was written:
  // 4096 bytes in gives 4096 back.
  struct stat written {};
  if (::fstat(fd, &written) != 0) throw fail(errno);
  ::close(fd);
  // Renaming replaces the name (a link included), never the file a link points to.
  if (::rename(partial.c_str(), target.c_str()) != 0) {
    const int error = errno;
    ::unlink(partial.c_str());
    throw refuse(std::strerror(error));
  }
  return static_cast<std::uintmax_t>(written.st_size);
}

}  // namespace hb::exports
