#pragma once
// The one HTTP client of the program: a blocking GET for the update server's
// requests (the manifest, the download assets, the help and announcements
// texts). It waits in a local event loop, so open windows keep painting while
// input to them is held back. TLS peer verification (a trusted chain and a
// matching host name) is always on; a test may add authorities to trust.
#include <chrono>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace hb::updater {

using std::chrono::milliseconds;

// Waits that the requests of each kind allow with no data arriving, and the
// whole time each may take however slowly data trickles in. Tests shorten them
// through ScopedClientConfig.
struct ClientConfig {
  milliseconds manifest_timeout{6000};
  milliseconds text_timeout{10000};
  milliseconds download_timeout{60000};
  milliseconds manifest_deadline{15000};
  milliseconds text_deadline{20000};
  milliseconds download_deadline{30 * 60 * 1000};
  // PEM text of extra certificate authorities trusted besides the system's.
  std::vector<std::string> extra_ca_pem{};
  // When set, replaces the built-in update server (tests point it at a local one).
  std::string builtin_server{};
};

// The configuration in use for this run.
[[nodiscard]] ClientConfig& client_config();

class ScopedClientConfig {
 public:
  explicit ScopedClientConfig(ClientConfig replacement) : saved_(client_config()) {
    client_config() = std::move(replacement);
  }
  ~ScopedClientConfig() { client_config() = std::move(saved_); }
  ScopedClientConfig(const ScopedClientConfig&) = delete;
  ScopedClientConfig& operator=(const ScopedClientConfig&) = delete;

 private:
  ClientConfig saved_;
};

// "Hearthbook/0.1.0.45"
[[nodiscard]] std::string user_agent();

struct HttpRequest {
  std::string url;
  // Longest wait with no data moving.
  milliseconds timeout{10000};
  // Longest the whole request may take.
  milliseconds deadline{30000};
  // The body is refused once it grows past this many bytes.
  std::int64_t max_bytes = 4 * 1024 * 1024;
  // When set, the body goes here chunk by chunk instead of into the result;
  // returning false stops the transfer (a write failed).
  std::function<bool(std::string_view chunk)> sink{};
  // Largest piece handed to the sink at a time.
  std::int64_t chunk_bytes = 65536;
  // Told the bytes received and the total (-1 when unknown) as data arrives;
  // returning false cancels the request.
  std::function<bool(std::int64_t received, std::int64_t total)> progress{};
  // Lets input reach windows while waiting (a progress dialog's Cancel);
  // otherwise input is held back until the answer is in.
  bool accept_input = false;
};

struct HttpResponse {
  enum class Failure { none, network, timeout, tls, http_status, too_large, sink, bad_url, cancelled };
  Failure failure = Failure::none;
  int status = 0;          // the HTTP status code when one arrived
  std::string body{};      // empty when a sink took it
  std::int64_t bytes = 0;  // length of the body received
  std::string error{};     // description of the failure

  [[nodiscard]] bool ok() const { return failure == Failure::none; }
};

// A GET with the User-Agent header, blocking until the answer is complete, a
// failure, `timeout` passes with no data moving, or `deadline` passes. Only
// https:// addresses are fetched: the manifest carries the digest a download
// is checked against, so it must not travel unprotected. Never throws.
[[nodiscard]] HttpResponse http_get(const HttpRequest& request);

// True for a name under the reserved ".invalid" domain, which never resolves:
// such requests fail at once without asking the network.
[[nodiscard]] bool is_reserved_invalid_host(std::string_view host);

}  // namespace hb::updater
