// The HTTP client against a server on 127.0.0.1: plain and TLS answers, the
// refusals (untrusted authority, wrong host name), status codes, the idle
// time-out and the size cap.
#include <gtest/gtest.h>

#include "ledger/version.h"
#include "support/qt_app.h"
#include "updater/http.h"
#include "updater/test_server.h"

namespace hb::updater {
namespace {

using test::Reply;
using test::TestServer;
using Failure = HttpResponse::Failure;
using namespace std::chrono_literals;

ClientConfig trusting_test_ca() {
  ClientConfig c;
  c.extra_ca_pem = {test::test_certificates().ca_pem};
  return c;
}

TEST(HttpGet, PlainAnswerCarriesTheUserAgentAndStatus) {
  TestServer server;
  server.route("/help.txt", {.body = "== A ==\nbody"});
  const HttpResponse r = http_get({.url = server.url("/help.txt")});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "== A ==\nbody");
  ASSERT_EQ(server.user_agents.size(), 1u);
  EXPECT_EQ(server.user_agents[0], "Hearthbook/" + std::string(APP_VERSION));
}

TEST(HttpGet, ErrorStatusesAreFailuresWithTheirCode) {
  TestServer server;
  server.route("/gone", {.status = 500, .body = "oops"});
  for (const auto& [path, status] : {std::pair{"/missing", 404}, std::pair{"/gone", 500}}) {
    const HttpResponse r = http_get({.url = server.url(path)});
    EXPECT_EQ(r.failure, Failure::http_status) << path;
    EXPECT_EQ(r.status, status);
    EXPECT_TRUE(r.body.empty());
  }
}

TEST(HttpGet, TlsIsVerifiedAgainstTrustedAuthoritiesAndTheHostName) {
  TestServer good(TestServer::Mode::https_good);
  good.route("/v", {.body = "secret-free"});
  TestServer wrong_name(TestServer::Mode::https_wrong_name);
  wrong_name.route("/v", {.body = "should not arrive"});

  {
    ScopedClientConfig trust(trusting_test_ca());
    const HttpResponse ok = http_get({.url = good.url("/v")});
    ASSERT_TRUE(ok.ok()) << ok.error;
    EXPECT_EQ(ok.body, "secret-free");

    const HttpResponse mismatch = http_get({.url = wrong_name.url("/v")});
    EXPECT_EQ(mismatch.failure, Failure::tls) << mismatch.error;
    EXPECT_TRUE(mismatch.body.empty());
  }
  // Without the test's authority the same good certificate is untrusted.
  const HttpResponse untrusted = http_get({.url = good.url("/v")});
  EXPECT_EQ(untrusted.failure, Failure::tls) << untrusted.error;
  EXPECT_TRUE(untrusted.body.empty());
}

TEST(HttpGet, ASilentServerTimesOut) {
  TestServer server;
  server.route("/slow", {.hang = true});
  const HttpResponse r = http_get({.url = server.url("/slow"), .timeout = 150ms});
  EXPECT_EQ(r.failure, Failure::timeout);
  EXPECT_EQ(r.error, "timed out after 150 ms");
}

TEST(HttpGet, AnOversizedBodyIsCutOffWithOrWithoutALength) {
  TestServer server;
  const std::string big(3 * 1024 * 1024, 'x');
  server.route("/announced", {.body = big});
  server.route("/unannounced", {.body = big, .send_length = false});
  for (const char* path : {"/announced", "/unannounced"}) {
    const HttpResponse r = http_get({.url = server.url(path), .max_bytes = 100000, .chunk_bytes = 4096});
    EXPECT_EQ(r.failure, Failure::too_large) << path;
    EXPECT_TRUE(r.body.empty());
    // Reading stopped at the first piece past the cap.
    EXPECT_LE(r.bytes, 100000 + 4096) << path;
  }
}

TEST(HttpGet, TheSinkGetsPiecesNoLargerThanAChunkAndCanStopTheTransfer) {
  TestServer server;
  server.route("/file", {.body = std::string(200000, 'y')});
  std::size_t total = 0, largest = 0;
  const HttpResponse r = http_get({.url = server.url("/file"),
                                   .sink =
                                       [&](std::string_view piece) {
                                         total += piece.size();
                                         largest = std::max(largest, piece.size());
                                         return true;
                                       },
                                   .chunk_bytes = 65536});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(total, 200000u);
  EXPECT_LE(largest, 65536u);
  EXPECT_TRUE(r.body.empty());

  const HttpResponse refused =
      http_get({.url = server.url("/file"), .sink = [](std::string_view) { return false; }});
  EXPECT_EQ(refused.failure, Failure::sink);
}

TEST(HttpGet, NothingListeningAndReservedNamesFail) {
  EXPECT_EQ(http_get({.url = test::closed_port_url("/x")}).failure, Failure::network);
  const HttpResponse reserved = http_get({.url = "https://updates.hearthbook.invalid/help.txt"});
  EXPECT_EQ(reserved.failure, Failure::network);
  EXPECT_EQ(reserved.error, "Host updates.hearthbook.invalid not found");
  EXPECT_TRUE(is_reserved_invalid_host("Example.INVALID."));
  EXPECT_FALSE(is_reserved_invalid_host("invalid.example"));
  EXPECT_EQ(http_get({.url = "ftp://127.0.0.1/x"}).failure, Failure::bad_url);
}

}  // namespace
}  // namespace hb::updater
