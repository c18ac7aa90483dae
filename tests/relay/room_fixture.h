#pragma once
// Two paired people and what the shared room looks like to each of them.
#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "relay/core/random_ids.h"
#include "relay_fixture.h"

namespace nookling::relay::testing {

// One person's connection, remembering the latest `state` it was sent.
class Person {
 public:
  explicit Person(std::unique_ptr<RelayClient> client) : client_(std::move(client)) {}

  // "ok", or the refusal's code.
  std::string call(nlohmann::json request) {
    auto answer = client_->request(std::move(request));
    if (!answer) return "transport: " + answer.error();
    return answer.value().value("ok", false) ? "ok" : answer.value().value("error", "?");
  }

  // The room as of every message the service sent before now.
  nlohmann::json room() {
    // A request that changes nothing: its answer comes after every earlier push.
    (void)client_->request({{"op", "telemetry.record"}, {"id", random_uuid()}, {"event", "app.open"}, {"code", "NONE"}});
    take_states();
    return state_.is_object() ? state_.value("room", nlohmann::json()) : nlohmann::json();
  }

  // The shared days as of every message the service sent before now.
  nlohmann::json days() {
    (void)room();
    return state_.is_object() ? state_.value("days", nlohmann::json()) : nlohmann::json();
  }

  // Asks the service for a fresh `state` for both partners.
  void refresh() { EXPECT_EQ(call({{"op", "receive.set"}, {"value", true}}), "ok"); }

  // Waits for pushes until the room satisfies the condition.
  nlohmann::json room_where(const std::function<bool(const nlohmann::json&)>& condition) {
    nlohmann::json current = room();
    for (int i = 0; i < 40 && !condition(current); ++i) {
      auto next = client_->expect("state");
      if (!next) break;
      state_ = next.value();
      take_states();
      current = state_.is_object() ? state_.value("room", nlohmann::json()) : nlohmann::json();
    }
    EXPECT_TRUE(condition(current)) << current.dump();
    return current;
  }

  const nlohmann::json& state() const { return state_; }
  RelayClient& client() { return *client_; }

 private:
  void take_states() {
    auto& aside = client_->set_aside();
    for (auto it = aside.begin(); it != aside.end();) {
      if ((*it).value("type", "") == "state") {
        state_ = *it;
        it = aside.erase(it);
      } else {
        ++it;
      }
    }
  }

  std::unique_ptr<RelayClient> client_;
  nlohmann::json state_;
};

class RoomFixture : public RelayServerFixture {
 protected:
  void SetUp() override {
    RelayServerFixture::SetUp();
    a_device_ = provision("qa-a");
    b_device_ = provision("qa-b");
    auto a = log_in(a_device_), b = log_in(b_device_);
    pair_id_ = pair(*a, *b);
    a_ = std::make_unique<Person>(std::move(a));
    b_ = std::make_unique<Person>(std::move(b));
    a_->refresh();
  }

  // Sends a chat message and returns its id.
  std::string say(Person& who, const std::string& text) {
    std::string id = random_uuid();
    EXPECT_EQ(who.call({{"op", "chat.send"}, {"id", id}, {"text", text}}), "ok");
    return id;
  }

  void consent(Person& who, bool chat_ai, bool tasks) {
    ASSERT_EQ(who.call({{"op", "room.preferences"}, {"chatAI", chat_ai}, {"tasks", tasks}}), "ok");
  }

  Device a_device_, b_device_;
  std::unique_ptr<Person> a_, b_;
  std::string pair_id_;
};

// The ids of a list of records, in order.
inline std::vector<std::string> ids_of(const nlohmann::json& list) {
  std::vector<std::string> ids;
  if (list.is_array())
    for (const auto& item : list) ids.push_back(item.value("id", ""));
  return ids;
}

inline std::vector<std::string> texts_of(const nlohmann::json& list) {
  std::vector<std::string> texts;
  if (list.is_array())
    for (const auto& item : list) texts.push_back(item.value("text", ""));
  return texts;
}

}  // namespace nookling::relay::testing
