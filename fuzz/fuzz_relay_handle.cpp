// A short conversation with a relay of its own: each line of the input is one frame, handled as
// a logged-in connection handles it (parse, check, handler, the answer serialised strictly).
// The first character of a line says who sends it: "B" the partner, "C" a device without a
// partner, "L" a login frame against a fixed challenge, "T" an hour passing (the periodic
// clean-up runs), anything else the first device. Every input starts from the same fresh
// relay (two paired devices and a lone one, all online), so a crash reproduces from its input.
#include <unistd.h>

#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "relay/login.h"
#include "relay/presence.h"
#include "relay/random_ids.h"
#include "relay/relay_core.h"
#include "relay/relay_log.h"
#include "relay/requests.h"
#include "relay/storage.h"

namespace {

using namespace nookling::relay;
using nookling::fuzz::require;

constexpr std::size_t kMaxFrames = 8;
constexpr std::int64_t kStart = 1'800'000'000'000;  // a fixed clock: the same input, the same run
constexpr std::int64_t kHour = 60 * 60 * 1000;
const std::string kNonce(64, '0');

// The sending end of a connection: what the server writes, serialised as the server does.
class DumpingOutlet : public Outlet {
 public:
  void deliver(std::string text, std::string_view) override {
    require(!text.empty(), "a push has a text");
  }
  void dismiss() override {}
};

std::filesystem::path data_dir() {
  const std::filesystem::path shm = "/dev/shm";
  const auto base = std::filesystem::is_directory(shm) ? shm : std::filesystem::temp_directory_path();
  return base / ("nookling-fuzz-relay-" + std::to_string(getpid()));
}

struct World {
  std::unique_ptr<Storage> storage;
  std::unique_ptr<Relay> relay;
  std::int64_t now = kStart;
  std::shared_ptr<Outlet> outlet = std::make_shared<DumpingOutlet>();
};

void add_device(Storage& storage, const std::string& id) {
  DeviceRow row;
  row.id = id;
  row.public_key.assign(32, static_cast<unsigned char>(id[0]));
  row.token_hash = sha256_hex("token-" + id);
  row.label = "fuzz";
  row.created = kStart;
  require(storage.add_device(row).ok(), "a device is added");
}

void open_world(World& world) {
  world.relay.reset();
  world.storage.reset();
  const auto dir = data_dir();
  std::filesystem::remove_all(dir);
  std::filesystem::create_directories(dir);
  auto storage = Storage::open(dir.string());
  require(storage.ok(), "the storage opens");
  world.storage = std::move(storage).value();
  world.now = kStart;
  world.relay = std::make_unique<Relay>(Relay{*world.storage, [&world] { return world.now; }, {}, {}, {}, nullptr});
  for (const char* id : {"alpha", "bravo", "charlie"}) {
    add_device(*world.storage, id);
    world.relay->sessions.attach(id, world.outlet, true);
  }
  require(world.storage->create_pair("alpha", "bravo").ok(), "the pair is made");
}

void handle_line(World& world, std::string_view line) {
  if (line.empty()) return;
  const char who = line.front();
  const std::string_view text = line.substr(1);
  if (who == 'T') {
    world.now += kHour;
    sweep(*world.relay);
    return;
  }
  auto message = parse_frame(text);
  if (!message) return;
  if (who == 'L') {
    (void)verify_login(*world.storage, kNonce, *message);
    return;
  }
  const std::string device = who == 'B' ? "bravo" : who == 'C' ? "charlie" : "alpha";
  // The strict serialisation, as the connection answers: a text that is not UTF-8 throws.
  (void)handle_request(*world.relay, Caller{device, "192.0.2.1"}, *message).dump();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  static const bool quiet = (set_log_quiet(true), true);
  (void)quiet;
  static World world;
  open_world(world);
  std::string_view rest = nookling::fuzz::as_text(data, size);
  for (std::size_t frames = 0; frames < kMaxFrames && !rest.empty(); ++frames) {
    const auto end = rest.find('\n');
    handle_line(world, rest.substr(0, end));
    rest = end == std::string_view::npos ? std::string_view() : rest.substr(end + 1);
  }
  return 0;
}
