#pragma once
// TLS for "wss" relay addresses: the server is verified against the public root authorities
// built into the program (generated from Mozilla's list at build time), never against the
// system's store, and no client certificate is offered.
#include <memory>
#include <span>
#include <string_view>

#include <boost/asio/ssl/context.hpp>

namespace nookling {

// The PEM texts of the built-in root authorities.
std::span<const std::string_view> builtin_root_certificates();

// A client context trusting exactly the built-in roots: built on the first call (reading every
// root is costly, and a "ws" relay never needs it), then shared by every connection.
std::shared_ptr<boost::asio::ssl::context> builtin_tls_context();

}  // namespace nookling
