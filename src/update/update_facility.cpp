/*
 * Runs the check, download and install jobs on worker threads and keeps one record for each update
 * found. A check that finds a newer version stores the record and hands out its rid, and later
 * calls name the update by that rid. Before working on a record, a job claims it, which marks it
 * Busy, and gives it back by settling it in its next phase. An install needs a finished download,
 * and both verify the package file. One mutex guards the record map, the phases and the worker
 * list, while atomic flags tell running transfers to stop.
 */
#include "src/update/update_facility.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>

#include "config/native_events.h"
#include "base/base64.h"
#include "src/update/https_get.h"
#include "src/update/minisign.h"
#include "src/update/package_install.h"
#include "src/update/user_install.h"
#include "src/url/whatwg_url.h"

namespace nookling::update {
namespace {

using Json = nlohmann::json;
namespace fs = std::filesystem;

// The final slash matters for the prefix test: "/downloads/updates-old/x" does not match.
constexpr std::string_view kPackagePath = "/downloads/updates/";

Error check_failed(const std::string& why) { return fail("update check failed: " + why); }
Error download_failed(const std::string& why) { return fail("update download failed: " + why); }
Error signature_rejected(const std::string& why) { return fail("update signature rejected: " + why); }

// A caller can shorten the limit but not extend it: against 20 s, a request for 5 s gives 5 s and
// one for 60 s gives 20 s.
std::chrono::milliseconds within(std::optional<std::chrono::milliseconds> asked, std::chrono::milliseconds limit) {
  return asked ? std::min(*asked, limit) : limit;
}

// The package must come from the update site itself, over HTTPS, under its download folder.
bool on_update_site(const std::string& address, const std::string& host) {
  auto parsed = url::parse_url(address);
  if (!parsed) return false;
  const url::Url& u = parsed.value();
  // Built in the same "name[:port]" form as update_host, so the two compare as plain text: a port
  // of 8443 adds ":8443", and no port adds nothing.
  const std::string authority = u.host.value_or("") + (u.port ? ":" + std::to_string(*u.port) : "");
  return u.scheme == "https" && authority == host && u.username.empty() && u.password.empty() && !u.query &&
         !u.fragment && u.path.starts_with(kPackagePath);
}

// The package's own file name: the last segment of its address's path, as written there.
std::string package_file_name(const std::string& address) {
  auto parsed = url::parse_url(address);
  if (!parsed) return {};
  const std::string& path = parsed.value().path;
  // For "/downloads/updates/a.tar.gz" this gives "a.tar.gz". A path ending in "/" gives an empty
  // name.
  return path.substr(path.rfind('/') + 1);
}

// A private folder: created owner-only, and refused when it is a link or anyone else's.
Status prepare_private_folder(const fs::path& folder) {
  std::error_code ec;
  fs::create_directories(folder.parent_path(), ec);
  ::mkdir(folder.c_str(), 0700);
  // The result of mkdir is not looked at, since the folder may exist already; this test decides
  // instead. lstat does not follow a link, so a link fails S_ISDIR. It has to come before the
  // chmod, which would follow a link and change its target.
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) || info.st_uid != ::getuid()) {
    return fail("cannot prepare the download folder");
  }
  ::chmod(folder.c_str(), 0700);
  return {};
}

}  // namespace

UpdateFacility::UpdateFacility(UpdaterOptions options, Emit emit, Restart restart)
    : options_(std::move(options)), emit_(std::move(emit)), restart_(std::move(restart)) {
  // Packages an earlier run left behind (a download cut off by the end of the program).
  std::error_code ec;
  // When the folder does not exist, the error code form yields an end iterator instead of
  // throwing, and the loop does nothing.
  for (const auto& entry : fs::directory_iterator(options_.download_dir, ec)) {
    const std::string name = entry.path().filename().string();
    // The pattern has to match the names that download() builds from the rid, such as
    // "update-1.tar.gz".
    if (name.starts_with("update-") && name.ends_with(".tar.gz")) fs::remove(entry.path(), ec);
  }
}

UpdateFacility::~UpdateFacility() {
  // Set before the joins, because running transfers poll it through their cancelled callbacks;
  // otherwise a join could last as long as the transfer's limit.
  stopping_ = true;
  std::vector<Worker> workers;
  {
    // The list is moved out under the lock but joined without it: jobs still running take mutex_
    // in claim() and settle(), so joining with it held would deadlock.
    std::lock_guard lock(mutex_);
    workers.swap(workers_);
  }
  for (auto& worker : workers) worker.thread.join();
}

bool UpdateFacility::can_install() const {
  return !options_.install_root.empty() && runs_from_user_install(options_.install_root, options_.executable);
}

// Takes mutex_ itself, so callers must not hold it.
void UpdateFacility::run(std::function<void()> job) {
  std::lock_guard lock(mutex_);
  // Threads that have ended are joined here, so the list stays short.
  std::erase_if(workers_, [](Worker& worker) {
    // The flag is set after the job has returned, so this join does not wait for work that may
    // need mutex_. A job that starts another one finds its own flag still false and is not joined
    // by its own thread.
    if (!*worker.done) return false;
    worker.thread.join();
    return true;
  });
  // Shared by the thread and its list entry, so the flag stays at one address when the vector
  // moves its workers.
  auto done = std::make_shared<std::atomic<bool>>(false);
  workers_.push_back(Worker{std::thread([job = std::move(job), done] {
                              job();
                              *done = true;
                            }),
                            done});
}

void UpdateFacility::check_update(std::optional<std::chrono::milliseconds> timeout, Answer answer) {
  run([this, limit = within(timeout, options_.check_limit), answer = std::move(answer)] { answer(check(limit)); });
}

// Gives null when no newer version is offered, and otherwise a description of the update with the
// rid that later calls need. The version is compared before the platform is looked up, so a
// manifest that is not newer gives null even if it lacks this platform.
Expected<Json> UpdateFacility::check(std::chrono::milliseconds limit) {
  HttpsGetOptions get;
  get.tls = options_.tls;
  get.limit = limit;
  get.max_bytes = options_.manifest_max_bytes;
  get.cancelled = [this] { return stopping_.load(); };
  auto text = https_get_text(options_.endpoint, get);
  if (!text) return check_failed(text.error());
  auto manifest = parse_update_manifest(text.value());
  if (!manifest) return check_failed(manifest.error());
  auto current = config::parse_semantic_version(options_.current_version);
  if (!current) return check_failed(current.error());
  // Only a strictly newer version is offered.
  if (config::compare_precedence(manifest.value().version, current.value()) <= 0) return Json();
  const auto package = manifest.value().platforms.find(options_.platform_key);
  if (package == manifest.value().platforms.end()) {
    return check_failed("the manifest has no package for " + options_.platform_key);
  }
  // Tested before the record exists, so download() can use the stored address without testing it
  // again.
  if (!on_update_site(package->second.url, options_.update_host)) {
    return check_failed("the package address is not on the update site");
  }

  // Each successful check makes a new record, even for a version found before, so every rid has
  // its own phase and its own package file.
  auto update = std::make_shared<Update>();
  update->manifest = manifest.value();
  update->package = package->second;
  {
    std::lock_guard lock(mutex_);
    update->rid = next_rid_++;
    updates_[update->rid] = update;
  }
  const UpdateManifest& m = update->manifest;
  return Json{{"rid", update->rid},
              {"currentVersion", options_.current_version},
              {"version", m.version_text},
              {"date", m.pub_date ? Json(*m.pub_date) : Json()},
              {"body", m.notes ? Json(*m.notes) : Json()},
              {"rawJson", manifest_json(m)},
              {"canInstall", can_install()},
              {"downloadPage", options_.download_page}};
}

// Tests the phase and sets Busy under one lock, so of two simultaneous calls for a rid only one
// gets the record. Asking with Found also accepts a Downloaded record, which allows a package to
// be fetched again; asking with Downloaded accepts nothing else. Whoever gets the record must
// settle it, unless it was closed meanwhile and has left the map.
Expected<std::shared_ptr<UpdateFacility::Update>> UpdateFacility::claim(std::uint64_t rid, Phase from) {
  std::lock_guard lock(mutex_);
  const auto found = updates_.find(rid);
  if (found == updates_.end()) return fail("resource id " + std::to_string(rid) + " is invalid");
  if (!can_install()) return fail(std::string(kSystemInstallRefusal));
  auto& update = found->second;
  if (update->phase == Phase::Busy) return fail("update " + std::to_string(rid) + " is busy");
  if (update->phase == Phase::Installed) return fail("update " + std::to_string(rid) + " is installed already");
  if (from == Phase::Downloaded && update->phase != Phase::Downloaded) {
    return fail("update " + std::to_string(rid) + " has not been downloaded");
  }
  update->phase = Phase::Busy;
  return update;
}

void UpdateFacility::settle(const std::shared_ptr<Update>& update, Phase phase) {
  std::lock_guard lock(mutex_);
  update->phase = phase;
}

void UpdateFacility::download_update(std::uint64_t rid, std::optional<std::chrono::milliseconds> timeout,
                                     bool and_install, const std::string& caller, Answer answer) {
  // Claimed on the calling thread, so a bad or busy rid is answered without starting a worker, and
  // a second call made right after this one already finds the record Busy.
  auto claimed = claim(rid, Phase::Found);
  if (!claimed) return answer(Error{claimed.error()});
  run([this, update = claimed.value(), limit = within(timeout, options_.download_limit), and_install, caller,
       answer = std::move(answer)] {
    // A failure removes the partial or rejected file and returns the record to Found, so the same
    // rid can be downloaded again.
    if (auto downloaded = download(update, limit, caller); !downloaded) {
      std::error_code ec;
      fs::remove(update->file, ec);
      settle(update, Phase::Found);
      return answer(Error{downloaded.error()});
    }
    if (update->closed) {  // closed while it downloaded: nothing keeps its file
      std::error_code ec;
      fs::remove(update->file, ec);
      return answer(fail("resource id " + std::to_string(update->rid) + " is invalid"));
    }
    // The claim is given up and then taken again for the install, so claim() repeats its tests. If
    // the page closes the resource in between, the second claim fails and its error is the answer.
    settle(update, Phase::Downloaded);
    if (!and_install) return answer(Json());
    auto claimed = claim(update->rid, Phase::Downloaded);
    answer(claimed ? install(claimed.value()) : Expected<Json>(Error{claimed.error()}));
  });
}

Status UpdateFacility::download(const std::shared_ptr<Update>& update, std::chrono::milliseconds limit,
                                const std::string& caller) {
  if (auto folder = prepare_private_folder(options_.download_dir); !folder) return download_failed(folder.error());
  update->file = options_.download_dir / ("update-" + std::to_string(update->rid) + ".tar.gz");
  std::error_code ec;
  // A file from an earlier download of this rid has to go first, because O_EXCL makes open fail
  // when the name exists. O_CLOEXEC keeps the descriptor out of a program started by exec.
  fs::remove(update->file, ec);
  const int fd = ::open(update->file.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
  if (fd < 0) return download_failed("cannot create the package file");
  const auto event = [&](const char* name, Json data) {
    Json payload{{"rid", update->rid}, {"event", name}};
    // Events without data, such as "Finished", carry no "data" key at all.
    if (!data.is_null()) payload["data"] = std::move(data);
    emit_(caller, payload);
  };
  bool written = true;
  HttpsGetOptions get;
  get.tls = options_.tls;
  get.limit = limit;
  get.max_bytes = options_.package_max_bytes;
  // Asked during the transfer, so both the destructor and close_resource() can end it early.
  get.cancelled = [this, update] { return stopping_.load() || update->closed.load(); };
  get.started = [&](std::optional<std::uint64_t> length) {
    event("Started", Json{{"contentLength", length ? Json(*length) : Json()}});
  };
  get.chunk = [&](std::string_view chunk) {
    // Once a write fails or comes up short, the flag stays false and later chunks are no longer
    // written. The failure is reported after the transfer has ended.
    written = written && ::write(fd, chunk.data(), chunk.size()) == static_cast<ssize_t>(chunk.size());
    event("Progress", Json{{"chunkLength", chunk.size()}});
  };
  const Status got = https_get(update->package.url, get);
  // close comes first in the expression so that it runs even after a failed write. It also has to
  // precede verify(), which reads the file by its path.
  written = ::close(fd) == 0 && written;
  if (!got) return download_failed(got.error());
  if (!written) return download_failed("cannot write the package file");
  // Sent when the bytes are on file but before the signature is checked, so an error answer can
  // still follow it.
  event("Finished", Json());
  return verify(*update);
}

// The order matters: version and file name are taken from the comment that verify_minisign
// returns, so they are read only once the signature has matched the file.
Status UpdateFacility::verify(const Update& update) const {
  auto key = parse_minisign_public_key(options_.public_key);
  if (!key) return signature_rejected(key.error());
  const auto signature = decode_base64(update.package.signature);
  if (!signature) return signature_rejected("the signature is not base64");
  auto comment = verify_minisign(key.value(), *signature, update.file);
  if (!comment) return signature_rejected(comment.error());
  // Signed versions are always required: the signature must name the announced version.
  auto version = signed_version(comment.value());
  if (!version) return signature_rejected(version.error());
  // Compared as text, which is stricter than precedence: "1.2.0" and "1.2.0+b1" rank equal as
  // semantic versions but do not match here.
  if (version.value() != update.manifest.version_text) {
    return signature_rejected("signed for version " + version.value() + ", not " + update.manifest.version_text);
  }
  // A package signed for another platform's file may carry the right version: it names its file too.
  auto file = signed_file(comment.value());
  if (!file) return signature_rejected(file.error());
  // The name comes from the package address, because the local copy is named after the rid.
  const std::string own_name = package_file_name(update.package.url);
  if (file.value() != own_name) return signature_rejected("signed for file " + file.value() + ", not " + own_name);
  return {};
}

void UpdateFacility::install_update(std::uint64_t rid, Answer answer) {
  auto claimed = claim(rid, Phase::Downloaded);
  if (!claimed) return answer(Error{claimed.error()});
  run([this, update = claimed.value(), answer = std::move(answer)] { answer(install(update)); });
}

Expected<Json> UpdateFacility::install(const std::shared_ptr<Update>& update) {
  // Taken before the deadline is computed, so time spent waiting for another install does not
  // count against install_limit.
  std::unique_lock installing(install_mutex_);
  const auto deadline = std::chrono::steady_clock::now() + options_.install_limit;
  // The package may have waited a long time since its download: it is checked again as it is now.
  if (auto verified = verify(*update); !verified) {
    // Back to Downloaded with the file kept, so the install can be tried again without a new
    // download.
    settle(update, Phase::Downloaded);
    return fail("update install failed: " + verified.error());
  }
  const auto running = user_install_version(options_.install_root, options_.executable).value_or("");
  if (auto installed =
          install_package(update->file, options_.install_root, update->manifest.version_text, deadline, running);
      !installed) {
    settle(update, Phase::Downloaded);
    return fail("update install failed: " + installed.error());
  }
  // Everything from here to settle() comes before restart_(), which does not return when it
  // succeeds: the lock is released, the package removed and the phase recorded first.
  installing.unlock();
  std::error_code ec;
  fs::remove(update->file, ec);
  settle(update, Phase::Installed);
  // Returns only when the new program could not be started; the new version is current anyway.
  (void)restart_();
  // An install therefore never answers with a success value: either the process is replaced, or
  // the page gets this text as an error.
  return fail(std::string(kInstalledRestartNeeded));
}

void UpdateFacility::close_resource(std::uint64_t rid, Answer answer) {
  std::shared_ptr<Update> update;
  {
    std::lock_guard lock(mutex_);
    const auto found = updates_.find(rid);
    if (found == updates_.end()) return answer(fail("resource id " + std::to_string(rid) + " is invalid"));
    update = found->second;
    updates_.erase(found);
    // Erasing the record only ends new claims; a job under way holds its own shared pointer and
    // learns of the close through this flag.
    update->closed = true;  // a download under way stops and removes its file
    // While the record is Busy a job may be using the file, so it is left alone here.
    if (update->phase != Phase::Busy && !update->file.empty()) {
      std::error_code ec;
      fs::remove(update->file, ec);
    }
  }
  answer(Json());
}

void UpdateFacility::restart(Answer answer) {
  // Coming back at all means failure, so the answer is an error even when the status holds none.
  const Status restarted = restart_();
  answer(fail(std::string(kRestartFailed) + (restarted ? std::string("the program did not start") : restarted.error())));
}

}  // namespace nookling::update
