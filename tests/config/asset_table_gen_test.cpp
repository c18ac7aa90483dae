// The generator: a round trip through a compiled table, and the web apps it must refuse.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "config/app_context.h"
#include "config/content_types.h"
#include "config/embedded_assets.h"
#include "tests/config/fixture_files.h"

namespace nookling::config {

const EmbeddedAssets& fixture_assets();  // generated from the fixture web app by the test build

namespace {

namespace fs = std::filesystem;

TEST(AssetTableGenerator, CompiledTableGivesBackEveryFileExactly) {
  const auto& table = fixture_assets();
  auto context = create_app_context(table);
  ASSERT_TRUE(context) << context.error();
  const auto files = testing::fixture_files();
  ASSERT_EQ(table.assets.size(), files.size());
  for (const auto& [path, bytes] : files) {
    auto served = serve_asset(*context.value(), path);
    ASSERT_TRUE(served) << path << ": " << served.error();
    EXPECT_EQ(served.value().path, path);
    EXPECT_EQ(served.value().content_type, content_type_for_path(path));
    EXPECT_TRUE(std::string(served.value().body->begin(), served.value().body->end()) == bytes) << path;
  }
  EXPECT_TRUE(std::ranges::is_sorted(table.assets, {}, &Asset::path));
  // Every page with its one script, by page; the hash is the SHA-256 of the script's text in base64:
  // console.log("??/", '\\', "\"", `??=`); and a newline for the start page's, "export {};" and a
  // newline for the nested page's.
  ASSERT_EQ(table.pages.size(), 2u);
  EXPECT_EQ(table.pages[0].page, "/index.html");
  EXPECT_EQ(table.pages[0].script_path, "/assets/app.js");
  EXPECT_EQ(table.pages[0].script_hash, "'sha256-+9XyGaTpIiJWiepIjkqz1/Zogx25nHc8WvjnIXSv1K0='");
  EXPECT_EQ(table.pages[1].page, "/nested/deep/page.html");
  EXPECT_EQ(table.pages[1].script_path, "/assets/deep.js");
  EXPECT_EQ(table.pages[1].script_hash, "'sha256-jmCbtxwguFjHfw6fkLsTGduEd7E/n5ZfGh4YUkv1CIE='");
}

struct GeneratorRun {
  int status = 0;
  std::string errors;
};

class GeneratorFailures : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = fs::temp_directory_path() /
            ("nookling-gen-" + std::to_string(::getpid()) + "-" +
             ::testing::UnitTest::GetInstance()->current_test_info()->name());
    fs::remove_all(root_);
    fs::create_directories(root_ / "dist" / "assets");
  }
  void TearDown() override { fs::remove_all(root_); }

  void write(const std::string& relative, const std::string& text) {
    std::ofstream(root_ / "dist" / relative, std::ios::binary) << text;
  }

  GeneratorRun generate(const fs::path& dist) {
    const fs::path errors = root_ / "errors.txt";
    const std::string command = std::string("'") + NOOKLING_TEST_ASSET_TABLE_GEN + "' '" + dist.string() + "' '" +
                                (root_ / "out.cpp").string() + "' '" + (root_ / "out.d").string() + "' >/dev/null 2>'" +
                                errors.string() + "'";
    GeneratorRun run;
    const int status = std::system(command.c_str());
    run.status = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    std::ifstream in(errors);
    std::ostringstream text;
    text << in.rdbuf();
    run.errors = text.str();
    return run;
  }

  fs::path root_;
};

TEST_F(GeneratorFailures, RefusesWebAppsThePageCannotRunFrom) {
  const std::string module = "<script type=\"module\" src=\"/assets/a.js\"></script>";
  struct Case {
    std::string file;  // the page under test; any other page of the case is a sound start page
    std::string page;
    std::string error;
  };
  const Case cases[] = {
      {"index.html", "<html><body>no script</body></html>", "index.html must load exactly one module script, found 0"},
      {"index.html", module + "<script type=module src='/assets/b.js'></script>",
       "index.html must load exactly one module script, found 2"},
      {"index.html", module + "<script>alert(1)</script>",
       "index.html holds an inline script, which the page policy would block"},
      {"index.html", "<script type=\"module\" src=\"/assets/missing.js\"></script>",
       "index.html loads /assets/missing.js, which is not in"},
      {"index.html", module + "<link rel=\"modulepreload\" href=\"/assets/gone.js\">",
       "index.html links /assets/gone.js, which is not in"},
      // Every page is held to the same rules, not the start page alone.
      {"pet.html", "<html><body>no script</body></html>", "pet.html must load exactly one module script, found 0"},
      {"pet.html", module + "<script>alert(1)</script>", "pet.html holds an inline script, which the page policy would block"},
      {"nested/page.htm", module + module, "nested/page.htm must load exactly one module script, found 2"},
      {"session.html", module + "<link rel=stylesheet href=/assets/gone.css>",
       "session.html links /assets/gone.css, which is not in"},
  };
  write("assets/a.js", "a()");
  write("assets/b.js", "b()");
  fs::create_directories(root_ / "dist" / "nested");
  for (const auto& c : cases) {
    write("index.html", module);
    write(c.file, c.page);
    const GeneratorRun run = generate(root_ / "dist");
    EXPECT_EQ(run.status, 1) << c.page;
    EXPECT_NE(run.errors.find(c.error), std::string::npos) << run.errors;
    EXPECT_FALSE(fs::exists(root_ / "out.cpp")) << c.page;
    fs::remove(root_ / "dist" / c.file);
  }
}

TEST_F(GeneratorFailures, RefusesAMissingWebApp) {
  GeneratorRun run = generate(root_ / "nowhere");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("run npm run build in ui/"), std::string::npos) << run.errors;

  write("assets/a.js", "a()");
  run = generate(root_ / "dist");
  EXPECT_EQ(run.status, 1);
  EXPECT_NE(run.errors.find("has no index.html"), std::string::npos) << run.errors;
}

TEST_F(GeneratorFailures, AcceptsPagesWithOneModuleScriptAndWritesTheDepfile) {
  write("index.html", "<SCRIPT crossorigin TYPE=\"module\" SRC=\"./assets/a.js?v=1\"></SCRIPT>");
  // A second page with its own script, the shared chunk preloaded, a style sheet, and an icon
  // given inline, which the page policy (not the build) judges.
  write("pet.html",
        "<script type=module src=/assets/b.js></script><link rel=modulepreload href=\"/assets/a.js\">"
        "<link rel=\"stylesheet\" href=\"./assets/b.css?v=2\"><link rel=icon href=\"data:image/png;base64,AA==\">");
  write("assets/a.js", "a()");
  write("assets/b.js", "import './a.js';");
  write("assets/b.css", "p{}");
  const GeneratorRun run = generate(root_ / "dist");
  ASSERT_EQ(run.status, 0) << run.errors;
  std::ifstream depfile(root_ / "out.d");
  std::ostringstream text;
  text << depfile.rdbuf();
  const auto lists = [&](const fs::path& path) {
    return text.str().find("  " + path.string() + " \\\n") != std::string::npos ||
           text.str().find("  " + path.string() + "\n") != std::string::npos;
  };
  EXPECT_TRUE(lists(root_ / "dist" / "assets" / "a.js")) << text.str();
  EXPECT_TRUE(lists(root_ / "dist" / "index.html")) << text.str();
  EXPECT_TRUE(lists(root_ / "dist" / "assets")) << text.str();  // an added file changes the folder

  std::ifstream table(root_ / "out.cpp");
  std::ostringstream source;
  source << table.rdbuf();
  EXPECT_NE(source.str().find("{\"/index.html\", \"/assets/a.js\", \"'sha256-"), std::string::npos) << source.str();
  EXPECT_NE(source.str().find("{\"/pet.html\", \"/assets/b.js\", \"'sha256-"), std::string::npos) << source.str();
}

}  // namespace
}  // namespace nookling::config
