#pragma once
// What a worker gets back when it hands a payload to another thread's event
// loop (the interface's): taken, or refused and why. A loop that has ended
// because the program closes refuses every later post; that is the close
// going as it should, not a fault, and is logged as such.

#include "morvane/support/log.hpp"

#include <expected>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::support {

struct PostRefusal {
    enum class Reason {
        Closing,  // the loop has ended or is ending: the program closes
        Failed,   // the loop is there and would not take it
    };
    Reason reason = Reason::Failed;
    std::string text;

    bool operator==(const PostRefusal&) const = default;
};

using PostResult = std::expected<void, PostRefusal>;

// Logs the refused post of `what` ("deliver thumbnail to UI") as "failed to
// <what>: <text>": at debug level while the program closes, where the
// payload has nowhere left to show, and as an error otherwise.
void log_refused_post(std::string_view target, std::string_view what, const PostRefusal& refusal,
                      std::vector<log::Field> fields = {});

}  // namespace morvane::support
