#pragma once
// One real engine per test suite (building its GPU context is the slow part),
// with its frame cache in a temporary directory and a fresh project per test.

#include "morvane/ai/wire/command.hpp"
#include "morvane/engine/engine.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <string_view>

namespace morvane::worker::testing {

class EngineTest : public ::testing::Test {
protected:
    static void SetUpTestSuite() {
        cache_dir_ = new support::test::TempDir("morvane-agent-bridge");
        engine::EngineConfig config;
        config.cache_dir = *cache_dir_ / "cache";
        auto created = engine::Engine::create(config);
        ASSERT_TRUE(created.has_value()) << created.error().message();
        engine_ = new engine::Engine(std::move(*created));
    }

    static void TearDownTestSuite() {
        delete engine_;
        engine_ = nullptr;
        delete cache_dir_;
        cache_dir_ = nullptr;
    }

    void SetUp() override {
        ASSERT_NE(engine_, nullptr) << "the engine could not be built";
        engine_->reset_project(models::Project("agent test", models::Rational{30, 1}));
    }

    static engine::Engine& sandbox() { return *engine_; }

    // The project as its file would read: the strictest equality there is
    // for "nothing changed", down to float formatting.
    static std::string project_text() {
        auto text = models::project_file_text(engine_->project());
        EXPECT_TRUE(text.has_value());
        return text.value_or(std::string{});
    }

    static ai::wire::WireCommand command(std::string_view tool, nlohmann::json arguments) {
        auto made = ai::wire::WireCommand::from_tool_call(tool, std::move(arguments));
        EXPECT_TRUE(made.has_value()) << tool << ": " << (made ? std::string{} : made.error().message());
        return made.value_or(ai::wire::WireCommand{});
    }

private:
    static inline engine::Engine* engine_ = nullptr;
    static inline support::test::TempDir* cache_dir_ = nullptr;
};

}  // namespace morvane::worker::testing
