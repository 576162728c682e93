/*
 * Turns a chat request into the JSON body to send, and folds the streamed answer back into a
 * ChatReply. Bytes go through feed, which cuts them into lines; line picks out and parses the data
 * lines, and apply_chunk adds their fragments to the content, the tool calls and the finish
 * reason. finish_body belongs after the last feed, and reply then builds the result from what was
 * gathered. The state leaves Reading at most once, on the end marker or on a failure, and later
 * input is ignored.
 */
#include "providers/openai_compat/wire_format.hpp"

#include "providers/openai_compat/text.hpp"

#include "morvane/support/utf8.hpp"

#include <fmt/format.h>

#include <cstdint>
#include <utility>

namespace morvane::ai::providers::openai_compat {

using nlohmann::json;
using provider::ChatReply;
using provider::FinishReason;
using provider::Message;
using provider::ProviderError;
using provider::ToolCall;

namespace {

// The arguments travel as a string that holds JSON text, not as a nested object;
// StreamReader::reply parses the same form on the way back.
json tool_call_object(const ToolCall& call) {
    return json{
        {"function", json{{"arguments", to_compact_text(call.arguments)}, {"name", call.name}}},
        {"id", call.id},
        {"type", "function"},
    };
}

// Visitor for the message variant. std::visit needs a matching overload for each alternative, so a
// new kind of message does not compile until it is written here.
struct MessageWriter {
    json operator()(const Message::System& m) const { return json{{"content", m.text}, {"role", "system"}}; }
    json operator()(const Message::User& m) const { return json{{"content", m.text}, {"role", "user"}}; }
    json operator()(const Message::Assistant& m) const {
        json object{{"content", m.content}, {"role", "assistant"}};
        // The member is left out, not sent as an empty array, when the assistant called no tools.
        if (!m.tool_calls.empty()) {
            json calls = json::array();
            for (const ToolCall& call : m.tool_calls) {
                calls.push_back(tool_call_object(call));
            }
            object["tool_calls"] = std::move(calls);
        }
        return object;
    }
    json operator()(const Message::Tool& m) const {
        return json{{"content", m.content}, {"role", "tool"}, {"tool_call_id", m.tool_call_id}};
    }
};

// The comparison is exact, and unknown text becomes Other, the same value the reader starts with.
// reply treats both cases alike.
FinishReason finish_reason_from(const std::string& text) {
    if (text == "stop") {
        return FinishReason::Stop;
    }
    if (text == "tool_calls") {
        return FinishReason::ToolCalls;
    }
    if (text == "length") {
        return FinishReason::Length;
    }
    return FinishReason::Other;
}

// The tool-call index of a stream element: a non-negative integer, and 0 for
// anything else (missing, negative, fractional, not a number).
std::uint64_t index_of(const json& element) {
    if (!element.is_object()) {
        return 0;
    }
    const auto it = element.find("index");
    if (it == element.end()) {
        return 0;
    }
    if (it->is_number_unsigned()) {
        return it->get<std::uint64_t>();
    }
    // The parser stores integers written without a minus sign as unsigned, so a parsed chunk gets
    // here only with one: `-0` gives 0, and `-1` falls through to the default.
    if (it->is_number_integer() && it->get<std::int64_t>() >= 0) {
        return static_cast<std::uint64_t>(it->get<std::int64_t>());
    }
    return 0;
}

// Appends instead of assigning because one value may be spread over several chunks. A missing,
// null or non-string member leaves `target` as it is.
void append_string_member(const json& object, const char* key, std::string& target) {
    if (!object.is_object()) {
        return;
    }
    const auto it = object.find(key);
    if (it != object.end() && it->is_string()) {
        target += it->get_ref<const std::string&>();
    }
}

}  // namespace

// The replace handler swaps invalid UTF-8 for the replacement character, where the default handler
// would throw. The indent of -1 keeps the text on one line.
std::string to_compact_text(const json& value) {
    // Our JSON objects are ordered maps, so members come out sorted by key.
    return value.dump(-1, ' ', false, json::error_handler_t::replace);
}

json to_openai(const Message& message) { return std::visit(MessageWriter{}, message.value); }

json request_body(const std::string& model, const provider::ChatRequest& request) {
    json messages = json::array();
    for (const Message& message : request.messages) {
        messages.push_back(to_openai(message));
    }
    // Streaming is always requested, since StreamReader expects event lines.
    json body{{"messages", std::move(messages)}, {"model", model}, {"stream", true}};
    if (!request.tools.empty()) {
        json tools = json::array();
        for (const wire::ToolSpec& spec : request.tools) {
            tools.push_back(json{
                {"function",
                 json{{"description", spec.description}, {"name", spec.name}, {"parameters", spec.parameters}}},
                {"type", "function"},
            });
        }
        body["tools"] = std::move(tools);
    }
    return body;
}

// The reader keeps references to all three arguments, so they have to outlive it.
StreamReader::StreamReader(const ProviderLimits& limits, const std::atomic<bool>& cancel,
                           const provider::DeltaSink& on_delta)
    : limits_(limits), cancel_(cancel), on_delta_(on_delta) {}

// State and error are set together, so error() may be dereferenced exactly when the state is
// Failed.
void StreamReader::fail(ProviderError error) {
    state_ = State::Failed;
    error_ = std::move(error);
}

// An unfinished line waits in pending_ for the next piece: after `data: a\r\nda`, the line `data:
// a` has been applied and `da` is held back.
StreamReader::State StreamReader::feed(std::string_view bytes) {
    if (state_ != State::Reading) {
        return state_;
    }
    // The total covers the whole body, line ends included. It is checked first, so nothing of the
    // piece that crosses the limit is applied.
    received_bytes_ += bytes.size();
    if (received_bytes_ > limits_.max_reply_bytes) {
        fail(ProviderError{
            ProviderError::BadResponse{fmt::format("the streamed reply exceeds {} bytes", limits_.max_reply_bytes)}});
        return state_;
    }
    while (!bytes.empty()) {
        const std::size_t end = bytes.find('\n');
        const std::size_t taken = end == std::string_view::npos ? bytes.size() : end;
        // Checking before the append keeps pending_ within the limit even when a line never ends.
        // A carriage return counts towards the length, the line feed does not.
        if (pending_.size() + taken > limits_.max_line_bytes) {
            fail(ProviderError{ProviderError::Unreachable{
                fmt::format("stream read failed: a line is longer than {} bytes", limits_.max_line_bytes)}});
            return state_;
        }
        pending_.append(bytes.substr(0, taken));
        if (end == std::string_view::npos) {
            break;
        }
        bytes.remove_prefix(end + 1);
        // A moved-from string has unspecified content, so the clear that follows is what makes the
        // next line start empty.
        std::string text = std::move(pending_);
        pending_.clear();
        if (!text.empty() && text.back() == '\r') {
            text.pop_back();
        }
        line(text);
        // After the end marker or a failure the rest of this piece is dropped.
        if (state_ != State::Reading) {
            return state_;
        }
    }
    return state_;
}

// If the state is still Reading afterwards, the body ended without the end marker.
StreamReader::State StreamReader::finish_body() {
    if (state_ == State::Reading && !pending_.empty()) {
        std::string text = std::move(pending_);
        pending_.clear();
        line(text);
    }
    return state_;
}

void StreamReader::line(std::string_view text) {
    // The flag is polled once per line, so a cancel takes effect with the next complete line.
    // Relaxed order is enough because no other data is read on the strength of it.
    if (cancel_.load(std::memory_order_relaxed)) {
        fail(ProviderError{ProviderError::Cancelled{}});
        return;
    }
    // trim_unicode_whitespace below relies on valid UTF-8, so this check has to come first.
    if (!support::is_valid_utf8(text)) {
        fail(ProviderError{ProviderError::Unreachable{"stream read failed: a line is not valid UTF-8"}});
        return;
    }
    constexpr std::string_view data_field = "data:";
    // Blank lines, comments and other event fields are skipped. Each data line is parsed by itself
    // as one event.
    if (!text.starts_with(data_field)) {
        return;
    }
    // Counted before the payload is looked at, so the end marker and an unparseable chunk count as
    // well.
    saw_data_line_ = true;
    ++events_;
    const std::string_view payload = trim_unicode_whitespace(text.substr(data_field.size()));
    if (payload == "[DONE]") {
        state_ = State::Done;
        return;
    }
    auto chunk = parse_json(payload, limits_.max_json_depth);
    if (!chunk) {
        fail(ProviderError{ProviderError::BadResponse{
            fmt::format("bad SSE chunk: {}: {}", quote_server_text(chunk.error(), quoted_parser_error_bytes),
                        quote_server_text(payload, quoted_data_bytes))}});
        return;
    }
    apply_chunk(*chunk);
}

// Members that are missing or of another type are passed over without an error, and only the first
// choice is read.
void StreamReader::apply_chunk(const json& chunk) {
    if (!chunk.is_object()) {
        return;
    }
    const auto choices = chunk.find("choices");
    if (choices == chunk.end() || !choices->is_array() || choices->empty()) {
        return;
    }
    const json& choice = choices->front();
    if (!choice.is_object()) {
        return;
    }
    // Read before the delta, because a chunk may carry a finish reason and no delta. A null reason
    // is no string and so does not erase an earlier one.
    if (const auto reason = choice.find("finish_reason"); reason != choice.end() && reason->is_string()) {
        finish_ = finish_reason_from(reason->get_ref<const std::string&>());
        saw_finish_reason_ = true;
    }
    const auto delta = choice.find("delta");
    if (delta == choice.end() || !delta->is_object()) {
        return;
    }
    if (const auto content = delta->find("content"); content != delta->end() && content->is_string()) {
        const std::string& fragment = content->get_ref<const std::string&>();
        if (!fragment.empty()) {
            content_ += fragment;
            on_delta_(fragment);
        }
    }
    const auto tool_calls = delta->find("tool_calls");
    if (tool_calls == delta->end() || !tool_calls->is_array()) {
        return;
    }
    for (const json& element : *tool_calls) {
        const std::uint64_t index = index_of(element);
        // The index comes from the server and sets the size of calls_, so it is bounded before the
        // resize. With a limit of 4, index 3 passes and 4 fails.
        if (index >= limits_.max_tool_calls) {
            fail(ProviderError{ProviderError::BadResponse{
                fmt::format("tool-call index {} is above the limit of {}", index, limits_.max_tool_calls - 1)}});
            return;
        }
        // A call's place in calls_ is its index, so fragments of several calls may arrive
        // interleaved. The vector only grows.
        if (calls_.size() <= index) {
            calls_.resize(static_cast<std::size_t>(index) + 1);
        }
        PartialCall& call = calls_[static_cast<std::size_t>(index)];
        append_string_member(element, "id", call.id);
        if (element.is_object()) {
            if (const auto function = element.find("function"); function != element.end()) {
                append_string_member(*function, "name", call.name);
                append_string_member(*function, "arguments", call.arguments);
                // Checked after each fragment, so the text can overshoot by one fragment at most,
                // and that is bounded by the line limit.
                if (call.arguments.size() > limits_.max_tool_arguments_bytes) {
                    fail(ProviderError{ProviderError::BadResponse{fmt::format(
                        "the arguments of tool call '{}' exceed {} bytes",
                        quote_server_text(call.name, quoted_name_bytes), limits_.max_tool_arguments_bytes)}});
                    return;
                }
            }
        }
    }
}

std::expected<ChatReply, ProviderError> StreamReader::reply() const {
    ChatReply reply;
    reply.content = content_;
    reply.tool_calls.reserve(calls_.size());
    for (const PartialCall& partial : calls_) {
        ToolCall call{partial.id, partial.name, json::object()};
        // A call without arguments keeps the empty object; parse_json would refuse the empty text.
        if (!trim_unicode_whitespace(partial.arguments).empty()) {
            // The depth limit has to be applied again here: inside the chunk the arguments were a
            // string, and nesting_depth skips brackets in strings.
            auto arguments = parse_json(partial.arguments, limits_.max_json_depth);
            if (!arguments) {
                return std::unexpected(ProviderError{ProviderError::BadResponse{
                    fmt::format("tool call '{}' has unparseable arguments: {}: {}",
                                quote_server_text(partial.name, quoted_name_bytes),
                                quote_server_text(arguments.error(), quoted_parser_error_bytes),
                                quote_server_text(partial.arguments, quoted_data_bytes))}});
            }
            call.arguments = std::move(*arguments);
        }
        reply.tool_calls.push_back(std::move(call));
    }
    reply.finish = finish_;
    // Other stands for a missing or unknown reason, and tool calls then decide. A reason of Stop
    // or Length is kept even when calls are present.
    if (reply.finish == FinishReason::Other && !reply.tool_calls.empty()) {
        reply.finish = FinishReason::ToolCalls;
    }
    return reply;
}

}  // namespace morvane::ai::providers::openai_compat
