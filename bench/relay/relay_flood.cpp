// relay_flood: what hostile clients make the relay hold. Three runs against a relay of its own
// on loopback, each printing the relay's own figures:
//   churn   a paired client stops reading while the mailbox it is sent keeps changing (its
//           partner writes large drawings, it deletes them again): the bytes queued for it
//           and the process's peak memory;
//   idle    a crowd of connections that never log in, then a real login: how long it takes;
//   refuse  a flood of frames the relay refuses: how many log lines it writes.
//
//   relay_flood [--seconds 10] [--idle 2000] [--frames 20000]   (at most 120 s, 20,000, 1,000,000)
#include <sys/resource.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/relay/bench_relay.h"
#include "relay/client/large_drawing.h"
#include "relay/random_ids.h"
#include "relay/relay_log.h"

namespace nookling::relay::bench {
namespace {

using Steady = std::chrono::steady_clock;

double elapsed(Steady::time_point since) { return std::chrono::duration<double>(Steady::now() - since).count(); }

long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;  // kilobytes on Linux
}

double mib(std::size_t bytes) { return bytes / (1024.0 * 1024.0); }

int churn(double seconds) {
  ServerOptions options;
  options.connection.frames_per_second = 0;
  auto relay = BenchRelay::start(options);
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  auto writer = relay.value()->log_in("writer");
  auto idle = relay.value()->log_in("idle");
  if (!writer || !idle || !relay.value()->pair(*writer.value(), *idle.value()))
    return std::fprintf(stderr, "relay_flood: cannot pair the clients\n"), 1;
  const nlohmann::json drawing = large_drawing();
  std::vector<std::string> mailbox;
  int letters = 0, deletions = 0;
  std::size_t peak_queued = 0;
  auto started = Steady::now();
  while (elapsed(started) < seconds) {
    std::string id = random_uuid();
    auto sent = writer.value()->request({{"op", "action.send"}, {"id", id}, {"kind", "drawing"}, {"drawing", drawing}});
    writer.value()->set_aside().clear();
    if (ok(sent)) {
      ++letters;
      mailbox.push_back(id);
    } else if (!mailbox.empty()) {
      // Full: the idle side deletes the oldest without reading a thing, which pushes it the mailbox again.
      if (!idle.value()->send({{"op", "letter.delete"}, {"rid", random_uuid()}, {"id", mailbox.front()}})) break;
      mailbox.erase(mailbox.begin());
      ++deletions;
    }
    peak_queued = std::max(peak_queued, relay.value()->load().outboxes.queued_bytes);
  }
  ServerLoad load = relay.value()->load();
  std::printf("churn: %.0f s, %d letters of ~150 KB and %d deletions, each pushing the whole mailbox\n", seconds,
              letters, deletions);
  std::printf("  queued for the idle client  now %.1f MiB, peak %.1f MiB (outbox bound %.0f MiB)\n",
              mib(load.outboxes.queued_bytes), mib(std::max(peak_queued, load.outboxes.peak_outbox_bytes)),
              mib(options.connection.outbox_bytes));
  std::printf("  idle client still connected %s\n", load.connections == 2 ? "yes" : "no");
  std::printf("  peak memory of this process %ld MiB\n", peak_rss_mib());
  return 0;
}

int idle_crowd(int crowd) {
  auto relay = BenchRelay::start(ServerOptions{});
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  std::vector<std::unique_ptr<RelayClient>> idle;
  for (int i = 0; i < crowd; ++i)
    if (auto c = RelayClient::connect("127.0.0.1", relay.value()->port())) idle.push_back(std::move(c).value());
  auto started = Steady::now();
  auto client = relay.value()->log_in("late");
  double took = elapsed(started);
  ServerLoad load = relay.value()->load();
  std::printf("idle: %d connections that never log in, then one that does\n", crowd);
  std::printf("  the login %s in %.1f ms; %zu connections open, %zu waiting for a login\n",
              client ? "succeeded" : "failed", took * 1000, load.connections, load.waiting_for_login);
  return client ? 0 : 1;
}

int refusals(int frames) {
  ServerOptions options;
  options.connection.frames_per_second = 0;  // every frame reaches the refusal
  auto relay = BenchRelay::start(options);
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  auto client = relay.value()->log_in("flooder");
  if (!client) return std::fprintf(stderr, "relay_flood: %s\n", client.error().c_str()), 1;
  LogCounts before = log_counts();
  auto started = Steady::now();
  int answered = 0;
  for (int i = 0; i < frames; ++i) {
    if (!client.value()->send_text("{not json")) break;
    if (i % 64 == 63)  // read now and then, so the relay never has to drop the flooder
      for (; answered <= i; ++answered)
        if (!client.value()->receive()) break;
  }
  double took = elapsed(started);
  LogCounts after = log_counts();
  std::printf("refuse: %d malformed frames in %.1f s, %d answered\n", frames, took, answered);
  std::printf("  log lines written %llu, left out %llu\n",
              static_cast<unsigned long long>(after.written - before.written),
              static_cast<unsigned long long>(after.left_out - before.left_out));
  return 0;
}

}  // namespace
}  // namespace nookling::relay::bench

int main(int argc, char** argv) {
  using namespace nookling::relay::bench;
  double seconds = 10;
  int crowd = 2000, frames = 20000;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (flag == "--idle") crowd = std::atoi(argv[i + 1]);
    else if (flag == "--frames") frames = std::atoi(argv[i + 1]);
  }
  seconds = std::clamp(seconds, 0.1, 120.0);
  crowd = std::clamp(crowd, 1, 20000);
  frames = std::clamp(frames, 1, 1000000);
  nookling::relay::set_log_quiet(true);
  int status = churn(seconds);
  status |= idle_crowd(crowd);
  status |= refusals(frames);
  return status;
}
