/*
 * Runs a real relay inside the benchmark's own process and supplies logged-in, paired clients and
 * load figures. start() makes a temporary directory, the server and a second storage connection to
 * the same data, then gives io_ to a thread of its own; from there clients reach the relay over
 * loopback. log_in() provisions new devices straight through storage_ and keeps their credentials
 * in store_, where later logins find them. The CPU and log-size figures come from the kernel and
 * the file system, while load() is computed on the relay's thread.
 */
#include "bench/relay/bench_relay.h"

#include <boost/asio/post.hpp>

#include <pthread.h>
#include <time.h>

#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <future>

#include "relay/features.h"
#include "relay/provisioning.h"
#include "src/access/device_record.h"

namespace nookling::relay::bench {

using nlohmann::json;

bool ok(const Expected<json>& answer) { return answer && answer.value().value("ok", false); }

Expected<std::unique_ptr<BenchRelay>> BenchRelay::start(ServerOptions options) {
  // Owned from the first line on, so each early return below runs the destructor, which copes with
  // a half-built relay and removes whatever directory was made.
  std::unique_ptr<BenchRelay> relay(new BenchRelay());
  std::string pattern = (std::filesystem::temp_directory_path() / "nookling-relay-bench-XXXXXX").string();
  // mkdtemp replaces the X's in place, so pattern holds the real name only after this. dir_ is set
  // after it succeeds, and a failure leaves the destructor nothing to remove.
  if (!mkdtemp(pattern.data())) return fail("cannot make a data directory");
  relay->dir_ = pattern;
  options.port = 0;
  options.data_dir = relay->dir_;
  auto server = Server::create(relay->io_, options);
  if (!server) return fail(server.error());
  relay->server_ = std::move(server).value();
  auto storage = open_storage(relay->dir_);
  if (!storage) return fail(storage.error());
  relay->storage_ = std::move(storage).value();
  // Comes before the loop thread starts, because io_.run() returns as soon as it finds no work.
  relay->server_->start();
  relay->loop_ = std::thread([r = relay.get()] {
    // Named, so a profiler can tell the relay's event loop from the benchmark's clients.
    pthread_setname_np(pthread_self(), "relay-loop");
    r->loop_tid_ = gettid();
    r->io_.run();
  });
  return relay;
}

BenchRelay::~BenchRelay() {
  // Order matters: stopping the server lets run() return, the join waits for that, and the files
  // go only once the relay's thread is done with them.
  if (server_) server_->stop();
  if (loop_.joinable()) loop_.join();
  std::error_code ec;
  if (!dir_.empty()) std::filesystem::remove_all(dir_, ec);
}

Expected<std::unique_ptr<RelayClient>> BenchRelay::log_in(const std::string& profile) {
  const std::string address = "http://127.0.0.1:" + std::to_string(port());
  auto entry = access::device_credential_entry(address, profile);
  auto record = access::load_device_record(store_, address, profile);
  if (!record || record.value().empty()) {  // a new profile: provisioned once, later logins reuse its record
    if (auto device = provision_device(*storage_, store_, entry, {profile, false}); !device) return fail(device.error());
    record = access::load_device_record(store_, address, profile);
  }
  if (!record) return fail(record.error());
  auto client = RelayClient::connect("127.0.0.1", port());
  if (!client) return fail(client.error());
  if (!ok(client.value()->login(record.value()))) return fail("the login was refused");
  return client;
}

Status BenchRelay::pair(RelayClient& owner, RelayClient& asker) {
  if (!ok(owner.request({{"op", "pair.create"}}))) return fail("pair.create failed");
  json code;
  // Messages without the wanted field are skipped until one carries it. The wait for a pending
  // request below works the same way.
  while (!code.contains("code")) {
    auto next = owner.expect("pair.code");
    if (!next) return fail("no pairing code");
    code = next.value();
  }
  if (!ok(asker.request({{"op", "pair.request"}, {"code", code["code"]}}))) return fail("pair.request failed");
  json pending;
  while (!pending.contains("request")) {
    auto next = owner.expect("pair.pending");
    if (!next) return fail("no pairing request");
    pending = next.value();
  }
  if (!ok(owner.request({{"op", "pair.confirm"}, {"requestId", pending["request"]["id"]}})))
    return fail("pair.confirm failed");
  owner.set_aside().clear();
  asker.set_aside().clear();
  return {};
}

double BenchRelay::loop_cpu_seconds() const {
  clockid_t clock;
  timespec used{};
  if (pthread_getcpuclockid(const_cast<std::thread&>(loop_).native_handle(), &clock) != 0 ||
      clock_gettime(clock, &used) != 0)
    return 0;
  return static_cast<double>(used.tv_sec) + static_cast<double>(used.tv_nsec) / 1e9;
}

BenchRelay::CpuSplit BenchRelay::loop_cpu_split() const {
  std::ifstream stat("/proc/self/task/" + std::to_string(loop_tid_.load()) + "/stat");
  std::string line;
  if (!std::getline(stat, line)) return {};
  // Fields after the name, which is in parentheses and may hold spaces: utime and stime are
  // the 12th and 13th of them.
  std::istringstream rest(line.substr(line.rfind(')') + 2));
  std::string field;
  double ticks = static_cast<double>(sysconf(_SC_CLK_TCK));
  CpuSplit split;
  // Ticks become seconds: 250 ticks at 100 a second give 2.5 s. A line that ends early leaves the
  // remaining figures at 0.
  for (int i = 1; i <= 13 && rest >> field; ++i) {
    if (i == 12) split.user = std::stod(field) / ticks;
    if (i == 13) split.system = std::stod(field) / ticks;
  }
  return split;
}

std::uintmax_t BenchRelay::log_file_bytes() const {
  std::error_code ec;
  auto bytes = std::filesystem::file_size(Storage::file_in(dir_) + "-wal", ec);
  return ec ? 0 : bytes;
}

// Blocks until the relay's thread has run the posted call, so that thread must be running and must
// not call this itself: it would wait for its own work. The wait also keeps the by-reference
// capture valid.
ServerLoad BenchRelay::load() {
  std::promise<ServerLoad> taken;
  boost::asio::post(io_, [&] { taken.set_value(server_->load()); });
  return taken.get_future().get();
}

}  // namespace nookling::relay::bench
