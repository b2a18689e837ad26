#pragma once
// The update check: the manifest (version.json) fetched from the update
// server, the channel's entry chosen, and the version compared with ours.
#include <QJsonObject>
#include <chrono>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace hb::updater {

// "windows", "macos" or "linux": the key of this system's asset in a manifest.
[[nodiscard]] std::string get_platform();

// A query value with everything but letters, digits and - . _ ~ percent-encoded.
[[nodiscard]] std::string percent_encode(std::string_view text);

// base + "/version.json?_=" + seconds [+ "&i=" + encoded id]
[[nodiscard]] std::string version_url(const std::string& base, std::int64_t seconds,
                                      const std::optional<std::string>& install_id);

struct Manifest {
  QJsonObject data{};
  std::optional<std::string> error{};  // set instead of data when the fetch failed
};

// Never fails; the time-out defaults to the manifest's (6 s).
[[nodiscard]] Manifest fetch_version_info(const std::optional<std::string>& server = std::nullopt,
                                          std::optional<std::chrono::milliseconds> timeout = std::nullopt);

struct Asset {
  std::string url{};
  std::optional<std::int64_t> size{};
  std::optional<std::string> sha256{};
};

struct Resolved {
  std::optional<std::string> version{};
  std::string platform{};
  std::optional<Asset> asset{};
  std::string channel{};
};

[[nodiscard]] Resolved resolve_channel(const QJsonObject& manifest, std::string_view channel,
                                       const std::string& platform = get_platform());

struct CheckResult {
  bool available = false;
  std::optional<std::string> latest{};
  bool mandatory = false;
  std::string notes{};
  std::optional<std::string> asset_url{};
  std::optional<std::int64_t> asset_size{};
  std::optional<Asset> asset{};  // the whole asset, for verifying a download
  std::optional<std::string> error{};
  std::string channel{};
};

[[nodiscard]] CheckResult check_for_update(const std::optional<std::string>& server = std::nullopt,
                                           const std::optional<std::string>& current = std::nullopt,
                                           const std::optional<std::string>& channel = std::nullopt,
                                           const std::string& platform = get_platform());

// True when `candidate` is strictly higher than `current` (APP_VERSION by default).
[[nodiscard]] bool is_newer(std::string_view candidate, std::string_view current);
[[nodiscard]] bool is_newer(std::string_view candidate);

}  // namespace hb::updater
