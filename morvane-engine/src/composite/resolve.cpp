// What is on screen at one instant: the clip under the time on every visible
// track, both sides of a transition whose window holds the time, and the
// picture of each clip from a still, the frame cache, a decoder, a generator
// raster or a solid colour.

#include "morvane/engine/composite.hpp"

#include "morvane/cache/cache.hpp"
#include "morvane/compositor/registry.hpp"
#include "morvane/decoder/video/scale.hpp"
#include "morvane/engine/frame.hpp"
#include "morvane/models/effects.hpp"
#include "morvane/models/layer_placement.hpp"
#include "morvane/models/track.hpp"
#include "morvane/support/log.hpp"

#include <algorithm>
#include <chrono>
#include <limits>
#include <memory>
#include <string>
#include <string_view>

#include <fmt/format.h>

namespace morvane::engine::composite {
namespace {

namespace log = support::log;
constexpr std::string_view kTarget = "morvane_engine::composite";

using Clock = std::chrono::steady_clock;

// Window arithmetic runs wider than the ticks so damaged ranges cannot overflow.
__extension__ typedef __int128 wide_ticks;

std::array<float, 4> uv_rect_of(const models::Clip& clip) {
    float u0 = clip.crop.x;
    float u1 = clip.crop.x + clip.crop.w;
    float v0 = clip.crop.y;
    float v1 = clip.crop.y + clip.crop.h;
    if (clip.flip_h) std::swap(u0, u1);
    if (clip.flip_v) std::swap(v0, v1);
    return {u0, v0, u1, v1};
}

// The clip's effect chain as compositor effects sampled at clip tick `a`:
// registry parameters go into the slot the compositor assigns them; effects
// the registry does not know are left out.
std::vector<compositor::LayerEffect> layer_effects(const models::Clip& clip, double a) {
    std::vector<compositor::LayerEffect> effects;
    for (const models::EffectInstance& instance : clip.effects) {
        const models::EffectSpec* spec = models::effect_spec(instance.effect_id);
        if (spec == nullptr) continue;
        compositor::LayerEffect effect{.name = instance.effect_id, .params = {}};
        for (const models::EffectParamSpec& param : spec->params) {
            const float value = instance.sample_param(param.id, a).value_or(param.default_value);
            const auto slot = compositor::effect_param_index(instance.effect_id, param.id);
            if (slot && *slot < effect.params.size()) effect.params[*slot] = value;
        }
        effects.push_back(std::move(effect));
    }
    return effects;
}

compositor::Rgba shared_rgba(std::shared_ptr<const std::vector<std::uint8_t>> bytes, std::uint32_t width,
                             std::uint32_t height) {
    return compositor::Rgba{.width = width, .height = height, .data = std::move(bytes)};
}

double ms_since(Clock::time_point start) {
    return std::chrono::duration<double, std::milli>(Clock::now() - start).count();
}

}  // namespace

std::expected<std::vector<compositor::CompositeLayer>, EngineError> resolve_layers(
    const LayerSources& sources, models::RationalTime time, const compositor::CompositeCanvas& canvas,
    float tick_fraction) {
    std::vector<compositor::CompositeLayer> layers;
    const models::Timeline& timeline = sources.project.timeline;
    if (timeline.tracks.empty() || timeline.order.empty()) return layers;

    auto resolve = [&](const models::Clip& clip, models::RationalTime at) {
        return resolve_clip_layer(sources, clip, at, canvas.width, canvas.height, tick_fraction);
    };

    for (const models::TrackId& track_id : timeline.order) {
        const auto found = timeline.tracks.find(track_id);
        if (found == timeline.tracks.end()) continue;
        const models::Track& track = found->second;
        if (!track.enabled || track.kind == models::TrackKind::Audio) continue;

        auto under = track.clip_at(time);
        if (!under) return std::unexpected(EngineError(std::move(under.error())));
        const models::Clip* clip = *under;
        if (clip == nullptr) continue;

        // The first transition touching this clip whose clips still abut and
        // whose window holds the time; a transition naming a clip that is
        // gone ends the search.
        const models::Transition* applied = nullptr;
        const models::Clip* left = nullptr;
        const models::Clip* right = nullptr;
        wide_ticks window_start = 0;
        wide_ticks cut = 0;
        for (const models::Transition& transition : track.transitions) {
            if (transition.left != clip->id && transition.right != clip->id) continue;
            left = track.clip(transition.left);
            right = track.clip(transition.right);
            if (left == nullptr || right == nullptr) break;
            cut = static_cast<wide_ticks>(left->timeline.start.value) + left->timeline.duration.value;
            if (cut != right->timeline.start.value) continue;
            // The window opens d / 2 ticks (truncated) before the cut, so an
            // odd duration puts its extra tick after it.
            const std::int64_t d = transition.duration;
            window_start = cut - d / 2;
            if (time.value >= window_start && time.value < window_start + d) {
                applied = &transition;
                break;
            }
        }

        if (applied != nullptr) {
            // Outside its own span a side holds its edge frame: the incoming
            // clip its first, the outgoing clip its last.
            const std::int64_t cut_ticks = static_cast<std::int64_t>(cut);
            const std::int64_t left_tick =
                std::clamp(time.value, std::min(left->timeline.start.value, cut_ticks - 1), cut_ticks - 1);
            const std::int64_t right_last = models::end_ticks(right->timeline) - 1;
            const std::int64_t right_tick = std::clamp(time.value, cut_ticks, std::max(cut_ticks, right_last));
            const float progress = std::clamp(static_cast<float>(static_cast<std::int64_t>(time.value - window_start)) /
                                                  static_cast<float>(applied->duration),
                                              0.0f, 1.0f);
            auto from = resolve(*left, models::RationalTime{left_tick, time.rate});
            if (!from) return std::unexpected(std::move(from.error()));
            auto to = resolve(*right, models::RationalTime{right_tick, time.rate});
            if (!to) return std::unexpected(std::move(to.error()));
            if (*from && *to) {
                layers.push_back(compositor::CompositeLayer::transition(std::move(**from), std::move(**to),
                                                                        applied->transition_id, progress));
                continue;
            }
        }

        auto layer = resolve(*clip, time);
        if (!layer) return std::unexpected(std::move(layer.error()));
        if (*layer) layers.push_back(std::move(**layer));
    }
    return layers;
}

std::expected<std::optional<compositor::CompositeLayer>, EngineError> resolve_clip_layer(
    const LayerSources& sources, const models::Clip& clip, models::RationalTime time, std::uint32_t canvas_width,
    std::uint32_t canvas_height, float tick_fraction) {
    const models::Project& project = sources.project;
    DecoderPool& decoders = sources.decoders;
    const TransformOverride& transform_override = sources.transform_override;
    const GeneratorOverride& generator_override = sources.generator_override;
    const std::pair<std::uint32_t, std::uint32_t> canvas{canvas_width, canvas_height};
    const double a = clip.animation_tick_f(static_cast<double>(time.value) + static_cast<double>(tick_fraction));
    const models::ClipTransform transform = transform_override && transform_override->first == clip.id
                                                ? transform_override->second
                                                : clip.transform.sample_at(a);
    std::vector<compositor::LayerEffect> effects = layer_effects(clip, a);

    auto finish = [&](compositor::LayerContent content, const models::LayerPlacement& placed,
                      std::array<float, 4> uv_rect) -> std::optional<compositor::CompositeLayer> {
        const compositor::LayerPlacement placement{
            .center = placed.center, .size = placed.size, .rotation = placed.rotation, .opacity = placed.opacity};
        compositor::CompositeLayer layer{.content = std::move(content), .placement = placement, .uv_rect = uv_rect};
        return std::move(layer).with_effects(std::move(effects));
    };

    if (const auto* media = clip.content.as_media()) {
        const models::MediaSource* source = project.media(media->media);
        if (source != nullptr && source->is_image) {
            auto still = decoders.still(media->media, source->path);
            if (!still) return std::unexpected(std::move(still.error()));
            const auto placement =
                models::cropped_layer_placement(transform, still->width, still->height, clip.crop, canvas);
            return finish(shared_rgba(std::move(still->rgba), still->width, still->height), placement,
                          uv_rect_of(clip));
        }

        auto answer = media_frame_at(project, sources.frame_cache, decoders, clip, time);
        if (!answer) return std::unexpected(std::move(answer.error()));
        if (!*answer) return std::nullopt;
        decoder::DecodedFrame* frame = &**answer;
        if (sources.pixel_path == PixelPath::LegacyCpu) {
            auto rgba = legacy_decoded_to_rgba(*frame);
            if (!rgba) return std::unexpected(std::move(rgba.error()));
            const auto placement =
                models::cropped_layer_placement(transform, rgba->width, rgba->height, clip.crop, canvas);
            auto bytes = std::make_shared<const std::vector<std::uint8_t>>(std::move(rgba->data));
            return finish(shared_rgba(std::move(bytes), rgba->width, rgba->height), placement, uv_rect_of(clip));
        }
        auto yuv = decoded_to_yuv_layer(std::move(*frame));
        if (!yuv) return std::unexpected(std::move(yuv.error()));
        const auto placement = models::cropped_layer_placement(transform, yuv->width, yuv->height, clip.crop, canvas);
        return finish(std::move(*yuv), placement, uv_rect_of(clip));
    }

    const models::Generator& generator =
        generator_override && generator_override->clip == clip.id && generator_override->generator != nullptr
            ? *generator_override->generator
            : *clip.content.as_generated();

    if (const auto* solid = generator.get_if<models::Generator::SolidColor>()) {
        const auto placement =
            models::cropped_layer_placement(transform, canvas_width, canvas_height, clip.crop, canvas);
        return finish(compositor::Solid{solid->rgba}, placement, {0.0f, 0.0f, 1.0f, 1.0f});
    }
    if (generator.holds<models::Generator::Text>() || generator.holds<models::Generator::Shape>()) {
        auto entry = sources.raster.entry(generator, canvas_width, canvas_height);
        // A raster without ink (an empty or blank text, a degenerate shape)
        // draws nothing, so the clip is left out like one without a raster:
        // a transition then shows the other side's clip plainly.
        if (!entry || entry->content_width == 0 || entry->content_height == 0) {
            log::debug(kTarget, "generator produced no raster", {log::field("generator", models::debug(generator))});
            return std::nullopt;
        }
        const auto placement =
            models::generator_layer_placement(transform, entry->width, entry->height, clip.crop, canvas);
        return finish(shared_rgba(std::move(entry->pixels), entry->width, entry->height), placement, uv_rect_of(clip));
    }
    if (generator.holds<models::Generator::Adjustment>()) {
        compositor::CompositeLayer layer{
            .content = compositor::Adjustment{},
            .placement = {.center = {0.0f, 0.0f},
                          .size = {0.0f, 0.0f},
                          .rotation = 0.0f,
                          .opacity = std::clamp(transform.opacity, 0.0f, 1.0f)},
            .uv_rect = {0.0f, 0.0f, 1.0f, 1.0f},
            .effects = std::move(effects),
        };
        return layer;
    }
    log::debug(kTarget, "skipping unsupported generator for composite",
               {log::field("generator", models::debug(generator))});
    return std::nullopt;
}

namespace {

// h:mm:ss.mmm of a timeline time, for messages.
std::string clock_text(models::RationalTime time) {
    if (time.rate.num <= 0 || time.rate.den <= 0) return std::to_string(time.value);
    const auto ms =
        static_cast<std::int64_t>(static_cast<wide_ticks>(time.value) * time.rate.den * 1000 / time.rate.num);
    const std::int64_t abs_ms = ms < 0 ? -ms : ms;
    return fmt::format("{}{}:{:02}:{:02}.{:03}", ms < 0 ? "-" : "", abs_ms / 3600000, abs_ms / 60000 % 60,
                       abs_ms / 1000 % 60, abs_ms % 1000);
}

// A failure to read a clip's picture, in words that say which clip, which
// file and when, and what the user can do about it.
EngineError unreadable_clip(const models::MediaSource& source, models::RationalTime time, const std::string& why) {
    return EngineError::preview(fmt::format(
        "the clip \"{}\" cannot be read at {} on the timeline ({}; file {}): relink it to a readable copy of "
        "the file or trim that part out",
        source.path.filename().string(), clock_text(time), why, source.path.string()));
}

// The source position a clip plays half a timeline frame after `time`, at
// the media's rate: the clip timed on a timeline of twice the rate, whose
// odd tick lies between `time` and the tick after it.
std::expected<std::optional<models::RationalTime>, models::ModelError> source_time_half_after(
    const models::Clip& clip, models::RationalTime time) {
    const models::Rational rate = clip.timeline.start.rate;
    // Beyond these the doubled ticks would not fit: the instant itself is
    // as near as such a clip gets.
    constexpr std::int64_t kTicksLimit = std::numeric_limits<std::int64_t>::max() / 4;
    const auto fits = [&](std::int64_t ticks) { return ticks > -kTicksLimit && ticks < kTicksLimit; };
    if (rate.num <= 0 || rate.num > std::numeric_limits<std::int32_t>::max() / 2 || !fits(clip.timeline.start.value) ||
        !fits(clip.timeline.duration.value) || !fits(time.value)) {
        return clip.source_time_at(time);
    }
    const models::Rational twice{rate.num * 2, rate.den};
    models::Clip doubled = clip;
    doubled.timeline.start = models::RationalTime{clip.timeline.start.value * 2, twice};
    doubled.timeline.duration = models::RationalTime{clip.timeline.duration.value * 2, twice};
    return doubled.source_time_at(models::RationalTime{time.value * 2 + 1, twice});
}

// The stream tick whose frame a clip shows at timeline `time`: the last
// frame whose timestamp lies before the instant plus half a timeline frame,
// which is where FFmpeg's constant-rate reading (the fps filter, rounding to
// the nearest output frame) puts every frame of the file, the first one
// included. The decoder answers the last frame at or before a tick, so the
// tick is the one just before that point. A clip played forward at a
// constant speed maps the point exactly: rounding it to a tick of the
// media's rate would pick a frame early or late wherever the file's frames
// do not lie on that grid (a change of rate within the file, a timeline at
// another rate). Any other clip, and a point past the source range's end,
// where the position is held at its last tick, go by the position half a
// timeline frame on: nothing here.
std::optional<std::int64_t> exact_stream_target(const models::Clip& clip, const models::ClipSource::Media& media,
                                                models::RationalTime time, const decoder::KeyframeIndex& index) {
    constexpr std::optional<std::int64_t> by_position;
    const float* curve = clip.speed_curve.constant_value();
    const models::Rational timeline_rate = clip.timeline.start.rate;
    const models::Rational source_rate = media.source.start.rate;
    const models::Rational speed = clip.speed;
    // Far beyond any real media or rate the products below could overflow.
    constexpr wide_ticks kTicksLimit = wide_ticks{1} << 40;
    constexpr std::int32_t kRateLimit = 1 << 20;
    const auto usable = [&](models::Rational r) {
        return r.num > 0 && r.den > 0 && r.num <= kRateLimit && r.den <= kRateLimit;
    };
    if (clip.reversed || curve == nullptr || *curve != 1.0f || !usable(speed) || !usable(timeline_rate) ||
        !usable(source_rate)) {
        return by_position;
    }
    // A part of a split or a trimmed clip counts from its whole's source, so
    // each tick plays the instant it played in the whole.
    const models::ClipWindow whole = clip.whole();
    const wide_ticks first = whole.source.start.value;
    const wide_ticks end = first + std::max<std::int64_t>(whole.source.duration.value, 1);
    const wide_ticks offset =
        static_cast<wide_ticks>(time.value) - clip.timeline.start.value + (clip.window ? clip.window->offset : 0);
    if (offset < 0 || offset > kTicksLimit || first < -kTicksLimit || first > kTicksLimit || end > kTicksLimit) {
        return by_position;
    }
    // first / source_rate + (offset + 1/2) * speed / timeline_rate seconds.
    const wide_ticks numerator = 2 * first * source_rate.den * timeline_rate.num * speed.den +
                                 (2 * offset + 1) * speed.num * timeline_rate.den * source_rate.num;
    const wide_ticks denominator = 2 * static_cast<wide_ticks>(source_rate.num) * timeline_rate.num * speed.den;
    if (numerator * source_rate.num >= end * source_rate.den * denominator) return by_position;
    // The conversion rounds up to the tick at or after the point.
    const std::int64_t at_or_after = index.seconds_to_stream_ticks(numerator, denominator);
    return at_or_after == std::numeric_limits<std::int64_t>::min() ? at_or_after : at_or_after - 1;
}

// The stream tick a clip of a media item read by the earlier rule shows at a
// source position: the position counted from the picture's first frame,
// truncated to a stream tick, its frame the last at or before it. A
// project saved then plays the same frames.
std::int64_t stored_picture_target(models::RationalTime position, const decoder::KeyframeIndex& index) {
    const models::Rational rate = position.rate;
    const models::Rational tb = index.time_base;
    if (rate.num <= 0 || rate.den <= 0 || tb.num <= 0 || tb.den <= 0) return index.start_ticks;
    const wide_ticks ticks =
        static_cast<wide_ticks>(position.value) * rate.den * tb.den / (static_cast<wide_ticks>(rate.num) * tb.num);
    const wide_ticks result = static_cast<wide_ticks>(index.start_ticks) + ticks;
    return static_cast<std::int64_t>(std::clamp<wide_ticks>(result, std::numeric_limits<std::int64_t>::min(),
                                                            std::numeric_limits<std::int64_t>::max()));
}

}  // namespace

std::expected<std::optional<std::int64_t>, EngineError> shown_stream_ticks(const models::Project& project,
                                                                           const models::Clip& clip,
                                                                           models::RationalTime time,
                                                                           const decoder::KeyframeIndex& index) {
    const auto* media = clip.content.as_media();
    if (media == nullptr) return std::unexpected(EngineError::preview("clip has no backing media"));
    auto source_time = clip.source_time_at(time);
    if (!source_time) return std::unexpected(EngineError(std::move(source_time.error())));
    if (!*source_time) return std::optional<std::int64_t>();
    const models::MediaSource* source = project.media(media->media);
    if (source == nullptr) return std::unexpected(EngineError(models::ModelError::unknown_media(media->media)));
    if (source->reading == models::MediaReading::StoredPicture) {
        return std::optional<std::int64_t>(stored_picture_target(**source_time, index));
    }
    if (const std::optional<std::int64_t> exact = exact_stream_target(clip, *media, time, index)) return exact;
    auto half_after = source_time_half_after(clip, time);
    if (!half_after) return std::unexpected(EngineError(std::move(half_after.error())));
    const models::RationalTime position = half_after->value_or(**source_time);
    return std::optional<std::int64_t>(index.rate_ticks_to_stream_ticks(position.value, position.rate));
}

std::expected<decoder::DecodedFrame, EngineError> decode_media_frame(const models::Project& project,
                                                                     const cache::FrameCache* frame_cache,
                                                                     DecoderPool& decoders, const models::Clip& clip,
                                                                     models::RationalTime time) {
    auto frame = media_frame_at(project, frame_cache, decoders, clip, time);
    if (!frame) return std::unexpected(std::move(frame.error()));
    if (!*frame) return std::unexpected(EngineError::preview("timeline position before the clip's picture starts"));
    return std::move(**frame);
}

std::expected<std::optional<decoder::DecodedFrame>, EngineError> media_frame_at(const models::Project& project,
                                                                                const cache::FrameCache* frame_cache,
                                                                                DecoderPool& decoders,
                                                                                const models::Clip& clip,
                                                                                models::RationalTime time) {
    using Answer = std::optional<decoder::DecodedFrame>;
    // Generated content has no source time either; naming the real reason
    // beats reporting the time as outside the clip.
    const auto* media = clip.content.as_media();
    if (media == nullptr) return std::unexpected(EngineError::preview("clip has no backing media"));

    auto source_time = clip.source_time_at(time);
    if (!source_time) return std::unexpected(EngineError(std::move(source_time.error())));
    if (!*source_time) return std::unexpected(EngineError::preview("timeline position outside clip"));

    const models::MediaSource* source = project.media(media->media);
    if (source == nullptr) return std::unexpected(EngineError(models::ModelError::unknown_media(media->media)));

    auto fingerprint = cache::SourceFingerprint::from_path(source->path);
    if (!fingerprint) return std::unexpected(EngineError(models::IoError::system(fingerprint.error())));
    const std::uint64_t source_id = fingerprint->id();

    auto lease = decoders.decoder_and_index(clip.id, media->media, source->path);
    if (!lease) {
        // A file that is there but holds no picture that opens.
        if (lease.error().kind() == EngineError::Kind::Decode) {
            return std::unexpected(unreadable_clip(*source, time, lease.error().message()));
        }
        return std::unexpected(std::move(lease.error()));
    }
    decoder::Decoder& video = lease->decoder;
    const bool stored_picture = source->reading == models::MediaReading::StoredPicture;
    auto shown = shown_stream_ticks(project, clip, time, lease->index);
    if (!shown) return std::unexpected(std::move(shown.error()));
    if (!*shown) return std::unexpected(EngineError::preview("timeline position outside clip"));
    const std::int64_t pts = **shown;
    // Before the picture's first frame the file shows no picture (FFmpeg
    // starts a late picture where its timestamps say).
    if (pts < lease->index.start_ticks) return Answer();
    // The stream's colour, for cached frames, which keep only their samples;
    // a decoded frame carries its own.
    const bool full_range = video.full_range();
    const support::YuvMatrix matrix = video.matrix();

    // A frame cache means a preview, cached at the size the media item holds
    // (its storage was registered for it).
    // A media item of the earlier reading holds the stored size and showed
    // the picture as stored: so it still does, its cached frames shared with
    // a reading as shown only where both see the same picture.
    if (stored_picture) video.show_as_stored();
    const bool preview = frame_cache != nullptr;
    const decoder::FrameSize seen = video.seen_size();
    const bool size_as_seen = seen.width == source->width && seen.height == source->height;
    const cache::FrameCache* cache =
        size_as_seen && (!stored_picture || video.seen_as_stored()) ? frame_cache : nullptr;
    const auto [target_w, target_h] = preview ? preview_scaled_dims(seen.width, seen.height)
                                              : std::pair<std::uint32_t, std::uint32_t>{source->width, source->height};

    const auto start = Clock::now();
    if (cache != nullptr) {
        if (auto bytes = cache->get(source_id, pts)) {
            const auto us = std::chrono::duration_cast<std::chrono::microseconds>(Clock::now() - start).count();
            log::debug(kTarget, "preview frame cache hit", {log::field("us", us), log::field("pts", pts)});
            auto frame = unpack_yuv420p(*bytes, target_w, target_h);
            if (!frame) return std::unexpected(std::move(frame.error()));
            frame->full_range = full_range;
            frame->matrix = matrix;
            return Answer(std::move(*frame));
        }
        if (auto recent = decoders.recent(source_id, pts)) {
            log::debug(kTarget, "preview frame decoded recently", {log::field("pts", pts)});
            return Answer(std::move(*recent));
        }
    }

    // Preview frames come out of the decoder at their cached size already.
    const std::size_t unreadable_before = video.unreadable_count();
    auto decoded =
        preview ? video.frame_at_ticks(pts, decoder::FrameSize{target_w, target_h}) : video.frame_at_ticks(pts);
    if (video.unreadable_count() != unreadable_before) {
        decoders.note_unreadable(clip.id);
        log::warn(kTarget, "passed over a stretch of the file that cannot be read",
                  {log::field("path", source->path.string()), log::field("pts", pts)});
    }
    if (!decoded) return std::unexpected(unreadable_clip(*source, time, decoded.error().message()));
    if (!*decoded) {
        // A cut that starts on pictures that cannot be decoded shows nothing
        // before its first decodable frame, as FFmpeg shows none.
        if (const auto first = video.first_frame_ticks(); first && pts < *first) return Answer();
        return std::unexpected(unreadable_clip(*source, time, "its file holds no picture that decodes"));
    }
    decoder::DecodedFrame frame = std::move(**decoded);
    log::debug(kTarget, "decoded media frame", {log::field("ms", ms_since(start)), log::field("pts", frame.pts)});

    if (preview) {
        if (frame.width != target_w || frame.height != target_h) {
            auto scaled = decoder::scale_yuv420p(frame, target_w, target_h);
            if (!scaled) return std::unexpected(EngineError(std::move(scaled.error())));
            frame = std::move(*scaled);
        }
    }
    if (cache != nullptr) {
        // A frame that cannot be packed is still shown, only not cached; nor
        // is one in another colour than the stream's, which a cached frame
        // is read back in.
        if (frame.full_range == full_range && frame.matrix == matrix) {
            if (auto packed = pack_yuv420p(frame)) cache->cache_frame(source_id, pts, std::move(*packed));
        }
        decoders.keep_recent(source_id, pts, frame);
    }
    return Answer(std::move(frame));
}

}  // namespace morvane::engine::composite
