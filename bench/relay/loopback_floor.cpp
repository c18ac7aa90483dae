// loopback_floor: what the kernel alone costs one event-loop thread for the traffic relay_load
// makes, with no websocket, JSON or storage at all. N couples of client threads: the sender
// writes a request of relay_load's size and waits for its answer, the receiver reads one push
// per request; one epoll thread reads each request and writes the answer and the push. Its
// processor time per request is the floor under relay_load's "relay cpu" on this machine: on
// loopback each write also runs the receiving side and wakes the client's thread.
//
// With `--clients epoll` each client waits the way relay_load's do (its own event loop): it
// tries a non-blocking read first and, finding nothing, sleeps in epoll_wait. Waking such a
// client costs the writer more than waking one that sleeps in recv, so this is the floor to set
// beside relay_load.
//
//   loopback_floor [--pairs 64] [--requests 2000] [--clients blocking|epoll]
//                  (at most 64 pairs, 5,000 requests each, 60 s)
#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <pthread.h>
#include <sys/epoll.h>
#include <sys/resource.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

namespace {

using Steady = std::chrono::steady_clock;

constexpr int kMaxPairs = 64;
constexpr int kMaxRequests = 5000;
constexpr auto kTimeLimit = std::chrono::seconds(60);
// The sizes of relay_load's frames: action.send, its result and the partner's action.received.
constexpr std::size_t kRequestBytes = 97, kAnswerBytes = 62, kPushBytes = 189;

struct Times {
  double user = 0, system = 0;
};

Times thread_times() {
  rusage usage{};
  getrusage(RUSAGE_THREAD, &usage);
  auto seconds = [](const timeval& t) { return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6; };
  return {seconds(usage.ru_utime), seconds(usage.ru_stime)};
}

// A connected loopback pair: the client's end blocks, the server's does not.
bool connect_pair(int listener, const sockaddr_in& address, int& client, int& server) {
  client = socket(AF_INET, SOCK_STREAM, 0);
  if (client < 0 || connect(client, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0) return false;
  server = accept(listener, nullptr, nullptr);
  if (server < 0) return false;
  int one = 1;
  setsockopt(client, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  setsockopt(server, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return fcntl(server, F_SETFL, O_NONBLOCK) == 0;
}

// How a client sleeps until its socket has something.
enum class Waiting { blocking, epoll };

// Reads exactly `bytes` unless the peer goes or the time is up. `poller` is the client's own
// epoll descriptor when it waits in epoll_wait, else -1.
bool read_exactly(int fd, int poller, std::size_t bytes, Steady::time_point deadline) {
  char buffer[512];
  while (bytes > 0 && Steady::now() < deadline) {
    ssize_t got = recv(fd, buffer, std::min(bytes, sizeof buffer), poller < 0 ? 0 : MSG_DONTWAIT);
    if (got < 0 && poller >= 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      epoll_event event{};
      if (epoll_wait(poller, &event, 1, 1000) < 0 && errno != EINTR) return false;
      continue;
    }
    if (got <= 0) return false;
    bytes -= static_cast<std::size_t>(got);
  }
  return bytes == 0;
}

// The client's own epoll descriptor watching `fd`, or -1 for a client that blocks in recv.
int client_poller(Waiting waiting, int fd) {
  if (waiting == Waiting::blocking) return -1;
  int poller = epoll_create1(0);
  epoll_event event{};
  event.events = EPOLLIN | EPOLLET;
  if (poller >= 0) epoll_ctl(poller, EPOLL_CTL_ADD, fd, &event);
  return poller;
}

int fail_with(const std::string& what) {
  std::fprintf(stderr, "loopback_floor: %s\n", what.c_str());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  int pairs = 64, requests = 2000;
  Waiting waiting = Waiting::blocking;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string flag = argv[i];
    if (flag == "--pairs") pairs = std::atoi(argv[i + 1]);
    else if (flag == "--requests") requests = std::atoi(argv[i + 1]);
    else if (flag == "--clients") waiting = std::string(argv[i + 1]) == "epoll" ? Waiting::epoll : Waiting::blocking;
  }
  pairs = std::clamp(pairs, 1, kMaxPairs);
  requests = std::clamp(requests, 1, kMaxRequests);

  int listener = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);  // port 0: the system picks a free one
  socklen_t length = sizeof address;
  if (listener < 0 || bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(listener, 2 * kMaxPairs) != 0 || getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0)
    return fail_with("cannot listen on loopback");

  std::vector<int> senders(pairs), receivers(pairs), from_sender(pairs), to_receiver(pairs);
  for (int p = 0; p < pairs; ++p)
    if (!connect_pair(listener, address, senders[p], from_sender[p]) ||
        !connect_pair(listener, address, receivers[p], to_receiver[p]))
      return fail_with("cannot connect on loopback");
  int poller = epoll_create1(0);
  for (int p = 0; p < pairs; ++p) {
    epoll_event event{};
    event.events = EPOLLIN | EPOLLET;
    event.data.u32 = static_cast<std::uint32_t>(p);
    epoll_ctl(poller, EPOLL_CTL_ADD, from_sender[p], &event);
  }

  const auto deadline = Steady::now() + kTimeLimit;
  const long total = static_cast<long>(pairs) * requests;
  std::atomic<bool> failed{false};
  Times loop_used;
  long served = 0;
  std::thread loop([&] {
    // Named, so a profiler can tell the loop from the clients (as relay_load's "relay-loop").
    pthread_setname_np(pthread_self(), "floor-loop");
    Times before = thread_times();
    std::vector<std::size_t> pending(pairs, 0);  // bytes of a request read so far
    const std::string answer(kAnswerBytes, 'a'), push(kPushBytes, 'p');
    char buffer[4096];
    epoll_event events[128];
    while (served < total && !failed && Steady::now() < deadline) {
      int ready = epoll_wait(poller, events, 128, 100);
      for (int e = 0; e < ready; ++e) {
        int p = static_cast<int>(events[e].data.u32);
        ssize_t got;
        while ((got = recv(from_sender[p], buffer, sizeof buffer, 0)) > 0) {
          for (pending[p] += static_cast<std::size_t>(got); pending[p] >= kRequestBytes; pending[p] -= kRequestBytes) {
            // Small frames into empty buffers: a short write would mean something else is wrong.
            if (send(to_receiver[p], push.data(), push.size(), 0) != static_cast<ssize_t>(push.size()) ||
                send(from_sender[p], answer.data(), answer.size(), 0) != static_cast<ssize_t>(answer.size()))
              failed = true;
            ++served;
          }
        }
      }
    }
    Times after = thread_times();
    loop_used = {after.user - before.user, after.system - before.system};
  });

  auto started = Steady::now();
  std::vector<std::thread> clients;
  for (int p = 0; p < pairs; ++p) {
    clients.emplace_back([&, p] {
      const std::string request(kRequestBytes, 'r');
      int poller = client_poller(waiting, senders[p]);
      for (int r = 0; r < requests && !failed; ++r)
        if (send(senders[p], request.data(), request.size(), 0) != static_cast<ssize_t>(request.size()) ||
            !read_exactly(senders[p], poller, kAnswerBytes, deadline))
          failed = true;
      if (poller >= 0) close(poller);
    });
    clients.emplace_back([&, p] {
      int poller = client_poller(waiting, receivers[p]);
      // The pushes one by one, as a client reads one frame at a time.
      for (int r = 0; r < requests && !failed; ++r)
        if (!read_exactly(receivers[p], poller, kPushBytes, deadline)) failed = true;
      if (poller >= 0) close(poller);
    });
  }
  for (auto& t : clients) t.join();
  double seconds = std::chrono::duration<double>(Steady::now() - started).count();
  loop.join();
  for (int p = 0; p < pairs; ++p)
    for (int fd : {senders[p], receivers[p], from_sender[p], to_receiver[p]}) close(fd);
  close(poller);
  close(listener);
  if (failed || served != total) return fail_with("the run did not complete (" + std::to_string(served) + " served)");

  double cpu = loop_used.user + loop_used.system;
  std::printf("loopback floor: %d couples of client threads (%s), %d requests each, one epoll thread\n", pairs,
              waiting == Waiting::epoll ? "each waiting in its own epoll" : "blocking in recv", requests);
  std::printf("  throughput  %.0f requests/s (an answer and a push each)\n", static_cast<double>(total) / seconds);
  std::printf("  loop cpu    %.1f us per request (%.1f us user, %.1f us kernel; one core: at most %.0f requests/s)\n",
              cpu * 1e6 / static_cast<double>(total), loop_used.user * 1e6 / static_cast<double>(total),
              loop_used.system * 1e6 / static_cast<double>(total), cpu > 0 ? static_cast<double>(total) / cpu : 0.0);
  return 0;
}
