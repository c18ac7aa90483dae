/*
 * Builds the TLS client context from the compiled-in root certificates: TLS 1.2 or newer, with the
 * peer's certificate chain verified in the handshake.
 */
#include "src/transport/socket_tls.h"

#include <boost/asio/buffer.hpp>

namespace nookling {

std::shared_ptr<boost::asio::ssl::context> builtin_tls_context() {
  // A function-local static is initialised once even when first calls race; the other threads wait
  // until the roots are loaded.
  static const std::shared_ptr<boost::asio::ssl::context> context = [] {
    namespace ssl = boost::asio::ssl;
    auto ctx = std::make_shared<ssl::context>(ssl::context::tls_client);
    ctx->set_options(ssl::context::default_workarounds | ssl::context::no_sslv2 | ssl::context::no_sslv3 |
                     ssl::context::no_tlsv1 | ssl::context::no_tlsv1_1);
    ctx->set_verify_mode(ssl::verify_peer);
    for (std::string_view pem : builtin_root_certificates()) {
      boost::system::error_code ignored;  // a root the library cannot read is simply not trusted
      ctx->add_certificate_authority(boost::asio::buffer(pem.data(), pem.size()), ignored);
    }
    return ctx;
  }();
  return context;
}

}  // namespace nookling
