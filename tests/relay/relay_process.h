#pragma once
// The nookling-relay program run as a child process: started with its arguments, its port read
// from the "listening" line on standard error, stopped with a signal of the test's choosing.
#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <regex>
#include <string>
#include <thread>
#include <vector>

extern char** environ;

namespace nookling::relay::testing {

class RelayProcess {
 public:
  explicit RelayProcess(const std::vector<std::string>& args) {
    int fds[2];
    if (pipe(fds) != 0) return;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, fds[1], STDERR_FILENO);
    posix_spawn_file_actions_addclose(&actions, fds[0]);
    std::vector<char*> argv;
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    if (posix_spawn(&pid_, argv[0], &actions, nullptr, argv.data(), environ) != 0) pid_ = -1;
    posix_spawn_file_actions_destroy(&actions);
    close(fds[1]);
    stderr_fd_ = fds[0];
  }
  RelayProcess(const RelayProcess&) = delete;
  RelayProcess& operator=(const RelayProcess&) = delete;
  ~RelayProcess() {
    if (pid_ > 0) stop(SIGKILL);
    if (stderr_fd_ >= 0) close(stderr_fd_);
  }

  pid_t pid() const { return pid_; }

  // Reads standard error until the "listening" line names the port (10 s at most); -1 if not.
  int port() {
    std::regex listening(R"(listening on ws://127\.0\.0\.1:(\d+)/ws)");
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    fcntl(stderr_fd_, F_SETFL, O_NONBLOCK);
    while (std::chrono::steady_clock::now() < deadline) {
      char chunk[256];
      ssize_t n = read(stderr_fd_, chunk, sizeof chunk);
      if (n > 0) text_.append(chunk, static_cast<std::size_t>(n));
      std::smatch match;
      if (std::regex_search(text_, match, listening)) return std::stoi(match[1]);
      if (n == 0) break;
      if (n < 0) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return -1;
  }

  // The exit status (128 + the signal for a killed program); -1 when it did not end in 10 s.
  int wait_exit() {
    for (int i = 0; i < 1000 && pid_ > 0; ++i) {
      int status = 0;
      if (waitpid(pid_, &status, WNOHANG) == pid_) {
        pid_ = -1;
        return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
      }
      std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    if (pid_ > 0) stop(SIGKILL);
    return -1;
  }

  // Sends the signal and reaps the program.
  int stop(int signal_number) {
    if (pid_ <= 0) return -1;
    kill(pid_, signal_number);
    if (signal_number == SIGKILL) {
      int status = 0;
      waitpid(pid_, &status, 0);
      pid_ = -1;
      return 128 + SIGKILL;
    }
    return wait_exit();
  }

 private:
  pid_t pid_ = -1;
  int stderr_fd_ = -1;
  std::string text_;
};

}  // namespace nookling::relay::testing
