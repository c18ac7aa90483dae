#pragma once
// What the relay benchmarks share: a relay on a free loopback port with a throw-away data
// directory, run on its own thread, and clients provisioned, logged in and paired through the
// protocol.
#include <boost/asio/io_context.hpp>

#include <atomic>
#include <memory>
#include <string>
#include <thread>

#include <sys/types.h>

#include "relay/client/relay_client.h"
#include "relay/server/server.h"
#include "src/access/memory_credential_store.h"

namespace nookling::relay::bench {

class BenchRelay {
 public:
  // `options` with its port and data directory chosen here.
  static Expected<std::unique_ptr<BenchRelay>> start(ServerOptions options);
  ~BenchRelay();  // stops the relay and removes its directory

  unsigned short port() const { return server_->port(); }
  // Logs a client in as `profile`'s device, provisioning the device the first time.
  Expected<std::unique_ptr<RelayClient>> log_in(const std::string& profile);
  // Pairs two logged-in clients; what they were sent meanwhile is put aside and dropped.
  Status pair(RelayClient& owner, RelayClient& asker);
  // The relay's own count of what it holds, taken on its thread.
  ServerLoad load();
  // A connection of its own to the relay's storage, for filling it fast.
  Storage& storage() { return *storage_; }
  // The size of the relay's write-ahead log file now.
  std::uintmax_t log_file_bytes() const;
  // Processor time the relay's event-loop thread has used so far: unlike the elapsed time, it
  // does not grow when other programs share the machine.
  double loop_cpu_seconds() const;
  // The same split into the time in the relay's own code and in the kernel (socket writes and
  // reads, which on loopback include waking the clients), in clock ticks' resolution.
  struct CpuSplit {
    double user = 0, system = 0;
  };
  CpuSplit loop_cpu_split() const;

 private:
  BenchRelay() = default;

  std::string dir_;
  boost::asio::io_context io_{1};
  std::unique_ptr<Server> server_;
  std::unique_ptr<Storage> storage_;
  access::MemoryCredentialStore store_;
  std::thread loop_;
  std::atomic<pid_t> loop_tid_{0};
};

bool ok(const Expected<nlohmann::json>& answer);

}  // namespace nookling::relay::bench
