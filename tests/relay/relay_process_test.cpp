// The nookling-relay program itself: one command starts it, a signal stops it cleanly.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <regex>
#include <thread>

#include "relay/client/relay_client.h"
#include "relay_fixture.h"

extern char** environ;

namespace nookling::relay {
namespace {

// Runs the program with its standard error on a pipe; returns the child's pid.
pid_t spawn_relay(const std::vector<std::string>& args, int& stderr_fd) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
  posix_spawn_file_actions_addclose(&actions, fds[0]);
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  pid_t pid = -1;
  if (posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid = -1;
  posix_spawn_file_actions_destroy(&actions);
  close(fds[1]);
  stderr_fd = fds[0];
  return pid;
}

// Reads standard error until the "listening" line names the port (10 s at most).
int read_port(int fd) {
  std::string text;
  std::regex listening(R"(listening on ws://127\.0\.0\.1:(\d+)/ws)");
  auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
  fcntl(fd, F_SETFL, O_NONBLOCK);
  while (std::chrono::steady_clock::now() < deadline) {
    char chunk[256];
    ssize_t n = read(fd, chunk, sizeof chunk);
    if (n > 0) text.append(chunk, static_cast<std::size_t>(n));
    std::smatch match;
    if (std::regex_search(text, match, listening)) return std::stoi(match[1]);
    if (n == 0) break;
    if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return -1;
}

int wait_exit(pid_t pid) {
  for (int i = 0; i < 1000; ++i) {  // up to 10 s
    int status = 0;
    if (waitpid(pid, &status, WNOHANG) == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  kill(pid, SIGKILL);
  waitpid(pid, nullptr, 0);
  return -1;
}

TEST(RelayProgram, ServesUntilSignalledAndExitsCleanly) {
  std::string dir = testing::make_temp_dir() + "/data";  // a directory the program creates
  int err = -1;
  pid_t pid = spawn_relay({NOOKLING_RELAY_PROGRAM, "--data", dir, "--port", "0"}, err);
  ASSERT_GT(pid, 0);
  int port = read_port(err);
  ASSERT_GT(port, 0);

  auto client = RelayClient::connect("127.0.0.1", static_cast<unsigned short>(port));
  ASSERT_TRUE(client) << client.error();
  EXPECT_TRUE(client.value()->challenge());
  EXPECT_TRUE(std::filesystem::exists(dir + "/relay.sqlite3"));

  kill(pid, SIGTERM);
  EXPECT_TRUE(client.value()->closed_by_server());
  EXPECT_EQ(wait_exit(pid), 0);
  close(err);
  std::filesystem::remove_all(std::filesystem::path(dir).parent_path());
}

TEST(RelayProgram, RefusesToStartWithoutADataDirectory) {
  int err = -1;
  pid_t pid = spawn_relay({NOOKLING_RELAY_PROGRAM, "--port", "0"}, err);
  ASSERT_GT(pid, 0);
  EXPECT_EQ(wait_exit(pid), 1);
  close(err);
}

}  // namespace
}  // namespace nookling::relay
