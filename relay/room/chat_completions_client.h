#pragma once
// The assistant provider that speaks the OpenAI-compatible chat-completions API (DeepSeek's by
// default): one HTTPS POST per answer, the server verified against the system's root
// authorities, a time limit on the whole exchange. The API key travels only in the
// Authorization header and is never logged.
#include <chrono>
#include <memory>
#include <string>

#include "relay/room/assistant_provider.h"
#include "base/expected.h"

namespace nookling::relay {

inline constexpr const char* kDefaultAssistantEndpoint = "https://api.deepseek.com";
inline constexpr const char* kDefaultAssistantModel = "deepseek-chat";

struct ChatCompletionsOptions {
  // Base address; "/chat/completions" is appended. "http" is accepted only for a loopback host.
  std::string endpoint = kDefaultAssistantEndpoint;
  std::string model = kDefaultAssistantModel;
  std::string api_key;
  std::chrono::milliseconds timeout{45000};  // the whole exchange, from name lookup to the last byte
};

// Checks the address and builds the provider; fails with a message for the operator.
Expected<std::unique_ptr<AssistantProvider>> make_chat_completions_client(ChatCompletionsOptions options);

// Reads an API key file: its content without surrounding white space. Fails when the file
// cannot be read or holds no key.
Expected<std::string> read_api_key(const std::string& path);

}  // namespace nookling::relay
