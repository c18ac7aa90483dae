// The table compiled into the program against the built web app it was made from.
#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/sha.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>

#include "config/app_context.h"
#include "tests/config/built_in_context.h"
#include "config/content_security_policy.h"
#include "config/content_types.h"

namespace nookling::config {
namespace {

namespace fs = std::filesystem;

// Binary mode keeps the bytes as they are on disk, which the exact comparisons and hashes below
// rely on. A file that cannot be opened reads as an empty string.
std::string read_file(const fs::path& file) {
  std::ifstream in(file, std::ios::binary);
  std::ostringstream bytes;
  bytes << in.rdbuf();
  return std::move(bytes).str();
}

// Keys take the form of the table's paths: relative to the build folder, with forward slashes and
// a leading slash, so assets/a.js under the folder becomes "/assets/a.js". Folders themselves are
// skipped.
std::map<std::string, std::string> dist_files() {
  std::map<std::string, std::string> files;
  const fs::path dist = NOOKLING_TEST_DIST_DIR;
  for (const auto& entry : fs::recursive_directory_iterator(dist)) {
    if (entry.is_regular_file()) files["/" + fs::relative(entry.path(), dist).generic_string()] = read_file(entry.path());
  }
  return files;
}

// Gives the quoted form a policy header takes. The 32-byte digest becomes 44 base64 characters,
// and EVP_EncodeBlock adds a terminating NUL that the returned length leaves out, so 45 of the 64
// bytes are used.
std::string sha256_source(const std::string& bytes) {
  unsigned char digest[SHA256_DIGEST_LENGTH];
  SHA256(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
  unsigned char encoded[64];
  const int length = EVP_EncodeBlock(encoded, digest, SHA256_DIGEST_LENGTH);
  return "'sha256-" + std::string(reinterpret_cast<char*>(encoded), length) + "'";
}

// The space after the name keeps "script-src" from matching "script-src-elem". The last directive
// has no semicolon; the length is then larger than what is left and substr stops at the end of the
// policy.
std::string directive(const std::string& policy, std::string_view name) {
  const auto start = policy.find(std::string(name) + " ");
  if (start == std::string::npos) return {};
  return policy.substr(start, policy.find(';', start) - start);
}

using EmbeddedAssetsTest = testing::BuiltInContextTest;

TEST_F(EmbeddedAssetsTest, EveryDistFileIsServedByteForByte) {
  const auto files = dist_files();
  ASSERT_FALSE(files.empty());
  // Equal counts, together with the lookup of each file below, rule out extra table entries.
  ASSERT_EQ(assets(*context_).size(), files.size());
  for (const auto& [path, bytes] : files) {
    auto served = serve_asset(*context_, path);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served.value().path, path);
    EXPECT_EQ(served.value().content_type, content_type_for_path(path)) << path;
    EXPECT_TRUE(std::string(served.value().body->begin(), served.value().body->end()) == bytes) << path;
  }
  // The way back, from table to folder: plain_size must be the length of the file before
  // compression.
  for (const auto& asset : assets(*context_)) {
    ASSERT_TRUE(files.contains(std::string(asset.path))) << asset.path;
    EXPECT_EQ(asset.plain_size, files.at(std::string(asset.path)).size()) << asset.path;
  }
}

// The table key of the one module script an HTML page of the build loads.
std::string module_script_of(const std::string& page) {
  const auto tag = page.find("<script type=\"module\"");
  // The search starts at the tag, so attributes between type and src, such as crossorigin, do no
  // harm. Without the tag it starts at npos and finds nothing, and the result is empty.
  const auto src = page.find("src=\"", tag);
  if (tag == std::string::npos || src == std::string::npos) return {};
  return page.substr(src + 5, page.find('"', src + 5) - src - 5);
}

// Gives nullptr for a page without an entry, so callers check the result before they read from it.
const PageScript* page_script(const AppContext& context, std::string_view page) {
  for (const auto& entry : page_scripts(context)) {
    if (entry.page == page) return &entry;
  }
  return nullptr;
}

// The expected hash is computed here from the script file on disk, independently of the table, and
// then compared with both the table entry and the header that is sent.
TEST_F(EmbeddedAssetsTest, EachPageIsSentWithItsOwnScriptsDigestInScriptSrcOnly) {
  const auto files = dist_files();
  const std::string policy(kContentSecurityPolicy);
  std::size_t pages = 0;
  for (const auto& [path, bytes] : files) {
    if (content_type_for_path(path) != "text/html") continue;
    SCOPED_TRACE(path);
    ++pages;
    const std::string script = module_script_of(bytes);
    ASSERT_TRUE(files.contains(script)) << script;
    const std::string expected_hash = sha256_source(files.at(script));
    // 44 base64 characters, 7 for "sha256-" and 2 quotes make 53.
    EXPECT_EQ(expected_hash.size(), 53u);
    const PageScript* entry = page_script(*context_, path);
    ASSERT_NE(entry, nullptr);
    EXPECT_EQ(entry->script_path, script);
    EXPECT_EQ(entry->script_hash, expected_hash);

    auto served = serve_asset(*context_, path);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served.value().content_type, "text/html");
    ASSERT_TRUE(served.value().content_security_policy);
    const std::string header = *served.value().content_security_policy;
    EXPECT_EQ(header, page_security_policy(*context_, path));
    EXPECT_EQ(directive(header, "script-src"), "script-src 'self' " + expected_hash);
    EXPECT_EQ(directive(header, "style-src"), "style-src 'self' 'unsafe-inline'");
    EXPECT_EQ(directive(header, "style-src"), directive(policy, "style-src"));
    // Nothing else changes: taking the hash out gives the configured policy back.
    std::string without_hash = header;
    // The hash is removed with the space in front of it, hence the one extra character; otherwise
    // a double space or a stray one would remain.
    without_hash.erase(without_hash.find(" " + expected_hash), expected_hash.size() + 1);
    EXPECT_EQ(without_hash, policy);
  }
  // Each HTML file was found in the table above, so equal counts mean that the table has no entry
  // for a page that was not built.
  EXPECT_EQ(page_scripts(*context_).size(), pages);
}

TEST_F(EmbeddedAssetsTest, EveryWindowLoadsAPageOfItsOwnWithItsLabelAsView) {
  std::set<std::string> pages;
  for (const auto& window : windows(*context_)) {
    SCOPED_TRACE(window.label);
    const auto query = window.page.find('?');
    ASSERT_NE(query, std::string::npos);
    EXPECT_EQ(window.page.substr(query), "?view=" + window.label);
    // Window pages carry no leading slash: "pet.html?view=pet" becomes "/pet.html", the form of
    // the table keys.
    const std::string page = "/" + window.page.substr(0, query);
    auto served = serve_asset(*context_, window.page);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served.value().path, page);  // its own page, not the start page's fallback
    EXPECT_NE(page_script(*context_, page), nullptr);
    pages.insert(page);
  }
  // The set drops duplicates, so two windows sharing a page would make it smaller than the window
  // list.
  EXPECT_EQ(pages.size(), windows(*context_).size());
}

// Climbing paths, plain or percent-encoded, are answered like any other unknown path, with the
// start page and not an error. The start page's own path with a query gives the same result.
TEST_F(EmbeddedAssetsTest, EveryUnknownPathGetsTheStartPageWithThePolicy) {
  for (const std::string_view request : {"/", "/index.html?view=pet", "/panel/settings", "/../etc/passwd",
                                         "/%2e%2e%2fetc%2fpasswd", "/assets/"}) {
    auto served = serve_asset(*context_, request);
    ASSERT_TRUE(served) << served.error();
    EXPECT_EQ(served.value().path, "/index.html") << request;
    EXPECT_EQ(served.value().content_security_policy, page_security_policy(*context_, "/index.html")) << request;
  }
  const PageScript* start = page_script(*context_, "/index.html");
  ASSERT_NE(start, nullptr);
  // The query is ignored when the file is looked up, and a script is sent without a policy, which
  // belongs to pages.
  auto script = serve_asset(*context_, std::string(start->script_path) + "?v=1");
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(script.value().content_type, "text/javascript");
  EXPECT_FALSE(script.value().content_security_policy);
}

}  // namespace
}  // namespace nookling::config
