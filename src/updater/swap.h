#pragma once
// "Update Now": the new build downloaded, verified against the manifest (size
// and SHA-256) and put in place of the installed executable.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>

#include "updater/check.h"

namespace hb::updater {

inline constexpr const char* UPDATE_REFUSED =
    "Running from source; cannot auto-update. Update by pulling the latest source or downloading a release "
    "build.";
inline constexpr std::int64_t DOWNLOAD_CHUNK = 65536;

// Thrown by apply_update in a development build.
struct UpdateRefused : std::runtime_error {
  UpdateRefused() : std::runtime_error(UPDATE_REFUSED) {}
};

// Told the bytes received and the total (-1 when unknown); false cancels.
using DownloadProgress = std::function<bool(std::int64_t received, std::int64_t total)>;

struct DownloadResult {
  bool ok = false;
  bool cancelled = false;  // the user stopped the download
  std::optional<std::filesystem::path> temp_path{};
  std::optional<std::string> latest{};
  std::optional<std::string> error{};
};

struct SwapResult {
  bool ok = false;
  bool swapped = false;
  std::filesystem::path target{};
  std::optional<std::string> deferred{};  // "windows-handoff"
};

// The asset URL with "i=" and the encoded install id added as a query value.
[[nodiscard]] std::string download_url(const std::string& asset_url,
                                       const std::optional<std::string>& install_id);

// GET `url` into `destination` in 64 KiB pieces; on any failure (a cancel
// through `progress` included) the partial file is deleted and false
// returned. At most `max_bytes` are accepted.
[[nodiscard]] bool download_file(const std::string& url, const std::filesystem::path& destination,
                                 std::int64_t max_bytes = std::int64_t{1} << 32,
                                 const DownloadProgress& progress = {});

// The file's length equals the asset's size and its SHA-256 the asset's
// digest (hexadecimal, any case). An asset without either fails.
[[nodiscard]] bool verify_download(const std::filesystem::path& file, const Asset& asset);
[[nodiscard]] std::string sha256_hex(const std::filesystem::path& file);

// Checks again on the stored channel, downloads the offered build into a new
// staging folder and verifies it; a file that fails is deleted. A build that
// is not newer than the running one is refused before anything is fetched.
[[nodiscard]] DownloadResult prepare_update(const std::optional<std::string>& server = std::nullopt,
                                            const DownloadProgress& progress = {});

// Puts the verified download in place. Throws UpdateRefused in a development
// build and std::runtime_error when staging, starting or renaming fails.
SwapResult apply_update(const std::filesystem::path& downloaded,
                        const std::optional<std::filesystem::path>& explicit_target = std::nullopt);

// Deletes the download, and its folder only when that lies strictly inside
// the temporary folder.
void remove_staging(const std::filesystem::path& downloaded);
// True when `inner` is below `outer` (not equal to it).
[[nodiscard]] bool strictly_inside(const std::filesystem::path& inner, const std::filesystem::path& outer);

// Removes what earlier swap procedures left in the install folder.
void _cleanup_install_dir(const std::filesystem::path& folder);
[[nodiscard]] bool is_leftover_name(const std::string& file_name);

}  // namespace hb::updater
