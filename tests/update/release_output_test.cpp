// What scripts/release.sh writes, read as the updater reads a channel: the manifest, the
// package's minisign signature and signed version, and the package installed. Run by
// release_script_test.sh, which makes a release with a throw-away key; skipped otherwise.
#include <gtest/gtest.h>

#include <cstdlib>

#include "base/base64.h"
#include "src/update/minisign.h"
#include "src/update/package_install.h"
#include "src/update/update_manifest.h"
#include "src/update/user_install.h"
#include "tests/support/temp_dir.h"

namespace nookling::update {
namespace {

namespace fs = std::filesystem;

TEST(ReleaseOutput, IsAcceptedByTheUpdater) {
  const char* out = std::getenv("NOOKLING_RELEASE_OUT");
  const char* public_key = std::getenv("NOOKLING_RELEASE_PUBKEY");
  const char* host = std::getenv("NOOKLING_RELEASE_HOST");
  if (!out || !public_key || !host) GTEST_SKIP() << "only run by release_script_test.sh";

  auto manifest = parse_update_manifest(testing::read_file(fs::path(out) / "stable.json"));
  ASSERT_TRUE(manifest) << manifest.error();
  const std::string version = manifest.value().version_text;
  EXPECT_EQ(manifest.value().notes, "Line one\n第二行");
  ASSERT_TRUE(manifest.value().pub_date);
  const auto package = manifest.value().platforms.find(platform_key());
  ASSERT_NE(package, manifest.value().platforms.end());
  const std::string name = "nookling-" + version + "-" + platform_key().substr(0, platform_key().size() - 4) + ".tar.gz";
  EXPECT_EQ(package->second.url, "https://" + std::string(host) + "/downloads/updates/" + name);

  auto key = parse_minisign_public_key(public_key);
  ASSERT_TRUE(key) << key.error();
  const auto signature = decode_base64(package->second.signature);
  ASSERT_TRUE(signature);
  EXPECT_EQ(*signature, testing::read_file(fs::path(out) / (name + ".minisig")));
  auto comment = verify_minisign(key.value(), *signature, fs::path(out) / name);
  ASSERT_TRUE(comment) << comment.error();
  EXPECT_EQ(signed_version(comment.value()).value(), version);
  // The updater requires the signed file to be the last segment of the package's address.
  EXPECT_EQ(signed_file(comment.value()).value(), package->second.url.substr(package->second.url.rfind('/') + 1));
  EXPECT_EQ(signed_file(comment.value()).value(), name);

  testing::TempDir dir;
  const fs::path root = dir / "nookling";
  fs::create_directories(root);
  auto installed = install_package(fs::path(out) / name, root, version, std::chrono::steady_clock::time_point::max());
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(current_version(root), version);
  EXPECT_EQ(testing::read_file(installed_program(root)), "#!/bin/sh\necho nookling\n");
  EXPECT_TRUE(fs::exists(root / "current" / "share" / "nookling" / "CMakeLists.txt"));
}

}  // namespace
}  // namespace nookling::update
