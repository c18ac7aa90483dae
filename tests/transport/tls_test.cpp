// "wss": the built-in root authorities, and TLS to a service on 127.0.0.1 whose certificate the
// test makes (trusted through the connect options, since no public authority signs it).
#include <openssl/ec.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/ssl.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <boost/beast/websocket/ssl.hpp>

#include "src/transport/socket_texts.h"
#include "src/transport/socket_tls.h"
#include "tests/transport/transport_fixture.h"

namespace nookling::testing {
namespace {

namespace net = boost::asio;
namespace ssl = net::ssl;
namespace websocket = boost::beast::websocket;
using tcp = net::ip::tcp;

// Both fields are PEM text. The same certificate serves as the server's chain in TlsRelay and as
// the client's authority in trusting().
struct Certificate {
  std::string certificate_pem;
  std::string key_pem;
};

std::string bio_text(BIO* bio) {
  // OpenSSL hands out a pointer into the BIO's own buffer, without a terminating NUL, so the text
  // is copied by length and must be taken before BIO_free().
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  return std::string(data, static_cast<std::size_t>(length));
}

// A self-signed certificate for `subject_alt_name` ("IP:127.0.0.1", "DNS:...").
Certificate make_certificate(const char* subject_alt_name) {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x509 = X509_new();
  // The field counts from zero: 2 means X.509 version 3, the version that allows the extensions
  // added below.
  X509_set_version(x509, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x509), 1);
  // Valid from one hour ago until one day ahead (86400 seconds), so a small clock difference does
  // not matter.
  X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
  X509_set_pubkey(x509, key);
  // This pointer belongs to the certificate: adding the entry changes the subject in place, and it
  // must not be freed here.
  X509_NAME* name = X509_get_subject_name(x509);
  X509_NAME_add_entry_by_txt(name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>("relay test"), -1, -1, 0);
  // Issuer equal to subject, together with signing by its own key, makes the certificate its own
  // root.
  X509_set_issuer_name(x509, name);
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, x509, x509, nullptr, nullptr, 0);
  for (auto [nid, value] : {std::pair{NID_subject_alt_name, subject_alt_name}, std::pair{NID_basic_constraints, "critical,CA:TRUE"}}) {
    X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
    // X509_add_ext() stores a copy, so the extension is still ours to free.
    X509_add_ext(x509, extension, -1);
    X509_EXTENSION_free(extension);
  }
  // The signature covers everything set above, so a field changed after this point would make the
  // certificate invalid.
  X509_sign(x509, key, EVP_sha256());
  BIO* certificate = BIO_new(BIO_s_mem());
  BIO* private_key = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(certificate, x509);
  PEM_write_bio_PrivateKey(private_key, key, nullptr, nullptr, 0, nullptr, nullptr);
  Certificate out{bio_text(certificate), bio_text(private_key)};
  BIO_free(certificate);
  BIO_free(private_key);
  X509_free(x509);
  EVP_PKEY_free(key);
  return out;
}

// One "wss" connection on 127.0.0.1: TLS, upgrade, challenge, then the login message.
class TlsRelay {
 public:
  explicit TlsRelay(const Certificate& certificate)
      : context_(ssl::context::tls_server), acceptor_(io_, tcp::endpoint(net::ip::make_address("127.0.0.1"), 0)) {
    context_.use_certificate_chain(net::buffer(certificate.certificate_pem));
    context_.use_private_key(net::buffer(certificate.key_pem), ssl::context::pem);
    // Started in the body, when all members exist and the context holds its certificate and key,
    // because serve() uses them from its first connection on.
    thread_ = std::thread([this] { serve(); });
  }
  ~TlsRelay() {
    ::shutdown(acceptor_.native_handle(), SHUT_RDWR);
    thread_.join();
  }
  std::string server() const { return "https://127.0.0.1:" + std::to_string(acceptor_.local_endpoint().port()); }
  // Blocks until serve() is through, then returns the raw login message, or an empty string when a
  // step before it failed. The gate's mutex also makes the write to login_ visible to this thread.
  std::string login() {
    done_.wait();
    return login_;
  }

 private:
  // Handles a single connection. Each step runs only if ec is still clear, so the first failure
  // skips the rest and leaves login_ empty.
  void serve() {
    boost::system::error_code ec;
    tcp::socket socket(io_);
    acceptor_.accept(socket, ec);
    if (!ec) {
      websocket::stream<ssl::stream<tcp::socket>> ws(std::move(socket), context_);
      ws.next_layer().handshake(ssl::stream_base::server, ec);
      if (!ec) ws.accept(ec);
      if (!ec) ws.write(net::buffer(nlohmann::json{{"type", "auth.challenge"}, {"nonce", kNonce}}.dump()), ec);
      boost::beast::flat_buffer buffer;
      if (!ec) ws.read(buffer, ec);
      if (!ec) login_ = boost::beast::buffers_to_string(buffer.data());
    }
    // Opened on failure too; otherwise login() would hang in tests where the client breaks off the
    // handshake.
    done_.open();
  }

  net::io_context io_;
  ssl::context context_;
  tcp::acceptor acceptor_;
  std::thread thread_;
  Gate done_;
  std::string login_;
};

// Trust in exactly `certificate`; `asked` (when given) counts how often a connection wanted it.
TlsContextSource trusting(const Certificate& certificate, std::shared_ptr<std::atomic<int>> asked = nullptr) {
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  // OpenSSL's client default is to check nothing; without this line even an untrusted certificate
  // would be accepted.
  context->set_verify_mode(ssl::verify_peer);
  context->add_certificate_authority(net::buffer(certificate.certificate_pem));
  // The lambda shares ownership of the context and the counter, so both outlive this function, and
  // repeated calls hand out the same context.
  return [context, asked] {
    if (asked) ++*asked;
    return context;
  };
}

TEST(BuiltinRoots, HoldsThePublicAuthoritiesAsReadableCertificates) {
  const auto roots = builtin_root_certificates();
  EXPECT_GT(roots.size(), 100u);
  for (std::string_view pem : roots) {
    // The BIO reads the view's bytes in place, and the explicit length is needed because a
    // string_view need not end in NUL.
    BIO* bio = BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size()));
    X509* certificate = PEM_read_bio_X509(bio, nullptr, nullptr, nullptr);
    EXPECT_NE(certificate, nullptr);
    // X509_free() ignores null, so after an unreadable certificate the loop goes on to check the
    // others.
    X509_free(certificate);
    BIO_free(bio);
  }
  const auto context = builtin_tls_context();
  EXPECT_NE(context, nullptr);
  EXPECT_EQ(builtin_tls_context(), context);  // built once, then shared
}

class Tls : public TransportTest {};

TEST_F(Tls, LogsInOverTlsToAServerItTrusts) {
  // The client connects to a bare address, so the certificate has to name it as an IP entry, not
  // as a DNS name.
  const Certificate certificate = make_certificate("IP:127.0.0.1");
  TlsRelay relay(certificate);
  use_server(relay.server());
  RelayConnectOptions opts = options();
  opts.tls = trusting(certificate);
  auto reply = open(opts);
  ASSERT_TRUE(reply) << reply.error();
  const auto login = nlohmann::json::parse(relay.login());
  EXPECT_EQ(login.at("op"), "auth");
  EXPECT_TRUE(access::verify_challenge_signature(key_.public_key, kNonce, login.at("signature").get<std::string>()));
}

TEST_F(Tls, OnlySecureAddressesAskForTrust) {
  const Certificate certificate = make_certificate("IP:127.0.0.1");
  // One counter runs through both rounds, so the expected numbers are totals: 0 after the plain
  // connection, then 1 after the secure one. The plain case must stay first.
  const auto asked = std::make_shared<std::atomic<int>>(0);
  TestRelay plain([&](TestPeer& peer, int) {
    serve_login(peer);
    peer.hold();
  });
  TlsRelay secure(certificate);
  const std::pair<std::string, int> cases[] = {{plain.server(), 0}, {secure.server(), 1}};
  for (const auto& [server, times_asked] : cases) {
    SCOPED_TRACE(server);
    use_server(server);
    RelayConnectOptions opts = options();
    opts.tls = trusting(certificate, asked);
    auto reply = open(opts);
    ASSERT_TRUE(reply) << reply.error();
    EXPECT_EQ(asked->load(), times_asked);
    // Ends the "manager" connection before use_server() replaces runtime_ in the next round.
    ASSERT_TRUE(socket_close("manager", *runtime_));
  }
}

TEST_F(Tls, RefusesServersItCannotVerify) {
  struct Case {
    const char* name;
    const char* subject_alt_name;
    bool trust_it;  // false: only the built-in roots, which never signed a test certificate
  };
  // The first case has the right address but no trusted issuer. The second is trusted but names
  // another host, so only the name check can refuse it.
  const Case cases[] = {
      {"outside the built-in roots", "IP:127.0.0.1", false},
      {"certificate for another host", "DNS:relay.example.com", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Certificate certificate = make_certificate(c.subject_alt_name);
    TlsRelay relay(certificate);
    use_server(relay.server());
    RelayConnectOptions opts = options();
    if (c.trust_it) opts.tls = trusting(certificate);
    auto reply = open(opts);
    ASSERT_FALSE(reply);
    EXPECT_EQ(reply.error(), kConnectFailed);
    // login() returns only after the server side has finished, so an empty result shows that no
    // login message reached a server the client could not verify.
    EXPECT_EQ(relay.login(), "");
  }
}

}  // namespace
}  // namespace nookling::testing
