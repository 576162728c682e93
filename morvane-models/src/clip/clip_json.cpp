#include "morvane/models/clip_json.hpp"

#include <fmt/format.h>

#include <cmath>

namespace morvane::models::json {

namespace {

bool is_unit_constant(const ScalarParam& p) {
    const float* c = p.constant_value();
    return c != nullptr && *c == 1.0f;
}

bool is_zero(const std::int64_t& v) { return v == 0; }

const Clip kDefaultClip{};

// The first three fields have no default: a clip without identity, content
// or place is not a clip.
const auto kClipRecord = json::record<Clip>(
    "Clip", field("id", &Clip::id), field("content", &Clip::content), field("timeline", &Clip::timeline),
    field("link", &Clip::link).or_default(), field("transform", &Clip::transform).or_default(kDefaultClip.transform),
    field("speed", &Clip::speed).or_default(kDefaultClip.speed).skip_if([](const Rational& r) {
        return r.num == r.den;
    }),
    field("reversed", &Clip::reversed).or_default(false).skip_if([](const bool& v) { return !v; }),
    field("speed_curve", &Clip::speed_curve).or_default(kDefaultClip.speed_curve).skip_if(is_unit_constant),
    field("preserve_pitch", &Clip::preserve_pitch).or_default(true).skip_if([](const bool& v) { return v; }),
    field("volume", &Clip::volume).or_default(kDefaultClip.volume).skip_if(is_unit_constant),
    field("fade_in", &Clip::fade_in).or_default(0).skip_if([](const std::int64_t& v) { return v == 0; }),
    field("fade_out", &Clip::fade_out).or_default(0).skip_if([](const std::int64_t& v) { return v == 0; }),
    field("denoise", &Clip::denoise).or_default(false).skip_if([](const bool& v) { return !v; }),
    field("crop", &Clip::crop).or_default(CropRect{}).skip_if([](const CropRect& c) { return c.is_full_frame(); }),
    field("flip_h", &Clip::flip_h).or_default(false).skip_if([](const bool& v) { return !v; }),
    field("flip_v", &Clip::flip_v).or_default(false).skip_if([](const bool& v) { return !v; }),
    field("effects", &Clip::effects).or_default().skip_if_empty(),
    field("beats", &Clip::beats).or_default().skip_if_empty(),
    // Last, and only in the keyed form: added after the positional form's
    // files were written, which hold the 18 fields above.
    field("curve_source_ticks_per_tick", &Clip::curve_source_ticks_per_tick)
        .or_default()
        .skip_if([](const auto& r) { return !r.has_value(); })
        .keyed_only(),
    field("fade_in_before", &Clip::fade_in_before).or_default(0).skip_if(is_zero).keyed_only(),
    field("fade_out_after", &Clip::fade_out_after).or_default(0).skip_if(is_zero).keyed_only(),
    field("window", &Clip::window).or_default().skip_if([](const auto& w) { return !w.has_value(); }).keyed_only());

static_assert(decltype(kClipRecord)::kFieldCount == 22);

// Timing divides by these denominators, so a clip holding a zero one would
// fail later instead of now.
std::optional<JsonError> refused_numbers(const Clip& clip) {
    const auto refuse = [&](std::string_view what) {
        return JsonError{fmt::format("{} of clip {} has a zero denominator", what, clip.id.value())};
    };
    if (clip.speed.den == 0) return refuse("speed");
    // Trims multiply by it to find the source of a part they bring back.
    if (const auto& rate = clip.curve_source_ticks_per_tick; rate && !(std::isfinite(*rate) && *rate > 0.0f))
        return JsonError{
            fmt::format("curve_source_ticks_per_tick of clip {} is not a positive number", clip.id.value())};
    // A fade's ramp lies at the clip's edge or beyond it, never inside.
    if (clip.fade_in_before < 0 || clip.fade_out_after < 0)
        return JsonError{fmt::format("{} of clip {} is negative",
                                     clip.fade_in_before < 0 ? "fade_in_before" : "fade_out_after", clip.id.value())};
    if (clip.timeline.start.rate.den == 0 || clip.timeline.duration.rate.den == 0) return refuse("timeline rate");
    // The window's whole is where the clip's timing counts its source from
    // and what its curve's axis spans.
    if (const auto& w = clip.window) {
        if (w->source.start.rate.den == 0 || w->source.duration.rate.den == 0) return refuse("window source rate");
        if (w->duration < 1 || w->source.duration.value < 1)
            return JsonError{fmt::format("window of clip {} is empty", clip.id.value())};
        if (clip.content.as_media() == nullptr)
            return JsonError{fmt::format("window of clip {} belongs to generated content", clip.id.value())};
    }
    if (const ClipSource::Media* media = clip.content.as_media())
        if (media->source.start.rate.den == 0 || media->source.duration.rate.den == 0) return refuse("source rate");
    return std::nullopt;
}

}  // namespace

Result<ClipSource> Codec<ClipSource>::read(const Value& v) {
    // A bare "Media" or "Generated" reaches the variants with no content and
    // is refused there: both variants carry data.
    return read_enum<ClipSource>(v, kClipSourceVariantNames,
                                 [](std::size_t index, const Value* content) -> Result<ClipSource> {
                                     if (index == 0) {
                                         auto media = struct_content<ClipSource::Media>(content);
                                         if (!media) return std::unexpected(std::move(media.error()));
                                         return ClipSource(std::move(*media));
                                     }
                                     auto generator = newtype_content<Generator>(content);
                                     if (!generator) return std::unexpected(std::move(generator.error()));
                                     return ClipSource(std::move(*generator));
                                 });
}

void Codec<ClipSource>::write(Writer& w, const ClipSource& source) {
    if (const ClipSource::Media* media = source.as_media())
        write_variant(w, kClipSourceVariantNames[0], *media);
    else
        write_variant(w, kClipSourceVariantNames[1], *source.as_generated());
}

Result<Clip> Codec<Clip>::read(const Value& v) {
    auto clip = kClipRecord.read(v);
    if (!clip) return clip;
    if (auto error = refused_numbers(*clip)) return std::unexpected(std::move(*error));
    return clip;
}

void Codec<Clip>::write(Writer& w, const Clip& clip) { kClipRecord.write(w, clip); }

}  // namespace morvane::models::json
