#include "src/url/url_host.h"

#include <gtest/gtest.h>

namespace nookling::url {
namespace {

// Expected serialised host; nullptr means the host is refused.
struct HostCase {
  std::string_view input;
  const char* expected;
};

void expect_hosts(std::initializer_list<HostCase> cases, bool opaque) {
  for (const auto& c : cases) {
    const auto host = parse_host(c.input, opaque);
    if (c.expected == nullptr) {
      EXPECT_FALSE(host.ok()) << "'" << c.input << "' -> " << host.value();
    } else {
      ASSERT_TRUE(host.ok()) << "'" << c.input << "': " << host.error();
      EXPECT_EQ(host.value(), c.expected) << c.input;
    }
  }
}

TEST(UrlHost, Ipv4FormsBecomeDottedDecimal) {
  expect_hosts({
      {"127.0.0.1", "127.0.0.1"},
      {"127.1", "127.0.0.1"},
      {"0x7f.1", "127.0.0.1"},
      {"0X7F.0.0.1", "127.0.0.1"},
      {"2130706433", "127.0.0.1"},
      {"0x7f000001", "127.0.0.1"},
      {"017700000001", "127.0.0.1"},
      {"0177.0.0.01", "127.0.0.1"},
      {"10.0.258", "10.0.1.2"},
      {"192.168.0.1.", "192.168.0.1"},
      {"0x", "0.0.0.0"},
      {"0", "0.0.0.0"},
      {"4294967295", "255.255.255.255"},
      {"4294967296", nullptr},
      {"256.0.0.1", nullptr},
      {"1.2.3.256", nullptr},
      {"1.2.65536", nullptr},
      {"1.2.3.4.5", nullptr},
      {"08.1.1.1", nullptr},   // 8 is no octal digit
      {"0xg.1", nullptr},      // ends in a number, so it must read as IPv4
      {"a.1", nullptr},
      {"1.2.3.09", nullptr},
      {"99999999999999999999999", nullptr},
      {"1..2", nullptr},
      {"a.0x", nullptr},
  }, false);
}

TEST(UrlHost, NamesThatOnlyLookNumericStayNames) {
  expect_hosts({
      {"1.2.3.4x", "1.2.3.4x"},
      {"0x1.example", "0x1.example"},
      {"example.com.", "example.com."},
      {"a..b", "a..b"},
  }, false);
}

TEST(UrlHost, Ipv6IsCompressedCanonically) {
  for (bool opaque : {false, true}) {
    expect_hosts({
        {"[::1]", "[::1]"},
        {"[0:0:0:0:0:0:0:1]", "[::1]"},
        {"[::]", "[::]"},
        {"[FE80::0001]", "[fe80::1]"},
        {"[2001:db8:0:0:1:0:0:1]", "[2001:db8::1:0:0:1]"},  // first of two equal runs
        {"[2001:0:0:1:0:0:0:1]", "[2001:0:0:1::1]"},         // the longer run
        {"[1:0:2:0:3:0:4:0]", "[1:0:2:0:3:0:4:0]"},          // single zeros stay
        {"[1:2:3:4:5:6:7::]", "[1:2:3:4:5:6:7:0]"},
        {"[::ffff:127.0.0.1]", "[::ffff:7f00:1]"},
        {"[::127.0.0.1]", "[::7f00:1]"},
        {"[1:2:3:4:5:6:1.2.3.4]", "[1:2:3:4:5:6:102:304]"},
        {"[::1", nullptr},
        {"[]", nullptr},
        {"[:]", nullptr},
        {"[:1]", nullptr},
        {"[1:]", nullptr},
        {"[1::2::3]", nullptr},
        {"[1:2:3:4:5:6:7:8:9]", nullptr},
        {"[1:2:3:4:5:6:7]", nullptr},
        {"[12345::]", nullptr},
        {"[::1.2.3]", nullptr},
        {"[::1.2.3.4.5]", nullptr},
        {"[::01.2.3.4]", nullptr},
        {"[::256.0.0.1]", nullptr},
        {"[1:2:3:4:5:6:7:1.2.3.4]", nullptr},
        {"[::1%eth0]", nullptr},
        {"[g::]", nullptr},
    }, opaque);
  }
}

TEST(UrlHost, DomainsAreMappedToLowerCaseAscii) {
  expect_hosts({
      {"EXAMPLE.com", "example.com"},
      {"münchen.de", "xn--mnchen-3ya.de"},
      {"MÜNCHEN.DE", "xn--mnchen-3ya.de"},
      {"m%C3%BCnchen.de", "xn--mnchen-3ya.de"},
      {"XN--MNCHEN-3YA.de", "xn--mnchen-3ya.de"},
      {"faß.de", "xn--fa-hia.de"},          // non-transitional: ß is kept
      {"日本語.jp", "xn--wgv71a119e.jp"},
      {"ＥＸＡＭＰＬＥ．com", "example.com"},  // full-width letters and dot
      {"a\xE3\x80\x82" "b", "a.b"},         // ideographic full stop
      {"ex%41mple.com", "example.com"},
      {"a\xC2\xAD" "b.com", "ab.com"},      // soft hyphen is dropped
      {"a_b$c.com", "a_b$c.com"},
      {"-a.münchen.de", "-a.xn--mnchen-3ya.de"},  // hyphen rules touch only Unicode labels
      {"ü.example.com.", "xn--tda.example.com."},
  }, false);
}

TEST(UrlHost, RefusesDomainsThatCannotBeHosts) {
  const std::string_view cases[] = {
      "",
      "a b",
      "a<b",
      "a%2Fb",              // decodes to "/"
      "a%00b",
      "a%25b",              // decodes to "%"
      "a\x7f" "b",
      "\xC2\xAD",           // maps to nothing
      "a\xEF\xBC\x8F" "b",  // full-width solidus maps to "/"
      "xn--",
      "xn--abc",            // not valid punycode for a Unicode label
      "ü.xn--abc",
      "%FF.com",            // not UTF-8 once decoded
      "a|b",
      "a^b",
      "ü<.de",              // allowed by IDNA mapping, but no host code point
      "ü%.de",
      "ü$.de",              // refused so that what we make of it can always be read back
      "-ü.com",             // libidn2 keeps the hyphen rules for Unicode labels
  };
  for (std::string_view input : cases) {
    const auto host = parse_host(input, false);
    EXPECT_FALSE(host.ok()) << "'" << input << "' -> " << host.value();
  }
}

TEST(UrlHost, OpaqueHostsKeepTheirText) {
  expect_hosts({
      {"EXAMPLE.com", "EXAMPLE.com"},
      {"ex%41mple", "ex%41mple"},
      {"münchen", "m%C3%BCnchen"},
      {"10.0.0.1", "10.0.0.1"},
      {"0x7f.1", "0x7f.1"},
      {"", ""},
      {"a%zz", "a%zz"},
  }, true);
  for (std::string_view refused : {"a b", "a<b", "a^b", "a|b", "a@b"}) {
    EXPECT_FALSE(parse_host(refused, true).ok()) << refused;
  }
}

TEST(UrlHost, Ipv4SerialisationAndParsingAgree) {
  for (std::uint32_t address : {0u, 1u, 0x7F000001u, 0xC0A80114u, 0xFFFFFFFFu}) {
    const auto parsed = parse_ipv4(serialize_ipv4(address));
    ASSERT_TRUE(parsed.ok());
    EXPECT_EQ(parsed.value(), address);
  }
}

}  // namespace
}  // namespace nookling::url
