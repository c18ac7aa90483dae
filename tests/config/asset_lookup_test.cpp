// Request path -> asset, and decoding, on a small table built here.
#include <gtest/gtest.h>

#include <thread>
#include <vector>

#include "config/asset_lookup.h"
#include "config/embedded_assets.h"
#include "tests/config/synthetic_assets.h"

namespace nookling::config {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";

// Each test gets its own table and context. The table is declared before the context and so is
// destroyed after it, which keeps the table alive for as long as the context might read from it.
class AssetLookupTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // The names are picked for the lookup rules: there is no plain /about or /docs, only the files
    // those requests should lead to, and the file named with U+FFFD gives requests with invalid
    // bytes something to hit.
    files_.add("/index.html", "<!doctype html>start", "text/html")
        .add("/about.html", "<!doctype html>about", "text/html")
        .add("/docs/index.html", "<!doctype html>docs", "text/html")
        .add("/assets/app.js", "console.log(1)", "text/javascript")
        .add("/caf\xC3\xA9.txt", "accented", "text/plain")
        .add("/\xEF\xBF\xBD.txt", "replaced", "text/plain");
    auto context = create_app_context(files_.table());
    // A fatal failure in SetUp keeps the test body from running, so the tests can dereference
    // context_ without checking it.
    ASSERT_TRUE(context) << context.error();
    context_ = std::move(context).value();
  }

  // A failed request is recorded here and returns an empty string, which equals none of the
  // expected paths, so the table loop goes on to its next case.
  std::string served_path(std::string_view request) {
    auto served = serve_asset(*context_, request);
    EXPECT_TRUE(served) << served.error();
    return served ? served.value().path : std::string();
  }

  testing::SyntheticAssets files_;
  std::unique_ptr<const AppContext> context_;
};

// An unknown path is never an error here. "/about/" loses its query-free trailing slash and ends
// at /about.html, "/docs" ends at the index page of that folder, and "/assets" falls back to the
// start page because that folder has no index page.
TEST_F(AssetLookupTest, FollowsTheLookupRules) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"/", "/index.html"},
      {"", "/index.html"},
      {"/index.html", "/index.html"},
      {"/index.html?view=pet", "/index.html"},
      {"index.html?view=panel", "/index.html"},
      {"/?view=manager", "/index.html"},
      {"/about", "/about.html"},
      {"/about/", "/about.html"},
      {"/about.html", "/about.html"},
      {"/docs", "/docs/index.html"},
      {"/docs/", "/docs/index.html"},
      {"/assets/app.js", "/assets/app.js"},
      {"/assets/app.js?v=2&x=%2F", "/assets/app.js"},
      {"/assets/app.js/", "/assets/app.js"},
      {"/%61ssets/app%2Ejs", "/assets/app.js"},
      {"/caf%C3%A9.txt", "/caf\xC3\xA9.txt"},
      {"/%FF.txt", "/\xEF\xBF\xBD.txt"},    // invalid byte -> U+FFFD
      {"/%E2%82.txt", "/\xEF\xBF\xBD.txt"},  // truncated sequence -> one U+FFFD
      // Everything without an asset of its own is the start page.
      {"/foo", "/index.html"},
      {"/foo/bar/", "/index.html"},
      {"/assets", "/index.html"},
      {"/assets/app.js//", "/index.html"},  // only one trailing slash is dropped
      {"/../etc/passwd", "/index.html"},
      {"/%2e%2e/%2e%2e/etc/passwd", "/index.html"},
      {"/assets/../../../../etc/shadow", "/index.html"},
      {"/%00", "/index.html"},
      {"/%zz%4", "/index.html"},
      {"//", "/index.html"},
  };
  for (const auto& [request, expected] : cases) {
    EXPECT_EQ(served_path(request), expected) << "request " << request;
  }
}

TEST_F(AssetLookupTest, ServesTheFileWithItsTypeAndThePolicyOnHtmlOnly) {
  auto start = serve_asset(*context_, "/?view=panel");
  ASSERT_TRUE(start) << start.error();
  ASSERT_TRUE(start.value().content_security_policy);
  // The policy is looked up by the asset's path, not by the request, which was "/?view=panel".
  EXPECT_EQ(*start.value().content_security_policy, page_security_policy(*context_, "/index.html"));
  // The semicolon right after the hash matters: it shows that nothing else is allowed in the
  // script-src directive.
  EXPECT_NE(start.value().content_security_policy->find("script-src 'self' 'sha256-test';"), std::string::npos);

  // A page without a script of its own in the table gets the policy without any hash.
  auto page = serve_asset(*context_, "/about");
  ASSERT_TRUE(page) << page.error();
  EXPECT_EQ(std::string(page.value().body->begin(), page.value().body->end()), "<!doctype html>about");
  EXPECT_EQ(page.value().content_type, "text/html");
  ASSERT_TRUE(page.value().content_security_policy);
  EXPECT_EQ(*page.value().content_security_policy, content_security_policy(*context_));
  EXPECT_EQ(page_security_policy(*context_, "/about.html"), content_security_policy(*context_));

  auto script = serve_asset(*context_, "/assets/app.js");
  ASSERT_TRUE(script) << script.error();
  EXPECT_EQ(std::string(script.value().body->begin(), script.value().body->end()), "console.log(1)");
  EXPECT_EQ(script.value().content_type, "text/javascript");
  EXPECT_FALSE(script.value().content_security_policy);
}

TEST(AssetServing, ReportsDamagedStreamsInsteadOfServingThem) {
  // The intact stream decodes to these 20000 bytes, and every damaged variant below is set against
  // that content.
  const std::string plain(20000, 'x');
  const std::string stream = testing::brotli(plain);
  const std::pair<std::string, std::string> damaged[] = {
      {"garbage", std::string("\xFF\xFF\xFF\xFF not brotli", 15)},
      {"truncated", stream.substr(0, stream.size() / 2)},
      {"trailing bytes", stream + "junk"},
      {"empty", ""},
  };
  for (const auto& [what, compressed] : damaged) {
    testing::SyntheticAssets files;
    // The last argument stands in for the compressed stream, while plain still sets the size that
    // the table records.
    files.add("/index.html", "<p>", "text/html").add("/big.txt", plain, "text/plain", compressed);
    auto context = create_app_context(files.table());
    // Creating the context succeeds despite the damaged file; the damage comes to light only when
    // that file is requested.
    ASSERT_TRUE(context) << context.error();
    for (int request = 0; request < 2; ++request) {  // the verdict is kept, not forgotten
      auto served = serve_asset(*context.value(), "/big.txt");
      ASSERT_FALSE(served) << what;
      EXPECT_EQ(served.error(), "embedded asset /big.txt is corrupt") << what;
    }
  }

  // A stream that decodes to more or fewer bytes than recorded is damaged too.
  for (const std::size_t recorded : {plain.size() - 1, plain.size() + 1}) {
    testing::SyntheticAssets files;
    files.add("/index.html", "<p>", "text/html").add("/big.txt", std::string(recorded, 'x'), "text/plain", stream);
    auto context = create_app_context(files.table());
    ASSERT_TRUE(context) << context.error();
    EXPECT_FALSE(serve_asset(*context.value(), "/big.txt")) << recorded;
  }
}

TEST_F(AssetLookupTest, EachAssetIsDecodedOnceAndSharedByEveryRequest) {
  // Every path that lands on one asset gets the very same decoded bytes.
  auto first = serve_asset(*context_, "/about");
  auto again = serve_asset(*context_, "/about.html?x=1");
  ASSERT_TRUE(first && again);
  // The bodies are shared pointers, so this compares addresses, not contents: equal bytes in two
  // separate buffers would fail.
  EXPECT_EQ(first.value().body, again.value().body);
  auto other = serve_asset(*context_, "/assets/app.js");
  ASSERT_TRUE(other);
  EXPECT_NE(other.value().body, first.value().body);
}

TEST(AssetServing, LargeFilesDecodeWholeOnceForConcurrentFirstRequests) {
  std::string plain;
  // The numbers jump about (i = 13 gives 102947 % 100003 = 2944), so the text is not one simple
  // repeat. Each step adds at least two characters, so i stays below 150000 and the product fits a
  // 32-bit int.
  for (int i = 0; plain.size() < 300000; ++i) plain += std::to_string(i * 7919 % 100003) + ",";
  testing::SyntheticAssets files;
  files.add("/index.html", "<p>", "text/html").add("/data.json", plain, "application/json");
  auto context = create_app_context(files.table());
  ASSERT_TRUE(context) << context.error();

  // One slot per thread, all made before the first thread starts: the vector never grows
  // afterwards, so the references stay valid, and no two threads write to the same slot.
  std::vector<std::shared_ptr<const std::vector<std::uint8_t>>> bodies(8);
  std::vector<std::thread> threads;
  for (auto& body : bodies) {
    threads.emplace_back([&] {
      auto served = serve_asset(*context.value(), "/data.json");
      // A failed request leaves its slot null, which the checks after the join then catch.
      if (served) body = served.value().body;
    });
  }
  // The slots may be read only after every thread has finished, and destroying a thread that was
  // not joined would end the program.
  for (auto& thread : threads) thread.join();
  ASSERT_NE(bodies[0], nullptr);
  EXPECT_EQ(std::string(bodies[0]->begin(), bodies[0]->end()), plain);
  // Pointer equality again: had two first requests each kept a decoding of their own, the texts
  // would match but this would fail.
  for (const auto& body : bodies) EXPECT_EQ(body, bodies[0]);
}

}  // namespace
}  // namespace nookling::config
