/*
 * Assembles the relay's parts and runs them on one io_context. Server::create opens storage,
 * starts the checkpointer, builds the optional providers and binds the port, so a configuration
 * error surfaces before start() is called. After that two self-renewing handlers drive the server:
 * one accepts sockets and makes room for them, the other sweeps. stop() ends both, settles held
 * commits and gives connections a short grace time. The connection list and the stopping flag are
 * touched only in handlers and without a lock, so they belong to the event-loop thread.
 */
#include "relay/server/server.h"

#include <boost/asio/post.hpp>

#include "relay/server/connection.h"
#include "relay/places/place_ops.h"
#include "relay/core/sweep.h"
#include "relay/features.h"
#include "relay/core/relay_log.h"

namespace nookling::relay {

namespace asio = boost::asio;
using asio::ip::tcp;

namespace {
constexpr auto kSweepInterval = std::chrono::seconds(1);
constexpr auto kShutdownGrace = std::chrono::seconds(2);
constexpr auto kCheckpointInterval = std::chrono::milliseconds(1000);
}  // namespace

Expected<std::unique_ptr<Server>> Server::create(asio::io_context& io, ServerOptions options) {
  if (options.data_dir.empty()) return fail("a data directory is required");
  auto storage = open_storage(options.data_dir);
  if (!storage) return fail(storage.error());
  // Checkpoints happen on their own thread, never inside a commit on the event loop.
  if (auto manual = storage.value()->database().exec("PRAGMA wal_autocheckpoint = 0"); !manual)
    return fail(manual.error());
  // A log that starts over is cut back to its bound at the writer's next commit.
  if (auto bounded = storage.value()->database().exec("PRAGMA journal_size_limit = " + std::to_string(kLogFileLimit));
      !bounded)
    return fail(bounded.error());
  // Both the checkpointer and the GroupCommit get this raw pointer. It lives on the heap so that
  // its address stays the same when ownership moves into the server below.
  auto gap = std::make_unique<CheckpointGap>();
  auto checkpointer = Checkpointer::start(Storage::file_in(options.data_dir), kCheckpointInterval, kLogFileLimit, gap.get());
  if (!checkpointer) return fail(checkpointer.error());
  // Stays null without a key file; the Assistant is still created, so relay_.assistant is set
  // either way.
  std::unique_ptr<AssistantProvider> provider;
  if (!options.assistant.key_file.empty()) {
    auto key = read_api_key(options.assistant.key_file);
    if (!key) return fail(key.error());
    auto client = make_chat_completions_client(
        {options.assistant.endpoint, options.assistant.model, std::move(key).value(), options.assistant.timeout});
    if (!client) return fail(client.error());
    provider = std::move(client).value();
  }
  std::unique_ptr<WeatherProvider> weather;
  if (!options.weather.endpoint.empty()) {
    auto client = make_open_meteo_client(options.weather);
    if (!client) return fail(client.error());
    weather = std::move(client).value();
  }
  // From here on the local options and storage are moved from; read server->options_ and
  // server->storage_ instead.
  std::unique_ptr<Server> server(new Server(io, std::move(options), std::move(storage).value()));
  server->gap_ = std::move(gap);
  server->checkpointer_ = std::move(checkpointer).value();
  // asio::post never runs the call inline, so work handed over here runs in a later turn of the
  // loop and not inside its caller.
  server->commits_ = std::make_unique<GroupCommit>(
      server->storage_->database(), [&io](std::function<void()> call) { asio::post(io, std::move(call)); },
      server->gap_.get());
  server->relay_.commits = server->commits_.get();
  server->assistant_ = std::make_unique<Assistant>(io.get_executor(), std::move(provider),
                                                   server->options_.assistant.daily_limit,
                                                   server->options_.assistant.workers);
  server->relay_.assistant = server->assistant_.get();
  // The callback keeps a pointer into the heap-allocated Server, which stays valid when the
  // returned unique_ptr is moved.
  Relay* relay = &server->relay_;
  server->weather_ = std::make_unique<WeatherService>(io.get_executor(), std::move(weather), relay->now,
                                                      [relay](const std::string& city) { weather_arrived(*relay, city); });
  relay->weather = server->weather_.get();

  boost::system::error_code ec;
  auto address = asio::ip::make_address(server->options_.address, ec);
  if (ec) return fail("not an IP address: " + server->options_.address);
  tcp::endpoint endpoint(address, server->options_.port);
  auto& acceptor = server->acceptor_;
  if (acceptor.open(endpoint.protocol(), ec); ec) return fail("cannot open a socket: " + ec.message());
  // Failing to set this option is not fatal: the bind that follows overwrites ec and decides.
  acceptor.set_option(asio::socket_base::reuse_address(true), ec);
  if (acceptor.bind(endpoint, ec); ec)
    return fail("cannot listen on " + server->options_.address + ":" + std::to_string(server->options_.port) + ": " +
                ec.message());
  if (acceptor.listen(asio::socket_base::max_listen_connections, ec); ec) return fail("cannot listen: " + ec.message());
  // Asked of the socket, because a configured port of 0 lets the system choose one.
  server->port_ = acceptor.local_endpoint().port();
  return server;
}

// Members are initialised in the order the class declares them, so options_ and storage_ must stay
// declared before relay_, which is built from both. The initialisers read options_, since the
// parameter has been moved from.
Server::Server(asio::io_context& io, ServerOptions options, std::unique_ptr<Storage> storage)
    : io_(io),
      options_(std::move(options)),
      storage_(std::move(storage)),
      relay_{*storage_, relay_catalogue(), options_.clock, options_.limits, {}},
      acceptor_(io),
      sweep_timer_(io) {
  relay_.budget = LoopBudget(options_.connection.device_loop_budget);
  relay_.logins = LoginLimits(options_.connection);
}

Server::~Server() {
  // What the last turn holds goes out while everything it needs is still there.
  if (commits_) commits_->settle();
  // Members are destroyed in reverse order, so relay_ outlives commits_; clearing the pointer
  // keeps it from dangling in between.
  relay_.commits = nullptr;
}

void Server::start() {
  log_always("listening on ws://" + options_.address + ":" + std::to_string(port_) + "/ws");
  log_always(assistant_->ready() ? "assistant: " + options_.assistant.model + " at " + options_.assistant.endpoint
                               : std::string("assistant: off (no key file)"));
  log_always(weather_->ready() ? "weather: " + options_.weather.endpoint : std::string("weather: off"));
  accept();
  schedule_sweep();
}

// Keeps one accept pending and renews it after each result. A failed accept does not end the loop;
// only stopping or a closed acceptor does.
void Server::accept() {
  acceptor_.async_accept([this](boost::system::error_code ec, tcp::socket socket) {
    if (stopping_ || !acceptor_.is_open()) return;
    if (!ec) {
      if (!admit()) {
        // The refused socket closes when the handler's parameter is destroyed.
        log_line("refusing a connection: every open connection is logged in");
      } else {
        // Frames are small and each is written whole: waiting to fill a segment (Nagle) only
        // delays them, behind the peer's delayed acknowledgement.
        boost::system::error_code ignored;
        socket.set_option(tcp::no_delay(true), ignored);
        auto connection = std::make_shared<Connection>(std::move(socket), relay_, options_.connection, meter_);
        // Only a weak pointer is kept, so this list does not keep a connection alive. Appending
        // keeps it oldest first, which admit() relies on.
        connections_.push_back(connection);
        connection->start();
      }
    }
    accept();
  });
}

// Expired entries go first because the list's size is compared with the connection limit. Reaching
// either limit calls for an eviction: with max_waiting_for_login at 2 and two waiting, 2 < 2 fails
// and the older one is dropped for the newcomer. A connection that has ended but is still
// referenced counts towards the total, yet cannot be evicted here.
bool Server::admit() {
  connections_.remove_if([](const std::weak_ptr<Connection>& c) { return c.expired(); });
  std::size_t waiting = 0;
  for (auto& weak : connections_)
    if (auto c = weak.lock(); c && c->waiting_for_login()) ++waiting;
  if (waiting < options_.connection.max_waiting_for_login && connections_.size() < options_.connection.max_connections)
    return true;
  // Whoever has waited longest without logging in makes room: a real client logs in within a
  // moment of its challenge, so a crowd of idle connections only ever pushes out its own.
  for (auto it = connections_.begin(); it != connections_.end(); ++it) {
    if (auto c = it->lock(); c && c->waiting_for_login()) {
      log_line("closing the oldest connection waiting for its login to make room");
      c->abort();
      // Erasing invalidates the iterator, so the function returns without advancing it.
      connections_.erase(it);
      return true;
    }
  }
  return false;
}

// Skips expired entries without removing them, as the method is const; the outbox figures are a
// copy taken at this moment.
ServerLoad Server::load() const {
  ServerLoad load;
  for (auto& weak : connections_) {
    auto c = weak.lock();
    if (!c) continue;
    ++load.connections;
    if (c->waiting_for_login()) ++load.waiting_for_login;
  }
  load.outboxes = *meter_;
  return load;
}

void Server::schedule_sweep() {
  // The timer fires once and is set again after the sweep, so the second runs from the end of the
  // work: a sweep of 200 ms gives a period of about 1.2 s.
  sweep_timer_.expires_after(kSweepInterval);
  sweep_timer_.async_wait([this](boost::system::error_code ec) {
    // Cancelling sets ec, but a handler already queued at that moment arrives without an error, so
    // stopping_ is tested too.
    if (ec || stopping_) return;
    // What the turn's requests hold goes out before the sweep's own changes and pushes.
    commits_->settle();
    try {
      sweep(relay_);
    } catch (const std::exception& e) {
      // An exception that escaped would leave io_context::run() and skip the rescheduling below;
      // caught here, it costs one sweep.
      log_line(std::string("failure while sweeping: ") + e.what());
    }
    schedule_sweep();
  });
}

// Polls every 20 ms until the connections are gone or the deadline passes. It borrows the sweep's
// timer, which is free because stopping_ keeps the sweep from setting it again. Both exits leave
// no timer pending, so the io_context can run out of work.
void Server::close_stragglers(std::chrono::steady_clock::time_point deadline) {
  connections_.remove_if([](const std::weak_ptr<Connection>& c) { return c.expired(); });
  if (connections_.empty()) return;
  if (std::chrono::steady_clock::now() >= deadline) {
    // Whoever has not said goodbye within the grace time is cut off.
    for (auto& weak : connections_)
      if (auto c = weak.lock()) c->abort();
    return;
  }
  sweep_timer_.expires_after(std::chrono::milliseconds(20));
  sweep_timer_.async_wait([this, deadline](boost::system::error_code) { close_stragglers(deadline); });
}

void Server::stop() {
  // Posting moves the shutdown onto the event loop, whichever thread asks. The handler captures
  // this, so the Server must live until it has run; a second call finds stopping_ set and does
  // nothing.
  asio::post(io_, [this] {
    if (stopping_) return;
    // Set before the acceptor closes, so that the pending accept's handler returns instead of
    // accepting again.
    stopping_ = true;
    log_always("stopping");
    commits_->settle();  // the last turn's answers go out before the goodbyes
    boost::system::error_code ignored;
    acceptor_.close(ignored);
    sweep_timer_.cancel();
    for (auto& weak : connections_)
      if (auto c = weak.lock()) c->shut_down();
    close_stragglers(std::chrono::steady_clock::now() + kShutdownGrace);
  });
}

}  // namespace nookling::relay
