#pragma once
// A certificate authority made for one test run, and the server certificates it issues. The
// updater under test trusts it through its TLS option; the program itself never can.
#include <memory>
#include <string>

#include <boost/asio/ssl/context.hpp>

namespace nookling::testing {

struct IssuedCertificate {
  std::string certificate_pem;
  std::string key_pem;
};

class TestAuthority {
 public:
  TestAuthority();
  ~TestAuthority();
  TestAuthority(const TestAuthority&) = delete;
  TestAuthority& operator=(const TestAuthority&) = delete;

  // A server certificate for `subject_alt_name` ("IP:127.0.0.1", "DNS:updates.example").
  IssuedCertificate issue(const char* subject_alt_name) const;
  // A client context that trusts this authority alone.
  std::shared_ptr<boost::asio::ssl::context> trust() const;

 private:
  struct Keys;
  std::unique_ptr<Keys> keys_;
  std::string certificate_pem_;
};

}  // namespace nookling::testing
