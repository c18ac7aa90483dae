#pragma once
// The shared room's requests: consents, chat, memories, icebreaker tasks and the assistant.
// Each answers at once; the change reaches both partners as their next `state`.
#include <string>

#include <nlohmann/json.hpp>

#include "relay/core/relay_core.h"

namespace nookling::relay {

// room_preferences.cpp
Answer room_preferences(Relay& relay, const std::string& device, const nlohmann::json& request);

// chat_ops.cpp
Answer chat_send(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer chat_delete(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer chat_locate(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer chat_search(Relay& relay, const std::string& device, const nlohmann::json& request);

// memory_ops.cpp
Answer memory_propose(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer memory_accept(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer memory_delete(Relay& relay, const std::string& device, const nlohmann::json& request);

// task_ops.cpp
Answer task_create(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer task_invite(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer task_respond(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer task_share(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer task_agree(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer task_close(Relay& relay, const std::string& device, const nlohmann::json& request);

// assistant_ops.cpp
Answer ai_assist(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer ai_ask(Relay& relay, const std::string& device, const nlohmann::json& request);
Answer task_talk(Relay& relay, const std::string& device, const nlohmann::json& request);

// room_sweep.cpp: old chat messages and tasks go, lapsed invitations end.
void expire_room(Relay& relay);

}  // namespace nookling::relay
