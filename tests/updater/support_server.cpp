#include <QFile>
#include <QProcess>
#include <QSslCertificate>
#include <QSslKey>
#include <QSslSocket>
#include <QTcpSocket>
#include <QTimer>
#include <fstream>
#include <sstream>
#include <stdexcept>

#include "support/temp_ledger.h"
#include "updater/test_server.h"

namespace hb::test {
namespace fs = std::filesystem;

namespace {

// Waits up to 60 seconds; a timeout, crash or nonzero exit throws with the arguments and openssl's
// error output.
void openssl(const QStringList& args) {
  QProcess p;
  p.start("openssl", args);
  if (!p.waitForFinished(60000) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
    throw std::runtime_error("openssl " + args.join(' ').toStdString() +
                             " failed: " + p.readAllStandardError().toStdString());
  }
}

QString q(const fs::path& p) { return QString::fromStdString(p.string()); }

std::string read_all(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}

// Makes a prime256v1 key and signing request, then has the CA in dir sign it for two days with the
// extension file, so the certificate carries the given subject alternative name and server-auth
// use; ca.pem and ca.key must already be in dir.
void server_cert(const fs::path& dir, const std::string& name, const std::string& san) {
  const fs::path key = dir / (name + ".key"), csr = dir / (name + ".csr"), ext = dir / (name + ".ext");
  std::ofstream(ext) << "subjectAltName=" << san
                     << "\nbasicConstraints=CA:FALSE\nextendedKeyUsage=serverAuth\n";
  openssl({"req", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout", q(key),
           "-out", q(csr), "-subj", "/CN=" + QString::fromStdString(name)});
  openssl({"x509", "-req", "-in", q(csr), "-CA", q(dir / "ca.pem"), "-CAkey", q(dir / "ca.key"),
           "-CAcreateserial", "-out", q(dir / (name + ".pem")), "-days", "2", "-extfile", q(ext)});
}

}  // namespace

const TestCertificates& test_certificates() {
  // Declared before certs, so it is destroyed after it and the certificate files stay on disk
  // while certs is in use.
  static TempDir dir;
  // The lambda runs only on the first call, so every test shares one CA and one pair of server
  // certificates.
  static const TestCertificates certs = [] {
    const fs::path d = dir.path();
    openssl({"req", "-x509", "-newkey", "ec", "-pkeyopt", "ec_paramgen_curve:prime256v1", "-nodes", "-keyout",
             q(d / "ca.key"), "-out", q(d / "ca.pem"), "-days", "2", "-subj", "/CN=Hearthbook Test CA",
             "-addext", "basicConstraints=critical,CA:TRUE", "-addext",
             "keyUsage=critical,keyCertSign,cRLSign"});
    // The good certificate names the address url() uses, so hostname checks pass; the wrong one
    // names a DNS host and fails them.
    server_cert(d, "good", "IP:127.0.0.1");
    server_cert(d, "wrong", "DNS:wrong.example");
    TestCertificates c;
    c.ca_pem = read_all(d / "ca.pem");
    c.good_cert = d / "good.pem";
    c.good_key = d / "good.key";
    c.wrong_cert = d / "wrong.pem";
    c.wrong_key = d / "wrong.key";
    return c;
  }();
  return certs;
}

TestServer::TestServer(Mode mode) : mode_(mode) {
  // Port 0 lets the system choose a free port, which url() reads back through serverPort.
  if (!listen(QHostAddress::LocalHost, 0)) throw std::runtime_error("the test server could not listen");
}

std::string TestServer::url(const std::string& path) const {
  return std::string(mode_ == Mode::http ? "http" : "https") +
         "://127.0.0.1:" + std::to_string(serverPort()) + path;
}

void TestServer::incomingConnection(qintptr descriptor) {
  QTcpSocket* socket = nullptr;
  if (mode_ == Mode::http) {
    // Each socket is a child of the server and deletes itself once the peer disconnects.
    socket = new QTcpSocket(this);
    socket->setSocketDescriptor(descriptor);
  } else {
    const auto& certs = test_certificates();
    auto* tls = new QSslSocket(this);
    tls->setSocketDescriptor(descriptor);
    const bool good = mode_ == Mode::https_good;
    QFile cert(q(good ? certs.good_cert : certs.wrong_cert));
    QFile key(q(good ? certs.good_key : certs.wrong_key));
    cert.open(QIODevice::ReadOnly);
    key.open(QIODevice::ReadOnly);
    tls->setLocalCertificate(QSslCertificate(&cert, QSsl::Pem));
    tls->setPrivateKey(QSslKey(&key, QSsl::Ec, QSsl::Pem));
    tls->setPeerVerifyMode(QSslSocket::VerifyNone);  // the client shows no certificate
    tls->startServerEncryption();
    socket = tls;
  }
  // One buffer per connection, shared with the readyRead handler, collects request bytes that
  // arrive in pieces.
  auto buffer = std::make_shared<QByteArray>();
  QObject::connect(socket, &QTcpSocket::readyRead, this, [this, socket, buffer] {
    buffer->append(socket->readAll());
    answer(socket, *buffer);
  });
  QObject::connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void TestServer::answer(QTcpSocket* socket, QByteArray& buffer) {
  // Until the blank line ending the headers has arrived, nothing is answered and the bytes stay
  // buffered.
  const qsizetype end = buffer.indexOf("\r\n\r\n");
  if (end < 0) return;
  const QList<QByteArray> lines = buffer.left(end).split('\n');
  // The whole buffer is cleared, so a later read starts a new request and any body bytes sent
  // after the headers are dropped.
  buffer.clear();
  const QList<QByteArray> request_line = lines.value(0).trimmed().split(' ');
  // The second word of the request line is the target with its query, e.g. "/help.txt?v=2"; a
  // missing word gives an empty string.
  const std::string target = request_line.value(1).toStdString();
  targets.push_back(target);
  std::string agent;
  for (const auto& line : lines) {
    // "user-agent:" is 11 characters, so mid(11) takes the value; the last such header wins, and a
    // request with none records an empty agent.
    if (line.toLower().startsWith("user-agent:")) agent = line.mid(11).trimmed().toStdString();
  }
  user_agents.push_back(agent);

  // An exact route first, then one for the path whatever the query.
  auto it = routes_.find(target);
  // For "/help.txt?v=2" with no exact route, "/help.txt" is tried next.
  if (it == routes_.end()) it = routes_.find(target.substr(0, target.find('?')));
  Reply reply = it == routes_.end() ? Reply{.status = 404, .body = "not found"} : it->second;
  // A hanging reply writes nothing and leaves the connection open.
  if (reply.hang) return;
  // The reason phrase is just X, and Connection: close tells the client the connection ends after
  // this reply.
  std::string head = "HTTP/1.1 " + std::to_string(reply.status) + " X\r\nConnection: close\r\n";
  // Without Content-Length the client can only find the end of the body when the socket closes.
  if (reply.send_length) head += "Content-Length: " + std::to_string(reply.body.size()) + "\r\n";
  head += "\r\n";
  socket->write(head.data(), static_cast<qint64>(head.size()));
  if (reply.trickle_ms > 0 && !reply.body.empty()) {
    // The timer is a child of the socket so it goes with it; each tick writes one byte at the
    // offset held in sent, and the last byte stops the timer and closes the connection.
    auto* drip = new QTimer(socket);
    auto sent = std::make_shared<std::size_t>(0);
    QObject::connect(drip, &QTimer::timeout, socket, [socket, drip, sent, body = reply.body] {
      socket->write(body.data() + *sent, 1);
      if (++*sent == body.size()) {
        drip->stop();
        socket->disconnectFromHost();
      }
    });
    drip->start(reply.trickle_ms);
    return;
  }
  // Without trickling the whole body is written at once, then the connection is closed.
  socket->write(reply.body.data(), static_cast<qint64>(reply.body.size()));
  socket->disconnectFromHost();
}

std::string closed_port_url(const std::string& path) {
  // Binding port 0 and closing at once yields a port that had no listener, so connecting to it
  // fails unless something else takes it meanwhile.
  QTcpServer probe;
  probe.listen(QHostAddress::LocalHost, 0);
  const auto port = probe.serverPort();
  probe.close();
  return "https://127.0.0.1:" + std::to_string(port) + path;
}

updater::ClientConfig trusting_test_ca() {
  updater::ClientConfig c;
  // The test CA is added as an extra trusted PEM so the good certificate verifies.
  c.extra_ca_pem = {test_certificates().ca_pem};
  return c;
}

}  // namespace hb::test
