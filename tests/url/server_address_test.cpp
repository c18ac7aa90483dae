#include "src/url/server_address.h"

#include <gtest/gtest.h>

namespace nookling {
namespace {

namespace errors = server_address_errors;

TEST(ServerAddress, ErrorTextsAreTheOnesUsersSee) {
  EXPECT_EQ(errors::kNotAnAddress, "服务地址格式错误");
  EXPECT_EQ(errors::kOnlySchemeHostPort, "服务地址只能包含协议、主机和端口");
  EXPECT_EQ(errors::kMissingHost, "缺少主机名");
  EXPECT_EQ(errors::kHttpsRequired, "公网必须使用 HTTPS；HTTP 仅限本机或私有局域网");
}

struct AcceptCase {
  std::string_view input;
  std::string_view normalised;
};

TEST(ServerAddress, AcceptsAndNormalises) {
  const AcceptCase cases[] = {
      {"https://relay.example.com", "https://relay.example.com"},
      {"https://relay.example.com/", "https://relay.example.com"},
      {"https://relay.example.com///", "https://relay.example.com"},
      {"https://relay.example.com:8443//", "https://relay.example.com:8443"},
      {"https://relay.example.com/./", "https://relay.example.com"},  // dot segments resolve to "/"
      {"https://relay.example.com/ws/..", "https://relay.example.com"},
      {"HTTPS://Relay.Example.COM", "https://relay.example.com"},
      {"https://relay.example.com:443", "https://relay.example.com"},
      {"https://relay.example.com:8443", "https://relay.example.com:8443"},
      {"https://relay.example.com:8443/", "https://relay.example.com:8443"},
      {"  https://relay.example.com\n", "https://relay.example.com"},
      {"https://münchen.de", "https://xn--mnchen-3ya.de"},
      {"https://203.0.113.7", "https://203.0.113.7"},
      {"https://[2001:db8::1]:9000", "https://[2001:db8::1]:9000"},
      {"http://localhost", "http://localhost"},
      {"http://localhost:4318", "http://localhost:4318"},
      {"http://LOCALHOST:4318/", "http://localhost:4318"},
      {"http://127.0.0.1", "http://127.0.0.1"},
      {"http://127.0.0.1:4318", "http://127.0.0.1:4318"},
      {"http://127.1:80", "http://127.0.0.1"},
      {"http://0x7f.1:4318", "http://127.0.0.1:4318"},
      {"http://2130706433", "http://127.0.0.1"},
      {"http://10.1.2.3", "http://10.1.2.3"},
      {"http://172.16.0.1", "http://172.16.0.1"},
      {"http://172.31.255.255", "http://172.31.255.255"},
      {"http://192.168.1.20:8080", "http://192.168.1.20:8080"},
      {"http://[::1]", "http://[::1]"},
      {"http://[::1]:4318", "http://[::1]:4318"},
      {"http://[0:0:0:0:0:0:0:1]", "http://[::1]"},
      {"http://[fd12::1]", "http://[fd12::1]"},
      {"http://[fc00::1]:4318", "http://[fc00::1]:4318"},
      {"http://[FDFF:ffff::]", "http://[fdff:ffff::]"},
      {"http:localhost:4318", "http://localhost:4318"},
  };
  for (const auto& c : cases) {
    const auto result = validate_server(c.input);
    ASSERT_TRUE(result.ok()) << c.input << ": " << result.error();
    EXPECT_EQ(result.value(), c.normalised) << c.input;
    // What is stored reads back unchanged.
    const auto again = validate_server(result.value());
    ASSERT_TRUE(again.ok()) << result.value();
    EXPECT_EQ(again.value(), result.value());
  }
}

struct RefuseCase {
  std::string_view input;
  std::string_view error;
};

TEST(ServerAddress, RefusesWithTheFirstRuleThatFails) {
  const RefuseCase cases[] = {
      {"", errors::kNotAnAddress},
      {"   ", errors::kNotAnAddress},
      {"relay.example.com", errors::kNotAnAddress},
      {"127.0.0.1:4318", errors::kNotAnAddress},
      {"//relay.example.com", errors::kNotAnAddress},
      {"https://", errors::kNotAnAddress},
      {"http:/", errors::kNotAnAddress},
      {"https://relay.example.com:99999", errors::kNotAnAddress},
      {"https://exa mple.com", errors::kNotAnAddress},
      {"https://[::1", errors::kNotAnAddress},
      {"https://1.2.3.4.5", errors::kNotAnAddress},

      {"localhost:4318", errors::kOnlySchemeHostPort},
      {"https://relay.example.com/ws", errors::kOnlySchemeHostPort},
      {"https://relay.example.com/ws/", errors::kOnlySchemeHostPort},
      {"https://relay.example.com?", errors::kOnlySchemeHostPort},
      {"https://relay.example.com/?a=1", errors::kOnlySchemeHostPort},
      {"https://relay.example.com#", errors::kOnlySchemeHostPort},
      {"https://relay.example.com/#top", errors::kOnlySchemeHostPort},
      {"https://user@relay.example.com", errors::kOnlySchemeHostPort},
      {"https://user:secret@relay.example.com", errors::kOnlySchemeHostPort},
      {"https://:secret@relay.example.com", errors::kOnlySchemeHostPort},
      {"mailto:someone@example.com", errors::kOnlySchemeHostPort},
      {"foo:", errors::kOnlySchemeHostPort},
      {"foo://127.0.0.1", errors::kOnlySchemeHostPort},  // a non-special URL may have an empty path
      {"https://relay.example.com//ws", errors::kOnlySchemeHostPort},
      {"http://public.example.com/ws", errors::kOnlySchemeHostPort},  // path is checked first

      {"foo:/", errors::kMissingHost},
      {"foo:///", errors::kMissingHost},
      {"file:///", errors::kMissingHost},
      {"file://localhost/", errors::kMissingHost},

      {"http://relay.example.com", errors::kHttpsRequired},
      {"http://203.0.113.7", errors::kHttpsRequired},
      {"http://172.15.0.1", errors::kHttpsRequired},
      {"http://172.32.0.1", errors::kHttpsRequired},
      {"http://169.254.1.1", errors::kHttpsRequired},
      {"http://100.64.0.1", errors::kHttpsRequired},
      {"http://0.0.0.0", errors::kHttpsRequired},
      {"http://192.169.0.1", errors::kHttpsRequired},
      {"http://11.0.0.1", errors::kHttpsRequired},
      {"http://[fe80::1]", errors::kHttpsRequired},
      {"http://[::ffff:127.0.0.1]", errors::kHttpsRequired},
      {"http://[::ffff:10.0.0.1]:80", errors::kHttpsRequired},
      {"http://[::]", errors::kHttpsRequired},
      {"http://[fe00::1]", errors::kHttpsRequired},
      {"http://localhost.", errors::kHttpsRequired},
      {"http://localhost.localdomain", errors::kHttpsRequired},
      {"http://127.0.0.1.nip.io", errors::kHttpsRequired},
      {"ws://localhost:4318", errors::kHttpsRequired},
      {"wss://relay.example.com", errors::kHttpsRequired},
      {"ftp://relay.example.com", errors::kHttpsRequired},
      {"foo://127.0.0.1/", errors::kHttpsRequired},
      {"file://server/", errors::kHttpsRequired},
  };
  for (const auto& c : cases) {
    const auto result = validate_server(c.input);
    ASSERT_FALSE(result.ok()) << c.input << " -> " << result.value();
    EXPECT_EQ(result.error(), c.error) << c.input;
  }
}

struct LocalCase {
  std::string_view text;
  bool local;
};

TEST(ServerAddress, LocalAddressesAreLoopbackAndPrivateRanges) {
  const LocalCase cases[] = {
      {"10.0.0.0", true},        {"10.255.255.255", true},  {"127.0.0.1", true},
      {"127.255.0.9", true},     {"172.16.0.0", true},      {"172.31.255.255", true},
      {"192.168.0.0", true},     {"192.168.255.255", true}, {"::1", true},
      {"fc00::", true},          {"fd12:3456::1", true},    {"fdff:ffff:ffff:ffff:ffff:ffff:ffff:ffff", true},
      {"9.255.255.255", false},  {"11.0.0.0", false},       {"126.255.255.255", false},
      {"128.0.0.0", false},      {"172.15.255.255", false}, {"172.32.0.0", false},
      {"192.167.255.255", false}, {"192.169.0.0", false},   {"169.254.1.1", false},
      {"100.64.0.1", false},     {"0.0.0.0", false},        {"255.255.255.255", false},
      {"::", false},             {"::2", false},            {"fe80::1", false},
      {"fbff::1", false},        {"fe00::", false},         {"::ffff:127.0.0.1", false},
      {"::ffff:10.0.0.1", false}, {"::127.0.0.1", false},   {"2001:db8::1", false},
  };
  for (const auto& c : cases) {
    const auto address = read_ip_address(c.text);
    ASSERT_TRUE(address.has_value()) << c.text;
    EXPECT_EQ(is_local_address(*address), c.local) << c.text;
  }
}

TEST(ServerAddress, ReadsOnlyPlainAddressTexts) {
  EXPECT_TRUE(std::holds_alternative<Ipv4Address>(*read_ip_address("192.168.1.20")));
  EXPECT_TRUE(std::holds_alternative<Ipv6Address>(*read_ip_address("fd12::1")));
  for (std::string_view text : {"", "localhost", "127.1", "0x7f.0.0.1", "2130706433", "[::1]", "::1%lo",
                                "1.2.3.4:80", "256.0.0.1", "1.2.3.4 ", "fd12::1::2"}) {
    EXPECT_FALSE(read_ip_address(text).has_value()) << text;
  }
  EXPECT_FALSE(read_ip_address(std::string_view("127.0.0.1\0x", 11)).has_value());
}

}  // namespace
}  // namespace nookling
