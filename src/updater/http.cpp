/*
 * Runs a blocking HTTPS GET on QNetworkAccessManager inside a local event loop. The address is
 * checked first: it must be https, and any .invalid name fails at once. Two timers watch the
 * request: an idle timer restarted by every data event, and an overall deadline. Data is read
 * piece by piece into the body or the caller's sink, under a byte cap that is also checked against
 * Content-Length. After the loop, the recorded flags are resolved in a fixed order into one
 * Failure. Time-outs and extra authorities come from client_config.
 */
#include "updater/http.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QSslCertificate>
#include <QSslConfiguration>
#include <QSslError>
#include <QTimer>
#include <QUrl>
#include <cctype>

#include "ledger/version.h"

namespace hb::updater {

ClientConfig& client_config() {
  // A function-local static, created on first call and shared by every request in the process.
  // ScopedClientConfig swaps it out and restores it.
  static ClientConfig config;
  return config;
}

std::string user_agent() { return std::string(APP_NAME) + "/" + APP_VERSION; }

bool is_reserved_invalid_host(std::string_view host) {
  std::string h(host);
  while (!h.empty() && h.back() == '.') h.pop_back();
  for (char& c : h) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return h == "invalid" || h.ends_with(".invalid");
}

namespace {

using Failure = HttpResponse::Failure;

HttpResponse failed(Failure failure, std::string error, int status = 0) {
  HttpResponse r;
  r.failure = failure;
  r.error = std::move(error);
  r.status = status;
  return r;
}

std::string seconds_text(milliseconds ms) {
  // 6000 gives "6 s" and 1500 gives "1500 ms".
  if (ms.count() % 1000 == 0) return std::to_string(ms.count() / 1000) + " s";
  return std::to_string(ms.count()) + " ms";
}

QSslConfiguration tls_configuration() {
  // Starts from Qt's default configuration, which holds the system authorities, and adds the extra
  // ones. PEM text that does not parse adds nothing.
  QSslConfiguration tls = QSslConfiguration::defaultConfiguration();
  tls.setPeerVerifyMode(QSslSocket::VerifyPeer);
  for (const auto& pem : client_config().extra_ca_pem) {
    tls.addCaCertificates(QSslCertificate::fromData(QByteArray::fromStdString(pem), QSsl::Pem));
  }
  return tls;
}

// Reads what has arrived, in pieces of at most chunk_bytes. False once the
// transfer must stop (too large, or the sink refused a piece).
bool drain(QNetworkReply& reply, const HttpRequest& request, HttpResponse& out) {
  while (reply.bytesAvailable() > 0) {
    const QByteArray piece = reply.read(request.chunk_bytes);
    if (piece.isEmpty()) break;
    out.bytes += piece.size();
    // The bytes are counted before the piece is stored or handed to the sink, so a piece that
    // pushes past the cap is kept nowhere. With a 1 MiB cap and 64 KiB pieces, the seventeenth
    // piece reaches 1114112 bytes and is refused.
    if (out.bytes > request.max_bytes) {
      out.failure = Failure::too_large;
      out.error = "the answer is larger than " + std::to_string(request.max_bytes) + " bytes";
      return false;
    }
    const std::string_view view(piece.constData(), static_cast<std::size_t>(piece.size()));
    if (request.sink) {
      if (!request.sink(view)) {
        out.failure = Failure::sink;
        out.error = "the downloaded data could not be written";
        return false;
      }
    } else {
      out.body.append(view);
    }
  }
  return true;
}

}  // namespace

HttpResponse http_get(const HttpRequest& request) {
  const QUrl url(QString::fromStdString(request.url), QUrl::StrictMode);
  if (!url.isValid() || (url.scheme() != "https" && url.scheme() != "http") || url.host().isEmpty()) {
    return failed(Failure::bad_url, "not a web address: " + request.url);
  }
  if (url.scheme() != "https") {
    return failed(Failure::bad_url,
                  "refused " + request.url + ": the update server must be an https:// address");
  }
  if (is_reserved_invalid_host(url.host().toStdString())) {
    return failed(Failure::network, "Host " + url.host().toStdString() + " not found");
  }
  if (!QCoreApplication::instance()) return failed(Failure::network, "no application to run the request");

  QNetworkAccessManager manager;
  // Redirects are followed, except from https to http.
  manager.setRedirectPolicy(QNetworkRequest::NoLessSafeRedirectPolicy);
  QNetworkRequest qrequest(url);
  qrequest.setHeader(QNetworkRequest::UserAgentHeader, QString::fromStdString(user_agent()));
  qrequest.setSslConfiguration(tls_configuration());

  HttpResponse out;
  bool timed_out = false;
  bool past_deadline = false;
  bool cancelled = false;
  QStringList tls_errors;

  QNetworkReply* reply = manager.get(qrequest);
  // Hold no more than one piece in the reply's own buffer, so a large body
  // never sits in memory whole.
  reply->setReadBufferSize(request.chunk_bytes);

  QEventLoop loop;
  QTimer idle;
  idle.setSingleShot(true);
  idle.setInterval(static_cast<int>(request.timeout.count()));
  // The reply is the connection's context, so these handlers stop running once the reply is
  // deleted.
  QObject::connect(&idle, &QTimer::timeout, reply, [&] {
    timed_out = true;
    reply->abort();
  });
  // A server that sends a byte now and then keeps the idle timer from ever
  // firing; this one ends the request however data arrives.
  QTimer overall;
  overall.setSingleShot(true);
  overall.setInterval(static_cast<int>(request.deadline.count()));
  QObject::connect(&overall, &QTimer::timeout, reply, [&] {
    past_deadline = true;
    reply->abort();
  });
  auto stop = [&] {
    // The idle timer is stopped first so it cannot fire after the abort and mislabel the failure
    // as a time-out.
    idle.stop();
    reply->abort();
  };
  QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [&] {
    const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
    // This refuses an oversized answer before its body arrives. When Content-Length is absent,
    // drain's running count still enforces the cap.
    if (length.isValid() && length.toLongLong() > request.max_bytes) {
      out.failure = Failure::too_large;
      out.error = "the answer is larger than " + std::to_string(request.max_bytes) + " bytes";
      stop();
    }
  });
  QObject::connect(reply, &QNetworkReply::readyRead, reply, [&] {
    idle.start();
    // Once a failure is recorded, later readyRead events read nothing more.
    if (out.ok() && !drain(*reply, request, out)) stop();
  });
  QObject::connect(reply, &QNetworkReply::downloadProgress, reply, [&](qint64 received, qint64 total) {
    idle.start();
    // The cancelled flag makes sure the callback is never asked again after it has refused once.
    if (request.progress && !cancelled && !request.progress(received, total)) {
      cancelled = true;
      stop();
    }
  });
  QObject::connect(reply, &QNetworkReply::uploadProgress, reply, [&] { idle.start(); });
  QObject::connect(reply, &QNetworkReply::sslErrors, reply, [&](const QList<QSslError>& errors) {
    // Never ignored: the handshake fails and the reply finishes with an error.
    for (const auto& e : errors) tls_errors << e.errorString();
  });
  QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
  idle.start();
  overall.start();
  // Skips the loop when the reply finished before it could start, since its finished signal would
  // already have gone by.
  if (!reply->isFinished())
    loop.exec(request.accept_input ? QEventLoop::AllEvents : QEventLoop::ExcludeUserInputEvents);
  idle.stop();
  overall.stop();

  out.status = reply->attribute(QNetworkRequest::HttpStatusCodeAttribute).toInt();
  // Collects anything still buffered once the reply has finished; a failure here is already
  // recorded in out.
  if (out.ok() && reply->error() == QNetworkReply::NoError) (void)drain(*reply, request, out);

  // A failure recorded while reading wins. After that come cancelling, the overall deadline, the
  // idle time-out, TLS errors, an HTTP status of 300 or more, and finally any other network error.
  if (!out.ok()) {
    // too large or the sink refused: already described
  } else if (cancelled) {
    out.failure = Failure::cancelled;
    out.error = "cancelled";
  } else if (past_deadline) {
    out.failure = Failure::timeout;
    out.error = "gave up after " + seconds_text(request.deadline) + " (the server is sending too slowly)";
  } else if (timed_out) {
    out.failure = Failure::timeout;
    out.error = "timed out after " + seconds_text(request.timeout);
  } else if (!tls_errors.isEmpty()) {
    out.failure = Failure::tls;
    out.error = "TLS: " + tls_errors.join("; ").toStdString();
  } else if (out.status >= 300) {
    out.failure = Failure::http_status;
    out.error = "HTTP " + std::to_string(out.status);
  } else if (reply->error() != QNetworkReply::NoError) {
    const auto e = reply->error();
    // A failed handshake that reported no individual sslErrors is still classed as tls.
    out.failure = (e == QNetworkReply::SslHandshakeFailedError) ? Failure::tls : Failure::network;
    out.error = reply->errorString().toStdString();
  }
  if (!out.ok()) {
    // A partial body is not returned. Pieces already handed to a sink stay where the sink put
    // them.
    if (!request.sink) out.body.clear();
  }
  // Deleting the reply here also cuts every connection that used it as context, so no handler can
  // touch these locals after return.
  delete reply;
  return out;
}

}  // namespace hb::updater
