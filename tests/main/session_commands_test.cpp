// publish, get_snapshot and relay: what is stored, what is sent to whom, in which order,
// and what a failing event layer does to them.
#include <gtest/gtest.h>

#include "src/main/commands.h"
#include "tests/main/core_fixture.h"

namespace nookling::testing {
namespace {

using Json = shell::Json;

// Fails emits to one label only.
class PickyShell : public HeadlessShell {
 public:
  std::string refused_label;
  Status emit_to(std::string_view label, std::string_view event, const Json& payload) override {
    // Returns before the base call, so a refused emit leaves nothing in events().
    if (label == refused_label) return fail("window " + refused_label + " is gone");
    return HeadlessShell::emit_to(label, event, payload);
  }
};

class SessionCommandsTest : public CoreTest {};

TEST_F(SessionCommandsTest, PublishStoresThenSendsToThePanelThenThePet) {
  auto& runtime = register_runtime();
  Json snapshot = {{"connected", false}, {"server", "https://example.org"}, {"actions", Json::array()}};
  ASSERT_TRUE(invoke("publish", {{"snapshot", snapshot}}).ok());
  EXPECT_EQ(runtime.snapshot.get(), snapshot);
  auto events = shell.events();
  // The size is asserted, not just expected, because the lines below index into the list.
  ASSERT_EQ(events.size(), 2u);
  // The order is part of the contract: the panel is served before the pet.
  EXPECT_EQ(events[0].target, "panel");
  EXPECT_EQ(events[1].target, "pet");
  for (const auto& event : events) {
    EXPECT_EQ(event.event, "snapshot");
    EXPECT_EQ(event.payload, snapshot);
  }
}

TEST_F(SessionCommandsTest, TheLastPublishedSnapshotIsTheOneFetched) {
  register_runtime();
  // Before the first publish the snapshot is null, not an error.
  EXPECT_EQ(invoke("get_snapshot", Json::object(), "pet").value(), Json(nullptr));
  ASSERT_TRUE(invoke("publish", {{"snapshot", {{"n", 1}}}}).ok());
  ASSERT_TRUE(invoke("publish", {{"snapshot", {{"n", 2}}}}).ok());
  EXPECT_EQ(invoke("get_snapshot", Json::object(), "panel").value(), Json({{"n", 2}}));
  // Any JSON value is stored unchanged, null included.
  for (Json value : {Json(nullptr), Json("text"), Json(3.5), Json::array({1, "a"})}) {
    ASSERT_TRUE(invoke("publish", {{"snapshot", value}}).ok());
    EXPECT_EQ(invoke("get_snapshot", Json::object(), "manager").value(), value);
  }
}

// publish is called directly, so that the picky shell takes the place of the fixture's shell. Each
// half uses a different snapshot to show that the newest one is stored even when sending it fails.
TEST_F(SessionCommandsTest, AFailedEmitIsTheErrorAndTheSnapshotStaysStored) {
  PickyShell picky;
  auto runtime = std::make_shared<Runtime>(dir / "settings.json", "default", Settings{});
  Json first = {{"n", 1}};
  Json second = {{"n", 2}};

  picky.refused_label = "panel";
  auto towards_panel = publish("manager", picky, *runtime, first);
  EXPECT_EQ(towards_panel.error(), "window panel is gone");
  EXPECT_EQ(runtime->snapshot.get(), first);
  EXPECT_TRUE(picky.events().empty()) << "the pet is not tried after the panel failed";

  // The panel is served first, so its event has already gone out when the pet's emit fails, and it
  // is not withdrawn. The first publish sent nothing, so exactly one event is expected.
  picky.refused_label = "pet";
  auto towards_pet = publish("manager", picky, *runtime, second);
  EXPECT_EQ(towards_pet.error(), "window pet is gone");
  EXPECT_EQ(runtime->snapshot.get(), second);
  auto events = picky.events();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0].target, "panel");
  EXPECT_EQ(events[0].payload, second);
}

TEST_F(SessionCommandsTest, PublishFromAnotherWindowStoresAndSendsNothing) {
  auto& runtime = register_runtime();
  EXPECT_EQ(invoke("publish", {{"snapshot", 1}}, "panel").error(), "此窗口无权限");
  // The runtime starts with a null snapshot, so null here means that the refused call never stored
  // its 1.
  EXPECT_TRUE(runtime.snapshot.get().is_null());
  EXPECT_TRUE(shell.events().empty());
}

TEST_F(SessionCommandsTest, RelayForwardsAnyValueUnchangedToTheSessionWindow) {
  const Json commands[] = {
      {{"op", "action.send"}, {"id", "4b0f"}, {"kind", "hug"}},
      Json(nullptr),
      Json("text"),
      Json::array({1, {{"a", Json::array()}}}),
  };
  for (const auto& command : commands) {
    // The shell collects events across iterations; without clearing, the size check would fail
    // from the second command on.
    shell.clear_events();
    ASSERT_TRUE(invoke("relay", {{"command", command}}, "panel").ok());
    auto events = shell.events();
    ASSERT_EQ(events.size(), 1u);
    // The caller is the panel but the target is the manager: relay passes the command on and does
    // not send it back to the caller.
    EXPECT_EQ(events[0].target, "manager");
    EXPECT_EQ(events[0].event, "control");
    EXPECT_EQ(events[0].payload, command);
  }
}

TEST_F(SessionCommandsTest, RelayReturnsTheEventLayersError) {
  shell.emit_failure = "event channel closed";
  // No runtime is registered yet, so relay must reach the event layer without one.
  EXPECT_EQ(invoke("relay", {{"command", {{"op", "ui.shown"}}}}, "pet").error(), "event channel closed");
  register_runtime();
  EXPECT_EQ(invoke("publish", {{"snapshot", 1}}).error(), "event channel closed");
  // publish stores before it emits, so the value 1 is in place although the emit failed.
  EXPECT_EQ(app.runtime->snapshot.get(), Json(1));
}

}  // namespace
}  // namespace nookling::testing
