#pragma once
// Tests that read the record the program itself builds.
#include <gtest/gtest.h>

#include <memory>

#include "config/app_context.h"

namespace nookling::config::testing {

class BuiltInContextTest : public ::testing::Test {
 protected:
  void SetUp() override {
    auto context = create_app_context();
    ASSERT_TRUE(context) << context.error();
    context_ = std::move(context).value();
  }
  std::unique_ptr<const AppContext> context_;
};

}  // namespace nookling::config::testing
