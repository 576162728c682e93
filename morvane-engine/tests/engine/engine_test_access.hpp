#pragma once
// What the engine tests reach that no caller may: the project, its path and
// the decoders changed behind the engine's back, to build states no command
// produces, and the GPU context's validation counter.

#include "context_impl.hpp"
#include "morvane/engine/engine.hpp"

#include <cstdint>
#include <filesystem>
#include <optional>

namespace morvane::engine {

struct EngineTestAccess {
    static models::Project& project(Engine& engine) { return engine.project_; }
    static std::optional<std::filesystem::path>& project_path(Engine& engine) { return engine.project_path_; }
    static DecoderPool& decoders(Engine& engine) { return engine.decoders_; }
    static GeneratorRaster& raster(Engine& engine) { return engine.raster_; }
    static void reconcile_decoders(Engine& engine) { engine.reconcile_decoders(); }
    static std::uint64_t validation_messages(const Engine& engine) {
        return engine.gpu_->context.impl().validation_messages.load();
    }
};

}  // namespace morvane::engine
