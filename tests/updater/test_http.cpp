// The HTTP client against a server on 127.0.0.1: TLS answers, the refusals
// (plain http, untrusted authority, wrong host name), status codes, the idle
// time-out, the overall deadline and the size cap.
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

using test::trusting_test_ca;

// One request to a routed path must succeed with status 200 and the exact body, and the server
// must have recorded exactly one User-Agent, "Hearthbook/" followed by APP_VERSION.
TEST(HttpGet, PlainAnswerCarriesTheUserAgentAndStatus) {
  ScopedClientConfig trust(trusting_test_ca());
  TestServer server;
  server.route("/help.txt", {.body = "== A ==\nbody"});
  const HttpResponse r = http_get({.url = server.url("/help.txt")});
  ASSERT_TRUE(r.ok()) << r.error;
  EXPECT_EQ(r.status, 200);
  EXPECT_EQ(r.body, "== A ==\nbody");
  ASSERT_EQ(server.user_agents.size(), 1u);
  EXPECT_EQ(server.user_agents[0], "Hearthbook/" + std::string(APP_VERSION));
}

// Failure statuses come back as Failure::http_status with the status kept but the body dropped,
// even when the server sent one ("oops" for /gone).
TEST(HttpGet, ErrorStatusesAreFailuresWithTheirCode) {
  ScopedClientConfig trust(trusting_test_ca());
  TestServer server;
  server.route("/gone", {.status = 500, .body = "oops"});
  // "/missing" has no route, so the loop expects the server's own 404 for it alongside the routed
  // 500.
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
    // The trust lasts only for this block; the request after it runs under the default
    // configuration.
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
  ScopedClientConfig trust(trusting_test_ca());
  TestServer server;
  server.route("/slow", {.hang = true});
  // The hang route accepts the request and never answers, so the 150 ms idle time-out fires and
  // its figure appears in the error text.
  const HttpResponse r = http_get({.url = server.url("/slow"), .timeout = 150ms});
  EXPECT_EQ(r.failure, Failure::timeout);
  EXPECT_EQ(r.error, "timed out after 150 ms");
}

// A server that sends a byte now and then never lets the idle time-out fire;
// the deadline ends the request all the same.
TEST(HttpGet, ATricklingServerIsCutOffAtTheDeadline) {
  ScopedClientConfig trust(trusting_test_ca());
  TestServer server;
  server.route("/drip", {.body = std::string(200, 'd'), .trickle_ms = 50});
  // At one byte every 50 ms the 200-byte body would take about 10 s; each gap stays well under the
  // 1000 ms idle time-out, so only the 400 ms deadline can end it.
  const HttpResponse r = http_get({.url = server.url("/drip"), .timeout = 1000ms, .deadline = 400ms});
  EXPECT_EQ(r.failure, Failure::timeout);
  EXPECT_EQ(r.error, "gave up after 400 ms (the server is sending too slowly)");
  EXPECT_TRUE(r.body.empty());
}

// The manifest names the build to install and its digest: it is never
// fetched in the clear, and no connection is even made.
TEST(HttpGet, PlainHttpIsRefusedBeforeConnecting) {
  TestServer plain(TestServer::Mode::http);
  plain.route("/version.json", {.body = "{}"});
  const std::string url = plain.url("/version.json");
  const HttpResponse r = http_get({.url = url});
  EXPECT_EQ(r.failure, Failure::bad_url);
  EXPECT_EQ(r.error, "refused " + url + ": the update server must be an https:// address");
  // No recorded target means no request line ever reached the server.
  EXPECT_TRUE(plain.targets.empty());
}

TEST(HttpGet, AnOversizedBodyIsCutOffWithOrWithoutALength) {
  ScopedClientConfig trust(trusting_test_ca());
  TestServer server;
  // 3 MiB, 3,145,728 bytes, more than thirty times the 100,000-byte cap used below.
  const std::string big(3 * 1024 * 1024, 'x');
  server.route("/announced", {.body = big});
  // Without a Content-Length the size is only known while reading; both routes must still end as
  // too_large.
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
  ScopedClientConfig trust(trusting_test_ca());
  TestServer server;
  server.route("/file", {.body = std::string(200000, 'y')});
  // With 65536-byte chunks the 200000-byte body needs at least four pieces, since three full
  // chunks make only 196608.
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
  // Every piece went to the sink, so nothing collects in body.
  EXPECT_TRUE(r.body.empty());

  // No chunk size is given here; a sink that returns false on its first piece ends the transfer as
  // Failure::sink.
  const HttpResponse refused =
      http_get({.url = server.url("/file"), .sink = [](std::string_view) { return false; }});
  EXPECT_EQ(refused.failure, Failure::sink);
}

TEST(HttpGet, NothingListeningAndReservedNamesFail) {
  EXPECT_EQ(http_get({.url = test::closed_port_url("/x")}).failure, Failure::network);
  // .invalid is a reserved top-level name, so the lookup fails as a network failure with a "Host
  // ... not found" message.
  const HttpResponse reserved = http_get({.url = "https://updates.hearthbook.invalid/help.txt"});
  EXPECT_EQ(reserved.failure, Failure::network);
  EXPECT_EQ(reserved.error, "Host updates.hearthbook.invalid not found");
  // Letter case is ignored and a trailing root dot is accepted; "invalid" counts only as the last
  // label, not the first.
  EXPECT_TRUE(is_reserved_invalid_host("Example.INVALID."));
  EXPECT_FALSE(is_reserved_invalid_host("invalid.example"));
  EXPECT_EQ(http_get({.url = "ftp://127.0.0.1/x"}).failure, Failure::bad_url);
}

}  // namespace
}  // namespace hb::updater
