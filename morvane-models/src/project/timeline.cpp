/*
 * Edits and queries a timeline: its tracks, the clips they hold and its markers. Four members have
 * to agree: tracks owns the track data, order gives the sequence of track ids, clip_index maps a
 * clip id to its track, and markers stays sorted by tick and then id. Clip lookups go through
 * clip_index first and then into the track, so a clip without an index entry is not found even if
 * a track holds it. Refused additions leave this state as it was. What remove_track returns is in
 * the form restore_track takes.
 */
#include "morvane/models/timeline.hpp"
#include "morvane/models/timeline_json.hpp"

#include <fmt/format.h>

#include <algorithm>

namespace morvane::models {

std::string_view name(MarkerColor color) {
    // There is no default label, so a compiler with switch warnings on can point out an enumerator
    // that lacks a name.
    switch (color) {
        case MarkerColor::Teal: return "teal";
        case MarkerColor::Blue: return "blue";
        case MarkerColor::Purple: return "purple";
        case MarkerColor::Pink: return "pink";
        case MarkerColor::Red: return "red";
        case MarkerColor::Orange: return "orange";
        case MarkerColor::Yellow: return "yellow";
        case MarkerColor::Green: return "green";
    }
    // Reached by a value outside the enumerators listed above, such as one cast from an integer.
    return "";
}

// Spells a ratio as width, colon, height, so Ratio9x16 gives "9:16". Auto gives a plain word,
// which code that splits at the colon has to expect.
std::string_view name(CanvasAspect aspect) {
    switch (aspect) {
        case CanvasAspect::Auto: return "auto";
        case CanvasAspect::Ratio16x9: return "16:9";
        case CanvasAspect::Ratio9x16: return "9:16";
        case CanvasAspect::Ratio1x1: return "1:1";
        case CanvasAspect::Ratio4x5: return "4:5";
        case CanvasAspect::Ratio21x9: return "21:9";
    }
    return "";
}

namespace {

ModelError track_present(TrackId id) {
    return ModelError::invalid_parameter(fmt::format("track {} is already on the timeline", id));
}

ModelError clip_present(ClipId id) {
    return ModelError::invalid_parameter(fmt::format("clip {} is already on the timeline", id));
}

}  // namespace

// ---------------------------------------------------------------- tracks

std::expected<TrackId, ModelError> Timeline::add_track(Track track) {
    // An index of order.size() means the end, though an audio track is then moved ahead of the
    // non-audio ones.
    return insert_track(std::move(track), order.size());
}

std::expected<TrackId, ModelError> Timeline::insert_track(Track track, std::size_t index) {
    const TrackId id = track.id;
    // Replacing a stored track would lose it and leave its clips indexed
    // under a track that no longer holds them.
    if (tracks.contains(id)) return std::unexpected(track_present(id));
    // An index past the end is clamped to the end. The position is a request within the track's
    // own group: with order {audio A, video B}, inserting video C at 0 gives {C, A, B}, and the
    // audio floor then makes it {A, C, B}.
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(index, order.size())), id);
    // The track has to be stored before enforce_audio_floor runs, because that looks up its kind
    // in tracks and treats an id it can't find as non-audio.
    tracks.emplace(id, std::move(track));
    enforce_audio_floor();
    return id;
}

// Takes the track out with its clips and drops their index entries, so their ids can be used
// again. The result does not carry the old position, so a caller that wants to restore the track
// there must note it beforehand.
std::optional<Track> Timeline::remove_track(TrackId track_id) {
    auto it = tracks.find(track_id);
    if (it == tracks.end()) return std::nullopt;
    Track track = std::move(it->second);
    tracks.erase(it);
    std::erase(order, track_id);
    for (const auto& [key, clip] : track.clips) clip_index.erase(clip.id);
    return track;
}

// Puts back a track together with its clips, whose ids are entered in clip_index again;
// insert_track does not do that step.
std::expected<TrackId, ModelError> Timeline::restore_track(Track track, std::size_t index) {
    const TrackId id = track.id;
    if (tracks.contains(id)) return std::unexpected(track_present(id));
    // All clip ids are checked before the first one is indexed, so a clash on the last clip leaves
    // no half-restored track behind.
    for (const auto& [key, clip] : track.clips)
        if (clip_index.contains(clip.id)) return std::unexpected(clip_present(clip.id));
    for (const auto& [key, clip] : track.clips) clip_index[clip.id] = id;
    order.insert(order.begin() + static_cast<std::ptrdiff_t>(std::min(index, order.size())), id);
    tracks.emplace(id, std::move(track));
    enforce_audio_floor();
    return id;
}

// Keeps audio tracks ahead of the others in order. The partition is stable, so tracks keep their
// relative order within both groups, and running it on an order that already complies changes
// nothing.
void Timeline::enforce_audio_floor() {
    auto is_audio = [&](TrackId id) {
        auto it = tracks.find(id);
        return it != tracks.end() && it->second.kind == TrackKind::Audio;
    };
    std::stable_partition(order.begin(), order.end(), is_audio);
}

const Track* Timeline::track(TrackId track_id) const {
    auto it = tracks.find(track_id);
    return it == tracks.end() ? nullptr : &it->second;
}

Track* Timeline::track_mut(TrackId track_id) {
    auto it = tracks.find(track_id);
    return it == tracks.end() ? nullptr : &it->second;
}

std::vector<const Track*> Timeline::tracks_ordered() const {
    std::vector<const Track*> out;
    out.reserve(order.size());
    // An id in order without a stored track is skipped, so the result can be shorter than order
    // and its positions need not match.
    for (TrackId id : order)
        if (const Track* t = track(id)) out.push_back(t);
    return out;
}

std::optional<TrackId> Timeline::track_of(ClipId clip_id) const {
    auto it = clip_index.find(clip_id);
    if (it == clip_index.end()) return std::nullopt;
    return it->second;
}

// ---------------------------------------------------------------- clips

std::expected<ClipId, ModelError> Timeline::add_clip(TrackId track_id, Clip clip) {
    // The checks run from track to kind to overlap to duplicate id, and the first failure decides
    // which error the caller sees. The overlap check can itself fail when the clip's rate differs
    // from that of a clip on the track.
    Track* target = track_mut(track_id);
    if (!target) return std::unexpected(ModelError::unknown_track(track_id));
    if (!accepts_content(target->kind, clip.content))
        return std::unexpected(ModelError::track_kind_mismatch(track_id, target->kind));
    auto overlap = target->has_overlap(clip.timeline);
    if (!overlap) return std::unexpected(std::move(overlap.error()));
    if (*overlap) return std::unexpected(ModelError::clip_overlap(track_id));
    // A second clip under a known id would replace a stored clip or leave
    // the index naming the wrong track.
    if (clip_index.contains(clip.id) || target->clips.contains(clip.id)) return std::unexpected(clip_present(clip.id));
    // The id is copied because the clip is moved into the track on the next line, while the index
    // entry and the result still need it.
    const ClipId id = clip.id;
    target->clips.emplace(id, std::move(clip));
    clip_index.emplace(id, track_id);
    return id;
}

std::optional<Clip> Timeline::remove_clip(ClipId clip_id) {
    auto indexed = clip_index.find(clip_id);
    if (indexed == clip_index.end()) return std::nullopt;
    // The track id is copied before the erase, which invalidates the iterator it is read through.
    const TrackId track_id = indexed->second;
    clip_index.erase(indexed);
    // The index entry is gone by now, so if the track or the clip is missing the result is empty
    // but the stale entry has been cleaned up. Transitions that name the clip stay on the track
    // until Track::prune_dead_transitions is called.
    Track* holder = track_mut(track_id);
    if (!holder) return std::nullopt;
    auto it = holder->clips.find(clip_id);
    if (it == holder->clips.end()) return std::nullopt;
    Clip clip = std::move(it->second);
    holder->clips.erase(it);
    return clip;
}

const Clip* Timeline::clip(ClipId clip_id) const {
    auto indexed = clip_index.find(clip_id);
    if (indexed == clip_index.end()) return nullptr;
    const Track* holder = track(indexed->second);
    return holder ? holder->clip(clip_id) : nullptr;
}

Clip* Timeline::clip_mut(ClipId clip_id) {
    auto indexed = clip_index.find(clip_id);
    if (indexed == clip_index.end()) return nullptr;
    Track* holder = track_mut(indexed->second);
    return holder ? holder->clip(clip_id) : nullptr;
}

// The latest clip end over all tracks, given as a tick at frame_rate without converting clip
// rates. An empty timeline lasts 0 ticks.
RationalTime Timeline::duration() const {
    std::int64_t end = 0;
    bool any = false;
    for (const auto& [id, t] : tracks) {
        for (const auto& [key, clip] : t.clips) {
            const std::int64_t e = end_ticks(clip.timeline);
            // The first end replaces the initial 0 instead of being compared with it, so clips
            // ending at -5 and -2 give -2 and not 0.
            end = any ? std::max(end, e) : e;
            any = true;
        }
    }
    return RationalTime{end, frame_rate};
}

// Tells whether a clip supplies its own sound, judged by track kind and links and not by the
// clip's content. Clips on audio tracks do, and clips on tracks that are neither audio nor video
// don't. A clip on a video track does unless a clip on an audio track shares its link, which keeps
// linked sound from being counted twice.
bool Timeline::carries_own_audio(ClipId clip_id) const {
    const auto track_id = track_of(clip_id);
    if (!track_id) return false;
    const Track* holder = track(*track_id);
    if (!holder) return false;
    if (holder->kind == TrackKind::Audio) return true;
    if (holder->kind != TrackKind::Video) return false;
    const Clip* c = clip(clip_id);
    // Without a link there is no partner to look for. The test also keeps the comparison below
    // from matching two clips that both have no link.
    if (!c || !c->link) return true;
    for (const Track* t : tracks_ordered()) {
        if (t->kind != TrackKind::Audio) continue;
        for (const auto& [key, other] : t->clips)
            if (other.link == c->link) return false;
    }
    return true;
}

// ---------------------------------------------------------------- markers

std::expected<MarkerId, ModelError> Timeline::add_marker(Marker marker) {
    // A marker needs a tick of 0 or more and a rate with positive parts; resample would turn a bad
    // rate into tick 0 without an error.
    if (marker.tick.value < 0 || marker.tick.rate.num <= 0 || marker.tick.rate.den <= 0)
        return std::unexpected(ModelError::invalid_time_range());
    if (this->marker(marker.id))
        return std::unexpected(
            ModelError::invalid_parameter(fmt::format("marker {} is already on the timeline", marker.id)));
    // Conversion comes before the search because markers are compared by raw tick value, which
    // only makes sense at one rate. Tick 30 at 30/1 becomes 60 on a 60/1 timeline.
    marker.tick = resample(marker.tick, frame_rate);
    // Equal ticks are ordered by id, so the order doesn't depend on when markers were added.
    auto place = std::upper_bound(markers.begin(), markers.end(), marker, [](const Marker& m, const Marker& other) {
        if (m.tick.value != other.tick.value) return m.tick.value < other.tick.value;
        return m.id < other.id;
    });
    const MarkerId id = marker.id;
    markers.insert(place, std::move(marker));
    return id;
}

std::expected<void, ModelError> Timeline::set_marker(MarkerId marker_id, const RationalTime& tick, std::string name,
                                                     MarkerColor color) {
    auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == marker_id; });
    if (it == markers.end()) return std::unexpected(ModelError::unknown_marker(marker_id));
    // The position is kept as an offset because erase invalidates the iterator.
    const auto position = it - markers.begin();
    Marker old = std::move(*it);
    // The old marker has to go first, or add_marker would refuse the id as a duplicate. Going
    // through add_marker applies the same checks and moves the marker to its new sorted place.
    markers.erase(it);
    auto added = add_marker(Marker{marker_id, tick, std::move(name), color});
    if (!added) {
        // Nothing else changed in between, so the old offset is still the right sorted place and a
        // refused edit leaves the list as it was.
        markers.insert(markers.begin() + position, std::move(old));
        return std::unexpected(std::move(added.error()));
    }
    return {};
}

std::optional<Marker> Timeline::remove_marker(MarkerId marker_id) {
    auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == marker_id; });
    if (it == markers.end()) return std::nullopt;
    Marker out = std::move(*it);
    markers.erase(it);
    return out;
}

const Marker* Timeline::marker(MarkerId marker_id) const {
    // The list is sorted by tick, not by id, so finding an id takes a linear search.
    auto it = std::find_if(markers.begin(), markers.end(), [&](const Marker& m) { return m.id == marker_id; });
    return it == markers.end() ? nullptr : &*it;
}

}  // namespace morvane::models

namespace morvane::models::json {

void write_background(Writer& w, const std::array<std::uint8_t, 3>& rgb) {
    w.begin_array();
    for (std::uint8_t c : rgb) w.unsigned_integer(c);
    w.end_array();
}

}  // namespace morvane::models::json
