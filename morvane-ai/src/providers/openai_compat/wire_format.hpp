#pragma once
// Reading the streamed chat-completions answer: server-sent event lines,
// folded chunk by chunk into the reply under assembly.

#include "morvane/ai/provider.hpp"
#include "morvane/ai/providers/openai_compat.hpp"

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::ai::providers::openai_compat {

// One tool call under assembly: the concatenation of every fragment
// streamed for its index.
struct PartialCall {
    std::string id;
    std::string name;
    std::string arguments;
};

// How much of the server's data an error text quotes, so that one line or one
// call's arguments cannot become a megabyte-long message.
inline constexpr std::size_t quoted_data_bytes = 500;
inline constexpr std::size_t quoted_parser_error_bytes = 300;
inline constexpr std::size_t quoted_name_bytes = 100;

// Takes the response body piece by piece as it arrives, splits it into
// lines and applies each data line. Pieces may end anywhere, also inside a
// UTF-8 character; a line is checked only once it is complete.
class StreamReader {
public:
    enum class State {
        // More lines may come.
        Reading,
        // The end marker arrived; nothing after it is read.
        Done,
        // `error()` holds why the stream was given up.
        Failed,
    };

    StreamReader(const ProviderLimits& limits, const std::atomic<bool>& cancel, const provider::DeltaSink& on_delta);

    State feed(std::string_view bytes);
    // The body ended: a last line without its line feed still counts.
    State finish_body();

    State state() const { return state_; }
    const provider::ProviderError& error() const { return *error_; }

    // True once any data line arrived: a body without one is no event stream.
    bool saw_data_line() const { return saw_data_line_; }
    // True once a finish reason string arrived.
    bool saw_finish_reason() const { return saw_finish_reason_; }
    // Data lines read so far: the stream's complete events, which the idle
    // time-out counts.
    std::uint64_t events() const { return events_; }

    // The reply from everything applied so far; fails on the first tool
    // call whose arguments are not JSON.
    std::expected<provider::ChatReply, provider::ProviderError> reply() const;

private:
    void line(std::string_view text);
    void apply_chunk(const nlohmann::json& chunk);
    void fail(provider::ProviderError error);

    const ProviderLimits& limits_;
    const std::atomic<bool>& cancel_;
    const provider::DeltaSink& on_delta_;
    State state_ = State::Reading;
    std::optional<provider::ProviderError> error_;
    std::string pending_;
    std::size_t received_bytes_ = 0;
    bool saw_data_line_ = false;
    bool saw_finish_reason_ = false;
    std::uint64_t events_ = 0;

    std::string content_;
    std::vector<PartialCall> calls_;
    provider::FinishReason finish_ = provider::FinishReason::Other;
};

}  // namespace morvane::ai::providers::openai_compat
