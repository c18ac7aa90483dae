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

#include "relay/features.h"
#include "relay/provisioning.h"
#include "relay/server/server.h"

namespace {

using nookling::relay::ServerOptions;

// Printed when the command line cannot be parsed or provision lacks a required flag.
constexpr const char* kUsage =
    "usage:\n"
    "  nookling-relay [serve] --data DIR [--address 127.0.0.1] [--port 4318] [--rate 20]\n"
    "                 [--ai-key-file FILE] [--ai-endpoint https://api.deepseek.com] [--ai-model deepseek-chat]\n"
    "                 [--ai-timeout 45] [--ai-daily-limit 20]\n"
    "                 [--weather-endpoint https://api.open-meteo.com/v1/forecast|off] [--weather-timeout 10]\n"
    "  nookling-relay provision --data DIR --profile NAME --server ADDRESS [--replace]\n"
    "\n"
    "serve      runs the relay service on ws://ADDRESS:PORT/ws until SIGINT or SIGTERM. The shared\n"
    "           room's assistant runs only with --ai-key-file, a file holding the API key. The weather\n"
    "           of shared places comes from Open-Meteo unless --weather-endpoint is off.\n"
    "provision  creates a device for the program's profile NAME and the service ADDRESS exactly as\n"
    "           the program stores it (such as http://127.0.0.1:4318): registers it in DIR and writes\n"
    "           its record to the Secret Service of this session. Works while the server runs.\n";

// `values` is keyed by the flag without its dashes, so --ai-model is found under "ai-model".
struct Arguments {
  std::string command = "serve";
  std::map<std::string, std::string> values;
  bool replace = false;
};

// Reads an optional command, then flags that each take the next argument as their value, except
// --replace. "provision --data DIR --replace" gives the command provision, values["data"] = "DIR"
// and replace = true. A repeated flag keeps its last value, and a flag at the end without a value
// makes the parse fail.
bool parse(int argc, char** argv, Arguments& out) {
  int i = 1;
  // A first argument that starts with a dash is a flag, so the command stays "serve".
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

// Runs the service until a signal stops it. Returns 2 for a number that is malformed or out of
// range, 1 when the server cannot be created and 0 after a normal stop. Options not given keep the
// defaults of ServerOptions.
int serve(const Arguments& args) {
  ServerOptions options;
  options.data_dir = args.values.count("data") ? args.values.at("data") : "";
  if (args.values.count("address")) options.address = args.values.at("address");
  // The std::sto* functions throw on text that is no number or does not fit, and the range checks
  // throw as well, so every bad number ends in the one message below.
  try {
    if (args.values.count("port")) {
      int port = std::stoi(args.values.at("port"));
      // Checked before the cast: 65536 would otherwise wrap to port 0.
      if (port < 0 || port > 65535) throw std::out_of_range("port");
      options.port = static_cast<unsigned short>(port);
    }
    if (args.values.count("rate")) options.connection.frames_per_second = std::stod(args.values.at("rate"));
    if (args.values.count("ai-timeout")) {
      double seconds = std::stod(args.values.at("ai-timeout"));
      // Written as a negation so that "nan", which stod accepts, is refused too: every comparison
      // with it is false.
      if (!(seconds >= 1 && seconds <= 600)) throw std::out_of_range("ai-timeout");
      // Multiplied before the cast, so fractions of a second survive: 1.5 becomes 1500 ms.
      options.assistant.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
    }
    if (args.values.count("ai-daily-limit")) {
      long long limit = std::stoll(args.values.at("ai-daily-limit"));
      if (limit < 0 || limit > 100000) throw std::out_of_range("ai-daily-limit");
      options.assistant.daily_limit = limit;
    }
    if (args.values.count("weather-timeout")) {
      double seconds = std::stod(args.values.at("weather-timeout"));
      if (!(seconds >= 1 && seconds <= 60)) throw std::out_of_range("weather-timeout");
      options.weather.timeout = std::chrono::milliseconds(static_cast<std::int64_t>(seconds * 1000));
    }
  } catch (const std::exception&) {
    std::cerr << "nookling-relay: --port takes 0 to 65535, --rate a number, --ai-timeout 1 to 600 seconds, "
                 "--ai-daily-limit 0 to 100000 and --weather-timeout 1 to 60 seconds\n";
    return 2;
  }
  if (args.values.count("ai-key-file")) options.assistant.key_file = args.values.at("ai-key-file");
  if (args.values.count("ai-endpoint")) options.assistant.endpoint = args.values.at("ai-endpoint");
  if (args.values.count("ai-model")) options.assistant.model = args.values.at("ai-model");
  if (args.values.count("weather-endpoint")) {
    const std::string& endpoint = args.values.at("weather-endpoint");
    options.weather.endpoint = endpoint == "off" ? "" : endpoint;
  }
  // Declared before the server and the signal set, so it outlives both, which use it.
  boost::asio::io_context io(1);
  auto server = nookling::relay::Server::create(io, options);
  if (!server) {
    std::cerr << "nookling-relay: " << server.error() << "\n";
    return 1;
  }
  boost::asio::signal_set signals(io, SIGINT, SIGTERM);
  // The handler runs inside io.run() below, on this same thread, so stop() does not run in
  // parallel with the server's other handlers on this context. An error code means the wait itself
  // ended without a signal.
  signals.async_wait([&](const boost::system::error_code& ec, int) {
    if (!ec) server.value()->stop();
  });
  server.value()->start();
  // Blocks until the context has no work left; the pending signal wait alone keeps it running
  // until a signal comes.
  io.run();
  return 0;
}

// Registers a device in the data directory and hands its credential entry to the Secret Service
// store. Returns 2 when a required flag is missing and 1 when the storage or the provisioning
// fails.
int provision(const Arguments& args) {
  // Checked before anything is opened, so an incomplete command changes nothing; the at() calls
  // below rely on it.
  for (const char* required : {"data", "profile", "server"}) {
    if (!args.values.count(required)) {
      std::cerr << "nookling-relay provision: --" << required << " is required\n" << kUsage;
      return 2;
    }
  }
  const std::string& profile = args.values.at("profile");
  const std::string& server = args.values.at("server");
  // Only a note: the address goes on unchanged into the credential entry, which has to match the
  // text the program stores.
  if (!server.empty() && server.back() == '/')
    std::cerr << "nookling-relay: note: the program stores service addresses without a trailing \"/\"\n";
  auto storage = nookling::relay::open_storage(args.values.at("data"));
  if (!storage) {
    std::cerr << "nookling-relay: " << storage.error() << "\n";
    return 1;
  }
  auto store = nookling::access::make_secret_service_store();
  // The entry is made from both the address and the profile, so the two must be given just as the
  // program uses them.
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
  // parse() lets only the two commands through, so anything but "serve" is "provision".
  return args.command == "serve" ? serve(args) : provision(args);
}
