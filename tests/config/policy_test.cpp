/*
 * Pins the page policy word for word, both as the constant and as the app context hands it out,
 * and checks how script hashes are added to it. A deliberate change of the policy has to be made
 * in the expected texts here as well.
 */
#include <gtest/gtest.h>

#include "config/app_context.h"
#include "config/content_security_policy.h"

namespace nookling::config {
namespace {

TEST(ContentSecurityPolicy, IsTheConfiguredText) {
  const std::string_view expected =
      "default-src 'self'; script-src 'self'; style-src 'self' 'unsafe-inline'; img-src 'self' data:; "
      "connect-src ipc: http://ipc.localhost http://127.0.0.1:1420 ws://127.0.0.1:1420; object-src 'none'; "
      "base-uri 'none'; frame-src 'none'";
  EXPECT_EQ(kContentSecurityPolicy, expected);
  EXPECT_EQ(kContentSecurityPolicy.size(), 228u);

  auto context = create_app_context();
  ASSERT_TRUE(context) << context.error();
  EXPECT_EQ(content_security_policy(*context.value()), expected);
}

TEST(ContentSecurityPolicy, ScriptSourcesGoToScriptSrcOnly) {
  const std::string_view hashes[] = {"'sha256-A'", "'sha256-B'"};
  // Hashes go at the end of script-src, in the order given. The last row has a longer name first
  // and a script-src without sources, so matching by prefix would put them in the wrong place.
  const std::pair<std::string_view, std::string_view> cases[] = {
      {kContentSecurityPolicy,
       "default-src 'self'; script-src 'self' 'sha256-A' 'sha256-B'; style-src 'self' 'unsafe-inline'; "
       "img-src 'self' data:; connect-src ipc: http://ipc.localhost http://127.0.0.1:1420 ws://127.0.0.1:1420; "
       "object-src 'none'; base-uri 'none'; frame-src 'none'"},
      {"script-src 'self'", "script-src 'self' 'sha256-A' 'sha256-B'"},
      {"script-src-elem 'self'; script-src", "script-src-elem 'self'; script-src 'sha256-A' 'sha256-B'"},
  };
  for (const auto& [policy, expected] : cases) {
    auto result = add_script_sources(policy, hashes);
    ASSERT_TRUE(result) << result.error();
    EXPECT_EQ(result.value(), expected);
  }
  // A script-src-elem directive does not stand in for script-src; the call fails rather than
  // returning a policy without the hashes.
  auto missing = add_script_sources("default-src 'self'; script-src-elem 'self'", hashes);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), "the page policy has no script-src directive");
}

}  // namespace
}  // namespace nookling::config
