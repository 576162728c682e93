#pragma once
// The projection of a project into the interface's rows. It runs after every
// edit, undo, open or restore and rebuilds every row from scratch; a pure
// function of its inputs, so whatever the interface shows follows from the
// project alone.

#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>

#include "morvane/interface/rows/records.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/media.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track.hpp"

namespace morvane::ui::projection {

// The pixel size (width, height) of each generated clip's content, as far as
// the engine has reported it.
using GeneratorSizes = std::unordered_map<models::ClipId, std::pair<std::uint32_t, std::uint32_t>>;
// Media whose file metadata cannot be read.
using MissingMedia = std::unordered_set<models::MediaId>;
// The thumbnail held for a media item; the empty image when there is none.
using ThumbnailLookup = std::function<Image(models::MediaId)>;

// The output canvas in pixels, as the renderer sizes it for the project,
// and the size the Auto shape would give it now (0 where not known).
struct CanvasSize {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::uint32_t auto_width = 0;
    std::uint32_t auto_height = 0;
};

// The room an edge has when nothing in the source limits it (generated
// clips and still images).
inline constexpr std::int32_t kUnlimitedRoom = 0x1FFFFFFF;

// The whole project. An empty `thumbnail_for` leaves every thumbnail empty.
Project project_to_ui(const models::Project& project, const GeneratorSizes& generator_sizes,
                      const MissingMedia& missing_media, CanvasSize canvas, const ThumbnailLookup& thumbnail_for);

// One track row with its clip and transition rows; `project` gives the
// timeline rate and the media pool.
Track track_to_ui(const models::Project& project, const models::Track& track, const GeneratorSizes& generator_sizes);

TimelineMarker marker_to_ui(const models::Marker& marker);

// The file stem of the source's path, or "Media <id>" when the path has no
// stem or its stem is not UTF-8.
std::string media_name(const models::MediaSource& source);

}  // namespace morvane::ui::projection
