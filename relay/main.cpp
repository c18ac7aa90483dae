// nookling-relay: the relay service, and the command that provisions devices for it.
#include <boost/asio/io_context.hpp>
#include <boost/asio/signal_set.hpp>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <map>
#include <string>
#include <vector>

#include "relay/provisioning.h"
#include "relay/server.h"

namespace {

using nookling::relay::ServerOptions;

constexpr const char* kUsage =
    "usage:\n"
    "  nookling-relay [serve] --data DIR [--address 127.0.0.1] [--port 4318] [--rate 20]\n"
    "  nookling-relay provision --data DIR --profile NAME --server ADDRESS [--replace]\n"
    "\n"
    "serve      runs the relay service on ws://ADDRESS:PORT/ws until SIGINT or SIGTERM.\n"
    "provision  creates a device for the program's profile NAME and the service ADDRESS exactly as\n"
    "           the program stores it (such as http://127.0.0.1:4318): registers it in DIR and writes\n"
    "           its record to the Secret Service of this session. Works while the server runs.\n";

struct Arguments {
  std::string command = "serve";
  std::map<std::string, std::string> values;
  bool replace = false;
};

bool parse(int argc, char** argv, Arguments& out) {
  int i = 1;
  if (i < argc && argv[i][0] != '-') out.command = argv[i++];
  for (; i < argc; ++i) {
    std::string flag = argv[i];
    if (flag == "--replace") {
      out.replace = true;
      continue;
    }
    if (flag.rfind("--", 0) != 0 || i + 1 >= argc) return false;
    out.values[flag.substr(2)] = argv[++i];
  }
  return out.command == "serve" || out.command == "provision";
}

int serve(const Arguments& args) {
  ServerOptions options;
  options.data_dir = args.values.count("data") ? args.values.at("data") : "";
  if (args.values.count("address")) options.address = args.values.at("address");
  try {
    if (args.values.count("port")) {
      int port = std::stoi(args.values.at("port"));
      if (port < 0 || port > 65535) throw std::out_of_range("port");
      options.port = static_cast<unsigned short>(port);
    }
    if (args.values.count("rate")) options.connection.frames_per_second = std::stod(args.values.at("rate"));
  } catch (const std::exception&) {
    std::cerr << "nookling-relay: --port takes 0 to 65535 and --rate a number\n";
    return 2;
  }
  boost::asio::io_context io(1);
  auto server = nookling::relay::Server::create(io, options);
  if (!server) {
    std::cerr << "nookling-relay: " << server.error() << "\n";
    return 1;
  }
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (!ec) server.value()->stop();
  });
  server.value()->start();
  io.run();
  return 0;
}

int provision(const Arguments& args) {
  for (const char* required : {"data", "profile", "server"}) {
    if (!args.values.count(required)) {
      std::cerr << "nookling-relay provision: --" << required << " is required\n" << kUsage;
      return 2;
    }
  }
  const std::string& profile = args.values.at("profile");
  const std::string& server = args.values.at("server");
  if (!server.empty() && server.back() == '/')
    std::cerr << "nookling-relay: note: the program stores service addresses without a trailing \"/\"\n";
  auto storage = nookling::relay::Storage::open(args.values.at("data"));
  if (!storage) {
    std::cerr << "nookling-relay: " << storage.error() << "\n";
    return 1;
  }
  auto store = nookling::access::make_secret_service_store();
  auto entry = nookling::access::device_credential_entry(server, profile);
  auto device = nookling::relay::provision_device(*storage.value(), *store, entry, {profile, args.replace});
  if (!device) {
    std::cerr << "nookling-relay: " << device.error() << "\n";
    return 1;
  }
  std::cout << "device " << device.value().device_id << " provisioned for profile " << profile << " at " << server
            << "\n";
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  Arguments args;
  if (!parse(argc, argv, args)) {
    std::cerr << kUsage;
    return 2;
  }
  return args.command == "serve" ? serve(args) : provision(args);
}
