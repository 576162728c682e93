/*
 * Turns finish reasons and provider errors into text, the former as fixed tokens and the latter as
 * sentences to display or log.
 */
#include "morvane/ai/provider.hpp"

#include <fmt/format.h>

namespace morvane::ai::provider {

std::string_view to_string(FinishReason reason) {
    switch (reason) {
        case FinishReason::Stop: return "stop";
        case FinishReason::ToolCalls: return "tool_calls";
        case FinishReason::Length: return "length";
        case FinishReason::Other: return "other";
    }
    // Covers a value outside the enumerators, which is reported like `Other`.
    return "other";
}

// Picks the wording by the alternative held in `value`. Server text such as an HTTP body is
// inserted as it is, so whoever builds the error must already have shortened it and removed
// secrets.
std::string ProviderError::display() const {
    // Each alternative has its own overload; adding one to the variant without extending this
    // visitor breaks the build.
    struct Visitor {
        std::string operator()(const NotConfigured& e) const { return fmt::format("AI is not configured: {}", e.text); }
        std::string operator()(const Unreachable& e) const {
            return fmt::format("could not reach the AI provider: {}", e.text);
        }
        std::string operator()(const Http& e) const {
            return fmt::format("the AI provider returned HTTP {}: {}", e.status, e.body);
        }
        std::string operator()(const BadResponse& e) const {
            return fmt::format("unexpected response from the AI provider: {}", e.text);
        }
        std::string operator()(const Cancelled&) const { return "cancelled"; }
        std::string operator()(const RequestTooLarge& e) const {
            return fmt::format("the request to the AI provider is too large: {} bytes, the limit is {}", e.body_bytes,
                               e.limit_bytes);
        }
    };
    return std::visit(Visitor{}, value);
}

}  // namespace morvane::ai::provider
