#pragma once
// Chat provider for any server that speaks the OpenAI-compatible
// chat-completions protocol: POST {base_url}/chat/completions with
// "stream": true, answered by server-sent event lines.

#include "morvane/ai/provider.hpp"

#include <nlohmann/json.hpp>

#include <cstddef>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>

namespace morvane::ai::providers::openai_compat {

class HttpClient;

// How long the provider waits and how much it reads. Everything that comes
// from a chat server is bounded, so a broken or hostile server cannot stall
// the agent forever or exhaust memory.
struct ProviderLimits {
    std::int64_t connect_timeout_ms = 10'000;
    // A request that receives no complete stream event for this long (from
    // its start or from the last event) is given up; bytes that complete no
    // event do not count. Generous, because a local model may read a long
    // prompt for a minute or more before its first token.
    std::int64_t idle_timeout_ms = 120'000;
    // The whole request, connecting included, however steadily the server
    // streams.
    std::int64_t request_timeout_ms = 600'000;
    // One line of the event stream.
    std::size_t max_line_bytes = std::size_t{1} << 20;
    // All bytes of one streamed reply.
    std::size_t max_reply_bytes = std::size_t{16} << 20;
    // Tool calls per reply; a larger tool-call index is refused.
    std::size_t max_tool_calls = 256;
    // The argument text of one tool call. Edits take a few hundred bytes;
    // the margin leaves room for long titles.
    std::size_t max_tool_arguments_bytes = std::size_t{256} << 10;
    // The body of one chat request. Every turn resends the conversation, so
    // without a bound a model could make each request larger than the last.
    std::size_t max_request_bytes = std::size_t{8} << 20;
    // Bytes of an error body kept for the message (only its start is shown).
    std::size_t max_error_body_bytes = std::size_t{64} << 10;
    // The body of the model listing.
    std::size_t max_models_bytes = std::size_t{8} << 20;
    // Nesting of any JSON value read from the server; deeper values are
    // refused as unparseable.
    std::size_t max_json_depth = 256;
};

class OpenAiCompatProvider final : public provider::ChatProvider {
public:
    // Trailing "/" characters of `base_url` are removed (only those). The
    // model and the key are kept as given; an empty key is still sent.
    OpenAiCompatProvider(std::string base_url, std::string model, std::optional<std::string> api_key,
                         ProviderLimits limits = {});
    ~OpenAiCompatProvider() override;
    OpenAiCompatProvider(OpenAiCompatProvider&&) noexcept;
    OpenAiCompatProvider& operator=(OpenAiCompatProvider&&) noexcept;

    std::expected<provider::ChatReply, provider::ProviderError> chat(const provider::ChatRequest& request,
                                                                     const std::atomic<bool>& cancel,
                                                                     const provider::DeltaSink& on_delta) override;

    // GET {base_url}/models; on success the text the settings dialog shows.
    std::expected<std::string, provider::ProviderError> test_connection();

    const std::string& base_url() const { return base_url_; }
    const std::string& model() const { return model_; }

private:
    std::string redact(std::string text) const;

    std::string base_url_;
    std::string model_;
    std::optional<std::string> api_key_;
    ProviderLimits limits_;
    std::unique_ptr<HttpClient> http_;
};

// The wire form of one message.
nlohmann::json to_openai(const provider::Message& message);

// The whole chat request body (members sorted, "stream" true, "tools" only
// when tools are offered).
nlohmann::json request_body(const std::string& model, const provider::ChatRequest& request);

// Compact JSON text with members in ascending byte order of their keys;
// characters outside ASCII unescaped.
std::string to_compact_text(const nlohmann::json& value);

}  // namespace morvane::ai::providers::openai_compat
