// One frame of a logged-in connection up to the handler: the frame parse, the catalogue check
// and the answer's rid, with the refusal serialised as the connection sends it.
#include "fuzz/fuzz_support.h"
#include "relay/core/relay_log.h"
#include "relay/core/request_rules.h"
#include "relay/core/requests.h"
#include "relay/features.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace nookling::relay;
  using nookling::fuzz::require;
  static const bool quiet = (set_log_quiet(true), true);
  (void)quiet;

  auto message = parse_frame(nookling::fuzz::as_text(data, size));
  if (!message) return 0;
  CheckedRequest checked = check_request(relay_catalogue(), *message);
  const std::string rid = answer_rid(*message);
  require(rid.size() <= kRidMax, "an answer's rid is at most kRidMax bytes");
  require(checked.rid == rid, "the checked rid is the answer's rid");
  if (checked.refusal) (void)refusal_message(checked.rid, *checked.refusal, checked.op, "device").dump();
  return 0;
}
