#pragma once
// A stand-in for a chat-completions service on a free loopback port: it records each request
// and answers with what the test queued (a reply's text, a raw body, an HTTP status), or holds
// the answer back until released, as a slow or stuck provider would.
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_http_service.h"

namespace nookling::relay::testing {

class FakeChatCompletions {
 public:
  struct Reply {
    Reply(int status = 200, std::string content = {}, std::string raw_body = {}, bool hold = false)
        : status(status), content(std::move(content)), raw_body(std::move(raw_body)), hold(hold) {}
    int status;
    std::string content;   // the answer's text, wrapped in the API's reply form
    std::string raw_body;  // sent as it stands instead, when not empty
    bool hold;             // wait for release() before answering
  };
  using Seen = FakeHttpService::Seen;

  std::string endpoint() const { return http_.endpoint(); }
  void queue(Reply reply) {
    http_.queue({reply.status, !reply.raw_body.empty() ? reply.raw_body : wrapped(reply.content), reply.hold});
  }
  void release() { http_.release(); }
  std::vector<Seen> seen() { return http_.seen(); }
  bool wait_for_requests(std::size_t count) { return http_.wait_for_requests(count); }

 private:
  static std::string wrapped(const std::string& content) {
    return nlohmann::json{{"choices",
                           {{{"index", 0},
                             {"message", {{"role", "assistant"}, {"content", content}}},
                             {"finish_reason", "stop"}}}}}
        .dump();
  }

  FakeHttpService http_{{200, wrapped(""), false}};
};

}  // namespace nookling::relay::testing
