// Logs in to a running relay service with a device record read from standard input (the JSON
// that `secret-tool lookup` prints for a provisioned device) and prints the login's result.
// Exits with status 0 only when the service accepted the login.
// usage: relay_login_probe HOST PORT < record.json
#include <iostream>
#include <iterator>
#include <string>

#include <nlohmann/json.hpp>

#include "relay/client/relay_client.h"

int main(int argc, char** argv) {
  if (argc != 3) {
    std::cerr << "usage: relay_login_probe HOST PORT < record.json\n";
    return 2;
  }
  int port = 0;
  try {
    port = std::stoi(argv[2]);
  } catch (const std::exception&) {
  }
  if (port <= 0 || port > 65535) {
    std::cerr << "relay_login_probe: the port must be 1 to 65535\n";
    return 2;
  }
  std::string text{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  auto record = nlohmann::json::parse(text, nullptr, false);
  if (!record.is_object()) {
    std::cerr << "relay_login_probe: standard input is not a device record\n";
    return 2;
  }
  auto client = nookling::relay::RelayClient::connect(argv[1], static_cast<unsigned short>(port));
  if (!client) {
    std::cerr << "relay_login_probe: " << client.error() << "\n";
    return 1;
  }
  auto result = client.value()->login(record);
  if (!result) {
    std::cerr << "relay_login_probe: " << result.error() << "\n";
    return 1;
  }
  std::cout << result.value().dump() << "\n";
  return result.value().value("ok", false) == true ? 0 : 1;
}
