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
//           load and after a pause;
//   cases 1-6  one couple's abuse at the default rate (mailbox churn, logins, search switching,
//           big states, pings, problem reports) beside a bystander pair refreshing every 100 ms:
//           the bystander's p50/p95 idle and abused.
//
//   relay_flood [--seconds 10] [--idle 2000] [--frames 20000] [--case N]
//   (at most 120 s, 20,000, 1,000,000; --case runs only that abuse case, 1 to 6)
#include <sys/resource.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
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

// The kernel keeps this as a high-water mark for the whole process, clients included, and it never
// falls. main() runs churn first, so the figure printed there holds nothing from the other runs.
long peak_rss_mib() {
  rusage usage{};
  getrusage(RUSAGE_SELF, &usage);
  return usage.ru_maxrss / 1024;  // kilobytes on Linux
}

double mib(std::size_t bytes) { return bytes / (1024.0 * 1024.0); }

// The writer sends drawings until one is refused; then the idle client deletes the oldest letter
// to make room, and the writer goes on. The idle client sends but never receives, so what the
// relay pushes to it piles up in the socket buffers and then in the relay's outbox.
int churn(double seconds) {
  ServerOptions options;
  // Zero lifts the frame rate limit, so the writer goes as fast as its answers come and refusals
  // point to the mailbox.
  options.connection.frames_per_second = 0;
  auto relay = BenchRelay::start(options);
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  auto writer = relay.value()->log_in("writer");
  auto idle = relay.value()->log_in("idle");
  if (!writer || !idle || !relay.value()->pair(*writer.value(), *idle.value()))
    return std::fprintf(stderr, "relay_flood: cannot pair the clients\n"), 1;
  const nlohmann::json drawing = large_drawing();
  // The ids of letters believed to be in the mailbox, oldest first, so that the front is the next
  // to delete.
  std::vector<std::string> mailbox;
  int letters = 0, deletions = 0;
  std::size_t peak_queued = 0;
  auto started = Steady::now();
  while (elapsed(started) < seconds) {
    std::string id = random_uuid();
    auto sent = writer.value()->request({{"op", "action.send"}, {"id", id}, {"kind", "drawing"}, {"drawing", drawing}});
    // Pushes set aside while waiting for the answer are dropped on each pass. Otherwise they would
    // add to the process's peak memory, which is printed as a result.
    writer.value()->set_aside().clear();
    if (ok(sent)) {
      ++letters;
      mailbox.push_back(id);
    } else if (!mailbox.empty()) {
      // Full: the idle side deletes the oldest without reading a thing, which pushes it the mailbox again.
      if (!idle.value()->send({{"op", "letter.delete"}, {"rid", random_uuid()}, {"id", mailbox.front()}})) break;
      // Taken off the list without waiting for an answer, since reading one would end the idle
      // client's silence. If the next drawing is still refused, the next pass deletes another
      // letter.
      mailbox.erase(mailbox.begin());
      ++deletions;
    }
    // Sampled once a pass, which can miss a short peak. The printout therefore takes the larger of
    // this and the relay's own peak_outbox_bytes. Each sample also waits for a turn on the relay's
    // thread.
    peak_queued = std::max(peak_queued, relay.value()->load().outboxes.queued_bytes);
  }
  ServerLoad load = relay.value()->load();
  std::printf("churn: %.0f s, %d letters of ~150 KB and %d deletions, each pushing the whole mailbox\n", seconds,
              letters, deletions);
  std::printf("  queued for the idle client  now %.1f MiB, peak %.1f MiB (outbox bound %.0f MiB)\n",
              mib(load.outboxes.queued_bytes), mib(std::max(peak_queued, load.outboxes.peak_outbox_bytes)),
              mib(options.connection.outbox_bytes));
  // Exactly two clients were connected, so any count other than 2 means that the relay no longer
  // holds both.
  std::printf("  idle client still connected %s\n", load.connections == 2 ? "yes" : "no");
  std::printf("  peak memory of this process %ld MiB\n", peak_rss_mib());
  return 0;
}

int idle_crowd(int crowd) {
  auto relay = BenchRelay::start(ServerOptions{});
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  std::vector<std::unique_ptr<RelayClient>> idle;
  // A connection that fails is skipped, so the crowd can be smaller than asked for; the printed
  // count of open connections tells. Both ends live in this process, so 2,000 connections take
  // 4,000 file descriptors.
  for (int i = 0; i < crowd; ++i)
    if (auto c = RelayClient::connect("127.0.0.1", relay.value()->port())) idle.push_back(std::move(c).value());
  // "late" is a new profile, so the time covers provisioning its device and connecting as well as
  // the login itself.
  auto started = Steady::now();
  auto client = relay.value()->log_in("late");
  double took = elapsed(started);
  ServerLoad load = relay.value()->load();
  std::printf("idle: %d connections that never log in, then one that does\n", crowd);
  std::printf("  the login %s in %.1f ms; %zu connections open, %zu waiting for a login\n",
              client ? "succeeded" : "failed", took * 1000, load.connections, load.waiting_for_login);
  return client ? 0 : 1;
}

// Measures how the relay's log behaves when each frame is refused. The counts belong to the
// process, not to one relay, so only the difference between two readings is printed.
int refusals(int frames) {
  ServerOptions options;
  options.connection.frames_per_second = 0;  // every frame reaches the refusal
  auto relay = BenchRelay::start(options);
  if (!relay) return std::fprintf(stderr, "relay_flood: %s\n", relay.error().c_str()), 1;
  auto client = relay.value()->log_in("flooder");
  if (!client) return std::fprintf(stderr, "relay_flood: %s\n", client.error().c_str()), 1;
  // Read after the login, so the lines from starting the relay and logging in stay out of the
  // difference.
  LogCounts before = log_counts();
  auto started = Steady::now();
  int answered = 0;
  for (int i = 0; i < frames; ++i) {
    if (!client.value()->send_text("{not json")) break;
    // At i = 63 this reads answers 0 to 63, at i = 127 the next 64. Frames after the last full
    // batch stay unread: of 20,000 frames at most 19,968 count as answered.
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

// Two paired clients on one relay. The ids are the relay's own names for the pairing and its two
// sides, needed by the cases that write rows straight into the storage.
struct Couple {
  std::unique_ptr<RelayClient> a, b;
  std::string pair, a_id, b_id;
};

// Logs in "<name>-a" and "<name>-b" and pairs them. The names choose the devices, so each couple
// on a relay needs its own name, and logging in again under one of them returns as the same
// device.
Expected<Couple> make_couple(BenchRelay& relay, const std::string& name) {
  auto a = relay.log_in(name + "-a"), b = relay.log_in(name + "-b");
  if (!a || !b || !relay.pair(*a.value(), *b.value())) return fail("cannot pair " + name);
  Couple couple{std::move(a).value(), std::move(b).value(), "", "", ""};
  // The protocol shows the ids only in a state message. The refresh makes the relay send one, and
  // request() sets it aside while it waits for its own answer, which is why the ids are looked for
  // there afterwards.
  if (!ok(couple.a->request({{"op", "place.refresh"}}))) return fail("no state for " + name);
  for (const auto& message : couple.a->set_aside())
    if (message.value("type", "") == "state" && message.contains("paired")) {
      // All three ids are taken from a's view: self is a, and peerId is b. With several states set
      // aside, the last one wins.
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
  // Eight characters, 24 bytes, with neither of the queries used here in them, so only the first
  // three characters of a message decide what it matches. With a limit of 2,000 units the loop
  // stops at 9 + 249 * 24 = 5,985 bytes, or 1,995 characters.
  const std::string filler = "今天天气很好我们";
  std::string text = n % 4 == 0 ? "吃火锅" : "散步了";
  while (text.size() + filler.size() <= room::kMessageTextMax * 3) text += filler;  // three bytes a unit
  return text;
}

// Milliseconds each of `count` place.refresh round trips took, one at a time with a pause.
std::vector<double> refresh_times(RelayClient& client, int count, double seconds) {
  std::vector<double> times;
  auto started = Steady::now();
  // A limit of 0 seconds or less means that only count ends the loop. A refused or failed refresh
  // ends it early, and the times so far are returned.
  for (int i = 0; i < count && (seconds <= 0 || elapsed(started) < seconds); ++i) {
    auto sent = Steady::now();
    if (!ok(client.request({{"op", "place.refresh"}}))) break;
    times.push_back(elapsed(sent) * 1000);
    client.set_aside().clear();
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  }
  // percentile() and the callers that take back() as the slowest rely on this order.
  std::sort(times.begin(), times.end());
  return times;
}

// Picks a measured value and never interpolates: for 6 values p = 0.5 gives index 3, the fourth
// smallest. The min keeps the index inside when p is close to 1, and an empty list gives 0.
double percentile(const std::vector<double>& sorted, double p) {
  return sorted.empty() ? 0 : sorted[std::min(sorted.size() - 1, static_cast<std::size_t>(p * sorted.size()))];
}

// The order of the steps carries the result: fill the chats, time the bystander on the quiet
// relay, set the searches, start the senders, time the bystander again. Setting a search before
// the chat is full would time a look through less text.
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
  // Works on the benchmark's own storage connection, not through the protocol, so filling a chat
  // costs no frames and no pushes.
  RoomStore store(relay.value()->storage().database());
  for (int c = 0; c < kCouples; ++c) {
    auto couple = make_couple(*relay.value(), "searcher" + std::to_string(c));
    if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
    // A full chat, written straight into the storage.
    Status filled = in_transaction(relay.value()->storage().database(), [&]() -> Status {
      // Odd messages belong to a and even ones to b. Every fourth message matches 火锅, starting at
      // 0, so all the stored matches are b's. The single transaction spares a commit for each
      // message.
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
  // The baseline: 100 refreshes with no time limit, at least 2 s because of the 20 ms pause after
  // each. It has to come before the searches and the senders.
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
        // The schedule moves by a fixed period, not from the end of the last request, so a slow
        // answer is followed by requests without a pause until the sender has caught up. At 20 a
        // second the period is 50,000 microseconds.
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
  // The count is too large to be reached, so the time limit ends this run.
  std::vector<double> loaded = refresh_times(*bystanders.value().a, 1 << 30, seconds);
  double load_seconds = elapsed(load_started);
  // Processor seconds per elapsed second of the one loop thread: 4 s used in 10 s is 0.4, and 1
  // would be a whole core.
  double busy = (relay.value()->loop_cpu_seconds() - cpu_before) / load_seconds;
  // Read while the senders still run. After the stop and the pause the log may already have been
  // checkpointed, which is what the second reading is for.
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


// What one couple does to everyone else: each case starts a relay of its own with a bystander
// pair whose `place.refresh` goes every 100 ms, and prints the bystander's times idle and under
// the abuse, the share of the event loop's time used, and what the abusers were answered.
constexpr auto kBystanderPeriod = std::chrono::milliseconds(100);
constexpr double kAbuseRate = ConnectionLimits{}.frames_per_second;

// Counts the abusers' answers by kind. The fields are atomic because several abuser threads count
// into one tally while the case runs.
struct Tally {
  std::atomic<int> ok{0}, limited{0}, other{0};
  void count(const Expected<nlohmann::json>& answer) {
    // Inside this struct the name ok means the counter, so the free function is reached through
    // ok_answer() and its qualified call.
    if (ok_answer(answer)) ++this->ok;
    else if (answer && answer.value().value("error", "") == "RATE_LIMIT") ++limited;
    else ++other;
  }
  static bool ok_answer(const Expected<nlohmann::json>& answer) { return bench::ok(answer); }
};

// Runs `step` `rate` times a second until `stop`, catching up when a step was slow.
void paced(const std::atomic<bool>& stop, double rate, const std::function<bool()>& step) {
  auto next = Steady::now();
  while (!stop) {
    // A step returns false when its client can no longer get an answer, and that ends this abuser
    // alone; the others and the bystander go on.
    if (!step()) return;
    next += std::chrono::microseconds(static_cast<long>(1e6 / rate));
    std::this_thread::sleep_until(next);
  }
}

struct BystanderFigures {
  std::vector<double> times;  // sorted, milliseconds
  double busy = 0;            // share of the loop's time
  std::uintmax_t peak_log = 0;
};

// Used twice by run_case(), for the idle and the abused figures, so both are taken in the same
// way. A failed refresh ends the watch early, which shows as a smaller number of samples in the
// printout.
BystanderFigures watch_bystander(BenchRelay& relay, RelayClient& bystander, double seconds) {
  BystanderFigures figures;
  double cpu_before = relay.loop_cpu_seconds();
  auto started = Steady::now(), next = started;
  while (elapsed(started) < seconds) {
    auto sent = Steady::now();
    if (!ok(bystander.request({{"op", "place.refresh"}}))) break;
    figures.times.push_back(elapsed(sent) * 1000);
    bystander.set_aside().clear();
    // Read after the refresh has been timed, and from the file system, so it neither lengthens the
    // measured time nor takes a turn on the relay's thread.
    figures.peak_log = std::max(figures.peak_log, relay.log_file_bytes());
    // Fixed 100 ms slots counted from the start: 2 s give at most 20 samples, and p95 of 20 is
    // index 19, the slowest one.
    next += kBystanderPeriod;
    std::this_thread::sleep_until(next);
  }
  // Divided by the time really elapsed, pauses included, because the last refresh can run past the
  // limit or the watch can end early.
  figures.busy = (relay.loop_cpu_seconds() - cpu_before) / elapsed(started);
  std::sort(figures.times.begin(), figures.times.end());
  return figures;
}

// One case: the abusers run on their threads while the bystander is watched.
struct AbuseCase {
  // Declared first and so destroyed last: the bystander's clients and those held by the abusers
  // are gone before the relay stops.
  std::unique_ptr<BenchRelay> relay;
  Couple bystander;
  std::vector<std::function<void(const std::atomic<bool>&)>> abusers;
  Tally tally;
};

// Uses the default options, unlike churn() and standing_searches(), so the relay's own rate limits
// are in force and belong to what is measured. The case lives on the heap because its tally cannot
// be moved and the abusers keep references to it.
Expected<std::unique_ptr<AbuseCase>> open_case() {
  auto relay = BenchRelay::start(ServerOptions{});
  if (!relay) return fail(relay.error());
  auto bystander = make_couple(*relay.value(), "bystander");
  if (!bystander) return fail(bystander.error());
  auto abuse = std::make_unique<AbuseCase>();
  abuse->relay = std::move(relay).value();
  abuse->bystander = std::move(bystander).value();
  return abuse;
}

// Call this after all abusers have been added and the setup is done, since it measures the idle
// bystander first. The bounds are only printed: the return value is 0 even when one is exceeded.
int run_case(const char* name, AbuseCase& abuse, double seconds, bool show_log = false) {
  BystanderFigures idle = watch_bystander(*abuse.relay, *abuse.bystander.a, 2);
  std::atomic<bool> stop{false};
  std::vector<std::thread> threads;
  // Each thread gets its own copy of the function but shares stop, which lives on this stack. The
  // joins below must therefore finish before this returns.
  for (auto& abuser : abuse.abusers) threads.emplace_back([&, abuser] { abuser(stop); });
  BystanderFigures loaded = watch_bystander(*abuse.relay, *abuse.bystander.a, seconds);
  stop = true;
  for (auto& thread : threads) thread.join();
  // Twice the idle median, but at least 10 ms, so that a very fast idle relay does not make the
  // bound too tight to mean anything: 3 ms idle gives 10, 8 ms gives 16.
  double bound = std::max(2 * percentile(idle.times, 0.5), 10.0);
  std::printf("%s\n", name);
  std::printf("  bystander idle   p50 %.1f ms, p95 %.1f ms (%zu)\n", percentile(idle.times, 0.5),
              percentile(idle.times, 0.95), idle.times.size());
  std::printf("  bystander abused p50 %.1f ms (bound %.1f), p95 %.1f ms (bound 50), max %.1f ms (%zu)\n",
              percentile(loaded.times, 0.5), bound, percentile(loaded.times, 0.95),
              loaded.times.empty() ? 0.0 : loaded.times.back(), loaded.times.size());
  std::printf("  event loop busy %.0f %%; abusers answered ok %d, RATE_LIMIT %d, other %d\n", loaded.busy * 100,
              abuse.tally.ok.load(), abuse.tally.limited.load(), abuse.tally.other.load());
  if (show_log) std::printf("  write-ahead log peak %.1f MiB (bound 64 MiB)\n", mib(loaded.peak_log));
  return 0;
}

// Adds an abuser sending the requests `next` makes through `client` at the default rate;
// `keep` holds what the client belongs to.
void add_requester(AbuseCase& c, std::shared_ptr<const void> keep, RelayClient* client,
                   std::function<nlohmann::json()> next) {
  // client is a bare pointer, and the copy of keep inside the function is what keeps it alive for
  // as long as the abuser exists. The case is held by reference, so it must outlive its abusers.
  c.abusers.push_back([&c, keep, client, next](const std::atomic<bool>& stop) {
    paced(stop, kAbuseRate, [&] {
      auto answer = client->request(next());
      client->set_aside().clear();
      c.tally.count(answer);
      // A refusal such as RATE_LIMIT is still an answer, so the abuser keeps going. Only a request
      // that gets no answer at all ends it.
      return static_cast<bool>(answer);
    });
  });
}

// Fills `to`'s mailbox from `from` with large drawings; their ids, oldest first.
Expected<std::deque<std::string>> fill_mailbox(RelayClient& from) {
  const nlohmann::json drawing = large_drawing();
  std::deque<std::string> ids;
  while (true) {
    std::string id = random_uuid();
    auto sent = from.request({{"op", "action.send"}, {"id", id}, {"kind", "drawing"}, {"drawing", drawing}});
    from.set_aside().clear();
    // The first refusal is taken to mean a full mailbox. The pause below spaces the sends by 50
    // ms, so that the rate limit does not end the filling early.
    if (!ok(sent)) break;
    ids.push_back(id);
    std::this_thread::sleep_for(std::chrono::milliseconds(1000 / 20));  // within the frame rate
  }
  if (ids.empty()) return fail("the mailbox took no drawing");
  return ids;
}

int case_mailbox_churn(double seconds) {
  auto abuse = open_case();
  if (!abuse) return std::fprintf(stderr, "relay_flood: %s\n", abuse.error().c_str()), 1;
  auto& c = *abuse.value();
  auto couple = make_couple(*c.relay, "churn");
  if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
  auto filled = fill_mailbox(*couple.value().a);
  if (!filled) return std::fprintf(stderr, "relay_flood: %s\n", filled.error().c_str()), 1;
  // The sending and the deleting abuser share this list, so it and its mutex are held by shared
  // pointers that both functions copy.
  auto ids = std::make_shared<std::deque<std::string>>(std::move(filled).value());
  auto guard = std::make_shared<std::mutex>();
  auto shared = std::make_shared<Couple>(std::move(couple).value());
  const nlohmann::json drawing = large_drawing();
  // Side a only sends and side b only deletes, each from its own thread, so no client is used by
  // two threads at once. Just the list of ids needs the lock.
  c.abusers.push_back([&c, shared, ids, guard, drawing](const std::atomic<bool>& stop) {
    paced(stop, kAbuseRate, [&] {
      std::string id = random_uuid();
      auto sent = shared->a->request({{"op", "action.send"}, {"id", id}, {"kind", "drawing"}, {"drawing", drawing}});
      shared->a->set_aside().clear();
      c.tally.count(sent);
      // An id is listed only after the relay has accepted the drawing, so the other thread never
      // asks to delete a letter that was refused.
      if (ok(sent)) {
        std::lock_guard lock(*guard);
        ids->push_back(id);
      }
      return static_cast<bool>(sent);
    });
  });
  c.abusers.push_back([&c, shared, ids, guard](const std::atomic<bool>& stop) {
    paced(stop, kAbuseRate, [&] {
      std::string id;
      {
        // The lock covers only taking the id. The request runs outside it, so a slow deletion does
        // not hold up the sender.
        std::lock_guard lock(*guard);
        if (!ids->empty()) {
          id = ids->front();
          ids->pop_front();
        }
      }
      // Nothing to delete in this slot: true keeps the abuser alive for the next one, and no
      // request is made or counted.
      if (id.empty()) return true;
      auto deleted = shared->b->request({{"op", "letter.delete"}, {"id", id}});
      shared->b->set_aside().clear();
      c.tally.count(deleted);
      return static_cast<bool>(deleted);
    });
  });
  return run_case("case 1, mailbox churn: a drawing sent and one deleted 20 times a second each, full mailbox", c,
                  seconds, true);
}

int case_logins(double seconds) {
  auto abuse = open_case();
  if (!abuse) return std::fprintf(stderr, "relay_flood: %s\n", abuse.error().c_str()), 1;
  auto& c = *abuse.value();
  auto couple = make_couple(*c.relay, "relogin");
  if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
  // Side b sends, so the drawings land in a's mailbox, and a is the side that logs in again below.
  if (auto filled = fill_mailbox(*couple.value().b); !filled)
    return std::fprintf(stderr, "relay_flood: %s\n", filled.error().c_str()), 1;
  c.abusers.push_back([&c](const std::atomic<bool>& stop) {
    while (!stop) {
      // One connection at a time: log in as the side with the full mailbox, then go.
      auto again = c.relay->log_in("relogin-a");
      // log_in() gives back only an error text, so a login that fails for whatever reason is
      // counted under RATE_LIMIT in this case. The connection closes at the end of each pass,
      // before the next login.
      if (again) ++c.tally.ok;
      else ++c.tally.limited;
    }
  });
  return run_case("case 2, logins: one device with a full mailbox logs in again and again, one connection at a time",
                  c, seconds);
}

// Needs the ids that make_couple() found. The first message that cannot be stored ends the
// filling, and its error is what the caller gets.
Status fill_chat(BenchRelay& relay, const Couple& couple) {
  RoomStore store(relay.storage().database());
  return in_transaction(relay.storage().database(), [&]() -> Status {
    for (int i = 0; i < room::kChatKept; ++i)
      if (auto added = store.add_message(couple.pair, {random_uuid(), i % 2 ? couple.a_id : couple.b_id,
                                                       long_message(i), i + 1, {}});
          !added)
        return added;
    return {};
  });
}

int case_search_switch(double seconds) {
  constexpr int kCouples = 3;
  auto abuse = open_case();
  if (!abuse) return std::fprintf(stderr, "relay_flood: %s\n", abuse.error().c_str()), 1;
  auto& c = *abuse.value();
  for (int n = 0; n < kCouples; ++n) {
    auto couple = make_couple(*c.relay, "switcher" + std::to_string(n));
    if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
    if (Status filled = fill_chat(*c.relay, couple.value()); !filled)
      return std::fprintf(stderr, "relay_flood: %s\n", filled.error().c_str()), 1;
    auto shared = std::make_shared<Couple>(std::move(couple).value());
    // Each of the six people gets a requester with a counter of its own, so the first query is 火锅,
    // the second 散步, and so on. Stored messages match one or the other: a quarter the first, three
    // quarters the second.
    for (RelayClient* person : {shared->a.get(), shared->b.get()})
      add_requester(c, shared, person, [n = 0]() mutable {
        return nlohmann::json{{"op", "chat.search"}, {"query", ++n % 2 ? "火锅" : "散步"}};
      });
  }
  return run_case("case 3, search switching: three couples, each partner switching between two queries over a full "
                  "chat of 2,000-character messages",
                  c, seconds);
}

int case_big_states(double seconds) {
  auto abuse = open_case();
  if (!abuse) return std::fprintf(stderr, "relay_flood: %s\n", abuse.error().c_str()), 1;
  auto& c = *abuse.value();
  auto couple = make_couple(*c.relay, "big");
  if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
  // The room's memories at their bounds, of control characters, which escape to six bytes each.
  RoomStore store(c.relay->storage().database());
  const std::string escaped(room::kMemoryTextMax, '\x01');
  Status filled = in_transaction(c.relay->storage().database(), [&]() -> Status {
    // The first kConfirmedMemoriesMax memories are stored as confirmed and the rest as proposed,
    // which fills both kinds. The number at the end makes each text different.
    for (std::int64_t i = 0; i < room::kConfirmedMemoriesMax + room::kProposedMemoriesMax; ++i)
      if (auto added = store.add_memory(couple.value().pair, {random_uuid(), couple.value().a_id,
                                                              escaped + std::to_string(i),
                                                              i < room::kConfirmedMemoriesMax, i + 1});
          !added)
        return added;
    return {};
  });
  if (!filled) return std::fprintf(stderr, "relay_flood: %s\n", filled.error().c_str()), 1;
  auto shared = std::make_shared<Couple>(std::move(couple).value());
  // The value flips before each request, starting with true, so a partner never asks twice in a
  // row for what it has just set.
  for (RelayClient* person : {shared->a.get(), shared->b.get()})
    add_requester(c, shared, person, [value = false]() mutable {
      return nlohmann::json{{"op", "receive.set"}, {"value", value = !value}};
    });
  return run_case("case 4, big states: memories at their bounds of control characters, both partners switching "
                  "receive.set",
                  c, seconds);
}

int case_pings(double seconds) {
  auto abuse = open_case();
  if (!abuse) return std::fprintf(stderr, "relay_flood: %s\n", abuse.error().c_str()), 1;
  auto& c = *abuse.value();
  for (int n = 0; n < 2; ++n) {
    auto couple = make_couple(*c.relay, "pinger" + std::to_string(n));
    if (!couple) return std::fprintf(stderr, "relay_flood: %s\n", couple.error().c_str()), 1;
    auto shared = std::make_shared<Couple>(std::move(couple).value());
    // Not paced, unlike the other abusers: the speed is set by how fast ping() returns. Two
    // couples make the four connections, and shared keeps each client alive while its thread runs.
    for (RelayClient* person : {shared->a.get(), shared->b.get()})
      c.abusers.push_back([&c, shared, person](const std::atomic<bool>& stop) {
        // As fast as the socket takes them; the pongs wait in this side's buffer.
        while (!stop && person->ping()) ++c.tally.ok;
        if (!stop) ++c.tally.other;  // the relay closed the connection
      });
  }
  return run_case("case 5, pings: four logged-in connections sending websocket pings as fast as they can (ok: pings "
                  "sent, other: connections closed)",
                  c, seconds);
}

int case_problem_reports(double seconds) {
  auto abuse = open_case();
  if (!abuse) return std::fprintf(stderr, "relay_flood: %s\n", abuse.error().c_str()), 1;
  auto& c = *abuse.value();
  auto reporter = c.relay->log_in("reporter");
  if (!reporter) return std::fprintf(stderr, "relay_flood: %s\n", reporter.error().c_str()), 1;
  // The shared pointer is passed as keep as well as giving the bare client pointer, so the
  // requester itself owns the unpaired client.
  auto shared = std::shared_ptr<RelayClient>(std::move(reporter).value());
  add_requester(c, shared, shared.get(), [] {
    return nlohmann::json{{"op", "diagnostic.report"}, {"category", "connection"}};
  });
  int status = run_case("case 6, problem reports: an unpaired device sending diagnostic.report 20 times a second", c,
                        seconds);
  // Counted after the abusers have been joined, through the benchmark's own storage connection, to
  // show how many rows remain after all the reports.
  auto rows = c.relay->storage().database().prepare("SELECT count(*) FROM problem_reports");
  if (rows.step()) std::printf("  problem reports kept %lld\n", static_cast<long long>(rows.integer(0)));
  return status;
}

}  // namespace
}  // namespace nookling::relay::bench

int main(int argc, char** argv) {
  using namespace nookling::relay::bench;
  double seconds = 10;
  int crowd = 2000, frames = 20000, only = 0;
  // Flags are read in pairs with their values, so a last flag without a value is ignored, as is an
  // unknown one.
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--seconds") seconds = std::atof(argv[i + 1]);
    else if (flag == "--idle") crowd = std::atoi(argv[i + 1]);
    else if (flag == "--frames") frames = std::atoi(argv[i + 1]);
    else if (flag == "--case") only = std::atoi(argv[i + 1]);
  }
  // Text that is not a number reads as 0 and is raised to the lower bound here: "--idle x" runs
  // with one connection.
  seconds = std::clamp(seconds, 0.1, 120.0);
  crowd = std::clamp(crowd, 1, 20000);
  frames = std::clamp(frames, 1, 1000000);
  nookling::relay::set_log_quiet(true);
  int status = 0;
  if (only == 0) {
    // The results are joined with |=, so a run that fails does not keep the later ones from
    // running but still makes the exit status 1.
    status |= churn(seconds);
    status |= idle_crowd(crowd);
    status |= refusals(frames);
    status |= standing_searches(seconds);
  }
  // The position gives the case its number: --case 3 runs cases[2]. A new case also needs the 6 in
  // the loop below raised.
  int (*const cases[])(double) = {case_mailbox_churn, case_logins,        case_search_switch,
                                  case_big_states,    case_pings,         case_problem_reports};
  for (int n = 1; n <= 6; ++n)
    if (only == 0 || only == n) status |= cases[n - 1](seconds);
  return status;
}
