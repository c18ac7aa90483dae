// relay_flood: what hostile clients make the relay hold. Three runs against a relay of its own
// on loopback, each printing the relay's own figures:
//   churn   a paired client stops reading while the mailbox it is sent keeps changing (its
//           partner writes large drawings, it deletes them again): the bytes queued for it
//           and the process's peak memory;
//   idle    a crowd of connections that never log in, then a real login: how long it takes;
//   refuse  a flood of frames the relay refuses: how many log lines it writes;
//   search  three couples, each partner with a standing search over a full chat of the longest
//           messages, both sending at the default rate: how long a bystander's `place.refresh`
//           takes against its time on an idle relay, and the write-ahead log's size under that
//           load and after a pause.
//
//   relay_flood [--seconds 10] [--idle 2000] [--frames 20000]   (at most 120 s, 20,000, 1,000,000)
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/bench_relay.h"
#include "relay/client/large_drawing.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/room/room_limits.h"
#include "relay/room/room_store.h"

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

struct Couple {
  std::unique_ptr<RelayClient> a, b;
  std::string pair, a_id, b_id;
};

Expected<Couple> make_couple(BenchRelay& relay, const std::string& name) {
  auto a = relay.log_in(name + "-a"), b = relay.log_in(name + "-b");
  if (!a || !b || !relay.pair(*a.value(), *b.value())) return fail("cannot pair " + name);
  Couple couple{std::move(a).value(), std::move(b).value(), "", "", ""};
  if (!ok(couple.a->request({{"op", "place.refresh"}}))) return fail("no state for " + name);
  for (const auto& message : couple.a->set_aside())
    if (message.value("type", "") == "state" && message.contains("paired")) {
      couple.pair = message["paired"]["id"];
      couple.b_id = message["paired"]["peerId"];
      couple.a_id = message["room"]["self"];
    }
  couple.a->set_aside().clear();
  if (couple.pair.empty()) return fail("no pairing in the state of " + name);
  return couple;
}

// A message of about the longest kind: 2,000 units of Chinese text, every fourth one a match.
std::string long_message(int n) {
  const std::string filler = "今天天气很好我们";
  std::string text = n % 4 == 0 ? "吃火锅" : "散步了";
  while (text.size() + filler.size() <= room::kMessageTextMax * 3) text += filler;  // three bytes a unit
  return text;
}

// Milliseconds each of `count` place.refresh round trips took, one at a time with a pause.
std::vector<double> refresh_times(RelayClient& client, int count, double seconds) {
  std::vector<double> times;
  auto started = Steady::now();
  for (int i = 0; i < count && (seconds <= 0 || elapsed(started) < seconds); ++i) {
    auto sent = Steady::now();
    if (!ok(client.request({{"op", "place.refresh"}}))) break;
    times.push_back(elapsed(sent) * 1000);
    client.set_aside().clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  std::sort(times.begin(), times.end());
  return times;
}

double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

int standing_searches(double seconds) {
  constexpr int kCouples = 3;
  constexpr double kRate = ConnectionLimits{}.frames_per_second;
  ServerOptions options;
  options.connection.frames_per_second = 0;  // the senders keep to the default rate themselves
  auto relay = BenchRelay::start(options);
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  auto bystanders = make_couple(*relay.value(), "bystander");
  if (!bystanders) return std::fprintf(stderr, "relay_flood: %s\n", bystanders.error().c_str()), 1;
  std::vector<Couple> couples;
  RoomStore store(relay.value()->storage().database());
  for (int c = 0; c < kCouples; ++c) {
    auto couple = make_couple(*relay.value(), "searcher" + std::to_string(c));
    if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
    // A full chat, written straight into the storage.
    Status filled = in_transaction(relay.value()->storage().database(), [&]() -> Status {
      for (int i = 0; i < room::kChatKept; ++i)
        if (auto added = store.add_message(couple.value().pair, {random_uuid(), i % 2 ? couple.value().a_id : couple.value().b_id,
                                                                 long_message(i), i + 1, {}});
            !added)
          return added;
      return {};
    });
    if (!filled) return std::fprintf(stderr, "relay_flood: %s\n", filled.error().c_str()), 1;
    couples.push_back(std::move(couple).value());
  }
  std::vector<double> idle = refresh_times(*bystanders.value().a, 100, 0);

  // Setting a search is when it looks through the chat, once.
  std::vector<double> setting;
  for (auto& couple : couples)
    for (RelayClient* person : {couple.a.get(), couple.b.get()}) {
      auto asked = Steady::now();
      if (!ok(person->request({{"op", "chat.search"}, {"query", "火锅"}})))
        return std::fprintf(stderr, "relay_flood: chat.search failed\n"), 1;
      setting.push_back(elapsed(asked) * 1000);
      person->set_aside().clear();
    }
  std::sort(setting.begin(), setting.end());
  std::atomic<bool> stop{false};
  std::atomic<int> sent{0};
  std::vector<std::thread> senders;
  for (auto& couple : couples)
    for (RelayClient* person : {couple.a.get(), couple.b.get()})
      senders.emplace_back([&, person] {
        auto next = Steady::now();
        for (int n = 0; !stop; ++n) {
          if (ok(person->request({{"op", "chat.send"}, {"id", random_uuid()}, {"text", long_message(n)}}))) ++sent;
          person->set_aside().clear();
          next += std::chrono::microseconds(static_cast<long>(1e6 / kRate));
          std::this_thread::sleep_until(next);
        }
      });
  double cpu_before = relay.value()->loop_cpu_seconds();
  auto load_started = Steady::now();
  std::vector<double> loaded = refresh_times(*bystanders.value().a, 1 << 30, seconds);
  double load_seconds = elapsed(load_started);
  double busy = (relay.value()->loop_cpu_seconds() - cpu_before) / load_seconds;
  std::uintmax_t log_under_load = relay.value()->log_file_bytes();
  stop = true;
  for (auto& sender : senders) sender.join();
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));  // quiet: two checkpoints and more
  std::uintmax_t log_after_pause = relay.value()->log_file_bytes();

  double base = percentile(idle, 0.5), median = percentile(loaded, 0.5);
  std::printf("search: %d couples, each partner searching a chat of %lld messages of 2,000 characters and "
              "sending such a message %.0f times a second\n",
              kCouples, static_cast<long long>(room::kChatKept), kRate);
  std::printf("  chat.search set        median %.1f ms, slowest %.1f ms (the one look through the chat)\n",
              percentile(setting, 0.5), setting.back());
  std::printf("  chat.send answered     %.0f a second; the event loop busy %.0f %% of the time\n",
              sent / load_seconds, busy * 100);
  std::printf("  bystander place.refresh idle relay  median %.1f ms, p90 %.1f ms (%zu)\n", base,
              percentile(idle, 0.9), idle.size());
  std::printf("  bystander place.refresh under load  median %.1f ms, p90 %.1f ms (%zu): %.1fx the idle median "
              "(bound 2x)\n",
              median, percentile(loaded, 0.9), loaded.size(), base > 0 ? median / base : 0);
  std::printf("  write-ahead log  %.1f MiB at the end of the load, %.1f MiB after 2.5 s of quiet (bound %.0f MiB)\n",
              mib(log_under_load), mib(log_after_pause), mib(kLogFileLimit));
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
  status |= standing_searches(seconds);
  return status;
}
