#include "src/main/single_instance.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <array>
#include <cerrno>
#include <cstring>
#include <optional>
#include <string>
#include <string_view>
#include <system_error>

namespace nookling {

namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

constexpr std::string_view kShowRequest = "show\n";
constexpr std::string_view kShownAnswer = "shown\n";
// How long the running instance waits for a connected start to send its request.
constexpr int kRequestWaitMs = 2000;
// Between two tries of a start whose running instance is still starting or already ending.
constexpr auto kRetryPause = std::chrono::milliseconds(100);

Error system_failure(const std::string& what) { return fail(what + ": " + std::system_category().message(errno)); }

// The runtime folder, made when missing; it must be a real folder of this user that no one else
// can enter (what is in it decides which process runs a profile).
Status make_private_folder(const fs::path& folder) {
  std::error_code error;
  fs::create_directories(folder.parent_path(), error);
  if (error) return fail("cannot make " + folder.parent_path().string() + ": " + error.message());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return system_failure("cannot make " + folder.string());
  struct stat info {};
  if (::lstat(folder.c_str(), &info) != 0) return system_failure("cannot read " + folder.string());
  if (!S_ISDIR(info.st_mode) || info.st_uid != ::geteuid()) return fail(folder.string() + " is not a folder of this user");
  if ((info.st_mode & 077) != 0 && ::chmod(folder.c_str(), 0700) != 0)
    return system_failure("cannot make " + folder.string() + " private");
  return {};
}

// The socket's address. A path too long for an address is reached through the folder's
// descriptor instead, which the kernel resolves for this process: the folder stays open meanwhile.
struct SocketAddress {
  sockaddr_un address{};
  FileDescriptor folder;
};

Expected<SocketAddress> socket_address(const fs::path& socket_path) {
  SocketAddress result;
  result.address.sun_family = AF_UNIX;
  std::string text = socket_path.string();
  if (text.size() >= sizeof(result.address.sun_path)) {
    result.folder = FileDescriptor(::open(socket_path.parent_path().c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
    if (!result.folder.valid()) return system_failure("cannot open " + socket_path.parent_path().string());
    text = "/proc/self/fd/" + std::to_string(result.folder.get()) + "/" + socket_path.filename().string();
  }
  if (text.size() >= sizeof(result.address.sun_path)) return fail("the socket path is too long: " + text);
  std::memcpy(result.address.sun_path, text.c_str(), text.size() + 1);
  return result;
}

// Creates the socket later starts connect to; a socket left by a process that ended goes first
// (only the lock's holder gets here).
Expected<FileDescriptor> listen_at(const fs::path& socket_path) {
  auto address = socket_address(socket_path);
  if (!address) return fail(address.error());
  FileDescriptor listener(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!listener.valid()) return system_failure("cannot make a socket");
  if (::unlink(socket_path.c_str()) != 0 && errno != ENOENT) return system_failure("cannot remove " + socket_path.string());
  const auto* raw = reinterpret_cast<const sockaddr*>(&address.value().address);
  if (::bind(listener.get(), raw, sizeof(sockaddr_un)) != 0) return system_failure("cannot listen at " + socket_path.string());
  if (::listen(listener.get(), 8) != 0) return system_failure("cannot listen at " + socket_path.string());
  return listener;
}

// The lock itself: nullopt when another process holds it.
Expected<std::optional<FileDescriptor>> try_lock(const fs::path& lock_path) {
  FileDescriptor lock(::open(lock_path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NOCTTY, 0600));
  if (!lock.valid()) return system_failure("cannot open " + lock_path.string());
  while (::flock(lock.get(), LOCK_EX | LOCK_NB) != 0) {
    if (errno == EWOULDBLOCK) return std::optional<FileDescriptor>();
    if (errno != EINTR) return system_failure("cannot lock " + lock_path.string());
  }
  return std::optional<FileDescriptor>(std::move(lock));
}

int remaining_ms(Clock::time_point deadline) {
  auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
  return left > 0 ? static_cast<int>(left) : 0;
}

bool send_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    ssize_t sent = ::send(fd, bytes.data(), bytes.size(), MSG_NOSIGNAL);
    if (sent < 0 && errno == EINTR) continue;
    if (sent <= 0) return false;
    bytes.remove_prefix(static_cast<std::size_t>(sent));
  }
  return true;
}

// One line of at most a few bytes, read before `deadline`; nullopt when none came whole.
std::optional<std::string> read_line(int fd, Clock::time_point deadline) {
  std::string line;
  std::array<char, 16> chunk{};
  while (line.size() < 64) {
    pollfd wait{fd, POLLIN, 0};
    int ready = ::poll(&wait, 1, remaining_ms(deadline));
    if (ready < 0 && errno == EINTR) continue;
    if (ready <= 0) return std::nullopt;
    ssize_t got = ::recv(fd, chunk.data(), chunk.size(), 0);
    if (got < 0 && errno == EINTR) continue;
    if (got <= 0) return std::nullopt;
    line.append(chunk.data(), static_cast<std::size_t>(got));
    if (line.back() == '\n') return line;
  }
  return std::nullopt;
}

// Asks the holder of the lock to show itself; succeeds once it confirmed.
Status ask_to_show(const fs::path& socket_path, Clock::time_point deadline) {
  auto address = socket_address(socket_path);
  if (!address) return fail(address.error());
  FileDescriptor connection(::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!connection.valid()) return system_failure("cannot make a socket");
  const auto* raw = reinterpret_cast<const sockaddr*>(&address.value().address);
  if (::connect(connection.get(), raw, sizeof(sockaddr_un)) != 0) return system_failure("cannot reach the running instance");
  if (!send_all(connection.get(), kShowRequest)) return system_failure("cannot ask the running instance");
  auto answer = read_line(connection.get(), deadline);
  if (answer != kShownAnswer) return fail("the running instance did not answer");
  return {};
}

// Only a process of the same user may ask (the folder already keeps others out).
bool same_user(int connection) {
  ucred peer{};
  socklen_t size = sizeof(peer);
  return ::getsockopt(connection, SOL_SOCKET, SO_PEERCRED, &peer, &size) == 0 && peer.uid == ::geteuid();
}

}  // namespace

InstanceLock::InstanceLock(FileDescriptor lock, FileDescriptor listener, fs::path socket_path)
    : lock_(std::move(lock)), listener_(std::move(listener)), socket_path_(std::move(socket_path)) {}

InstanceLock::~InstanceLock() {
  stop_serving();
  // Starts arriving from now on find no socket, try the lock again and, once this process has
  // gone, take it.
  (void)::unlink(socket_path_.c_str());
}

void InstanceLock::stop_serving() {
  if (!server_.joinable()) return;
  (void)send_all(wake_write_.get(), "x");
  server_.join();
}

Status InstanceLock::serve(std::function<void()> show) {
  if (server_.joinable()) return fail("the instance lock already answers later starts");
  int ends[2];
  if (::socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, ends) != 0) return system_failure("cannot make a socket pair");
  wake_read_ = FileDescriptor(ends[0]);
  wake_write_ = FileDescriptor(ends[1]);
  show_ = std::move(show);
  server_ = std::thread([this] { answer_starts(); });
  return {};
}

void InstanceLock::answer_starts() {
  for (;;) {
    std::array<pollfd, 2> waits{pollfd{listener_.get(), POLLIN, 0}, pollfd{wake_read_.get(), POLLIN, 0}};
    if (::poll(waits.data(), waits.size(), -1) < 0) {
      if (errno == EINTR) continue;
      return;
    }
    if (waits[1].revents != 0) return;
    if (waits[0].revents == 0) continue;
    FileDescriptor connection(::accept4(listener_.get(), nullptr, nullptr, SOCK_CLOEXEC));
    if (!connection.valid() || !same_user(connection.get())) continue;
    auto request = read_line(connection.get(), Clock::now() + std::chrono::milliseconds(kRequestWaitMs));
    if (request != kShowRequest) continue;
    show_();
    (void)send_all(connection.get(), kShownAnswer);
  }
}

Expected<InstanceClaim> claim_instance(const fs::path& folder, const std::string& profile,
                                       std::chrono::milliseconds patience) {
  if (auto made = make_private_folder(folder); !made) return fail(made.error());
  const fs::path lock_path = folder / (profile + ".lock");
  const fs::path socket_path = folder / (profile + ".socket");
  const auto deadline = Clock::now() + patience;
  for (;;) {
    auto lock = try_lock(lock_path);
    if (!lock) return fail(lock.error());
    if (lock.value()) {
      auto listener = listen_at(socket_path);
      if (!listener) return fail(listener.error());
      InstanceClaim claim;
      claim.lock.reset(new InstanceLock(std::move(*lock.value()), std::move(listener).value(), socket_path));
      return claim;
    }
    auto asked = ask_to_show(socket_path, deadline);
    if (asked) return InstanceClaim{};
    // The holder is still starting (no socket yet) or ending (socket gone, lock not yet).
    if (Clock::now() + kRetryPause >= deadline)
      return fail("another process runs this profile and does not answer (" + asked.error() + ")");
    std::this_thread::sleep_for(kRetryPause);
  }
}

}  // namespace nookling
