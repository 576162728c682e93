#pragma once
// The interface through which the prompt loop reaches an editor engine. The
// loop knows nothing of engines, threads or the live project: the agent
// worker hands it a bridge over a sandbox engine, and tests hand it their
// own.

#include "morvane/ai/describe.hpp"
#include "morvane/ai/wire/command.hpp"

#include <cstdint>
#include <expected>
#include <string>
#include <variant>

namespace morvane::ai::agent {

// What an applied edit created. Only the descriptions of applied edits look
// at it: a created object's new id is told to the model, which names it in
// later calls.
struct BridgeOutcome {
    struct CreatedClip {
        std::uint64_t id = 0;
        bool operator==(const CreatedClip&) const = default;
    };
    struct CreatedTrack {
        std::uint64_t id = 0;
        bool operator==(const CreatedTrack&) const = default;
    };
    struct CreatedMarker {
        std::uint64_t id = 0;
        bool operator==(const CreatedMarker&) const = default;
    };
    // Every other change.
    struct Other {
        bool operator==(const Other&) const = default;
    };

    std::variant<CreatedClip, CreatedTrack, CreatedMarker, Other> value;

    bool operator==(const BridgeOutcome&) const = default;
};

class EngineBridge {
public:
    virtual ~EngineBridge() = default;

    // The digest of the bridge's current project.
    virtual describe::ProjectSummary summary() = 0;

    // Validates the command and performs it. A refusal is a text the model
    // reads verbatim after "rejected: ".
    virtual std::expected<BridgeOutcome, std::string> apply(const wire::WireCommand& command) = 0;

    // Validates the command without changing anything.
    virtual std::expected<void, std::string> check(const wire::WireCommand& command) = 0;

    // One undo group around a prompt's edits: opened, then either closed
    // keeping every edit made since, or rolled back undoing them all.
    virtual void begin_group() = 0;
    virtual void end_group() = 0;
    virtual void rollback_group() = 0;
};

}  // namespace morvane::ai::agent
