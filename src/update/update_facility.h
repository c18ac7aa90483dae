#pragma once
// The updater behind the panel's update bar: checks the channel's manifest, downloads the
// package for this platform into a private folder and verifies its minisign signature and
// signed version, installs it into the per-user install and restarts the program. Each
// operation runs on a thread of its own; answers and download events may come from there.
#include <atomic>
#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "src/transport/socket_connection.h"
#include "src/update/update_manifest.h"
#include "src/shell/page_calls.h"

namespace nookling::update {

// Shown by the update bar as they stand.
inline constexpr std::string_view kSystemInstallRefusal =
    "当前安装由系统管理，无法在应用内更新。请从官网下载安装最新版本。";
inline constexpr std::string_view kInstalledRestartNeeded = "更新已安装，重新启动程序后生效。";
inline constexpr std::string_view kRestartFailed = "重启失败：";

struct UpdaterOptions {
  std::string endpoint;      // the manifest's HTTPS address
  std::string update_host;   // "name[:port]": packages come only from https://<host>/downloads/updates/
  std::string public_key;    // base64 of the minisign public key document
  std::string current_version;
  std::string platform_key;  // e.g. "linux-x86_64-tar"
  std::string download_page;
  std::filesystem::path install_root;  // the per-user install; empty: none
  std::filesystem::path executable;    // the running program's file
  std::filesystem::path download_dir;  // private folder (created 0700) for downloaded packages
  TlsContextSource tls;
  std::chrono::milliseconds check_limit{20'000};
  std::chrono::milliseconds download_limit{300'000};
  std::chrono::milliseconds install_limit{120'000};
  std::uint64_t manifest_max_bytes = 1 << 20;
  std::uint64_t package_max_bytes = std::uint64_t{256} << 20;
};

class UpdateFacility : public shell::ShellFacilities {
 public:
  // Delivers a download event to the window with the given label.
  using Emit = std::function<void(const std::string& label, const nlohmann::json& payload)>;
  // Replaces the process with the program anew; returns only on failure.
  using Restart = std::function<Status()>;

  UpdateFacility(UpdaterOptions options, Emit emit, Restart restart);
  // Stops every transfer under way and waits for the operations to end.
  ~UpdateFacility() override;

  void check_update(std::optional<std::chrono::milliseconds> timeout, Answer answer) override;
  void download_update(std::uint64_t rid, std::optional<std::chrono::milliseconds> timeout, bool and_install,
                       const std::string& caller, Answer answer) override;
  void install_update(std::uint64_t rid, Answer answer) override;
  void close_resource(std::uint64_t rid, Answer answer) override;
  void restart(Answer answer) override;

  // True when the running program is the per-user install, the one kind updated in place.
  bool can_install() const;

 private:
  enum class Phase { Found, Busy, Downloaded, Installed };
  struct Update {
    std::uint64_t rid = 0;
    UpdateManifest manifest;
    PlatformPackage package;
    Phase phase = Phase::Found;
    std::filesystem::path file;
    std::atomic<bool> closed{false};
  };
  struct Worker {
    std::thread thread;
    std::shared_ptr<std::atomic<bool>> done;
  };

  void run(std::function<void()> job);
  Expected<nlohmann::json> check(std::chrono::milliseconds limit);
  Status download(const std::shared_ptr<Update>& update, std::chrono::milliseconds limit, const std::string& caller);
  Status verify(const Update& update) const;
  Expected<nlohmann::json> install(const std::shared_ptr<Update>& update);
  // The update by handle, moved from `from` to Busy; the error the page gets otherwise.
  Expected<std::shared_ptr<Update>> claim(std::uint64_t rid, Phase from);
  void settle(const std::shared_ptr<Update>& update, Phase phase);

  UpdaterOptions options_;
  Emit emit_;
  Restart restart_;
  std::mutex mutex_;
  std::map<std::uint64_t, std::shared_ptr<Update>> updates_;
  std::uint64_t next_rid_ = 1;
  std::vector<Worker> workers_;
  std::mutex install_mutex_;  // one install at a time changes the install folder
  std::atomic<bool> stopping_{false};
};

}  // namespace nookling::update
