// A short conversation with a relay of its own: each line of the input is one frame, handled as
// a logged-in connection handles it (parse, check, handler, the answer serialised strictly).
// The first character of a line says who sends it: "B" the partner, "C" a device without a
// partner, "L" a login frame against a fixed challenge, "T" an hour passing (the periodic
// clean-up runs), anything else the first device. Every input starts from the same fresh
// relay (two paired devices and a lone one, all online), so a crash reproduces from its input.
#include <filesystem>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "fuzz/fuzz_support.h"
#include "relay/features.h"
#include "relay/server/login.h"
#include "relay/core/sweep.h"
#include "relay/core/random_ids.h"
#include "relay/core/relay_core.h"
#include "relay/core/relay_log.h"
#include "relay/core/requests.h"
#include "relay/core/session_state.h"
#include "relay/storage/storage.h"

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
  // A whole message is built when the socket can take it: after the frame, for every device.
  void refresh(std::string_view kind, const std::string&) override { stale.insert(std::string(kind)); }
  void dismiss() override {}

  std::set<std::string> stale;
};

struct World {
  std::unique_ptr<Storage> storage;
  std::unique_ptr<Relay> relay;
  std::int64_t now = kStart;
  std::shared_ptr<DumpingOutlet> outlet = std::make_shared<DumpingOutlet>();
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

std::unique_ptr<Storage> open_fuzz_storage(const std::filesystem::path& dir) {
  auto storage = nookling::relay::open_storage(dir.string());
  require(storage.ok(), "the storage opens");
  return std::move(storage).value();
}

// Two paired devices and a lone one, written once and copied before each input: making the
// tables anew every time would cost most of the run. Closing the storage folds its log into the file.
const std::filesystem::path& template_dir() {
  static const std::filesystem::path dir = [] {
    static const nookling::fuzz::ScratchPath scratch("relay-template");
    const auto& made = scratch.path();
    std::filesystem::remove_all(made);
    auto storage = open_fuzz_storage(made);
    for (const char* id : {"alpha", "bravo", "charlie"}) add_device(*storage, id);
    require(storage->create_pair("alpha", "bravo").ok(), "the pair is made");
    return made;
  }();
  return dir;
}

void open_world(World& world) {
  world.relay.reset();
  world.storage.reset();
  static const nookling::fuzz::ScratchPath scratch("relay");
  const auto& dir = scratch.path();
  std::filesystem::remove_all(dir);
  std::filesystem::copy(template_dir(), dir);
  world.storage = open_fuzz_storage(dir);
  world.now = kStart;
  world.relay = std::make_unique<Relay>(Relay{.storage = *world.storage, .catalogue = relay_catalogue(), .now = [&world] { return world.now; }});
  for (const char* id : {"alpha", "bravo", "charlie"}) world.relay->sessions.attach(id, world.outlet, true);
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
  for (const auto& kind : world.outlet->stale) {
    for (const char* id : {"alpha", "bravo", "charlie"}) (void)whole_message(*world.relay, id, kind);
  }
  world.outlet->stale.clear();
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
