// The updater against a local HTTPS update site whose certificate a test authority issued:
// finding, downloading, verifying and installing an update, and every failure ending with its
// error and nothing installed.
#include "src/update/update_facility.h"

#include <gtest/gtest.h>

#include <future>
#include <memory>
#include <mutex>

#include "base/base64.h"
#include "src/update/package_install.h"
#include "tests/support/temp_dir.h"
#include "tests/update/test_authority.h"
#include "tests/update/test_release.h"
#include "tests/update/test_update_site.h"

namespace nookling::update {
namespace {

namespace fs = std::filesystem;
using Json = nlohmann::json;
using testing::SiteReply;

constexpr const char* kManifestPath = "/downloads/updates/stable.json";
// The last segment has to match the file name that comment_for("0.9.0") yields, because the
// updater compares the signed file name with the package's address.
constexpr const char* kPackagePath = "/downloads/updates/nookling-0.9.0-linux-x86_64.tar.gz";
constexpr const char* kKey = "linux-x86_64-tar";

// The version goes into both the file name and the version field. A comment for 0.9.1 is thus
// wrong in both, and the version error expected for it below shows which one the updater reports.
std::string comment_for(const std::string& version) {
  return "timestamp:1700000000 file:nookling-" + version + "-linux-x86_64.tar.gz version:" + version;
}

// One way for an update to fail: what the test changes, and the error the page gets.
struct FailureCase {
  const char* name;
  // Run by start_case() after the options are back at their defaults and before the case's updater
  // is built, so it may change both routes and options.
  std::function<void()> arrange;
  std::string error;
};

// Sets up version 0.8.4 as installed and a site that can offer 0.9.0. Tests change options_ and
// routes first and then call check(), download() and install(), which build the updater on first
// use. Resetting facility_ gives a new updater whose handles count from 1 again.
class Updater : public ::testing::Test {
 protected:
  Updater() : site_(authority_.issue("IP:127.0.0.1")) {
    fs::create_directories(root_ / "0.8.4" / "bin");
    testing::write_file(root_ / "0.8.4" / "bin" / "nookling", "old");
    // The link target is relative, so it resolves inside root_ wherever the temporary folder lies.
    fs::create_directory_symlink("0.8.4", root_ / "current");
    options_.endpoint = site_.origin() + kManifestPath;
    options_.update_host = site_.host();
    options_.public_key = key_.public_key_setting();
    options_.current_version = "0.8.4";
    options_.platform_key = kKey;
    options_.download_page = "https://updates.example/download/";
    options_.install_root = root_;
    // canonical() resolves links in the temporary folder's own path and needs root_ to exist, so
    // it comes after the folders are made. The path names the version folder, not the "current"
    // link.
    options_.executable = fs::canonical(root_) / "0.8.4" / "bin" / "nookling";
    options_.download_dir = dir_ / "data" / "updates";
    // The lambda holds the shared pointer, which keeps the context alive as long as the option.
    options_.tls = [trust = authority_.trust()] { return trust; };
    // Both limits are shorter than the 30 seconds await() allows, so a request that hangs ends
    // with the updater's own error and not with "no answer".
    options_.check_limit = std::chrono::seconds(10);
    options_.download_limit = std::chrono::seconds(10);
  }

  // A fresh updater with the options the case arranges.
  void start_case(const FailureCase& c, const UpdaterOptions& defaults) {
    // Starting from the defaults keeps one case's size cap, time limit or trust out of the next.
    // Routes are not reset: a path keeps its last reply until a case sets it again.
    options_ = defaults;
    facility_.reset();
    c.arrange();
  }

  // Publishes `version` with a package signed by `signature` (default: the right one).
  void publish(const std::string& version = "0.9.0", std::optional<std::string> signature = std::nullopt,
               Json platforms = Json()) {
    // The package and its address stay those of 0.9.0 whatever version is named, so publishing
    // another version is of use only to tests that stop at the check.
    if (!signature) signature = key_.sign(package_, comment_for(version));
    // A null value means the usual single platform. A caller that passes its own map replaces all
    // of it, and `signature` is then not used.
    if (platforms.is_null()) {
      platforms = {{kKey, {{"url", site_.origin() + kPackagePath}, {"signature", encode_base64(*signature)}}}};
    }
    // The notes are not ASCII, so the comparison of "body" also shows that UTF-8 text comes
    // through unchanged.
    const Json manifest{{"version", version}, {"notes", "更好的陪伴"}, {"pub_date", "2026-12-01T08:00:00Z"},
                        {"platforms", platforms}};
    site_.route(kManifestPath, SiteReply{200, manifest.dump()});
    site_.route(kPackagePath, SiteReply{200, package_});
  }

  // Built on first use so that a test can still change options_ after the fixture's constructor.
  // Changes meant for the updater belong before the first call, or before the next one after a
  // reset.
  UpdateFacility& facility() {
    if (!facility_) {
      facility_ = std::make_unique<UpdateFacility>(
          options_,
          [this](const std::string& label, const Json& payload) {
            // Events are appended and read under the same lock, since the updater need not call
            // back on the test's thread.
            std::lock_guard lock(mutex_);
            events_.push_back(Json{{"to", label}, {"payload", payload}});
          },
          [this] {
            // Counts the request and then reports failure, so that the test process is never
            // replaced. A complete install therefore ends in kInstalledRestartNeeded and not in
            // success.
            ++restarts_;
            return Status(fail("not restarted in a test"));
          });
    }
    return *facility_;
  }

  // Turns a call that answers through a callback into one that returns the answer. The promise is
  // shared because the callback has to be copyable, and because an answer that comes after the
  // timeout still needs somewhere to go. A second answer to the same call would make set_value
  // throw.
  template <class Start>
  Expected<Json> await(Start start) {
    auto promise = std::make_shared<std::promise<Expected<Json>>>();
    auto future = promise->get_future();
    start([promise](Expected<Json> answer) { promise->set_value(std::move(answer)); });
    if (future.wait_for(std::chrono::seconds(30)) != std::future_status::ready) return fail("no answer");
    return future.get();
  }
  Expected<Json> check() {
    return await([&](auto answer) { facility().check_update(std::nullopt, answer); });
  }
  Expected<Json> download(std::uint64_t rid, bool and_install = false) {
    // "panel" is the label the progress events are sent to; it comes back as "to" in events_.
    return await([&](auto answer) { facility().download_update(rid, std::nullopt, and_install, "panel", answer); });
  }
  Expected<Json> install(std::uint64_t rid) {
    return await([&](auto answer) { facility().install_update(rid, answer); });
  }
  std::vector<Json> events() {
    std::lock_guard lock(mutex_);
    return events_;
  }
  // Nothing installed: the running version is current and no package is left behind.
  void expect_nothing_installed() {
    EXPECT_EQ(current_version(root_), "0.8.4");
    EXPECT_FALSE(fs::exists(root_ / "0.9.0"));
    // The folder need not exist when no download was begun, and is_empty() would throw on a
    // missing path.
    if (fs::exists(options_.download_dir)) EXPECT_TRUE(fs::is_empty(options_.download_dir));
    EXPECT_EQ(restarts_, 0);
  }

  // Declaration order matters: site_ asks authority_ for its certificate while it is being
  // constructed, and root_ is built from dir_.
  testing::TestAuthority authority_;
  testing::TestSigningKey key_;
  testing::TestUpdateSite site_;
  testing::TempDir dir_;
  fs::path root_ = dir_ / "lib" / "nookling";
  std::string package_ = testing::make_release_package("0.9.0");
  UpdaterOptions options_;
  std::unique_ptr<UpdateFacility> facility_;
  std::mutex mutex_;
  std::vector<Json> events_;
  std::atomic<int> restarts_{0};
};

TEST_F(Updater, FindsDownloadsVerifiesAndInstallsAnUpdate) {
  for (const bool prehashed : {true, false}) {
    SCOPED_TRACE(prehashed ? "prehashed (ED)" : "whole file (Ed)");
    fs::remove(root_ / "current");
    fs::create_directory_symlink("0.8.4", root_ / "current");
    // A new updater numbers its updates from 1 again, which the rid checks below rely on.
    facility_.reset();
    events_.clear();
    restarts_ = 0;
    publish("0.9.0", key_.sign(package_, comment_for("0.9.0"), prehashed));

    auto found = check();
    ASSERT_TRUE(found) << found.error();
    const Json& update = found.value();
    EXPECT_EQ(update["rid"], 1);
    EXPECT_EQ(update["currentVersion"], "0.8.4");
    EXPECT_EQ(update["version"], "0.9.0");
    EXPECT_EQ(update["date"], "2026-12-01T08:00:00Z");
    EXPECT_EQ(update["body"], "更好的陪伴");
    EXPECT_EQ(update["canInstall"], true);
    EXPECT_EQ(update["downloadPage"], "https://updates.example/download/");
    EXPECT_EQ(update["rawJson"]["platforms"][kKey]["url"], site_.origin() + kPackagePath);

    auto downloaded = download(1);
    ASSERT_TRUE(downloaded) << downloaded.error();
    EXPECT_EQ(downloaded.value(), Json());
    const auto sent = events();
    // At least "Started", one "Progress" and "Finished".
    ASSERT_GE(sent.size(), 3u);
    EXPECT_EQ(sent.front(), (Json{{"to", "panel"}, {"payload", {{"rid", 1}, {"event", "Started"}, {"data", {{"contentLength", package_.size()}}}}}}));
    EXPECT_EQ(sent.back(), (Json{{"to", "panel"}, {"payload", {{"rid", 1}, {"event", "Finished"}}}}));
    // How the body is split into chunks is not fixed, so only their sum is compared. The loop
    // leaves out the first and last events, which carry no chunk.
    std::size_t received = 0;
    for (std::size_t i = 1; i + 1 < sent.size(); ++i) {
      ASSERT_EQ(sent[i]["payload"]["event"], "Progress");
      received += sent[i]["payload"]["data"]["chunkLength"].get<std::size_t>();
    }
    EXPECT_EQ(received, package_.size());

    auto installed = install(1);
    ASSERT_FALSE(installed);
    EXPECT_EQ(installed.error(), kInstalledRestartNeeded);  // the test's restart never starts anything
    EXPECT_EQ(restarts_, 1);
    EXPECT_EQ(current_version(root_), "0.9.0");
    EXPECT_EQ(testing::read_file(root_ / "current" / "bin" / "nookling"), "#!/bin/sh\necho 0.9.0\n");
    // The previous version's folder stays beside the new one; only the "current" link has moved.
    EXPECT_TRUE(fs::exists(root_ / "0.8.4" / "bin" / "nookling"));
    EXPECT_TRUE(fs::is_empty(options_.download_dir));
    // The handle outlives the install and remembers it, so a repeated call is refused with its own
    // message.
    EXPECT_EQ(install(1).error(), "update 1 is installed already");
    // Without this the second pass would find 0.9.0 already in place.
    fs::remove_all(root_ / "0.9.0");
  }
}

TEST_F(Updater, OffersOnlyAStrictlyNewerVersion) {
  // A pre-release ranks below its release, so 0.8.4-rc.1 is older than the running 0.8.4.
  for (const char* version : {"0.8.4", "0.8.3", "0.8.4-rc.1", "0.1.0"}) {
    publish(version);
    auto found = check();
    ASSERT_TRUE(found) << version << ": " << found.error();
    // No update is a successful answer holding null, not an error.
    EXPECT_EQ(found.value(), Json()) << version;
  }
  // One manifest request for each of the four versions and no request for a package.
  EXPECT_EQ(site_.requested(), std::vector<std::string>(4, kManifestPath));
}

// Every case has to fail in check(), before an update handle exists. The expected texts share the
// prefix "update check failed: ", followed by the cause.
TEST_F(Updater, AFailedCheckGivesItsErrorAndFetchesNoPackage) {
  testing::TestAuthority stranger;
  const FailureCase cases[] = {
      {"a manifest without this platform",
       [&] { publish("0.9.0", std::nullopt, {{"linux-aarch64-tar", {{"url", site_.origin() + kPackagePath}, {"signature", "c2ln"}}}}); },
       "update check failed: the manifest has no package for linux-x86_64-tar"},
      {"a package off the update site",
       [&] { publish("0.9.0", std::nullopt, {{kKey, {{"url", "https://elsewhere.example/downloads/updates/x.tar.gz"}, {"signature", "c2ln"}}}}); },
       "update check failed: the package address is not on the update site"},
      {"a package outside the download folder",
       [&] { publish("0.9.0", std::nullopt, {{kKey, {{"url", site_.origin() + "/other/x.tar.gz"}, {"signature", "c2ln"}}}}); },
       "update check failed: the package address is not on the update site"},
      {"an HTTP endpoint", [&] { options_.endpoint = "http://" + site_.host() + kManifestPath; },
       "update check failed: not an HTTPS address"},
      {"a redirect to another host",
       [&] {
         const std::string port = site_.host().substr(site_.host().find(':'));
         site_.route(kManifestPath, SiteReply{302, "", {{"Location", "https://localhost" + port + kManifestPath}}});
       },
       "update check failed: redirect to another host refused"},
      {"a manifest over its size cap",
       [&] {
         publish();
         // Lower than the size of the manifest publish() writes, so a well-formed manifest fails
         // on its size alone.
         options_.manifest_max_bytes = 64;
       },
       "update check failed: larger than 64 bytes"},
      {"a server that does not answer in time",
       [&] {
         // The stall is far longer than the 300 ms limit. It does not hold up the end of the test,
         // as the site's destructor wakes stalled replies.
         site_.route(kManifestPath, SiteReply{200, "{}", {}, true, std::chrono::milliseconds(5000)});
         options_.check_limit = std::chrono::milliseconds(300);
       },
       "update check failed: timed out"},
      {"a certificate from an authority nobody trusts",
       [&] {
         publish();
         // The site keeps its certificate and the client trusts another authority instead. Both
         // authorities have the same subject name, so only their keys tell them apart.
         options_.tls = [trust = stranger.trust()] { return trust; };
       },
       "update check failed: TLS handshake failed (certificate or host name not verified)"},
      {"a missing manifest", [&] { site_.route(kManifestPath, SiteReply{404, "gone"}); },
       "update check failed: HTTP status 404"},
      {"a manifest that is not JSON", [&] { site_.route(kManifestPath, SiteReply{200, "<html>"}); },
       "update check failed: the manifest is not JSON"},
  };
  const UpdaterOptions defaults = options_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_case(c, defaults);
    auto found = check();
    ASSERT_FALSE(found);
    EXPECT_EQ(found.error(), c.error);
    // The site records paths across all cases, so each pass also covers the requests of those
    // before it.
    for (const auto& path : site_.requested()) EXPECT_EQ(path, kManifestPath);
    expect_nothing_installed();
  }
}

TEST_F(Updater, ACertificateForAnotherHostIsRefused) {
  // The certificate comes from the trusted authority but names only a DNS host, while the client
  // connects to 127.0.0.1. The chain is good, so the host name check has to refuse it.
  testing::TestUpdateSite impostor(authority_.issue("DNS:updates.example"));
  options_.endpoint = impostor.origin() + kManifestPath;
  auto found = check();
  ASSERT_FALSE(found);
  EXPECT_EQ(found.error(), "update check failed: TLS handshake failed (certificate or host name not verified)");
  // serve() records a path once a request has been read, so an empty list shows that none arrived.
  EXPECT_TRUE(impostor.requested().empty());
}

// The manifest is acceptable in every case, so check() succeeds and hands out update 1. The fault
// lies in the signature or in the package's delivery and must show up in download().
TEST_F(Updater, AFailedDownloadGivesItsErrorAndInstallsNothing) {
  // The key's real id is eight random bytes, so a match with this fixed one is practically ruled
  // out.
  std::array<unsigned char, 8> other_id{9, 9, 9, 9, 9, 9, 9, 9};
  const FailureCase cases[] = {
      {"a bad signature", [&] { publish("0.9.0", key_.sign("other bytes", comment_for("0.9.0"))); },
       "update signature rejected: the package signature does not verify"},
      {"a signature for another version", [&] { publish("0.9.0", key_.sign(package_, comment_for("0.9.1"))); },
       "update signature rejected: signed for version 0.9.1, not 0.9.0"},
      {"a signature without a version",
       [&] { publish("0.9.0", key_.sign(package_, "timestamp:1700000000\tfile:nookling.tar.gz")); },
       "update signature rejected: the signature names no version"},
      {"a signature for another platform's file of this version",
       [&] { publish("0.9.0", key_.sign(package_, "timestamp:1700000000 file:nookling-0.9.0-linux-aarch64.tar.gz version:0.9.0")); },
       "update signature rejected: signed for file nookling-0.9.0-linux-aarch64.tar.gz, not nookling-0.9.0-linux-x86_64.tar.gz"},
      {"a signature without a file", [&] { publish("0.9.0", key_.sign(package_, "timestamp:1700000000 version:0.9.0")); },
       "update signature rejected: the signature names no file"},
      {"a signature by another key id", [&] { publish("0.9.0", key_.sign_with_key_id(package_, comment_for("0.9.0"), other_id)); },
       "update signature rejected: signed with another key (key id differs)"},
      {"a signature that is not base64", [&] { publish("0.9.0", std::nullopt, {{kKey, {{"url", site_.origin() + kPackagePath}, {"signature", "%%%"}}}}); },
       "update signature rejected: the signature is not base64"},
      {"a package over its size cap",
       [&] {
         publish();
         options_.package_max_bytes = 100;
       },
       "update download failed: larger than 100 bytes"},
      {"an unannounced package over its size cap",
       [&] {
         publish();
         // With no Content-Length to compare beforehand, the cap has to be applied to the bytes as
         // they arrive.
         site_.route(kPackagePath, SiteReply{200, package_, {}, false});
         options_.package_max_bytes = 100;
       },
       "update download failed: larger than 100 bytes"},
      {"a package that does not come in time",
       [&] {
         publish();
         site_.route(kPackagePath, SiteReply{200, package_, {}, true, std::chrono::milliseconds(5000)});
         // Only the download limit is shortened. The manifest route does not stall, so the check
         // before it still succeeds.
         options_.download_limit = std::chrono::milliseconds(300);
       },
       "update download failed: timed out"},
      {"a package redirected to another host",
       [&] {
         publish();
         site_.route(kPackagePath, SiteReply{301, "", {{"Location", "https://elsewhere.example/downloads/updates/x.tar.gz"}}});
       },
       "update download failed: redirect to another host refused"},
  };
  const UpdaterOptions defaults = options_;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    start_case(c, defaults);
    auto found = check();
    ASSERT_TRUE(found) << found.error();
    auto downloaded = download(1);
    ASSERT_FALSE(downloaded);
    EXPECT_EQ(downloaded.error(), c.error);
    // The handle survives a failed download: the error says that the package is missing, not that
    // the id is invalid.
    EXPECT_EQ(install(1).error(), "update 1 has not been downloaded");
    expect_nothing_installed();
  }
}

TEST_F(Updater, FollowsARedirectOnTheSameSiteAndTakesAnUnknownLengthAsUnknown) {
  publish();
  const std::string moved = "/downloads/updates/moved.tar.gz";
  // The Location is a bare path, which has to be resolved against the address that was requested.
  site_.route(kPackagePath, SiteReply{302, "", {{"Location", moved}}});
  site_.route(moved, SiteReply{200, package_, {}, false});
  ASSERT_TRUE(check());
  // With and_install set, one call downloads, installs and asks for the restart, so its answer is
  // the one install() would give.
  auto done = download(1, /*and_install=*/true);
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error(), kInstalledRestartNeeded);
  // The reply has no Content-Length, and the event says so with null instead of leaving the field
  // out.
  EXPECT_EQ(events().front()["payload"]["data"], (Json{{"contentLength", nullptr}}));
  EXPECT_EQ(current_version(root_), "0.9.0");

  // A length of 0 is no length either.
  facility_.reset();
  // The second half needs the starting state again: no events, "current" on 0.8.4 and no 0.9.0
  // folder.
  events_.clear();
  fs::remove(root_ / "current");
  fs::create_directory_symlink("0.8.4", root_ / "current");
  fs::remove_all(root_ / "0.9.0");
  // announce_length is false so that serve() adds no length of its own; the header given here is
  // then the only one, and it contradicts the body that follows.
  site_.route(moved, SiteReply{200, package_, {{"Content-Length", "0"}}, false});
  ASSERT_TRUE(check());
  EXPECT_FALSE(download(1));  // the body ends at once: the signature cannot verify
  EXPECT_EQ(events().front()["payload"]["data"], (Json{{"contentLength", nullptr}}));
}

TEST_F(Updater, ASystemWideInstallIsNotUpdatedByTheProgram) {
  // This path lies outside install_root, which is what makes "canInstall" false. The check still
  // succeeds, so the user can be told about the new version.
  options_.executable = "/usr/bin/nookling";
  publish();
  auto found = check();
  ASSERT_TRUE(found) << found.error();
  EXPECT_EQ(found.value()["canInstall"], false);
  for (const bool and_install : {false, true}) {
    auto refused = download(1, and_install);
    ASSERT_FALSE(refused);
    EXPECT_EQ(refused.error(), kSystemInstallRefusal);
  }
  // Nothing was downloaded, yet the refusal is the error given: the kind of installation counts
  // before the state of the update.
  EXPECT_EQ(install(1).error(), kSystemInstallRefusal);
  // The manifest is the only request, so both downloads were refused before reaching the network.
  EXPECT_EQ(site_.requested(), std::vector<std::string>{kManifestPath});
  expect_nothing_installed();
}

TEST_F(Updater, HandlesAreClosedOnceAndUnknownOnesRefused) {
  publish();
  ASSERT_TRUE(check());
  ASSERT_TRUE(download(1));
  // Shows that a package is there first; otherwise the empty folder after closing would prove
  // nothing.
  ASSERT_FALSE(fs::is_empty(options_.download_dir));
  EXPECT_EQ(await([&](auto answer) { facility().close_resource(1, answer); }).value(), Json());
  EXPECT_TRUE(fs::is_empty(options_.download_dir));
  // The three lambdas have different types, so each is wrapped in a std::function to share one
  // loop. Closing a second time has to fail just as a download or install does.
  for (auto again : {std::function<Expected<Json>()>([&] { return download(1); }),
                     std::function<Expected<Json>()>([&] { return install(1); }),
                     std::function<Expected<Json>()>([&] { return await([&](auto answer) { facility().close_resource(1, answer); }); })}) {
    EXPECT_EQ(again().error(), "resource id 1 is invalid");
  }
  expect_nothing_installed();
}

TEST_F(Updater, APackageChangedAfterItsDownloadIsNotInstalled) {
  publish();
  ASSERT_TRUE(check());
  ASSERT_TRUE(download(1));
  // The file is named after the update's id. One extra byte at its end is enough, as the signature
  // covers the whole file and install verifies it again instead of relying on the check made at
  // download.
  testing::write_file(options_.download_dir / "update-1.tar.gz", testing::make_release_package("0.9.0") + "x");
  auto installed = install(1);
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "update install failed: update signature rejected: the package signature does not verify");
  EXPECT_EQ(current_version(root_), "0.8.4");
  EXPECT_EQ(restarts_, 0);
}

TEST_F(Updater, PackagesLeftByAnEarlierRunAreRemovedAtStart) {
  fs::create_directories(options_.download_dir);
  // The id differs from any this run has given out, so the removal has to go by the form of the
  // name. The other file shows that the folder is not simply emptied.
  testing::write_file(options_.download_dir / "update-3.tar.gz", "cut off");
  testing::write_file(options_.download_dir / "keep.txt", "not a package");
  // Called only for the construction, which does the removal; no check or download is needed.
  facility();
  EXPECT_FALSE(fs::exists(options_.download_dir / "update-3.tar.gz"));
  EXPECT_TRUE(fs::exists(options_.download_dir / "keep.txt"));
}

TEST_F(Updater, ARestartThatFailsSaysSo) {
  auto restarted = await([&](auto answer) { facility().restart(answer); });
  ASSERT_FALSE(restarted);
  // The error is the updater's own prefix followed by the message of the fixture's restart
  // callback, so the cause reaches the caller.
  EXPECT_EQ(restarted.error(), std::string(kRestartFailed) + "not restarted in a test");
  EXPECT_EQ(restarts_, 1);
}

}  // namespace
}  // namespace nookling::update
