# Script mode: writes the built-in root authorities as a C++ source.
#   cmake -DBUNDLE=<PEM bundle> -DOUTPUT=<file.cpp> -P generate_tls_roots.cmake
if(NOT EXISTS "${BUNDLE}")
  message(FATAL_ERROR "The root authority bundle ${BUNDLE} is missing: install the Debian package ca-certificates.")
endif()
file(READ "${BUNDLE}" bundle)
# Base64 has no "-", so each match is exactly one certificate.
string(REGEX MATCHALL "-----BEGIN CERTIFICATE-----[^-]+-----END CERTIFICATE-----" certificates "${bundle}")
list(LENGTH certificates count)
if(count EQUAL 0)
  message(FATAL_ERROR "The root authority bundle ${BUNDLE} holds no certificate.")
endif()
set(body "")
foreach(certificate IN LISTS certificates)
  string(APPEND body "    R\"pem(${certificate}\n)pem\",\n")
endforeach()
file(WRITE "${OUTPUT}.tmp" "// Generated at build time from ${BUNDLE} (${count} root authorities). Do not edit.
#include \"src/main/transport/socket_tls.h\"

namespace nookling {
namespace {

constexpr std::string_view kRootCertificates[] = {
${body}};

}  // namespace

std::span<const std::string_view> builtin_root_certificates() { return kRootCertificates; }

}  // namespace nookling
")
file(RENAME "${OUTPUT}.tmp" "${OUTPUT}")
