/*
 * Imports media, points an existing media entry at another file, and replaces the session with a
 * project loaded from disk. An import of a new file answers with its id and an inverse for the
 * caller to record, whereas relinking and loading give no inverse, and loading also empties the
 * history. Paths are made canonical before a file is imported. After a load, sources that are not
 * images have to be registered with the frame cache again, which relink_media_cache does.
 */
#include "morvane/engine/action/project.hpp"

#include "morvane/engine/action/edit_actions.hpp"
#include "morvane/engine/import.hpp"

#include <fmt/format.h>

#include <memory>
#include <system_error>
#include <utility>
#include <variant>

namespace morvane::engine::action::project {
namespace {

namespace fs = std::filesystem;

// fs::canonical needs the path to exist, so a missing file already fails here. The error_code
// overload reports that as a value instead of throwing.
std::expected<fs::path, EngineError> canonical_path(const fs::path& path) {
    std::error_code ec;
    fs::path resolved = fs::canonical(path, ec);
    if (ec) return std::unexpected(EngineError(models::IoError::system(ec)));
    return resolved;
}

}  // namespace

models::IoError cache_io_error(const cache::DiskCacheError& error) {
    if (const auto* io = std::get_if<cache::DiskCacheError::Io>(&error.value())) {
        // Without a context the system code itself is kept. With one, the code is flattened into
        // text of the form "context: message".
        if (io->context.empty()) return models::IoError::system(io->code);
        return models::IoError::other(fmt::format("{}: {}", io->context, io->code.message()));
    }
    return models::IoError::other(error.message());
}

namespace import {

std::expected<Imported, EngineError> execute(EditCtx& ctx, const fs::path& path) {
    // A file already in the pool keeps its entry, so clips of both imports
    // share one source and one cache registration.
    if (std::optional<models::MediaId> known = ctx.project.find_media_by_path(path)) {
        // Nothing was changed, so there is nothing to undo: the inverse is null, and callers must
        // check for that before recording it.
        return Imported{*known, nullptr};
    }
    std::expected<fs::path, EngineError> resolved = canonical_path(path);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    std::expected<models::MediaSource, EngineError> source = engine::import::import_media(*resolved, ctx.frame_cache);
    if (!source) return std::unexpected(std::move(source.error()));
    models::MediaId id = ctx.project.add_media(std::move(*source));
    return Imported{id, std::make_unique<RemoveMediaAction>(id)};
}

}  // namespace import

std::expected<void, EngineError> relink_media_cache(const cache::FrameCache& frame_cache,
                                                    const models::Project& project, MissingMedia missing) {
    for (const models::MediaSource& source : project.media_iter()) {
        std::error_code ec;
        fs::file_status status = fs::status(source.path, ec);
        // A path whose status cannot be read counts as missing too. Refuse then ends the whole
        // call with an error; otherwise the entry is passed over and stays unregistered.
        if (ec || !fs::exists(status)) {
            if (missing == MissingMedia::Refuse) {
                return std::unexpected(EngineError::media_not_found(source.path.string()));
            }
            continue;
        }
        if (source.is_image) continue;
        auto fingerprint = cache::SourceFingerprint::from_path(source.path);
        if (!fingerprint) return std::unexpected(EngineError(models::IoError::system(fingerprint.error())));
        // The frame spec comes from the width and height saved in the project, so the file is not
        // imported again to learn them.
        auto registered = frame_cache.register_source(std::move(*fingerprint),
                                                      engine::import::preview_frame_spec(source.width, source.height));
        if (!registered) return std::unexpected(EngineError(cache_io_error(registered.error())));
    }
    return {};
}

std::expected<void, EngineError> load_session(EditCtx& ctx, const fs::path& path, MissingMedia missing) {
    std::expected<models::Project, models::ModelError> loaded = models::Project::load_from_file(path);
    if (!loaded) return std::unexpected(EngineError(std::move(loaded.error())));
    // Registration works on the loaded project while ctx still holds the old one. If loading or
    // registering fails, the current project, path and history stay as they were.
    if (auto registered = relink_media_cache(ctx.frame_cache, *loaded, missing); !registered) {
        return std::unexpected(std::move(registered.error()));
    }
    ctx.project = std::move(*loaded);
    ctx.project_path = path;
    // Recorded steps name clips, tracks and positions of the project just replaced, so they must
    // not be applied to the new one. An open group is dropped as well.
    ctx.history.clear();
    return {};
}

namespace relink {

std::expected<void, EngineError> execute(EditCtx& ctx, models::MediaId media, const fs::path& path) {
    // Checked first, so that an unknown id fails before the new file is read and imported.
    if (ctx.project.media(media) == nullptr) {
        return std::unexpected(EngineError(models::ModelError::unknown_media(media)));
    }
    std::expected<fs::path, EngineError> resolved = canonical_path(path);
    if (!resolved) return std::unexpected(std::move(resolved.error()));
    std::expected<models::MediaSource, EngineError> fresh = engine::import::import_media(*resolved, ctx.frame_cache);
    if (!fresh) return std::unexpected(std::move(fresh.error()));

    // The entry keeps its own id, so the clips that name it now play the
    // new file; the fresh source's id is dropped.
    models::MediaSource* entry = ctx.project.media_mut(media);
    // `entry` is not checked for null because the id was found above and the import is given only
    // the path and the cache, not the project. Fields are copied one by one to spare the id, so a
    // field added to MediaSource keeps the old file's value until it is copied here too.
    entry->path = std::move(fresh->path);
    entry->width = fresh->width;
    entry->height = fresh->height;
    entry->frame_rate = fresh->frame_rate;
    entry->duration = fresh->duration;
    entry->has_audio = fresh->has_audio;
    entry->is_image = fresh->is_image;
    entry->reading = fresh->reading;
    return {};
}

}  // namespace relink

}  // namespace morvane::engine::action::project
