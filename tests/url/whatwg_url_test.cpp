#include "src/url/whatwg_url.h"

#include <gtest/gtest.h>

namespace nookling::url {
namespace {

// Expected href; nullptr means the text is not a URL.
struct HrefCase {
  std::string_view input;
  const char* href;
};

void expect_hrefs(std::initializer_list<HrefCase> cases) {
  for (const auto& c : cases) {
    const auto url = parse_url(c.input);
    if (c.href == nullptr) {
      EXPECT_FALSE(url.ok()) << "'" << c.input << "' -> " << url.value().href;
    } else {
      ASSERT_TRUE(url.ok()) << "'" << c.input << "': " << url.error();
      EXPECT_EQ(url.value().href, c.href) << c.input;
    }
  }
}

TEST(WhatwgUrl, NormalisesSchemeHostPortAndPath) {
  expect_hrefs({
      {"https://example.com", "https://example.com/"},
      {"HTTPS://Example.COM/", "https://example.com/"},
      {"  \t https://example.com/ \n\x01", "https://example.com/"},
      {"ht\ttp://exa\nmple.com/a\rb", "http://example.com/ab"},
      {"https://example.com:443", "https://example.com/"},
      {"https://example.com:0443/", "https://example.com/"},
      {"https://example.com:8443", "https://example.com:8443/"},
      {"http://example.com:80/", "http://example.com/"},
      {"http://example.com:443/", "http://example.com:443/"},
      {"ws://example.com:80", "ws://example.com/"},
      {"wss://example.com:443", "wss://example.com/"},
      {"ftp://example.com:21/", "ftp://example.com/"},
      {"http://example.com:/", "http://example.com/"},
      {"http://example.com:65535", "http://example.com:65535/"},
      {"http://example.com:65536", nullptr},
      {"http://example.com:8a", nullptr},
      {"http://example.com:-1", nullptr},
      {"https://example.com///", "https://example.com///"},
      {"http://127.1:4318", "http://127.0.0.1:4318/"},
      {"http://0x7f.1/", "http://127.0.0.1/"},
      {"http://2130706433/", "http://127.0.0.1/"},
      {"http://[0:0::1]:4318", "http://[::1]:4318/"},
      {"http://münchen.de", "http://xn--mnchen-3ya.de/"},
  });
}

TEST(WhatwgUrl, SpecialSchemesForgiveSlashesAndBackslashes) {
  expect_hrefs({
      {"http:example.com", "http://example.com/"},
      {"http:/example.com", "http://example.com/"},
      {"http:\\\\example.com\\a\\b", "http://example.com/a/b"},
      {"http:////example.com", "http://example.com/"},
      {"http:/", nullptr},
      {"http://", nullptr},
      {"http:", nullptr},
      {"https://:443", nullptr},
      {"http://[::1", nullptr},
      {"http://a b/", nullptr},
  });
}

TEST(WhatwgUrl, TextsWithoutSchemeAreNoUrls) {
  expect_hrefs({
      {"", nullptr},
      {"   ", nullptr},
      {"example.com", nullptr},
      {"/path", nullptr},
      {"//example.com", nullptr},
      {"127.0.0.1:4318", nullptr},
      {"1http://example.com", nullptr},
      {":foo", nullptr},
      {"localhost:4318", "localhost:4318"},  // scheme "localhost", opaque path "4318"
  });
}

TEST(WhatwgUrl, ResolvesDotSegmentsAndEncodesPaths) {
  expect_hrefs({
      {"http://h/a/./b/../c", "http://h/a/c"},
      {"http://h/a/%2e/b/%2E%2e/c", "http://h/a/c"},
      {"http://h/a/..", "http://h/"},
      {"http://h/../../x", "http://h/x"},
      {"http://h/a/.", "http://h/a/"},
      {"http://h/a b/ü?x", "http://h/a%20b/%C3%BC?x"},
      {"http://h/{}`^|\"<>", "http://h/%7B%7D%60^|%22%3C%3E"},
      {"http://h/%zz%41", "http://h/%zz%41"},
      {"foo://h/a/../b", "foo://h/b"},
      {"foo:/.//not-a-host/", "foo:/.//not-a-host/"},
      {"foo:/a/..//b", "foo:/.//b"},
      // A final ".." leaves the root, for non-special URLs too.
      {"foo://h/..", "foo://h/"},
      {"foo:/..", "foo:/"},
  });
}

TEST(WhatwgUrl, QueryAndFragmentKeepEmptyApartFromAbsent) {
  const auto none = parse_url("https://h/");
  const auto empty = parse_url("https://h/?#");
  ASSERT_TRUE(none.ok() && empty.ok());
  EXPECT_FALSE(none.value().query.has_value());
  EXPECT_FALSE(none.value().fragment.has_value());
  EXPECT_EQ(empty.value().query, "");
  EXPECT_EQ(empty.value().fragment, "");
  EXPECT_EQ(empty.value().href, "https://h/?#");
  expect_hrefs({
      {"https://h?", "https://h/?"},
      {"https://h#", "https://h/#"},
      {"https://h/?a b'\"<>#c d`\"<>'", "https://h/?a%20b%27%22%3C%3E#c%20d%60%22%3C%3E'"},
      {"foo://h/?a'b", "foo://h/?a'b"},
      {"https://h/?a#b#c", "https://h/?a#b#c"},
      {"https://h/#ü", "https://h/#%C3%BC"},
  });
}

TEST(WhatwgUrl, CredentialsAreSplitAndEncoded) {
  const auto url = parse_url("https://us er:pa:ss@host/");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url.value().username, "us%20er");
  EXPECT_EQ(url.value().password, "pa%3Ass");
  EXPECT_EQ(url.value().host, "host");
  expect_hrefs({
      {"https://user@host", "https://user@host/"},
      {"https://:pass@host", "https://:pass@host/"},
      {"https://user:@host", "https://user@host/"},
      {"https://@host", "https://host/"},
      {"https://a@b@host", "https://a%40b@host/"},
      {"https://ü:ß@host", "https://%C3%BC:%C3%9F@host/"},
      {"https://user@", nullptr},
      {"https://user:pass@:443", nullptr},
      {"http://u@[::1]:8080/", "http://u@[::1]:8080/"},
  });
}

TEST(WhatwgUrl, NonSpecialSchemesKeepOpaqueHostsAndPaths) {
  const auto mail = parse_url("mailto:Someone@Example.COM");
  ASSERT_TRUE(mail.ok());
  EXPECT_TRUE(mail.value().opaque_path);
  EXPECT_FALSE(mail.value().host.has_value());
  EXPECT_EQ(mail.value().path, "Someone@Example.COM");

  const auto slash = parse_url("foo:/");
  ASSERT_TRUE(slash.ok());
  EXPECT_FALSE(slash.value().host.has_value());
  EXPECT_EQ(slash.value().path, "/");

  const auto empty_host = parse_url("foo:///x");
  ASSERT_TRUE(empty_host.ok());
  EXPECT_EQ(empty_host.value().host, "");

  expect_hrefs({
      {"FOO://EXAMPLE.com:99/P", "foo://EXAMPLE.com:99/P"},
      {"foo://münchen/", "foo://m%C3%BCnchen/"},
      {"foo://ex%41mple/", "foo://ex%41mple/"},
      {"foo://[::1]/", "foo://[::1]/"},
      {"foo://", "foo://"},
      {"foo:", "foo:"},
      {"foo:a b ?c d", "foo:a b ?c%20d"},
      {"javascript:alert(1)", "javascript:alert(1)"},
      {"data:text/plain,ü\x7f", "data:text/plain,%C3%BC%7F"},
      {"foo://a b/", nullptr},
      {"foo://h:99999/", nullptr},
      {"a+b-c.d:x", "a+b-c.d:x"},
  });
}

TEST(WhatwgUrl, FileUrlsHaveAnEmptyHostForTheLocalMachine) {
  const auto url = parse_url("file:///etc/hosts");
  ASSERT_TRUE(url.ok());
  EXPECT_EQ(url.value().host, "");
  EXPECT_EQ(url.value().path, "/etc/hosts");
  expect_hrefs({
      {"file:", "file:///"},
      {"file:/", "file:///"},
      {"file://localhost/x", "file:///x"},
      {"file://LOCALHOST/x", "file:///x"},
      {"file://Server/share", "file://server/share"},
      {"file:\\\\server\\share", "file://server/share"},
      {"file:///C|/a/../..", "file:///C:/"},
      {"file://C:/x", "file:///C:/x"},
      {"file:c:\\x", "file:///c:/x"},
      {"file:///C:/..", "file:///C:/"},  // a drive letter is never removed
      {"file:///C:x/..", "file:///"},    // only a segment that is exactly a drive letter is one
      {"file://host:1/", nullptr},
  });
}

TEST(WhatwgUrl, ExposesEveryPart) {
  const auto url = parse_url("HTTPS://u:p@Example.com:8443/a/b?q=1#f");
  ASSERT_TRUE(url.ok());
  const Url& u = url.value();
  EXPECT_EQ(u.scheme, "https");
  EXPECT_TRUE(u.special());
  EXPECT_EQ(u.username, "u");
  EXPECT_EQ(u.password, "p");
  EXPECT_EQ(u.host, "example.com");
  EXPECT_EQ(u.port, 8443);
  EXPECT_EQ(u.path, "/a/b");
  EXPECT_FALSE(u.opaque_path);
  EXPECT_EQ(u.query, "q=1");
  EXPECT_EQ(u.fragment, "f");
  EXPECT_EQ(u.href, "https://u:p@example.com:8443/a/b?q=1#f");
}

TEST(WhatwgUrl, MalformedUtf8ReadsAsReplacementCharacters) {
  expect_hrefs({
      {"http://h/\xFF", "http://h/%EF%BF%BD"},
      {"http://\xFF.com/", nullptr},
  });
}

}  // namespace
}  // namespace nookling::url
