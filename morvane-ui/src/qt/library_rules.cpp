/*
 * Answers layout and list questions about the media library for Qt callers, with no state of its
 * own. Sizes and positions come from the geometry functions, while the audio filter and the
 * thumbnail address unwrap a MediaRow held in a QVariant.
 */
#include "morvane/ui/qt/library_rules.hpp"

#include "morvane/interface/geometry/library_grid.hpp"
#include "morvane/ui/qt/pictures.hpp"
#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {

namespace geometry = morvane::ui::geometry;

LibraryGridValue LibraryRules::grid(float width, int count, float gap) const {
    const geometry::LibraryGrid g = geometry::library_grid(width, count, gap);
    return {g.columns, g.rows, g.content_width, g.content_height};
}

float LibraryRules::tile_x(int index, int columns, float gap) const {
    return geometry::library_tile_spot(index, columns, gap).x;
}

float LibraryRules::tile_y(int index, int columns, float gap) const {
    return geometry::library_tile_spot(index, columns, gap).y;
}

float LibraryRules::tab_width(float caption_width) const { return geometry::library_tab_width(caption_width); }

int LibraryRules::generated_duration(int seconds, int rate_num, int rate_den) const {
    return geometry::generated_duration_ticks(seconds, rate_num, rate_den);
}

QVariantList LibraryRules::audio_rows(const QVariantList& library) const {
    QVariantList audio;
    for (const QVariant& row : library) {
        // The type is tested first because value() on an unrelated variant gives a default row,
        // not an error.
        if (row.canConvert<MediaRow>() && row.value<MediaRow>().is_audio()) audio.push_back(row);
    }
    return audio;
}

QString LibraryRules::thumbnail_source(const QVariant& media) const {
    if (!media.canConvert<MediaRow>()) return {};
    const MediaRow row = media.value<MediaRow>();
    const morvane::ui::Image& picture = row.row().thumbnail;
    if (picture.empty() || picture.width == 0) return {};
    // The revision is a hash of the pixels, so a changed picture gets a new address and a copy
    // cached under the old one is not reused.
    return PictureProvider::url(QStringLiteral("thumbnail"), row.id(), thumbnail_revision(picture));
}

}  // namespace morvane::ui::qt
