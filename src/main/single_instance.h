#pragma once
// One running process per profile. A start takes an exclusive lock, named by the profile, in the
// program's runtime folder before it writes anything, and listens on a socket beside it. A later start of the same
// profile finds the lock taken, asks the running process to show itself, and ends: as a desktop
// application does when it is launched again. The lock goes with the process, however it ends.
#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "base/expected.h"
#include "base/file_descriptor.h"

namespace nookling {

struct InstanceClaim;

// This process holds the profile's lock; it releases it when destroyed.
class InstanceLock {
 public:
  InstanceLock(const InstanceLock&) = delete;
  InstanceLock& operator=(const InstanceLock&) = delete;
  // Stops answering, removes the socket and releases the lock.
  ~InstanceLock();

  // Answers each later start from now on by calling `show` on a thread of its own (it must
  // hand the work to the main loop), then confirming to that start. Called once. Starts that
  // came earlier wait in the socket's queue until then.
  Status serve(std::function<void()> show);
  // Stops answering (later starts wait in the queue, then find the lock free once this process
  // has ended); the lock stays held.
  void stop_serving();

 private:
  friend Expected<InstanceClaim> claim_instance(const std::filesystem::path&, const std::string&,
                                                std::chrono::milliseconds);
  InstanceLock(FileDescriptor lock, FileDescriptor listener, std::filesystem::path socket_path);
  void answer_starts();

  FileDescriptor lock_;
  FileDescriptor listener_;
  FileDescriptor wake_read_;   // the server thread's signal to end
  FileDescriptor wake_write_;
  std::filesystem::path socket_path_;
  std::function<void()> show_;
  std::thread server_;
};

// What a start found in the profile's runtime folder.
struct InstanceClaim {
  // Set: this process is the profile's one instance. Empty: the running instance has shown
  // itself at this start's request, and this start is to end.
  std::unique_ptr<InstanceLock> lock;
};

// Takes the lock of `profile` in `folder` (made, private to the user, when missing): the files
// "<profile>.lock" and "<profile>.socket". Or asks the process that holds it to show itself;
// while that process is still starting, or ending, this waits and tries again for up to
// `patience`. Fails when the folder cannot be used or the holder does not answer in time.
Expected<InstanceClaim> claim_instance(const std::filesystem::path& folder, const std::string& profile,
                                       std::chrono::milliseconds patience);

}  // namespace nookling
