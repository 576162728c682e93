#pragma once
// Executors of the project commands that touch files: importing media,
// opening project files (with their media registered in the frame cache),
// and pointing a pool entry at another file. Saving and removing media are
// small enough to live in dispatch.

#include "morvane/cache/cache.hpp"
#include "morvane/cache/error.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/engine/error.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/project.hpp"

#include <expected>
#include <filesystem>

namespace morvane::engine::action::project {

// How opening a project treats a media file that is not on disk.
enum class MissingMedia {
    // Refuse the whole project with EngineError::MediaNotFound.
    Refuse,
    // Skip the file, so it can be relinked once the project is open.
    Tolerate,
};

// The cache's failure as the I/O error the engine reports while opening.
models::IoError cache_io_error(const cache::DiskCacheError& error);

namespace import {

struct Imported {
    models::MediaId media;
    // RemoveMediaAction of a new entry; null when the path was in the pool
    // already and nothing was added.
    ActionPtr inverse;
};

// Finds the file in the pool (same path, or the same file through another
// path); otherwise imports its canonical path as a new entry.
std::expected<Imported, EngineError> execute(EditCtx& ctx, const std::filesystem::path& path);

}  // namespace import

// Registers every media source of `project` with the frame cache, in pool
// order; stills need nothing. A file that cannot be looked up stops with
// MediaNotFound (Refuse) or is skipped (Tolerate). Sources registered before
// a failure stay registered.
std::expected<void, EngineError> relink_media_cache(const cache::FrameCache& frame_cache,
                                                    const models::Project& project, MissingMedia missing);

// Reads the project file, registers its media, and only then replaces the
// open project, sets the project path and clears the history. On failure
// nothing changes.
std::expected<void, EngineError> load_session(EditCtx& ctx, const std::filesystem::path& path, MissingMedia missing);

namespace relink {

// Points the pool entry at the canonical form of `path`, probing and
// registering the new file; the entry keeps its id and its clips stay as
// they are. A failure leaves the entry unchanged.
std::expected<void, EngineError> execute(EditCtx& ctx, models::MediaId media, const std::filesystem::path& path);

}  // namespace relink

}  // namespace morvane::engine::action::project
