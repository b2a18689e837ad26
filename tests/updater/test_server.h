#pragma once
// A small HTTP and HTTPS server on 127.0.0.1 for the updater's tests, run in
// the test's own thread: the client under test waits in a local event loop,
// which also serves this server's sockets. The HTTPS side uses a certificate
// authority made for the test run with the openssl command; only clients told
// to trust it (through updater::ScopedClientConfig) accept its certificates.
#include <QTcpServer>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

#include "updater/http.h"

namespace hb::test {

// PEM files made once per test program in a temporary folder.
struct TestCertificates {
  std::string ca_pem;                           // the authority to trust
  std::filesystem::path good_cert, good_key;    // for IP 127.0.0.1
  std::filesystem::path wrong_cert, wrong_key;  // for the name wrong.example only
};
[[nodiscard]] const TestCertificates& test_certificates();

struct Reply {
  int status = 200;
  std::string body{};
  bool hang = false;        // accept the request and never answer
  bool send_length = true;  // a Content-Length header
  int trickle_ms = 0;       // when set, the body goes one byte at a time, this far apart
};

class TestServer : public QTcpServer {
 public:
  enum class Mode { http, https_good, https_wrong_name };
  explicit TestServer(Mode mode = Mode::https_good);

  // An exact path and query, or a path alone answering any query.
  void route(const std::string& path_and_query, Reply reply) { routes_[path_and_query] = std::move(reply); }
  // http(s)://127.0.0.1:port + path
  [[nodiscard]] std::string url(const std::string& path) const;

  // Every request line's target, in order, and the User-Agent of each.
  std::vector<std::string> targets;
  std::vector<std::string> user_agents;

 protected:
  void incomingConnection(qintptr descriptor) override;

 private:
  void answer(QTcpSocket* socket, QByteArray& buffer);
  Mode mode_;
  std::map<std::string, Reply> routes_;
};

// A loopback address where nothing listens: requests to it fail at once.
[[nodiscard]] std::string closed_port_url(const std::string& path);

// A client configuration that trusts the test authority (and so the
// https_good server), for a ScopedClientConfig.
[[nodiscard]] updater::ClientConfig trusting_test_ca();

}  // namespace hb::test
