/*
 * Sends one completion request over HTTP and reduces the reply to its text or an assistant code.
 * make_chat_completions_client checks the options once, so that complete can build its request
 * from them without further tests. Each call then serializes the messages, posts them, and passes
 * the response to read_answer, which looks at the status first and the body second. read_api_key
 * supplies the key from a file and is called separately, before the options are complete.
 */
#include "relay/room/chat_completions_client.h"

#include <fstream>
#include <sstream>

#include <nlohmann/json.hpp>

#include "relay/core/error_codes.h"
#include "relay/core/text_rules.h"
#include "relay/http/http_client.h"
#include "base/json_text.h"

namespace nookling::relay {

using nlohmann::json;

namespace {

// Answers larger than this are not chat completions of the size we ask for.
constexpr std::size_t kMaxResponseBytes = 1024 * 1024;

// The provider's reply, read tolerantly: only choices[0].message.content counts.
Expected<std::string> read_answer(const HttpResponse& out) {
  // The specific statuses are matched before the general range test, which would otherwise turn a
  // 402 or 429 into kAiUnavailable. The body of an error reply is not read.
  if (out.status == 401 || out.status == 403) return fail(std::string(codes::kAiAuth));
  if (out.status == 402) return fail(std::string(codes::kAiBalance));
  if (out.status == 429) return fail(std::string(codes::kAiRateLimit));
  if (out.status < 200 || out.status > 299) return fail(std::string(codes::kAiUnavailable));
  // Read as every text from outside is: a reply nested too deep is as invalid as one that is not JSON.
  json reply = parse_json_text(out.body);
  // The tests run from the outside in, each guarding the next lookup: [0] needs a non-empty array,
  // and operator[] on a const object needs the key to exist. Further choices are ignored.
  if (!reply.is_object() || !reply.contains("choices") || !reply["choices"].is_array() || reply["choices"].empty())
    return fail(std::string(codes::kAiResponseInvalid));
  const json& choice = reply["choices"][0];
  if (!choice.is_object() || !choice.contains("message") || !choice["message"].is_object())
    return fail(std::string(codes::kAiResponseInvalid));
  const json& message = choice["message"];
  if (!message.contains("content") || !message["content"].is_string() ||
      !utf16_length(message["content"].get_ref<const std::string&>()))
    return fail(std::string(codes::kAiResponseInvalid));
  return message["content"].get<std::string>();
}

class ChatCompletionsClient final : public AssistantProvider {
 public:
  ChatCompletionsClient(ChatCompletionsOptions options, HttpAddress address)
      : options_(std::move(options)), address_(std::move(address)) {}

  // Blocks until the exchange ends, so it belongs on a worker thread. Errors come back as codes,
  // without details of the transport failure.
  Expected<std::string> complete(const CompletionRequest& request, const std::atomic<bool>& cancelled) override {
    json messages = json::array();
    for (const auto& m : request.messages) messages.push_back({{"role", m.role}, {"content", m.content}});
    json body = {{"model", options_.model},
                 {"messages", messages},
                 {"stream", false},
                 {"max_tokens", request.max_tokens},
                 {"temperature", 0.7}};
    // Asks the server for JSON mode only when the reader will parse an object; talk requests leave
    // the field out.
    if (request.json_answer) body["response_format"] = {{"type", "json_object"}};

    // The endpoint's own path is kept as a prefix: a path of "/v1" gives "/v1/chat/completions".
    HttpRequest post{"POST",
                     address_.path + "/chat/completions",
                     {{"Content-Type", "application/json"},
                      {"Accept", "application/json"},
                      {"Authorization", "Bearer " + options_.api_key}},
                     body.dump(-1, ' ', false, json::error_handler_t::replace)};
    auto answer = http_.send(address_, post, options_.timeout, cancelled, kMaxResponseBytes);
    // Tested before the result, because a cancelled exchange may also come back as a failed one
    // and would then be reported as unavailable. An answer that arrived in full is discarded too
    // once the flag is set.
    if (cancelled.load()) return fail(std::string(codes::kAiCancelled));
    if (!answer) return fail(std::string(codes::kAiUnavailable));
    return read_answer(answer.value());
  }

 private:
  ChatCompletionsOptions options_;
  HttpAddress address_;
  HttpClient http_;
};

}  // namespace

// Failures here are sentences for the operator, not the AI codes that complete returns.
Expected<std::unique_ptr<AssistantProvider>> make_chat_completions_client(ChatCompletionsOptions options) {
  auto endpoint = parse_http_address(options.endpoint, "the assistant endpoint");
  if (!endpoint) return fail(endpoint.error());
  if (options.model.empty()) return fail("the assistant model name is empty");
  if (options.api_key.empty()) return fail("the assistant API key is empty");
  // The key becomes part of a single header line, which a line break would end early. read_api_key
  // has already removed a trailing break, so "abc\n" passes as "abc", while "abc\ndef" is refused.
  if (options.api_key.find_first_of("\r\n") != std::string::npos)
    return fail("the assistant API key file holds more than one line");
  return std::unique_ptr<AssistantProvider>(new ChatCompletionsClient(std::move(options), std::move(endpoint).value()));
}

Expected<std::string> read_api_key(const std::string& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return fail("cannot read the assistant key file " + path);
  std::ostringstream content;
  // For an empty file this sets the fail bit on `content`, not on `file`, so the case gets past
  // the bad() test and is reported below as an empty key. The messages name the path and leave out
  // the content.
  content << file.rdbuf();
  if (file.bad()) return fail("cannot read the assistant key file " + path);
  std::string key = trim_white_space(content.str());
  if (key.empty()) return fail("the assistant key file " + path + " is empty");
  return key;
}

}  // namespace nookling::relay
