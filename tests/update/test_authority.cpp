/*
 * Builds a certificate authority in memory with OpenSSL and issues server certificates signed by
 * its key. The constructor makes the key, the self-signed certificate and its PEM text once.
 * issue() takes the issuer name and signing key from them, and trust() loads the PEM text into a
 * TLS client context.
 */
#include "tests/update/test_authority.h"

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509v3.h>

#include <boost/asio/buffer.hpp>

namespace nookling::testing {
namespace {

std::string pem_of(X509* certificate) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_X509(bio, certificate);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return text;
}

std::string pem_of(EVP_PKEY* key) {
  BIO* bio = BIO_new(BIO_s_mem());
  PEM_write_bio_PrivateKey(bio, key, nullptr, nullptr, 0, nullptr, nullptr);
  char* data = nullptr;
  const long length = BIO_get_mem_data(bio, &data);
  std::string text(data, static_cast<std::size_t>(length));
  BIO_free(bio);
  return text;
}

// The context gives OpenSSL both certificates, since some extension values are worked out from
// them. X509_add_ext stores a copy, so the extension made here is still ours to free.
void add_extension(X509* certificate, X509* issuer, int nid, const char* value) {
  X509V3_CTX context;
  X509V3_set_ctx_nodb(&context);
  X509V3_set_ctx(&context, issuer, certificate, nullptr, nullptr, 0);
  X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
  X509_add_ext(certificate, extension, -1);
  X509_EXTENSION_free(extension);
}

// Leaves the issuer name, extensions and signature to the caller, who also owns the result. The
// version field counts from zero, so 2 means X.509 v3, which extensions need.
X509* new_certificate(EVP_PKEY* key, const char* common_name, long serial) {
  X509* x509 = X509_new();
  X509_set_version(x509, 2);
  ASN1_INTEGER_set(X509_get_serialNumber(x509), serial);
  X509_gmtime_adj(X509_getm_notBefore(x509), -3600);
  X509_gmtime_adj(X509_getm_notAfter(x509), 86400);
  X509_set_pubkey(x509, key);
  X509_NAME_add_entry_by_txt(X509_get_subject_name(x509), "CN", MBSTRING_ASC,
                             reinterpret_cast<const unsigned char*>(common_name), -1, -1, 0);
  return x509;
}

}  // namespace

struct TestAuthority::Keys {
  EVP_PKEY* key = nullptr;
  X509* certificate = nullptr;
  ~Keys() {
    X509_free(certificate);
    EVP_PKEY_free(key);
  }
};

TestAuthority::TestAuthority() : keys_(std::make_unique<Keys>()) {
  keys_->key = EVP_EC_gen("P-256");
  keys_->certificate = new_certificate(keys_->key, "update test authority", 1);
  // Issuer and subject are the same name, which makes this a root. The signature covers name and
  // extensions, so X509_sign has to stay last.
  X509_set_issuer_name(keys_->certificate, X509_get_subject_name(keys_->certificate));
  add_extension(keys_->certificate, keys_->certificate, NID_basic_constraints, "critical,CA:TRUE");
  add_extension(keys_->certificate, keys_->certificate, NID_key_usage, "critical,keyCertSign,cRLSign");
  X509_sign(keys_->certificate, keys_->key, EVP_sha256());
  certificate_pem_ = pem_of(keys_->certificate);
}

// Defaulted here, where Keys is complete, because unique_ptr must see its destructor.
TestAuthority::~TestAuthority() = default;

IssuedCertificate TestAuthority::issue(const char* subject_alt_name) const {
  EVP_PKEY* key = EVP_EC_gen("P-256");
  X509* x509 = new_certificate(key, "update test server", 2);
  X509_set_issuer_name(x509, X509_get_subject_name(keys_->certificate));
  add_extension(x509, keys_->certificate, NID_subject_alt_name, subject_alt_name);
  add_extension(x509, keys_->certificate, NID_basic_constraints, "critical,CA:FALSE");
  add_extension(x509, keys_->certificate, NID_ext_key_usage, "serverAuth");
  // Signed with the authority's key, not the new one, and after the last extension is added.
  X509_sign(x509, keys_->key, EVP_sha256());
  IssuedCertificate issued{pem_of(x509), pem_of(key)};
  X509_free(x509);
  EVP_PKEY_free(key);
  return issued;
}

std::shared_ptr<boost::asio::ssl::context> TestAuthority::trust() const {
  namespace ssl = boost::asio::ssl;
  auto context = std::make_shared<ssl::context>(ssl::context::tls_client);
  // Without this an OpenSSL client would finish the handshake with any certificate.
  context->set_verify_mode(ssl::verify_peer);
  context->add_certificate_authority(boost::asio::buffer(certificate_pem_));
  return context;
}

}  // namespace nookling::testing
