// relay_load: starts a relay on a free loopback port with a throw-away data directory, pairs
// N couples of clients through the protocol, lets one side of each couple send instant
// actions as fast as the service answers, and prints the throughput and the latency from
// sending to the partner's `action.received`.
// With --letters the senders send notes instead, which the relay answers "stored" only once
// they are committed to its file; the partner takes each from the mailbox it is pushed
// (`letters.sync`) and deletes it there, as a reader clears the inbox, so the mailbox never
// fills. The latency then runs from sending to the partner's first `letters.sync` that lists it.
//
//   relay_load [--pairs 8] [--actions 200] [--letters]   (at most 64 pairs, 5,000 actions each, 60 s)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "bench/relay/bench_relay.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"

namespace {

using namespace nookling::relay;
using nookling::relay::bench::BenchRelay;
using nookling::relay::bench::ok;
using nlohmann::json;
using Steady = std::chrono::steady_clock;

constexpr int kMaxPairs = 64;
constexpr int kMaxActions = 5000;
constexpr auto kTimeLimit = std::chrono::seconds(60);

std::int64_t micros(Steady::time_point t) {
  return std::chrono::duration_cast<std::chrono::microseconds>(t.time_since_epoch()).count();
}

struct Couple {
  std::unique_ptr<RelayClient> sender, receiver;
  std::vector<std::string> ids;
  std::unordered_map<std::string, std::size_t> index;
  std::vector<std::atomic<std::int64_t>> sent_at, received_at;
  explicit Couple(int actions) : sent_at(actions), received_at(actions) {}
};

constexpr const char* kLetterText = "晚安，明天见。";

// The partner's side of the letters run: each letter is counted when a `letters.sync` first
// lists it and is then deleted from the mailbox; the deletions' answers are not waited for.
void take_letters(Couple& couple, Steady::time_point deadline) {
  std::vector<bool> taken(couple.ids.size(), false);
  std::size_t got = 0;
  std::uint64_t rid = 0;
  while (got < couple.ids.size() && Steady::now() < deadline) {
    auto message = couple.receiver->expect("letters.sync");
    if (!message) break;
    const auto at = micros(Steady::now());
    for (const auto& letter : message.value().value("actions", json::array())) {
      auto it = couple.index.find(letter.value("id", ""));
      if (it == couple.index.end() || taken[it->second]) continue;
      taken[it->second] = true;
      couple.received_at[it->second] = at;
      ++got;
      (void)couple.receiver->send({{"op", "letter.delete"}, {"rid", "d" + std::to_string(++rid)}, {"id", it->first}});
    }
    couple.receiver->set_aside().clear();
  }
}

int fail_with(const std::string& what) {
  std::fprintf(stderr, "relay_load: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 8, actions = 200;
  bool letters = false;
  for (int i = 1; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--letters") letters = true;
    else if (flag == "--pairs" && i + 1 < argc) pairs = std::atoi(argv[++i]);
    else if (flag == "--actions" && i + 1 < argc) actions = std::atoi(argv[++i]);
    else return fail_with("unknown option " + flag + " (usage: relay_load [--pairs N] [--actions M] [--letters])");
  }
  pairs = std::clamp(pairs, 1, kMaxPairs);
  actions = std::clamp(actions, 1, kMaxActions);
  set_log_quiet(true);

  ServerOptions options;
  options.connection.frames_per_second = 0;  // the benchmark measures the service, not its brakes
  auto relay = BenchRelay::start(options);
  if (!relay) return fail_with(relay.error());

  int status = 0;
  {
    std::vector<std::unique_ptr<Couple>> couples;
    for (int p = 0; p < pairs && status == 0; ++p) {
      auto couple = std::make_unique<Couple>(actions);
      auto sender = relay.value()->log_in("a" + std::to_string(p));
      auto receiver = relay.value()->log_in("b" + std::to_string(p));
      if (!sender || !receiver) {
        status = fail_with("cannot provision and log in the clients");
        break;
      }
      couple->sender = std::move(sender).value();
      couple->receiver = std::move(receiver).value();
      if (auto paired = relay.value()->pair(*couple->sender, *couple->receiver); !paired) {
        status = fail_with(paired.error());
        break;
      }
      for (int a = 0; a < actions; ++a) {
        couple->ids.push_back(random_uuid());
        couple->index[couple->ids.back()] = static_cast<std::size_t>(a);
      }
      couples.push_back(std::move(couple));
    }

    if (status == 0) {
      auto deadline = Steady::now() + kTimeLimit;
      std::atomic<int> refused{0};
      auto started = Steady::now();
      double cpu_before = relay.value()->loop_cpu_seconds();
      auto split_before = relay.value()->loop_cpu_split();
      std::vector<std::thread> threads;
      for (auto& c : couples) {
        Couple* couple = c.get();
        threads.emplace_back([couple, deadline, letters, &refused] {
          for (std::size_t i = 0; i < couple->ids.size() && Steady::now() < deadline; ++i) {
            json request = {{"op", "action.send"}, {"id", couple->ids[i]}, {"kind", letters ? "note" : "pat"}};
            if (letters) request["text"] = kLetterText;
            couple->sent_at[i] = micros(Steady::now());
            auto answer = couple->sender->request(std::move(request));
            if (!ok(answer) && refused++ == 0)
              std::fprintf(stderr, "relay_load: first refusal: %s\n",
                           answer ? answer.value().dump().c_str() : answer.error().c_str());
            couple->sender->set_aside().clear();
          }
        });
        if (letters) {
          threads.emplace_back([couple, deadline] { take_letters(*couple, deadline); });
          continue;
        }
        threads.emplace_back([couple, deadline] {
          std::size_t got = 0;
          while (got < couple->ids.size() && Steady::now() < deadline) {
            auto message = couple->receiver->expect("action.received");
            if (!message) break;
            auto it = couple->index.find(message.value()["action"].value("id", ""));
            if (it == couple->index.end()) continue;
            couple->received_at[it->second] = micros(Steady::now());
            ++got;
            couple->receiver->set_aside().clear();
          }
        });
      }
      for (auto& t : threads) t.join();
      double seconds = std::chrono::duration<double>(Steady::now() - started).count();
      double cpu = relay.value()->loop_cpu_seconds() - cpu_before;
      auto split = relay.value()->loop_cpu_split();

      std::vector<double> latencies;
      for (auto& c : couples)
        for (int i = 0; i < actions; ++i)
          if (c->received_at[i] && c->sent_at[i]) latencies.push_back((c->received_at[i] - c->sent_at[i]) / 1000.0);
      std::sort(latencies.begin(), latencies.end());
      auto percentile = [&](double q) {
        return latencies.empty() ? 0.0 : latencies[std::min(latencies.size() - 1, static_cast<std::size_t>(q * latencies.size()))];
      };
      std::printf("relay load: %d paired clients (%d senders), %d %s each, loopback\n", pairs * 2, pairs, actions,
                  letters ? "letters (stored, then deleted by the partner)" : "instant actions");
      std::printf("  delivered   %zu of %d (%d refused)\n", latencies.size(), pairs * actions, refused.load());
      std::printf("  elapsed     %.3f s\n", seconds);
      const char* unit = letters ? "letter" : "action";
      std::printf("  throughput  %.0f %ss/s\n", latencies.size() / seconds, unit);
      std::printf("  latency     p50 %.3f ms   p99 %.3f ms   max %.3f ms  (send to partner's %s)\n", percentile(0.50),
                  percentile(0.99), latencies.empty() ? 0.0 : latencies.back(),
                  letters ? "letters.sync" : "action.received");
      // The relay's one thread is the bottleneck: its processor time per action bounds what
      // one core can carry, however busy the machine is with the clients and everything else.
      if (!latencies.empty())
        std::printf("  relay cpu   %.1f us per %s on its event-loop thread (one core: at most %.0f %ss/s)\n",
                    cpu * 1e6 / latencies.size(), unit, cpu > 0 ? latencies.size() / cpu : 0.0, unit);
      if (!latencies.empty())
        std::printf("              %.1f us in the relay's code, %.1f us in the kernel\n",
                    (split.user - split_before.user) * 1e6 / latencies.size(),
                    (split.system - split_before.system) * 1e6 / latencies.size());
      if (latencies.size() != static_cast<std::size_t>(pairs * actions)) status = 1;
    }
    couples.clear();
  }
  return status;
}
