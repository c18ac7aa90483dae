// Package identity, build settings and the update channel.
#include <gtest/gtest.h>

#include "config/app_context.h"
#include "tests/config/built_in_context.h"
#include "config/dev_url.h"
#include "config/semantic_version.h"
#include "config/update_channel.h"

namespace nookling::config {
namespace {

// The well-formed key of these tests: it must be accepted whole and refused when cut to its first
// 100 characters.
constexpr std::string_view kDevelopmentKey =
    "dW50cnVzdGVkIGNvbW1lbnQ6IG1pbmlzaWduIHB1YmxpYyBrZXk6IDREQTA0MDZEODg4ODREODMKUldTRFRZaUliVUNnVFhDTnFHYmt0bmUxaz"
    "FJbjV5TmwxQmdiUzZMaFZjL0RzbWN3QW9RQlhRSTEK";

using IdentityTest = testing::BuiltInContextTest;

// The version is checked both as text and as parsed numbers, so a release has to change both
// expectations. The two empty strings stand for no pre-release and no build part.
TEST_F(IdentityTest, PackageIdentity) {
  const auto& id = identity(*context_);
  EXPECT_EQ(id.product_name, "Nookling");
  EXPECT_EQ(id.version, "0.8.4");
  EXPECT_EQ(id.identifier, "com.nookling.app");
  EXPECT_EQ(id.package_name, "nookling");
  EXPECT_EQ(package_version(*context_), (SemanticVersion{0, 8, 4, "", ""}));
  EXPECT_EQ(dev_url(*context_), "http://127.0.0.1:1420/");
}

// The host is set by the build, so it is compared with the build's own macro and the endpoint is
// put together from it rather than written out.
TEST_F(IdentityTest, UpdateChannel) {
  const auto& settings = updater(*context_);
  EXPECT_EQ(settings.host, NOOKLING_TEST_UPDATE_HOST);
  EXPECT_EQ(settings.endpoint, "https://" + settings.host + "/downloads/updates/stable.json");
  EXPECT_EQ(settings.pubkey.size(), 152u);
  EXPECT_TRUE(settings.require_signed_version);
  EXPECT_EQ(settings.install_mode, "passive");
}

// Each loop spoils one argument and keeps the other valid, so the error can only come from the one
// under test.
TEST(UpdateChannel, ChecksHostAndKey) {
  auto good = updater_settings("updates.example.org:8443", kDevelopmentKey);
  ASSERT_TRUE(good) << good.error();
  EXPECT_EQ(good.value().endpoint, "https://updates.example.org:8443/downloads/updates/stable.json");

  // Besides an empty host, these hold a path, a space, a user name, ports outside 1 to 65535, and
  // an IPv6 address without its closing bracket.
  for (const std::string_view host : {"", "evil.example/x", "a b", "user@host", "host:0", "host:99999", "[::1"}) {
    auto bad = updater_settings(host, kDevelopmentKey);
    ASSERT_FALSE(bad) << host;
    EXPECT_EQ(bad.error(), "invalid update host \"" + std::string(host) + "\"");
  }
  // base64 of "untrusted comment: x\nAAAA\n": a document whose key line is too short.
  const std::string_view short_key = "dW50cnVzdGVkIGNvbW1lbnQ6IHgKQUFBQQo=";
  for (const std::string_view key : {std::string_view(""), std::string_view("not base64!"),
                                     std::string_view("aGVsbG8gd29ybGQ="), short_key,
                                     kDevelopmentKey.substr(0, 100)}) {
    auto bad = updater_settings("example.org", key);
    ASSERT_FALSE(bad) << key;
    // The text after the prefix may differ with the way a key is broken, so just the prefix is
    // fixed.
    EXPECT_TRUE(bad.error().starts_with("invalid updater public key: ")) << bad.error();
  }
}

TEST(SemanticVersion, ParsesStrictly) {
  auto full = parse_semantic_version("1.20.3-alpha.1+build.5");
  ASSERT_TRUE(full) << full.error();
  EXPECT_EQ(full.value(), (SemanticVersion{1, 20, 3, "alpha.1", "build.5"}));
  // Refused are missing or extra parts, leading zeros (also in a numeric pre-release part, "-01"),
  // empty identifiers, a "v" or a sign in front, trailing spaces and non-ASCII letters.
  for (const std::string_view text : {"", "0.8", "0.8.4.1", "01.8.4", "0.08.4", "0.8.4-", "0.8.4+", "0.8.4-01",
                                      "0.8.4-a..b", "a.b.c", "0.8.4 ", "v0.8.4", "-1.0.0", "0.8.4+bü"}) {
    auto bad = parse_semantic_version(text);
    ASSERT_FALSE(bad) << text;
    EXPECT_EQ(bad.error(), "invalid semantic version \"" + std::string(text) + "\"");
  }
}

// Numeric parts compare as numbers, so beta.2 comes before beta.11 and 0.8.4 before 0.8.10. A
// number ranks below a word (alpha.1 before alpha.beta), and a release ranks above all its
// pre-releases.
TEST(SemanticVersion, OrdersReleasesByPrecedence) {
  // Each is strictly newer than the one before it.
  const char* ordered[] = {"0.8.3", "0.8.4-alpha", "0.8.4-alpha.1", "0.8.4-alpha.beta", "0.8.4-beta.2",
                           "0.8.4-beta.11", "0.8.4-rc.1", "0.8.4", "0.8.10", "0.9.0", "1.0.0", "10.0.0"};
  for (std::size_t i = 0; i + 1 < std::size(ordered); ++i) {
    const auto older = parse_semantic_version(ordered[i]).value();
    const auto newer = parse_semantic_version(ordered[i + 1]).value();
    // Both directions are checked, since a comparison that gave the same sign whichever way round
    // would pass one of them.
    EXPECT_LT(compare_precedence(older, newer), 0) << ordered[i] << " < " << ordered[i + 1];
    EXPECT_GT(compare_precedence(newer, older), 0) << ordered[i + 1] << " > " << ordered[i];
  }
  // Build metadata takes no part in precedence: build.1 and build.2 rank the same although the
  // versions differ as text.
  EXPECT_EQ(compare_precedence(parse_semantic_version("1.0.0+build.1").value(),
                               parse_semantic_version("1.0.0+build.2").value()),
            0);
}

TEST(DevUrl, SimpleHttpCheck) {
  // Path, port and trailing slash are optional, and an IPv6 host stands in brackets.
  for (const std::string_view url : {"http://127.0.0.1:1420/", "https://example.org", "http://[::1]:8080/x?y#z"}) {
    EXPECT_TRUE(check_http_url(url)) << url;
  }
  // The scheme must be http or https and the host must not be empty. Port 0, a port that is not a
  // number, user names and spaces are refused.
  for (const std::string_view url : {"127.0.0.1:1420", "ftp://host/", "http://", "http://:80/", "http://host:0/",
                                     "http://host:x/", "http://u@host/", "http://ho st/", "http://host/a b"}) {
    EXPECT_FALSE(check_http_url(url)) << url;
  }
}

}  // namespace
}  // namespace nookling::config
