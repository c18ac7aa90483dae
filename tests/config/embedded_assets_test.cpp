// The table compiled into the program against the built web app it was made from.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>

#include "config/app_context.h"
#include "tests/config/built_in_context.h"
#include "config/content_security_policy.h"
#include "config/content_types.h"

namespace nookling::config {
namespace {

namespace fs = std::filesystem;

std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

std::map<std::string, std::string> dist_files() {
  std::map<std::string, std::string> files;
  const fs::path dist = NOOKLING_TEST_DIST_DIR;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) files["/" + fs::relative(entry.path(), dist).generic_string()] = read_file(entry.path());
  }
  return files;
}

std::string sha256_source(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char encoded[64];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), length) + "'";
}

std::string directive(const std::string& policy, std::string_view name) {
  const auto start = policy.find(std::string(name) + " ");
  if (start == std::string::npos) return {};
  return policy.substr(start, policy.find(';', start) - start);
}

using EmbeddedAssetsTest = testing::BuiltInContextTest;

TEST_F(EmbeddedAssetsTest, EveryDistFileIsServedByteForByte) {
  const auto files = dist_files();
  ASSERT_FALSE(files.empty());
  ASSERT_EQ(assets(*context_).size(), files.size());
  for (const auto& [path, bytes] : files) {
    auto served = serve_asset(*context_, path);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served.value().path, path);
    EXPECT_EQ(served.value().content_type, content_type_for_path(path)) << path;
    EXPECT_TRUE(std::string(served.value().body->begin(), served.value().body->end()) == bytes) << path;
  }
  for (const auto& asset : assets(*context_)) {
    ASSERT_TRUE(files.contains(std::string(asset.path))) << asset.path;
    EXPECT_EQ(asset.plain_size, files.at(std::string(asset.path)).size()) << asset.path;
  }
}

TEST_F(EmbeddedAssetsTest, ScriptHashIsTheBundleDigestAndGoesToScriptSrcOnly) {
  const auto files = dist_files();
  const std::string& page = files.at("/index.html");
  // The one module script the start page loads.
  const auto src = page.find("src=\"/assets/");
  ASSERT_NE(src, std::string::npos);
  const std::string script = page.substr(src + 5, page.find('"', src + 5) - src - 5);
  const std::string expected_hash = sha256_source(files.at(script));
  EXPECT_EQ(expected_hash.size(), 53u);
  EXPECT_EQ(script_hash(*context_), expected_hash);

  auto served = serve_asset(*context_, "/");
  ASSERT_TRUE(served) << served.error();
  EXPECT_EQ(served.value().path, "/index.html");
  EXPECT_EQ(served.value().content_type, "text/html");
  ASSERT_TRUE(served.value().content_security_policy);
  const std::string header = *served.value().content_security_policy;
  const std::string policy(kContentSecurityPolicy);
  EXPECT_EQ(directive(header, "script-src"), "script-src 'self' " + expected_hash);
  EXPECT_EQ(directive(header, "style-src"), "style-src 'self' 'unsafe-inline'");
  EXPECT_EQ(directive(header, "style-src"), directive(policy, "style-src"));
  // Nothing else changes: taking the hash out gives the configured policy back.
  std::string without_hash = header;
  without_hash.erase(without_hash.find(" " + expected_hash), expected_hash.size() + 1);
  EXPECT_EQ(without_hash, policy);
}

TEST_F(EmbeddedAssetsTest, EveryUnknownPathGetsTheStartPageWithThePolicy) {
  for (const std::string_view request : {"/", "/index.html?view=pet", "/panel/settings", "/../etc/passwd",
                                         "/%2e%2e%2fetc%2fpasswd", "/assets/"}) {
    auto served = serve_asset(*context_, request);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served.value().path, "/index.html") << request;
    EXPECT_EQ(served.value().content_security_policy, page_security_policy(*context_)) << request;
  }
  auto script = serve_asset(*context_, std::string(script_path(*context_)) + "?v=1");
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(script.value().content_type, "text/javascript");
  EXPECT_FALSE(script.value().content_security_policy);
}

}  // namespace
}  // namespace nookling::config
