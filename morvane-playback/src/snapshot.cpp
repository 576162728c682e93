/*
 * Flattens a project's timeline into the list of audio spans that a mixer plays, with no need to
 * look at tracks or clips again. from_project walks the tracks in timeline order, leaves out clips
 * that cannot be heard, and works out for each remaining clip its source range, speed curve, fades
 * and flags. The two helpers guard the end time against overflow and recognise a parameter fixed
 * at one value.
 */
#include "morvane/playback/snapshot.hpp"

#include "morvane/decoder/video/picture_start.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/timeline.hpp"
#include "morvane/models/track.hpp"

#include <algorithm>
#include <limits>

namespace morvane::playback {
namespace {

// An overflow needs both operands to have the same sign, so the sign of b alone picks the limit:
// the maximum less 5, plus 10, gives the maximum.
std::int64_t saturating_add(std::int64_t a, std::int64_t b) {
    std::int64_t sum = 0;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    return b > 0 ? std::numeric_limits<std::int64_t>::max() : std::numeric_limits<std::int64_t>::min();
}

// The comparison is exact, and a parameter without a constant value never matches, whatever its
// curve evaluates to.
bool is_constant(const models::ScalarParam& param, float value) {
    const float* c = param.constant_value();
    return c != nullptr && *c == value;
}

}  // namespace

AudioSnapshot AudioSnapshot::from_project(const models::Project& project) {
    const models::Timeline& timeline = project.timeline;
    AudioSnapshot snapshot;
    snapshot.frame_rate = timeline.frame_rate;
    for (const models::TrackId track_id : timeline.order) {
        const models::Track* track = timeline.track(track_id);
        if (track == nullptr || track->muted) continue;
        for (const models::Clip* clip : track->clips_ordered()) {
            const float* constant_volume = clip->volume.constant_value();
            // The negated test also drops a volume that is not a number. A volume that varies is
            // kept, since it may be audible at some point.
            if (constant_volume != nullptr && !(*constant_volume > 0.0F)) continue;
            if (!timeline.carries_own_audio(clip->id)) continue;
            const models::ClipSource::Media* media_ref = clip->content.as_media();
            if (media_ref == nullptr) continue;
            const models::MediaSource* media = project.media(media_ref->media);
            if (media == nullptr || !media->has_audio) continue;

            const bool curve = !is_constant(clip->speed_curve, 1.0F);
            AudioSpan span;
            span.path = media->path;
            span.volume = clip->volume;
            // A part inside its whole plays the whole's sound cut at its
            // edges, from the whole's source along the whole's curve; any
            // other clip its own source, along its own stretch of the curve.
            const auto& w = clip->window;
            // With a whole of 100 and a clip of 30, offset 70 still fits and 71 does not.
            // Subtracting the length instead of adding it to the offset avoids overflow for a
            // large offset.
            const bool in_whole = w && w->offset >= 0 && w->offset <= w->duration - clip->timeline.duration.value;
            // At a constant speed curve of 1 the span keeps its default curve, and the curve alone
            // does not ask for stretching.
            if (curve) span.speed_curve = in_whole ? clip->speed_curve : clip->own_speed_curve();
            span.timeline_start = clip->timeline.start.value;
            span.timeline_end = saturating_add(clip->timeline.start.value, clip->timeline.duration.value);
            const models::TimeRange& source = in_whole ? w->source : media_ref->source;
            span.source_start = source.start.value;
            // The start and duration are counted in ticks of this rate, so they cannot be read as
            // timeline ticks.
            span.source_rate = source.start.rate;
            span.source_duration = source.duration.value;
            if (media->reading == models::MediaReading::StoredPicture) {
                span.source_lead_us = decoder::picture_lead_us(media->path);
            }
            if (in_whole) {
                span.whole_offset = w->offset;
                span.whole_duration = w->duration;
            }
            span.fade_in = clip->fade_in;
            span.fade_out = clip->fade_out;
            span.fade_in_before = clip->fade_in_before;
            span.fade_out_after = clip->fade_out_after;
            span.pitch = clip->audio_pitch_factor();
            // Comparing numerator and denominator tests for normal speed without dividing, so 2/2
            // counts as unchanged. Reversal or a curve sets the flag even at normal speed.
            span.stretch = clip->speed.num != clip->speed.den || clip->reversed || curve;
            span.reversed = clip->reversed;
            span.denoise = clip->denoise;
            snapshot.spans.push_back(std::move(span));
        }
    }
    return snapshot;
}

}  // namespace morvane::playback
