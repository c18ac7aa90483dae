/*
 * Restarts the program in the same process: launch_arguments recovers the arguments it was started
 * with, restart_program picks the file to run, and exec_program replaces the process image.
 */
#include "src/update/process_restart.h"

#include <linux/close_range.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

#include "src/update/user_install.h"

namespace nookling::update {

std::vector<std::string> launch_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  const std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> arguments;
  std::size_t start = 0;
  while (start < all.size()) {
    // Arguments end in a NUL, so an empty one is kept: "p\0\0b\0" gives p, "" and b.
    const auto end = all.find('\0', start);
    arguments.push_back(all.substr(start, end == std::string::npos ? std::string::npos : end - start));
    if (end == std::string::npos) break;
    start = end + 1;
  }
  if (!arguments.empty()) arguments.erase(arguments.begin());  // the program name
  return arguments;
}

std::filesystem::path restart_program(const std::filesystem::path& install_root) {
  const auto running = running_executable();
  if (runs_from_user_install(install_root, running)) return installed_program(install_root);
  // /proc/self/exe leads to the running binary even when its path is not known.
  return running.empty() ? std::filesystem::path("/proc/self/exe") : running;
}

Status exec_program(const std::filesystem::path& program, const std::vector<std::string>& arguments) {
  std::vector<std::string> all{program.string()};
  all.insert(all.end(), arguments.begin(), arguments.end());
  std::vector<char*> argv;
  // The pointers refer into `all`, so it must be complete before this and untouched until execv.
  for (auto& argument : all) argv.push_back(argument.data());
  argv.push_back(nullptr);
  // Mark every inherited descriptor close-on-exec, so the new program starts with only the
  // standard three.
  ::syscall(SYS_close_range, 3U, ~0U, CLOSE_RANGE_CLOEXEC);
  ::execv(program.c_str(), argv.data());
  // Reached only when execv failed, since on success it does not return.
  return fail(std::strerror(errno));
}

}  // namespace nookling::update
