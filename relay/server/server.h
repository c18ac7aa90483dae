#pragma once
// The relay service: a websocket endpoint "/ws" on one address and port, one event-loop
// thread for every connection and request, SQLite storage in a data directory.
#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/steady_timer.hpp>

#include <list>
#include <memory>
#include <string>

#include "relay/storage/checkpointer.h"
#include "relay/storage/group_commit.h"
#include "relay/core/limits.h"
#include "relay/core/relay_core.h"
#include "relay/room/assistant.h"
#include "relay/server/server_load.h"
#include "relay/weather/open_meteo_client.h"
#include "relay/weather/weather_service.h"
#include "base/expected.h"

namespace nookling::relay {

class Connection;

struct ServerOptions {
  std::string address = "127.0.0.1";
  unsigned short port = 4318;  // 0 picks a free port
  std::string data_dir;
  Clock clock = system_now;
  ConnectionLimits connection;
  RelayLimits limits;
  AssistantOptions assistant;
  WeatherOptions weather;
};

class Server {
 public:
  static Expected<std::unique_ptr<Server>> create(boost::asio::io_context& io, ServerOptions options);
  ~Server();

  unsigned short port() const { return port_; }
  // Accepting and the periodic sweep; call once, then run the io_context.
  void start();
  // Stops accepting and closes every connection; the io_context then runs out of work.
  // Safe to call from any thread.
  void stop();

  Relay& relay() { return relay_; }
  // Call on the event-loop thread.
  ServerLoad load() const;
  const ServerOptions& options() const { return options_; }

 private:
  Server(boost::asio::io_context& io, ServerOptions options, std::unique_ptr<Storage> storage);
  void accept();
  // Makes room for a new connection; false when every open connection is logged in.
  bool admit();
  void schedule_sweep();
  void close_stragglers(std::chrono::steady_clock::time_point deadline);

  boost::asio::io_context& io_;
  ServerOptions options_;
  std::unique_ptr<Storage> storage_;
  Relay relay_;
  std::unique_ptr<Assistant> assistant_;
  std::unique_ptr<CheckpointGap> gap_;  // declared first: it outlives both of its users
  std::unique_ptr<GroupCommit> commits_;
  std::unique_ptr<Checkpointer> checkpointer_;
  std::unique_ptr<WeatherService> weather_;
  boost::asio::ip::tcp::acceptor acceptor_;
  boost::asio::steady_timer sweep_timer_;
  std::list<std::weak_ptr<Connection>> connections_;  // oldest first
  std::shared_ptr<OutboxMeter> meter_ = std::make_shared<OutboxMeter>();
  unsigned short port_ = 0;
  bool stopping_ = false;
};

}  // namespace nookling::relay
