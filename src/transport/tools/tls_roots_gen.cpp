// Build-time generator of the built-in TLS root authorities: reads every "*.crt" of one folder
// (Debian's copy of Mozilla's list, /usr/share/ca-certificates/mozilla), each exactly one PEM
// certificate that OpenSSL must read, and writes them as a C++ source. Any file that does not
// read as one certificate stops the build: a root skipped silently would make the program
// refuse a service its users expect to reach.
//   tls_roots_gen <folder> <output.cpp>
#include <openssl/bio.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/x509.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

constexpr std::string_view kBegin = "-----BEGIN CERTIFICATE-----";
constexpr std::string_view kEnd = "-----END CERTIFICATE-----";

std::string read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream text;
  text << in.rdbuf();
  return text.str();
}

// The one certificate of a file, as a PEM block; an error text when it is anything else.
std::string certificate_of(const std::string& text, std::string& error) {
  const auto begin = text.find(kBegin);
  const auto end = text.find(kEnd);
  if (begin == std::string::npos || end == std::string::npos || end < begin) {
    error = "no PEM certificate";
    return {};
  }
  if (text.find(kBegin, begin + 1) != std::string::npos) {
    error = "more than one certificate";
    return {};
  }
  std::string pem = text.substr(begin, end + kEnd.size() - begin);
  std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
  std::unique_ptr<X509, decltype(&X509_free)> certificate(PEM_read_bio_X509(bio.get(), nullptr, nullptr, nullptr),
                                                           &X509_free);
  if (!certificate) {
    error = "OpenSSL cannot read the certificate";
    return {};
  }
  return pem;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: tls_roots_gen <folder of .crt files> <output.cpp>\n";
    return 2;
  }
  const fs::path folder = argv[1];
  const fs::path output = argv[2];
  std::error_code ec;
  std::vector<fs::path> files;
  for (const auto& entry : fs::directory_iterator(folder, ec)) {
    if (entry.path().extension() == ".crt") files.push_back(entry.path());
  }
  if (ec) {
    std::cerr << "tls_roots_gen: cannot read " << folder << ": " << ec.message() << "\n";
    return 1;
  }
  if (files.empty()) {
    std::cerr << "tls_roots_gen: " << folder << " holds no .crt file: install the Debian package ca-certificates\n";
    return 1;
  }
  std::sort(files.begin(), files.end());

  std::string body;
  for (const auto& file : files) {
    std::string error;
    const std::string pem = certificate_of(read_file(file), error);
    if (pem.empty()) {
      std::cerr << "tls_roots_gen: " << file.string() << ": " << error << "\n";
      return 1;
    }
    body += "    R\"pem(" + pem + "\n)pem\",\n";
  }

  const fs::path temporary = output.string() + ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << "// Generated at build time from " << folder.string() << " (" << files.size()
        << " root authorities). Do not edit.\n"
           "#include \"src/transport/socket_tls.h\"\n\n"
           "namespace nookling {\nnamespace {\n\n"
           "constexpr std::string_view kRootCertificates[] = {\n"
        << body
        << "};\n\n}  // namespace\n\n"
           "std::span<const std::string_view> builtin_root_certificates() { return kRootCertificates; }\n\n"
           "}  // namespace nookling\n";
    if (!out) {
      std::cerr << "tls_roots_gen: cannot write " << temporary << "\n";
      return 1;
    }
  }
  fs::rename(temporary, output, ec);
  if (ec) {
    std::cerr << "tls_roots_gen: cannot write " << output << ": " << ec.message() << "\n";
    return 1;
  }
  return 0;
}
