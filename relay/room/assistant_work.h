#pragma once
// The room's side of the assistant's work: starting a job for a pair, storing what comes back
// once it passes the checks, and cancelling work whose consent or material went away.
#include <functional>
#include <string>

#include "relay/core/relay_core.h"
#include "relay/room/assistant.h"

namespace nookling::relay {

// Counts the use against the pair's quota, clears the audience's last error and starts the job.
Status start_assistant_work(Relay& relay, AssistantJob job);

// Cancels the pair's running job when `which` holds; its audience sees AI_CANCELLED.
// The caller pushes the new state.
void cancel_assistant_work(Relay& relay, const std::string& pair,
                           const std::function<bool(const AssistantJob&)>& which);

}  // namespace nookling::relay
