/*
 * Picks the API key: a named environment variable takes precedence over the literal key, which is
 * otherwise passed through even when absent.
 */
#include "morvane/ai/config.hpp"

#include "morvane/support/utf8.hpp"

#include <fmt/format.h>

#include <cstdlib>

namespace morvane::ai::config {

std::expected<std::optional<std::string>, std::string> resolve_api_key(const std::optional<std::string>& api_key,
                                                                       const std::optional<std::string>& api_key_env) {
    if (!api_key_env) {
        return api_key;
    }
    const char* value = std::getenv(api_key_env->c_str());
    // Empty or invalid UTF-8 values fail like a missing one, without falling back to api_key.
    if (value != nullptr && *value != '\0' && support::is_valid_utf8(value)) {
        return std::optional<std::string>(value);
    }
    return std::unexpected(
        fmt::format("api_key_env points at '{}' but that environment variable is unset", *api_key_env));
}

}  // namespace morvane::ai::config
