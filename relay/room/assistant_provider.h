#pragma once
// Where the assistant's answers come from: one chat completion at a time. The relay runs
// each call on a worker thread, never on its event loop.
#include <atomic>
#include <string>
#include <vector>

#include "base/expected.h"

namespace nookling::relay {

struct CompletionMessage {
  std::string role;  // "system", "user" or "assistant"
  std::string content;
};

struct CompletionRequest {
  std::vector<CompletionMessage> messages;
  bool json_answer = false;  // ask for a JSON object rather than prose
  int max_tokens = 800;
};

class AssistantProvider {
 public:
  virtual ~AssistantProvider() = default;
  // The answer's text, or an assistant code ("AI_AUTH", "AI_BALANCE", "AI_RATE_LIMIT",
  // "AI_UNAVAILABLE", "AI_RESPONSE_INVALID", "AI_CANCELLED"). Returns soon after `cancelled`
  // turns true.
  virtual Expected<std::string> complete(const CompletionRequest& request, const std::atomic<bool>& cancelled) = 0;
};

}  // namespace nookling::relay
