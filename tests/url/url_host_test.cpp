#include "src/main/url/url_host.h"

#include <gtest/gtest.h>

namespace nookling::url {
namespace {

// Expected serialised host; "" means the host is refused.
struct HostCase {
  std::string_view input;
  std::string_view expected;
};

TEST(UrlHost, Ipv4FormsBecomeDottedDecimal) {
  const HostCase cases[] = {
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
      {"4294967296", ""},
      {"256.0.0.1", ""},
      {"1.2.3.256", ""},
      {"1.2.65536", ""},
      {"1.2.3.4.5", ""},
      {"08.1.1.1", ""},   // 8 is no octal digit
      {"0xg.1", ""},      // ends in a number, so it must read as IPv4
      {"a.1", ""},
      {"1.2.3.09", ""},
      {"99999999999999999999999", ""},
      {"1..2", ""},
      {"a.0x", ""},
  };
  for (const auto& c : cases) {
    const auto host = parse_host(c.input, false);
    if (c.expected.empty()) {
      EXPECT_FALSE(host.ok()) << c.input << " -> " << host.value();
    } else {
      ASSERT_TRUE(host.ok()) << c.input << ": " << host.error();
      EXPECT_EQ(host.value(), c.expected) << c.input;
    }
  }
}

TEST(UrlHost, NamesThatOnlyLookNumericStayNames) {
  const HostCase cases[] = {
      {"1.2.3.4x", "1.2.3.4x"},
      {"0x1.example", "0x1.example"},
      {"example.com.", "example.com."},
      {"a..b", "a..b"},
  };
  for (const auto& c : cases) {
    const auto host = parse_host(c.input, false);
    ASSERT_TRUE(host.ok()) << c.input << ": " << host.error();
    EXPECT_EQ(host.value(), c.expected);
  }
}

TEST(UrlHost, Ipv6IsCompressedCanonically) {
  const HostCase cases[] = {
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
      {"[::1", ""},
      {"[]", ""},
      {"[:]", ""},
      {"[:1]", ""},
      {"[1:]", ""},
      {"[1::2::3]", ""},
      {"[1:2:3:4:5:6:7:8:9]", ""},
      {"[1:2:3:4:5:6:7]", ""},
      {"[12345::]", ""},
      {"[::1.2.3]", ""},
      {"[::1.2.3.4.5]", ""},
      {"[::01.2.3.4]", ""},
      {"[::256.0.0.1]", ""},
      {"[1:2:3:4:5:6:7:1.2.3.4]", ""},
      {"[::1%eth0]", ""},
      {"[g::]", ""},
  };
  for (const auto& c : cases) {
    for (bool opaque : {false, true}) {
      const auto host = parse_host(c.input, opaque);
      if (c.expected.empty()) {
        EXPECT_FALSE(host.ok()) << c.input << " -> " << host.value();
      } else {
        ASSERT_TRUE(host.ok()) << c.input << ": " << host.error();
        EXPECT_EQ(host.value(), c.expected) << c.input;
      }
    }
  }
}

TEST(UrlHost, DomainsAreMappedToLowerCaseAscii) {
  const HostCase cases[] = {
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
  };
  for (const auto& c : cases) {
    const auto host = parse_host(c.input, false);
    ASSERT_TRUE(host.ok()) << c.input << ": " << host.error();
    EXPECT_EQ(host.value(), c.expected) << c.input;
  }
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
  };
  for (std::string_view input : cases) {
    const auto host = parse_host(input, false);
    EXPECT_FALSE(host.ok()) << "'" << input << "' -> " << host.value();
  }
}

TEST(UrlHost, OpaqueHostsKeepTheirText) {
  const HostCase cases[] = {
      {"EXAMPLE.com", "EXAMPLE.com"},
      {"ex%41mple", "ex%41mple"},
      {"münchen", "m%C3%BCnchen"},
      {"10.0.0.1", "10.0.0.1"},
      {"0x7f.1", "0x7f.1"},
      {"", ""},
      {"a%zz", "a%zz"},
  };
  for (const auto& c : cases) {
    const auto host = parse_host(c.input, true);
    ASSERT_TRUE(host.ok()) << c.input << ": " << host.error();
    EXPECT_EQ(host.value(), c.expected);
  }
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
