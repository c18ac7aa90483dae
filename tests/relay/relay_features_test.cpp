// The features list is the catalogue: every op is offered with both its rule and its handler
// (or with neither, when the protocol has it but this service does not offer it yet), one
// feature owns it, and the request check and dispatch find it by its name.
#include <gtest/gtest.h>

#include <set>

#include "relay/core/request_rules.h"
#include "relay/features.h"

namespace nookling::relay {
namespace {

TEST(Features, EveryOpHasItsRuleAndHandlerTogetherAndOneOwner) {
  std::set<std::string_view> seen;
  for (const auto& feature : features()) {
    for (const auto& op : feature.ops) {
      EXPECT_TRUE(seen.insert(op.name).second) << op.name << " is listed twice";
      const bool handled = op.handler || op.caller_handler;
      EXPECT_EQ(op.offered(), handled) << op.name << " of " << feature.name;
      EXPECT_LE(op.name.size(), kOpNameMax) << op.name;
      EXPECT_EQ(relay_catalogue().find(op.name), &op) << op.name;
    }
  }
  EXPECT_EQ(relay_catalogue().find("no.such"), nullptr);
}

// Every op of the shared table has its place in the catalogue, offered or not.
TEST(Features, CatalogueHoldsEveryOpOfTheProtocol) {
  for (std::string_view name : protocol::kOps) EXPECT_NE(relay_catalogue().find(name), nullptr) << name;
}

}  // namespace
}  // namespace nookling::relay
