#pragma once
// Server-sent event bodies as an OpenAI-compatible endpoint streams them, for
// scripting the agent's loopback chat server.

#include "loopback_server.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <string>
#include <utility>
#include <vector>

namespace morvane::worker::testing::chat {

using nlohmann::json;

// One event carrying a delta of the first choice.
inline std::string data(const json& delta, const json& finish = nullptr) {
    json choice{{"delta", delta}, {"index", 0}};
    if (!finish.is_null()) {
        choice["finish_reason"] = finish;
    }
    return "data: " + json{{"choices", json::array({choice})}}.dump() + "\n\n";
}

inline std::string call_fragment(int index, const json& fields) {
    json call = fields;
    call["index"] = index;
    return data(json{{"tool_calls", json::array({call})}});
}

// A call streamed in two fragments: the head with id and name, then the
// arguments split at `split`.
inline std::vector<std::string> streamed_call(int index, const std::string& id, const std::string& name,
                                              const json& arguments, std::size_t split) {
    const std::string text = arguments.dump();
    return {
        call_fragment(
            index,
            {{"id", id}, {"type", "function"}, {"function", {{"name", name}, {"arguments", text.substr(0, split)}}}}),
        call_fragment(index, {{"function", {{"arguments", text.substr(split)}}}}),
    };
}

// One whole streamed reply: the head, the events, then the end marker.
inline ai::testing::Exchange stream(std::vector<std::string> bodies) {
    std::vector<ai::testing::Piece> pieces{{ai::testing::sse_head(), 0}};
    for (std::string& body : bodies) {
        pieces.push_back(ai::testing::Piece{std::move(body), 0});
    }
    pieces.push_back(ai::testing::Piece{"data: [DONE]\n\n", 0});
    return ai::testing::Exchange{std::move(pieces), false};
}

inline void append(std::vector<std::string>& to, std::vector<std::string> more) {
    for (std::string& s : more) {
        to.push_back(std::move(s));
    }
}

}  // namespace morvane::worker::testing::chat
