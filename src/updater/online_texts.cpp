/*
 * Fetches the help and announcements texts from the built-in update server, with a file cache and
 * a built-in fallback, and splits the help text into titled sections. The URL functions derive
 * base and file addresses; get_help_text_for downloads through http_get within the client_config
 * time limits, writes the decoded text to the cache, and reads the cache back when the download
 * fails or is empty. parse_help_sections splits text at "== title ==" lines found by lines_of and
 * heading_title.
 */
#include "updater/online_texts.h"

#include <QString>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "build_config.h"
#include "ledger/paths.h"
#include "ledger/version.h"
#include "updater/http.h"

namespace hb::updater {
namespace fs = std::filesystem;

namespace {

std::string without_trailing_slashes(std::string url) {
  while (!url.empty() && url.back() == '/') url.pop_back();
  return url;
}

bool is_blank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  while (!s.empty() && is_blank(s.back())) s.remove_suffix(1);
  return s;
}

// A heading is a trimmed line of at least four characters that starts and ends with "==": "==
// Start ==" gives "Start", "====" an empty title, "=== x ===" the title "= x =".
std::optional<std::string> heading_title(std::string_view line) {
  const std::string_view t = trimmed(line);
  if (t.size() < 4 || !t.starts_with("==") || !t.ends_with("==")) return std::nullopt;
  return std::string(trimmed(t.substr(2, t.size() - 4)));
}

// Splits on '\n' and drops one trailing '\r' per line; "a\n" gives "a" and "", and "" gives one
// empty line.
std::vector<std::string_view> lines_of(std::string_view text) {
  std::vector<std::string_view> lines;
  std::size_t start = 0;
  while (start <= text.size()) {
    std::size_t end = text.find('\n', start);
    if (end == std::string_view::npos) end = text.size();
    std::string_view line = text.substr(start, end - start);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    start = end + 1;
  }
  return lines;
}

// Invalid UTF-8 sequences become U+FFFD, as a browser shows them.
std::string decode_utf8(const std::string& bytes) {
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

bool write_cache(const fs::path& path, const std::string& text) {
  paths::ensure_owner_only_dir(path.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out << text;
  out.close();
  // True only if writing and closing both succeeded.
  return static_cast<bool>(out);
}

std::optional<std::string> read_cache(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream buffer;
  buffer << in.rdbuf();
  if (in.bad()) return std::nullopt;
  // The cache is decoded again, so bytes stored by an older run still display as valid text.
  return decode_utf8(buffer.str());
}

}  // namespace

std::string default_server_url() {
  const std::string& replaced = client_config().builtin_server;
  // A non-empty builtin_server from the client configuration replaces the compiled-in default.
  return without_trailing_slashes(replaced.empty() ? HB_DEFAULT_UPDATE_SERVER : replaced);
}

std::string server_url() {
  const char* env = std::getenv("HEARTHBOOK_UPDATE_SERVER");
  if (env && *env) return without_trailing_slashes(env);
  return default_server_url();
}

std::string help_url() { return default_server_url() + "/help.txt"; }

// The version goes in the query; the announcements cache path is passed explicitly, so it does not
// depend on url_file_name.
std::string announcements_url() { return default_server_url() + "/announcements.txt?cb=" + APP_VERSION; }

std::string url_file_name(const std::string& url) {
  std::string path = url.substr(0, url.find_first_of("?#"));
  const std::size_t scheme = path.find("://");
  if (scheme != std::string::npos) {
    const std::size_t slash = path.find('/', scheme + 3);
    path = slash == std::string::npos ? std::string() : path.substr(slash);
  }
  return path.substr(path.find_last_of('/') + 1);
}

std::string get_help_text_for(const std::string& url, const std::string& fallback,
                              const std::optional<fs::path>& cache_path) {
  try {
    const fs::path cache = cache_path ? *cache_path : paths::config_dir() / url_file_name(url);
    const HttpResponse response = http_get({.url = url,
                                            .timeout = client_config().text_timeout,
                                            .deadline = client_config().text_deadline,
                                            .max_bytes = 1024 * 1024});
    if (response.ok()) {
      const std::string text = decode_utf8(response.body);
      // Any successful download replaces the cache, an empty one included; if the write fails, the
      // older cache is read below.
      if (write_cache(cache, text) && !text.empty()) return text;
    }
    // An empty download leaves an empty cache, so the fallback is returned.
    if (auto cached = read_cache(cache); cached && !cached->empty()) return *cached;
  } catch (...) {
    // Whatever went wrong, the built-in text is shown.
  }
  return fallback;
}

std::string get_announcements_text() {
  return get_help_text_for(announcements_url(), std::string(ANNOUNCEMENTS_FALLBACK_TEXT),
                           paths::config_dir() / "announcements.txt");
}

std::vector<HelpSection> parse_help_sections(std::string_view text) {
  std::vector<HelpSection> sections;
  std::vector<std::string_view> body;
  bool any_heading = false;
  auto close_section = [&] {
    // Lines before the first heading are never collected, so nothing closes until a heading has
    // been seen.
    if (!any_heading) return;
    std::string joined;
    for (std::size_t i = 0; i < body.size(); ++i) {
      if (i) joined += '\n';
      joined += body[i];
    }
    // Joins the lines with '\n' and trims blank space at both ends of the body.
    sections.back().second = std::string(trimmed(joined));
    body.clear();
  };
  for (const std::string_view line : lines_of(text)) {
    if (auto title = heading_title(line)) {
      close_section();
      sections.emplace_back(std::move(*title), std::string());
      any_heading = true;
    } else if (any_heading) {
      body.push_back(line);
    }
  }
  close_section();
  // Text without headings becomes one untitled section; blank text gives no sections.
  if (!any_heading) {
    const std::string_view whole = trimmed(text);
    if (!whole.empty()) sections.emplace_back(std::string(), std::string(whole));
  }
  return sections;
}

}  // namespace hb::updater
