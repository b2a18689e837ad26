#pragma once
// The texts the update server publishes for the program to show: the help
// (one text in titled sections) and the announcements on the Home screen.
// Each is downloaded when needed, kept in a cache file for offline use, and
// backed by a text built into the program, so fetching one never fails.
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace hb::updater {

// The update server's base URL built into the program, trailing "/" removed.
[[nodiscard]] std::string default_server_url();
// The base URL for the manifest and downloads: HEARTHBOOK_UPDATE_SERVER when
// set and not empty, else the built-in one; trailing "/" removed.
[[nodiscard]] std::string server_url();

// The help and announcements texts always come from the built-in server.
[[nodiscard]] std::string help_url();
[[nodiscard]] std::string announcements_url();  // ".../announcements.txt?cb=0.1.0.45"
inline constexpr std::string_view ANNOUNCEMENTS_FALLBACK_TEXT = "No announcements.\n";

// Download, else the cache, else `fallback`. The cache path defaults to the
// configuration folder plus the last component of the URL's path. A download
// replaces the cache, an empty body included. Never fails.
[[nodiscard]] std::string get_help_text_for(
    const std::string& url, const std::string& fallback,
    const std::optional<std::filesystem::path>& cache_path = std::nullopt);

[[nodiscard]] std::string get_announcements_text();

// The last component of a URL's path, without query or fragment ("help.txt").
[[nodiscard]] std::string url_file_name(const std::string& url);

// (title, body) pairs in order; an untitled section has an empty title.
using HelpSection = std::pair<std::string, std::string>;
[[nodiscard]] std::vector<HelpSection> parse_help_sections(std::string_view text);

}  // namespace hb::updater
