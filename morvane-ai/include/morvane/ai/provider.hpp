#pragma once
// The narrow interface through which the agent talks to a language model:
// one operation, `chat`, that sends the conversation and the offered tools,
// streams the answer's text while it is generated and returns the assembled
// reply.

#include "morvane/ai/wire/tool.hpp"

#include <nlohmann/json.hpp>

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace morvane::ai::provider {

// A tool invocation requested by the model.
struct ToolCall {
    // Exactly as streamed; empty when the server sent none.
    std::string id;
    std::string name;
    // Parsed from the streamed argument text; an empty object when that text
    // was blank. Any JSON passes through; the tool-call reader judges it.
    nlohmann::json arguments = nlohmann::json::object();

    bool operator==(const ToolCall&) const = default;
};

// One chat message. Plain value, copied freely.
struct Message {
    struct System {
        std::string text;
        bool operator==(const System&) const = default;
    };
    struct User {
        std::string text;
        bool operator==(const User&) const = default;
    };
    struct Assistant {
        std::string content;
        std::vector<ToolCall> tool_calls;
        bool operator==(const Assistant&) const = default;
    };
    struct Tool {
        std::string tool_call_id;
        std::string content;
        bool operator==(const Tool&) const = default;
    };

    std::variant<System, User, Assistant, Tool> value;

    bool operator==(const Message&) const = default;
};

// What one `chat` call is given; not kept after the call.
struct ChatRequest {
    // The whole conversation of this turn, system message first.
    std::vector<Message> messages;
    std::vector<wire::ToolSpec> tools;
};

enum class FinishReason { Stop, ToolCalls, Length, Other };

std::string_view to_string(FinishReason reason);

struct ChatReply {
    // Every streamed content fragment, in arrival order.
    std::string content;
    // In ascending order of the stream's tool-call index.
    std::vector<ToolCall> tool_calls;
    FinishReason finish = FinishReason::Other;

    bool operator==(const ChatReply&) const = default;
};

// Errors of a chat provider; each variant has one fixed display text.
struct ProviderError {
    struct NotConfigured {
        std::string text;
        bool operator==(const NotConfigured&) const = default;
    };
    struct Unreachable {
        std::string text;
        bool operator==(const Unreachable&) const = default;
    };
    struct Http {
        std::uint16_t status = 0;
        std::string body;
        bool operator==(const Http&) const = default;
    };
    struct BadResponse {
        std::string text;
        bool operator==(const BadResponse&) const = default;
    };
    struct Cancelled {
        bool operator==(const Cancelled&) const = default;
    };
    // The request was not sent: its body is larger than the provider sends.
    struct RequestTooLarge {
        std::size_t body_bytes = 0;
        std::size_t limit_bytes = 0;
        bool operator==(const RequestTooLarge&) const = default;
    };

    std::variant<NotConfigured, Unreachable, Http, BadResponse, Cancelled, RequestTooLarge> value;

    template <class T>
    bool is() const {
        return std::holds_alternative<T>(value);
    }
    template <class T>
    const T* get_if() const {
        return std::get_if<T>(&value);
    }

    // The text shown to the user or handed back to the prompt loop.
    std::string display() const;

    bool operator==(const ProviderError&) const = default;
};

// Receives each non-empty content fragment, after it was added to the reply.
using DeltaSink = std::function<void(std::string_view fragment)>;

class ChatProvider {
public:
    virtual ~ChatProvider() = default;

    // Blocks until the reply is complete or the exchange fails. `cancel` is
    // only read (it is set by another thread when the user stops the prompt);
    // `on_delta` runs on the calling thread.
    virtual std::expected<ChatReply, ProviderError> chat(const ChatRequest& request, const std::atomic<bool>& cancel,
                                                         const DeltaSink& on_delta) = 0;
};

}  // namespace morvane::ai::provider
