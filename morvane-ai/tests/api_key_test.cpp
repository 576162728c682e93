/*
 * Runs resolve_api_key over a table of settings, changing a real environment variable before each
 * case. A named variable decides alone: if it is unset, empty or not UTF-8 the result is an error,
 * even when a key was also given.
 */
#include "morvane/ai/config.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace morvane::ai::config {
namespace {

constexpr const char* variable = "MORVANE_TEST_AI_KEY";

TEST(ResolveApiKey, FollowsTheSettings) {
    struct Case {
        const char* name;
        std::optional<std::string> api_key;
        std::optional<std::string> api_key_env;
        std::optional<std::string> environment;  // value of the variable, unset when absent
        // Having no settings is a success that holds an empty optional, distinct from both an
        // error and a present but empty key.
        std::expected<std::optional<std::string>, std::string> result;
    };
    const std::string unset_error =
        "api_key_env points at 'MORVANE_TEST_AI_KEY' but that environment variable is unset";
    const Case cases[] = {
        {"no settings", std::nullopt, std::nullopt, std::nullopt, std::optional<std::string>()},
        {"key kept as given", "  sk-key ", std::nullopt, std::nullopt, std::optional<std::string>("  sk-key ")},
        {"empty key stays present", "", std::nullopt, std::nullopt, std::optional<std::string>("")},
        {"variable wins over key", "sk-file", variable, "sk-env", std::optional<std::string>("sk-env")},
        {"unset variable, no fallback", "sk-file", variable, std::nullopt, std::unexpected(unset_error)},
        {"empty variable", std::nullopt, variable, "", std::unexpected(unset_error)},
        {"variable not UTF-8", "sk-file", variable, "sk-\xFF", std::unexpected(unset_error)},
    };
    // The environment outlives a case, so the variable is set or cleared each time; otherwise the
    // value from "variable wins over key" would reach the unset case after it.
    for (const Case& c : cases) {
        if (c.environment) {
            ::setenv(variable, c.environment->c_str(), 1);
        } else {
            ::unsetenv(variable);
        }
        EXPECT_EQ(resolve_api_key(c.api_key, c.api_key_env), c.result) << c.name;
    }
    ::unsetenv(variable);
}

}  // namespace
}  // namespace morvane::ai::config
