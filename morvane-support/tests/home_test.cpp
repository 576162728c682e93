/*
 * Checks that a non-empty HOME decides the home directory, and that an empty or unset one falls
 * back to what the account says.
 */
#include "morvane/support/home.hpp"

#include <gtest/gtest.h>

#include <cstdlib>
#include <optional>
#include <string>

namespace morvane::support {
namespace {

// Sets HOME for the test's duration and restores it afterwards.
class HomeVariable {
public:
    // A null `value` unsets the variable, which is a different case from setting it to an empty
    // string.
    explicit HomeVariable(const char* value) {
        // Copied into a string, because the pointer from getenv may no longer hold the old value
        // once setenv runs.
        if (const char* old = std::getenv("HOME")) old_ = old;
        if (value) {
            ::setenv("HOME", value, 1);
        } else {
            ::unsetenv("HOME");
        }
    }
    ~HomeVariable() {
        if (old_) {
            ::setenv("HOME", old_->c_str(), 1);
        } else {
            ::unsetenv("HOME");
        }
    }

private:
    std::optional<std::string> old_;
};

TEST(HomeDirectory, TakesHomeFromTheEnvironmentElseFromTheAccount) {
    struct Case {
        const char* home;
        std::optional<std::filesystem::path> expected;
    };
    const Case cases[] = {
        {"/somewhere/else", std::filesystem::path("/somewhere/else")},
        {"", account_home_directory()},
        {nullptr, account_home_directory()},
    };
    for (const auto& c : cases) {
        // Built anew in each round, so HOME is restored before the next case changes it.
        HomeVariable home(c.home);
        EXPECT_EQ(home_directory(), c.expected) << (c.home ? c.home : "(unset)");
    }
}

}  // namespace
}  // namespace morvane::support
