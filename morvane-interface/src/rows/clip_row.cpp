// One clip row: labels, edge room, sampled values and the drawing paths of a
// clip view. Everything a clip view draws is decided here, so the views stay
// free of arithmetic on model values.

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <iterator>
#include <string>
#include <vector>

#include "convert.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/effects.hpp"
#include "morvane/models/param.hpp"
#include "morvane/models/time.hpp"

namespace morvane::ui::projection::detail {
namespace {

// Samples drawn per curve, whatever the clip's length.
constexpr int kCurveSegments = 48;
constexpr float kFloatEpsilon = 1.1920929e-7f;

bool positive(const models::Rational& rate) { return rate.num >= 1 && rate.den >= 1; }

bool is_unit_curve(const models::ScalarParam& curve) {
    const float* constant = curve.constant_value();
    return constant != nullptr && *constant == 1.0f;
}

// "12.5s" under a minute (rounded only by the one decimal, so 59.96 s reads
// 60.0s), then whole seconds rounded half away from zero: "4:05", "1:02:05".
std::string duration_label(const models::RationalTime& duration) {
    const models::Rational& rate = duration.rate;
    if (!positive(rate)) return fmt::format("{:.1f}s", 0.0);
    const double seconds = std::max(static_cast<double>(duration.value) * rate.den / rate.num, 0.0);
    if (seconds < 60.0) return fmt::format("{:.1f}s", seconds);
    // The cap only keeps the conversion defined for damaged lengths.
    const auto whole = static_cast<std::int64_t>(std::round(std::min(seconds, 9.0e18)));
    if (whole < 3600) return fmt::format("{}:{:02}", whole / 60, whole % 60);
    return fmt::format("{}:{:02}:{:02}", whole / 3600, whole / 60 % 60, whole % 60);
}

// Two decimals without trailing zeros: 2, 0.5, 1.25.
std::string speed_number(float value) {
    std::string text = fmt::format("{:.2f}", value);
    if (text.find('.') != std::string::npos) {
        while (text.back() == '0') text.pop_back();
        if (text.back() == '.') text.pop_back();
    }
    return text;
}

std::string speed_label(const models::Clip& clip, float speed, float speed_average) {
    const bool unit_curve = is_unit_curve(clip.speed_curve);
    if (clip.speed.num == clip.speed.den && !clip.reversed && unit_curve) return {};
    std::string label;
    if (!unit_curve) {
        label = "~" + speed_number(speed * speed_average) + "x";
    } else if (std::abs(speed - 1.0f) > kFloatEpsilon) {
        label = speed_number(speed) + "x";
    }
    if (clip.reversed) label += label.empty() ? "R" : " R";
    return label;
}

ParamKeyframe keyframe_row(i128 tick, const models::Easing& easing) {
    ParamKeyframe row;
    row.easing = static_cast<std::int32_t>(easing.kind);
    row.tick = clamp_i32(tick);
    if (easing.kind == models::Easing::Kind::Bezier) {
        // The model keeps x1, y1, x2, y2.
        row.bezier_x1 = easing.points[0];
        row.bezier_y1 = easing.points[1];
        row.bezier_x2 = easing.points[2];
        row.bezier_y2 = easing.points[3];
    }
    return row;
}

// `offset` moves the keyframes' clip-relative ticks onto the timeline.
std::vector<ParamKeyframe> keyframe_rows(const models::ScalarParam& param, i128 offset) {
    std::vector<ParamKeyframe> rows;
    if (const auto* keyframes = param.keyframes()) {
        rows.reserve(keyframes->size());
        for (const auto& k : *keyframes) {
            ParamKeyframe row = keyframe_row(offset + k.t, k.e);
            row.value = k.v;
            rows.push_back(row);
        }
    }
    return rows;
}

std::vector<ParamKeyframe> keyframe_rows(const models::PointParam& param, i128 offset) {
    std::vector<ParamKeyframe> rows;
    if (const auto* keyframes = param.keyframes()) {
        rows.reserve(keyframes->size());
        for (const auto& k : *keyframes) {
            ParamKeyframe row = keyframe_row(offset + k.t, k.e);
            row.value = k.v.x;
            row.value_y = k.v.y;
            rows.push_back(row);
        }
    }
    return rows;
}

// The speed curve's keyframes on the clip's per-mille axis; those outside it
// (a trim hid them) are not handles. The n-th row is the n-th shown keyframe.
std::vector<ParamKeyframe> speed_keyframe_rows(const models::ScalarParam& curve) {
    std::vector<ParamKeyframe> rows = keyframe_rows(curve, 0);
    std::erase_if(rows, [](const ParamKeyframe& row) { return !models::speed_curve_tick_shown(row.tick); });
    return rows;
}

// The speed curve's keyframes lie on a per-mille axis of the clip.
std::vector<float> speed_curve_points(const models::ScalarParam& curve) {
    if (is_unit_curve(curve)) return {};
    std::vector<float> points;
    points.reserve(kCurveSegments + 1);
    for (int i = 0; i <= kCurveSegments; ++i)
        points.push_back(curve.sample_at(static_cast<double>(i) / kCurveSegments * 1000.0));
    return points;
}

// Appends `value` as "{:.1f}" would, several times faster: the path has 98
// numbers per clip and is rebuilt for every clip after every edit. Widening
// to double and scaling by ten are exact for a float, so rounding to nearest
// even here is the exact decimal rounding fmt does.
void append_one_decimal(std::string& out, float value) {
    if (!(std::abs(value) < 1.0e9f)) {
        fmt::format_to(std::back_inserter(out), "{:.1f}", value);
        return;
    }
    if (std::signbit(value)) {
        out += '-';
        value = -value;
    }
    const auto tenths = static_cast<std::int64_t>(std::nearbyint(static_cast<double>(value) * 10.0));
    out += std::to_string(tenths / 10);
    out += '.';
    out += static_cast<char>('0' + tenths % 10);
}

// Volume 2 at the top of a 1000 x 1000 box, silence at the bottom.
std::string volume_path(const models::ScalarParam& volume, std::int64_t duration) {
    if (!volume.is_keyframed()) return {};
    const auto y = [](float v) { return (1.0f - std::clamp(v / 2.0f, 0.0f, 1.0f)) * 1000.0f; };
    const double last_tick = static_cast<double>(std::max<std::int64_t>(duration - 1, 0));
    std::string path;
    path.reserve(16 * (kCurveSegments + 1));
    path += "M ";
    append_one_decimal(path, 0.0f);
    path += ' ';
    append_one_decimal(path, y(volume.sample_at(0.0)));
    for (int k = 1; k <= kCurveSegments; ++k) {
        const float x = static_cast<float>(k) / kCurveSegments * 1000.0f;
        const double tick = std::round(static_cast<double>(k) / kCurveSegments * last_tick);
        path += " L ";
        append_one_decimal(path, x);
        path += ' ';
        append_one_decimal(path, y(volume.sample_at(tick)));
    }
    return path;
}

TextClipStyle text_style_row(const models::TextStyle& style) {
    TextClipStyle row;
    row.align_h = static_cast<std::int32_t>(style.align_h);
    row.align_v = static_cast<std::int32_t>(style.align_v);
    if (style.background) {
        row.background_color = opaque(style.background->rgba);
        row.background_enabled = true;
        row.background_opacity = style.background->rgba[3] / 255.0f;
        row.background_radius = style.background->radius;
    }
    row.bold = style.bold;
    row.text_case = static_cast<std::int32_t>(style.text_case);
    row.fill = with_alpha(style.fill);
    row.font = style.font;
    row.italic = style.italic;
    row.letter_spacing = style.letter_spacing;
    row.line_spacing = style.line_spacing;
    if (style.shadow) {
        row.shadow_blur = style.shadow->blur;
        row.shadow_color = opaque(style.shadow->rgba);
        row.shadow_distance = style.shadow->distance;
        row.shadow_enabled = true;
        row.shadow_opacity = style.shadow->rgba[3] / 255.0f;
    }
    row.size = style.size;
    if (style.stroke) {
        // The outline's own alpha has no control in the inspector.
        row.stroke_color = opaque(style.stroke->rgba);
        row.stroke_enabled = true;
        row.stroke_width = style.stroke->width;
    }
    row.underline = style.underline;
    row.wrap = style.wrap;
    return row;
}

EffectView effect_row(const models::EffectInstance& instance) {
    EffectView row;
    row.id = instance.effect_id;
    const models::EffectSpec* spec = models::effect_spec(instance.effect_id);
    if (spec == nullptr) {
        row.name = instance.effect_id;
        return row;
    }
    row.name = spec->name;
    row.params.reserve(spec->params.size());
    for (const models::EffectParamSpec& param : spec->params) {
        row.params.push_back(EffectParamView{
            .label = std::string(param.label),
            .max = param.max,
            .min = param.min,
            .param = std::string(param.id),
            .value = instance.sample_param(param.id, 0.0).value_or(param.default_value),
        });
    }
    return row;
}

RationalTime time_row(const models::RationalTime& time) {
    return {.den = time.rate.den, .num = time.rate.num, .value = clamp_i32(time.value)};
}

float ticks_to_seconds(std::int64_t ticks, const models::Rational& rate) {
    if (!positive(rate)) return 0.0f;
    return static_cast<float>(static_cast<double>(ticks) * rate.den / rate.num);
}

std::int32_t pixels(std::uint32_t size) { return clamp_i32(size); }

// The gain a fade has at the clip's edge it sits on: 0 for a ramp that
// starts (or ends) there, its level at the edge for one that runs on past it.
float edge_gain(const models::FadeRamp& fade) {
    if (fade.length < 1 || fade.hidden < 1) return 0.0f;
    return static_cast<float>(std::min(static_cast<double>(fade.hidden) / static_cast<double>(fade.length), 1.0));
}

// Label, kind and drawing values of generated content.
void fill_generated(Clip& row, const models::Generator& generator) {
    using G = models::Generator;
    if (const auto* text = generator.get_if<G::Text>()) {
        row.name = "Text";
        row.generator_kind = "text";
        row.text = text->content;
        row.text_style = text_style_row(text->style);
    } else if (const auto* solid = generator.get_if<G::SolidColor>()) {
        row.name = "Solid";
        row.generator_kind = "solid";
        row.fill = with_alpha(solid->rgba);
    } else if (const auto* shape = generator.get_if<G::Shape>()) {
        row.name = "Shape";
        row.generator_kind = shape->shape == models::Shape::Ellipse ? "ellipse" : "rect";
        row.fill = with_alpha(shape->rgba);
        row.shape_width = shape->width;
        row.shape_height = shape->height;
    } else if (generator.holds<G::Sticker>()) {
        row.name = "Sticker";
    } else if (generator.holds<G::Effect>()) {
        row.name = "Effect";
    } else if (generator.holds<G::Filter>()) {
        row.name = "Filter";
    } else if (generator.holds<G::Adjustment>()) {
        row.name = "Adjustment";
    }
}

}  // namespace

Clip clip_to_ui(const models::Project& project, const models::Clip& clip, const GeneratorSizes& generator_sizes) {
    Clip row;
    row.id = decimal(clip.id);

    if (const models::ClipSource::Media* source = clip.content.as_media()) {
        const models::MediaSource* media = project.media(source->media);
        row.media_id = decimal(source->media);
        row.source_start = ticks_to_seconds(source->source.start.value, source->source.start.rate);
        if (media == nullptr) {
            row.name = fmt::format("Clip {}", clip.id.value());
        } else {
            row.name = media_name(*media);
            row.media_width = pixels(media->width);
            row.media_height = pixels(media->height);
            row.has_audio = media->has_audio;
            // The model's own room, so a trim to it is one the model takes:
            // the source a speed or a speed curve plays there counted.
            const auto room = models::trim_room(project, clip);
            const auto ticks = [](const std::optional<std::int64_t>& room_ticks) {
                return room_ticks ? clamp_i32(std::max<i128>(*room_ticks, 0)) : kUnlimitedRoom;
            };
            row.head_room = room ? ticks(room->head_ticks) : 0;
            row.tail_room = room ? ticks(room->tail_ticks) : 0;
        }
    } else if (const models::Generator* generator = clip.content.as_generated()) {
        fill_generated(row, *generator);
        if (const auto size = generator_sizes.find(clip.id); size != generator_sizes.end()) {
            row.media_width = pixels(size->second.first);
            row.media_height = pixels(size->second.second);
        }
        row.head_room = kUnlimitedRoom;
        row.tail_room = kUnlimitedRoom;
    }

    row.speed = clip.speed.num >= 1 && clip.speed.den >= 1
                    ? static_cast<float>(clip.speed.num) / static_cast<float>(clip.speed.den)
                    : 1.0f;
    row.speed_average = static_cast<float>(clip.speed_curve_average());
    row.speed_label = speed_label(clip, row.speed, row.speed_average);
    row.has_speed_curve = !is_unit_curve(clip.speed_curve);
    row.speed_curve_points = speed_curve_points(clip.own_speed_curve());
    row.preserve_pitch = clip.preserve_pitch;
    row.reversed = clip.reversed;

    row.duration_label = duration_label(clip.timeline.duration);
    row.timeline = TimeRange{.duration = time_row(clip.timeline.duration), .start = time_row(clip.timeline.start)};
    row.timeline_start = row.timeline.start;
    // The fades as the clip plays them from its edges, which is what a
    // control sends back to keep them.
    row.fade_in = ticks_to_seconds(clip.fade_in_ramp().shown(), clip.timeline.start.rate);
    row.fade_out = ticks_to_seconds(clip.fade_out_ramp().shown(), clip.timeline.start.rate);
    row.fade_in_start_gain = edge_gain(clip.fade_in_ramp());
    row.fade_out_end_gain = edge_gain(clip.fade_out_ramp());

    const models::ClipTransform transform = clip.transform.sample(0);
    row.transform_anchor_x = transform.anchor_point.x;
    row.transform_anchor_y = transform.anchor_point.y;
    row.transform_opacity = transform.opacity;
    row.transform_position_x = transform.position.x;
    row.transform_position_y = transform.position.y;
    row.transform_rotation = transform.rotation;
    row.transform_scale = transform.scale;
    row.volume = clip.volume.sample_at(0.0);

    const i128 start = clip.timeline.start.value;
    row.kf_position = keyframe_rows(clip.transform.position, start);
    row.kf_anchor = keyframe_rows(clip.transform.anchor_point, start);
    row.kf_scale = keyframe_rows(clip.transform.scale, start);
    row.kf_rotation = keyframe_rows(clip.transform.rotation, start);
    row.kf_opacity = keyframe_rows(clip.transform.opacity, start);
    row.kf_volume = keyframe_rows(clip.volume, start);
    row.kf_speed = speed_keyframe_rows(clip.own_speed_curve());
    // A part keeps its whole's curve unchanged, and with it the preset's name.
    row.kf_speed_whole = keyframe_rows(clip.speed_curve, 0);
    row.has_volume_keyframes = clip.volume.is_keyframed();
    row.volume_path = volume_path(clip.volume, clip.timeline.duration.value);
    // The rows keep the keyframes a trim hid, which shape the values at the
    // clip's edges; no dot marks them.
    if (const auto* keys = clip.volume.keyframes()) {
        for (std::size_t i = 0; i < keys->size(); ++i)
            if ((*keys)[i].t >= 0 && (*keys)[i].t <= clip.timeline.duration.value)
                row.volume_dots.push_back(row.kf_volume[i]);
    }

    row.effects.reserve(clip.effects.size());
    for (const models::EffectInstance& instance : clip.effects) row.effects.push_back(effect_row(instance));

    row.denoise = clip.denoise;
    row.flip_h = clip.flip_h;
    row.flip_v = clip.flip_v;
    row.crop_x = clip.crop.x;
    row.crop_y = clip.crop.y;
    row.crop_w = clip.crop.w;
    row.crop_h = clip.crop.h;
    if (clip.link) row.link_id = decimal(*clip.link);
    const std::vector<std::int64_t> beats = clip.beat_timeline_ticks();
    row.beats.reserve(beats.size());
    for (std::int64_t beat : beats) row.beats.push_back(clamp_i32(beat));
    return row;
}

}  // namespace morvane::ui::projection::detail
