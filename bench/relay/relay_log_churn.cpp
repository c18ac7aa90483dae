// relay_log_churn: the write-ahead log's size while the relay never rests. One couple churns a
// full mailbox (one partner sends a drawing of ~150 KB, the other deletes the oldest, 20 a second
// each, every change pushing the whole mailbox) while other couples chat at the default rate
// with the longest messages, and a bystander asks for its state every 100 ms. Prints the log's
// peak and final size against its bound, and the bystander's round trips.
//
//   relay_log_churn [--seconds 60] [--couples 4]   (at most 600 s, 16 couples)
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "bench/relay/bench_relay.h"
#include "relay/client/large_drawing.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_log.h"
#include "relay/room/room_limits.h"
#include "relay/storage/checkpointer.h"

namespace nookling::relay::bench {
namespace {

using Steady = std::chrono::steady_clock;
constexpr double kRate = ConnectionLimits{}.frames_per_second;
constexpr auto kTick = std::chrono::microseconds(static_cast<long>(1e6 / kRate));

double mib(std::uintmax_t bytes) { return static_cast<double>(bytes) / (1024.0 * 1024.0); }

struct Couple {
  std::unique_ptr<RelayClient> a, b;
};

Expected<Couple> make_couple(BenchRelay& relay, const std::string& name) {
  auto a = relay.log_in(name + "-a"), b = relay.log_in(name + "-b");
  if (!a || !b || !relay.pair(*a.value(), *b.value())) return fail("cannot pair " + name);
  return Couple{std::move(a).value(), std::move(b).value()};
}

std::string long_message() {
  std::string text;
  while (text.size() + 3 <= room::kMessageTextMax * 3) text += "好";  // three bytes a unit
  return text;
}

// Runs `step` at the default rate until `stop`.
std::thread paced(std::atomic<bool>& stop, std::function<void()> step) {
  return std::thread([&stop, step = std::move(step)] {
    for (auto next = Steady::now(); !stop; std::this_thread::sleep_until(next)) {
      step();
      next = std::max(next + kTick, Steady::now());  // a late step is not made up with a burst
    }
  });
}

int run(double seconds, int chatting) {
  ServerOptions options;
  options.connection.frames_per_second = 0;  // the clients keep to the default rate themselves
  auto relay = BenchRelay::start(options);
  if (!relay) return std::fprintf(stderr, "relay_log_churn: %s\n", relay.error().c_str()), 1;
  auto churners = make_couple(*relay.value(), "churn");
  auto bystanders = make_couple(*relay.value(), "bystander");
  if (!churners || !bystanders) return std::fprintf(stderr, "relay_log_churn: cannot pair\n"), 1;
  std::vector<Couple> couples;
  for (int c = 0; c < chatting; ++c) {
    auto couple = make_couple(*relay.value(), "chat" + std::to_string(c));
    if (!couple) return std::fprintf(stderr, "relay_log_churn: %s\n", couple.error().c_str()), 1;
    couples.push_back(std::move(couple).value());
  }
  // The sender waits for each answer; the owner, like a client busy elsewhere, sends its
  // deletions without reading the mailboxes it is pushed (a newer one replaces a waiting one).
  RelayClient& sender = *churners.value().a;
  RelayClient& owner = *churners.value().b;
  const nlohmann::json drawing = large_drawing();
  std::mutex mailbox_mutex;
  std::deque<std::string> mailbox;
  auto send_drawing = [&] {
    std::string id = random_uuid();
    bool stored = ok(sender.request({{"op", "action.send"}, {"id", id}, {"kind", "drawing"}, {"drawing", drawing}}));
    sender.set_aside().clear();
    std::lock_guard lock(mailbox_mutex);
    if (stored) mailbox.push_back(id);
    return stored;
  };
  while (send_drawing()) {
  }
  const std::size_t full = mailbox.size();

  std::atomic<bool> stop{false};
  std::atomic<int> letters{0}, deletions{0}, chats{0};
  std::vector<std::thread> threads;
  threads.push_back(paced(stop, [&] {
    if (send_drawing()) ++letters;
  }));
  threads.push_back(paced(stop, [&] {
    std::string id;
    {
      std::lock_guard lock(mailbox_mutex);
      if (mailbox.empty()) return;
      id = mailbox.front();
      mailbox.pop_front();
    }
    if (owner.send({{"op", "letter.delete"}, {"rid", random_uuid()}, {"id", id}})) ++deletions;
  }));
  const std::string text = long_message();
  for (auto& couple : couples)
    for (RelayClient* person : {couple.a.get(), couple.b.get()})
      threads.push_back(paced(stop, [&, person] {
        if (ok(person->request({{"op", "chat.send"}, {"id", random_uuid()}, {"text", text}}))) ++chats;
        person->set_aside().clear();
      }));
  std::uintmax_t peak = 0;
  std::vector<double> waits;
  auto started = Steady::now();
  auto next_refresh = started;
  while (Steady::now() - started < std::chrono::duration<double>(seconds)) {
    peak = std::max(peak, relay.value()->log_file_bytes());
    if (Steady::now() >= next_refresh) {
      auto asked = Steady::now();
      if (ok(bystanders.value().a->request({{"op", "place.refresh"}})))
        waits.push_back(std::chrono::duration<double, std::milli>(Steady::now() - asked).count());
      bystanders.value().a->set_aside().clear();
      next_refresh = asked + std::chrono::milliseconds(100);
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  const std::uintmax_t at_end = relay.value()->log_file_bytes();
  stop = true;
  for (auto& thread : threads) thread.join();
  std::sort(waits.begin(), waits.end());
  auto percentile = [&](double p) {
    return waits.empty() ? 0.0 : waits[std::min(waits.size() - 1, static_cast<std::size_t>(p * waits.size()))];
  };
  std::printf("log churn: %.0f s; a mailbox of %zu drawings churned (%d sent, %d deleted), %d couples chatting "
              "(%d messages of 2,000 characters)\n",
              seconds, full, letters.load(), deletions.load(), chatting, chats.load());
  std::printf("  write-ahead log  peak %.1f MiB, at the end %.1f MiB (emptied past %.0f MiB)\n", mib(peak),
              mib(at_end), mib(kLogFileLimit));
  std::printf("  bystander place.refresh  p50 %.1f ms, p95 %.1f ms, max %.1f ms (%zu)\n", percentile(0.5),
              percentile(0.95), waits.empty() ? 0.0 : waits.back(), waits.size());
  return 0;
}

}  // namespace
}  // namespace nookling::relay::bench

int main(int argc, char** argv) {
  double seconds = 60;
  int couples = 4;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (flag == "--couples") couples = std::atoi(argv[i + 1]);
  }
  nookling::relay::set_log_quiet(true);
  return nookling::relay::bench::run(std::clamp(seconds, 0.1, 600.0), std::clamp(couples, 0, 16));
}
