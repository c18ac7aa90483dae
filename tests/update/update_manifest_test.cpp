// The update manifest: what is read, what is refused, and how publication dates are read.
#include "src/update/update_manifest.h"

#include <gtest/gtest.h>

namespace nookling::update {
namespace {

TEST(UpdateManifest, ReadsTheFieldsAndShowsThePageOnlyWhatWasRead) {
  auto manifest = parse_update_manifest(R"({
    "version": "0.9.0", "notes": "新的", "pub_date": "2026-12-01T08:00:00Z",
    "url": "https://elsewhere.example/x.tar.gz", "signature": "c2ln",
    "platforms": {"linux-x86_64-tar": {"url": "https://u.example/downloads/updates/a.tar.gz", "signature": "c2ln", "extra": 1}}
  })");
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest.value().version_text, "0.9.0");
  EXPECT_EQ(manifest.value().notes, "新的");
  EXPECT_EQ(manifest.value().pub_date, "2026-12-01T08:00:00Z");
  EXPECT_EQ(manifest_json(manifest.value()), nlohmann::json::parse(R"({
    "version": "0.9.0", "notes": "新的", "pub_date": "2026-12-01T08:00:00Z",
    "platforms": {"linux-x86_64-tar": {"url": "https://u.example/downloads/updates/a.tar.gz", "signature": "c2ln"}}
  })"));

  auto bare = parse_update_manifest(R"({"version": "1.0.0", "notes": null})");
  ASSERT_TRUE(bare) << bare.error();
  EXPECT_FALSE(bare.value().notes);
  EXPECT_TRUE(bare.value().platforms.empty());
}

TEST(UpdateManifest, RefusesWhatCouldBeReadTwoWays) {
  struct Case {
    const char* text;
    const char* error;
  };
  const Case cases[] = {
      {R"({"version":"0.9.0","version":"9.9.9"})", "the manifest repeats a key"},
      {R"({"version":"0.9.0","platforms":{"k":{"url":"https://a/","url":"https://b/","signature":"s"}}})",
       "the manifest repeats a key"},
      {R"({"version":"0.9.0","platforms":{"k":{"url":"https://a/","signature":"s"},"k":{"url":"https://b/","signature":"s"}}})",
       "the manifest repeats a key"},
      {R"({"version":"0.9.0","platforms":{"k":{"url":["https://a/"],"signature":"s"}}})",
       "the manifest's package for k needs a text url and signature"},
      {R"({"version":"0.9.0","platforms":{"k":{"url":"https://a/"}}})",
       "the manifest's package for k needs a text url and signature"},
      {R"({"version":"0.9.0","platforms":{"k":"https://a/"}})", "the manifest's package for k needs a text url and signature"},
      {R"({"version":"0.9.0","platforms":[]})", "the manifest's platforms is not an object"},
      {R"({"version":"0.9.0","url":5})", "the manifest's url is not text"},
      {R"({"version":"0.9.0","pub_date":"yesterday"})", "the manifest's pub_date is not a date"},
      {R"({"version":"0.9.0","notes":7})", "the manifest's notes is not text"},
      {R"({"version":"v0.9.0"})", "invalid semantic version \"v0.9.0\""},
      {R"({"version":9})", "the manifest has no version"},
      {R"(["version"])", "the manifest is not a JSON object"},
      {R"({"version":"0.9.0")", "the manifest is not JSON"},
  };
  for (const auto& c : cases) {
    auto manifest = parse_update_manifest(c.text);
    ASSERT_FALSE(manifest) << c.text;
    EXPECT_EQ(manifest.error(), c.error) << c.text;
  }
}

TEST(UpdateManifest, PublicationDatesAreRfc3339) {
  for (const char* good : {"2026-12-01T08:00:00Z", "2026-12-01t08:00:00z", "2024-02-29T23:59:60.123+08:00",
                           "2026-12-01 08:00:00-05:30"}) {
    EXPECT_TRUE(is_rfc3339_date_time(good)) << good;
  }
  for (const char* bad : {"", "2026-12-01", "2026-12-01T08:00:00", "2025-02-29T00:00:00Z", "2026-13-01T00:00:00Z",
                          "2026-12-01T24:00:00Z", "2026-12-01T08:00:00.Z", "2026-12-01T08:00:00+0800",
                          "2026-12-01T08:00:00Z trailing"}) {
    EXPECT_FALSE(is_rfc3339_date_time(bad)) << bad;
  }
}

}  // namespace
}  // namespace nookling::update
