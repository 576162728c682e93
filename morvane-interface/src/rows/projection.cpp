/*
 * Turns a model project into the rows the interface shows, without writing anything back. The walk
 * over the timeline order comes first: it projects the tracks and counts how often each media is
 * used. The media rows are built after it because they need the finished counts. Ids become
 * decimal strings, and ticks are saturated to 32 bits wherever they cross over.
 */
#include "morvane/interface/rows/projection.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "convert.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/track_kind.hpp"
#include "morvane/models/transition.hpp"
#include "morvane/support/utf8.hpp"

namespace morvane::ui::projection {
namespace {

using detail::clamp_i32;
using detail::decimal;
using detail::i128;
using detail::opaque;

// By the model's TrackKind order.
constexpr std::array<Color, 7> kTrackColors = {
    opaque(0x4A, 0x6F, 0xA5),  // Video
    opaque(0xC9, 0x98, 0x46),  // Audio
    opaque(0x5E, 0x8B, 0x7E),  // Text
    opaque(0xBF, 0x6F, 0x4A),  // Sticker
    opaque(0x7B, 0x68, 0xA6),  // Effect
    opaque(0x4A, 0x8C, 0x8C),  // Filter
    opaque(0x6C, 0x5B, 0x7B),  // Adjustment
};

// By the model's MarkerColor order.
constexpr std::array<Color, 8> kMarkerColors = {
    opaque(0x00, 0xE5, 0xC7),  // teal
    opaque(0x4A, 0x9E, 0xF5),  // blue
    opaque(0xA7, 0x7B, 0xF5),  // purple
    opaque(0xF5, 0x6F, 0xC0),  // pink
    opaque(0xF5, 0x5A, 0x5A),  // red
    opaque(0xF5, 0x9A, 0x3C),  // orange
    opaque(0xF0, 0xD0, 0x4A),  // yellow
    opaque(0x6F, 0xD8, 0x5E),  // green
};

constexpr bool positive(const models::Rational& rate) { return rate.num >= 1 && rate.den >= 1; }

// Rounds half away from zero; `den` is positive.
i128 divide_rounded(i128 num, i128 den) {
    // Integer division truncates toward zero, so the rounding is done on the magnitude and the
    // sign put back afterwards. For -3 over 2 the magnitude is 3 * 2 + 2 = 8, the quotient 8 / 4 =
    // 2 and the result -2.
    const i128 magnitude = (num < 0 ? -num : num) * 2 + den;
    const i128 quotient = magnitude / (den * 2);
    return num < 0 ? -quotient : quotient;
}

// The media's length in timeline ticks.
std::int32_t media_duration_ticks(const models::RationalTime& duration, const models::Rational& timeline_rate) {
    const models::Rational& media_rate = duration.rate;
    // A zero or negative rate describes no usable time base and could put a zero in the divisor,
    // so the length is then 0.
    if (media_rate.num <= 0 || media_rate.den <= 0 || timeline_rate.num <= 0 || timeline_rate.den <= 0) return 0;
    if (media_rate == timeline_rate) return clamp_i32(duration.value);
    // Ticks divided by the media rate are seconds, and seconds times the timeline rate are
    // timeline ticks: 48 ticks at 24/1 on a 30/1 timeline give 48 * 30 / 24 = 60. The value is
    // widened before the first multiplication because it may already fill 64 bits.
    const i128 num = static_cast<i128>(duration.value) * timeline_rate.num * media_rate.den;
    return clamp_i32(divide_rounded(num, static_cast<i128>(media_rate.num) * timeline_rate.den));
}

// "03:07" below an hour, "1:02:05" from one on; whole seconds rounded half up.
std::string media_duration_label(const models::RationalTime& duration) {
    const models::Rational& rate = duration.rate;
    // Without a valid rate there is no time to show, so the label stays empty rather than reading
    // "00:00".
    if (rate.num <= 0 || rate.den <= 0) return {};
    // Adding half of the numerator before dividing does the rounding: 75 ticks at 30/1 give (75 +
    // 15) / 30 = 3 seconds, shown as "00:03". A negative duration counts as zero.
    const i128 seconds_128 = (std::max<i128>(duration.value, 0) * rate.den + rate.num / 2) / rate.num;
    const auto seconds = static_cast<std::int64_t>(seconds_128);
    if (seconds < 3600) return fmt::format("{:02}:{:02}", seconds / 60, seconds % 60);
    return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Media counts as audio only when it has sound and a width of 0, so a video with sound does not.
// The duration is given twice, in timeline ticks and as a label in real time that does not depend
// on the timeline rate. An empty thumbnail lookup is allowed and leaves a default image.
Media media_row(models::MediaId id, const models::MediaSource& source, const models::Rational& timeline_rate,
                std::int32_t usage_count, bool missing, const ThumbnailLookup& thumbnail_for) {
    return Media{
        .duration = media_duration_ticks(source.duration, timeline_rate),
        .duration_label = media_duration_label(source.duration),
        .has_audio = source.has_audio,
        .height = clamp_i32(source.height),
        .id = decimal(id),
        .is_audio = source.has_audio && source.width == 0,
        .is_image = source.is_image,
        .missing = missing,
        .name = media_name(source),
        .path = support::utf8_lossy(source.path.native()),
        .thumbnail = thumbnail_for ? thumbnail_for(id) : Image{},
        .usage_count = usage_count,
        .width = clamp_i32(source.width),
    };
}

}  // namespace

std::string media_name(const models::MediaSource& source) {
    const std::string stem = source.path.stem().native();
    // A file name on disk may hold bytes that are not UTF-8. Such a stem, or an empty one, is
    // replaced by a name made from the id, such as "Media 12".
    if (!stem.empty() && support::is_valid_utf8(stem)) return stem;
    return fmt::format("Media {}", source.id.value());
}

// The color value indexes the table unchecked, so each marker color of the model needs its entry
// there, in the same order.
TimelineMarker marker_to_ui(const models::Marker& marker) {
    return TimelineMarker{
        .color = kMarkerColors[static_cast<std::size_t>(marker.color)],
        .id = decimal(marker.id),
        .name = marker.name,
        .tick = clamp_i32(marker.tick.value),
    };
}

// Builds the row of one track with its clips in the order clips_ordered gives. The project is
// needed only to project the clips.
Track track_to_ui(const models::Project& project, const models::Track& track, const GeneratorSizes& generator_sizes) {
    Track row;
    const std::vector<const models::Clip*> clips = track.clips_ordered();
    row.clips.reserve(clips.size());
    for (const models::Clip* clip : clips) row.clips.push_back(detail::clip_to_ui(project, *clip, generator_sizes));

    row.transitions.reserve(track.transitions.size());
    for (const models::Transition& transition : track.transitions) {
        // A transition outliving its left clip has no junction to draw at.
        const models::Clip* left = track.clip(transition.left);
        if (left == nullptr) continue;
        // A transition id without a spec is still drawn; its label is then the id itself. The cut
        // lies at the end of the left clip on the timeline.
        const models::TransitionSpec* spec = models::transition_spec(transition.transition_id);
        row.transitions.push_back(TransitionView{
            .cut = clamp_i32(models::end_ticks(left->timeline)),
            .duration = clamp_i32(transition.duration),
            .label = spec != nullptr ? std::string(spec->name) : transition.transition_id,
            .left_clip_id = decimal(transition.left),
            .transition_id = transition.transition_id,
        });
    }

    // Both this index and the cast of the kind below rely on the numeric order of the model's
    // kinds, so a new kind must be added in the same place in the color table and in the
    // interface's enum.
    row.color = kTrackColors[static_cast<std::size_t>(track.kind)];
    row.duck_source = track.duck_source;
    row.enabled = track.enabled;
    row.id = decimal(track.id);
    row.kind = static_cast<TrackKind>(track.kind);
    row.locked = track.locked;
    row.muted = track.muted;
    row.name = track.name;
    return row;
}

// The canvas sizes come from the caller, while the aspect and background are read from the
// timeline.
Project project_to_ui(const models::Project& project, const GeneratorSizes& generator_sizes,
                      const MissingMedia& missing_media, CanvasSize canvas, const ThumbnailLookup& thumbnail_for) {
    const models::Timeline& timeline = project.timeline;
    Project row;
    row.id = decimal(project.id);
    row.title = project.name;

    Sequence& sequence = row.sequence;
    sequence.aspect = static_cast<std::int32_t>(timeline.canvas.aspect);
    // Only red, green and blue are taken over; the background is made fully opaque whatever alpha
    // the model holds.
    sequence.background =
        opaque(timeline.canvas.background[0], timeline.canvas.background[1], timeline.canvas.background[2]);
    sequence.canvas_width = static_cast<float>(canvas.width);
    sequence.canvas_height = static_cast<float>(canvas.height);
    sequence.auto_canvas_width = static_cast<float>(canvas.auto_width);
    sequence.auto_canvas_height = static_cast<float>(canvas.auto_height);
    sequence.fps_num = timeline.frame_rate.num;
    sequence.fps_den = timeline.frame_rate.den;
    // The sequence shares the id of the project, so the project's id has to be set before this.
    sequence.id = row.id;
    sequence.name = "Sequence 1";

    // The order runs bottom to top with the audio tracks first; the panel
    // lists the top track first and the audio tracks last. Effect and filter
    // tracks have no lane of their own.
    std::unordered_map<models::MediaId, std::int64_t> usage;
    // An id in the order that has no track is skipped. Tracks missing from the order are neither
    // shown nor counted.
    for (const models::TrackId& track_id : timeline.order) {
        const models::Track* track = timeline.track(track_id);
        if (track == nullptr) continue;
        // Counting comes before the effect and filter tracks are skipped, so a media clip on one
        // of those would still count. Two clips of the same media count as two uses.
        for (const auto& [clip_id, clip] : track->clips)
            if (const auto* source = clip.content.as_media()) ++usage[source->media];
        if (track->kind == models::TrackKind::Effect || track->kind == models::TrackKind::Filter) continue;
        sequence.tracks.push_back(track_to_ui(project, *track, generator_sizes));
    }
    // An order of A1, A2, V1, V2 becomes V2, V1, A2, A1.
    std::ranges::reverse(sequence.tracks);

    sequence.markers.reserve(timeline.markers.size());
    for (const models::Marker& marker : timeline.markers) sequence.markers.push_back(marker_to_ui(marker));

    // The pool entries are held by pointer to avoid copying the sources, which is sound because
    // the project does not change during the call.
    std::vector<std::pair<models::MediaId, const models::MediaSource*>> pool;
    pool.reserve(project.media_pool.size());
    for (const auto& [id, source] : project.media_pool) pool.emplace_back(id, &source);
    // Sorting by id makes the row order independent of the order in which the pool iterates.
    std::ranges::sort(pool, {}, &std::pair<models::MediaId, const models::MediaSource*>::first);
    row.media.reserve(pool.size());
    for (const auto& [id, source] : pool) {
        const auto count = usage.find(id);
        // Media that no clip uses has no entry in the counts and gets 0.
        row.media.push_back(media_row(id, *source, timeline.frame_rate,
                                      clamp_i32(count == usage.end() ? 0 : count->second), missing_media.contains(id),
                                      thumbnail_for));
    }
    // The library is a copy of the same rows, so it can only be taken once they are all in place.
    row.library = row.media;
    return row;
}

}  // namespace morvane::ui::projection
