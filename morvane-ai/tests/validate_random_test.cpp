// Arbitrary arguments, shaped after each tool's own schema so that most of
// them read as records, go through validation. It must never crash, and every
// command it builds must carry what the engine relies on: ids that exist,
// times at the right rate within 2^53 ticks, durations of at least one tick,
// finite 32-bit values and indexes inside their lists.

#include "morvane/ai/validate.hpp"
#include "morvane/ai/wire/catalogue.hpp"
#include "validate_fixture.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <algorithm>
#include <cmath>
#include <limits>
#include <map>
#include <random>
#include <string>
#include <vector>

namespace morvane::ai::validate {
namespace {

namespace m = morvane::models;
using commands::EditCommand;
using nlohmann::json;
using testing::kRate;

class Generator {
public:
    explicit Generator(std::uint32_t seed) : rng_(seed) {}

    json value(const json& schema) {
        if (!schema.is_object()) return nullptr;
        if (schema.contains("const")) return schema["const"];
        if (schema.contains("enum")) return pick(schema["enum"]);
        for (const char* key : {"oneOf", "anyOf"})
            if (schema.contains(key)) return value(pick(schema[key]));
        json type = schema.value("type", json("object"));
        if (type.is_array()) {
            json chosen = pick(type);
            type = std::move(chosen);
        }
        const std::string t = type.get<std::string>();
        if (t == "null") return nullptr;
        if (t == "boolean") return chance(2);
        if (t == "integer") {
            if (schema.contains("maximum") && schema["maximum"].get<double>() <= 255) return int(rng_() % 256);
            static const std::uint64_t ids[] = {0, 1, 2, 4, 10, 11, 12, 20, 30, 40, 99, 100, 101, 500, 4294967295u};
            return ids[rng_() % std::size(ids)];
        }
        if (t == "number") {
            static const double numbers[] = {0.0,
                                             -0.0,
                                             0.01,
                                             0.016,
                                             0.05,
                                             0.5,
                                             1.0 / 3.0,
                                             1,
                                             1.5,
                                             2,
                                             2.5,
                                             3,
                                             9.999,
                                             10,
                                             100,
                                             100.01,
                                             -0.05,
                                             -1,
                                             -2.5,
                                             1e39,
                                             -1e39,
                                             1e300,
                                             -1e300,
                                             9007199254740993.0,
                                             std::numeric_limits<double>::denorm_min()};
            return numbers[rng_() % std::size(numbers)];
        }
        if (t == "string") {
            static const char* strings[] = {"",          "x",     "vignette", "glow", "amount", "amount", "radius",
                                            "crossfade", "slide", "hero",     "Hero", "bullet", "intro"};
            return strings[rng_() % std::size(strings)];
        }
        if (t == "array") {
            const std::size_t min = schema.value("minItems", 0u);
            const std::size_t max = std::clamp<std::size_t>(schema.value("maxItems", min + 4), min, min + 4);
            const std::size_t n = min + rng_() % (max - min + 1);
            json out = json::array();
            for (std::size_t i = 0; i < n; ++i) {
                if (schema.contains("prefixItems") && i < schema["prefixItems"].size())
                    out.push_back(value(schema["prefixItems"][i]));
                else
                    out.push_back(value(schema.value("items", json::object())));
            }
            return out;
        }
        json out = json::object();
        const json required = schema.value("required", json::array());
        const json properties = schema.value("properties", json::object());
        for (const auto& [key, sub] : properties.items()) {
            const bool needed = std::find(required.begin(), required.end(), key) != required.end();
            if (!needed && chance(3)) continue;
            out[key] = value(sub);
        }
        return out;
    }

private:
    bool chance(std::uint32_t n) { return rng_() % n == 0; }
    const json& pick(const json& list) { return list[rng_() % list.size()]; }
    std::mt19937 rng_;
};

constexpr std::int64_t kMaxTicks = 9007199254740992;

void expect_time(const m::RationalTime& t, m::Rational rate, bool non_negative) {
    EXPECT_EQ(t.rate, rate);
    EXPECT_LE(std::llabs(t.value), kMaxTicks);
    if (non_negative) {
        EXPECT_GE(t.value, 0);
    }
}

void expect_range(const m::TimeRange& r, m::Rational rate) {
    expect_time(r.start, rate, true);
    expect_time(r.duration, rate, true);
    EXPECT_GE(r.duration.value, 1);
}

void expect_finite(float v) { EXPECT_TRUE(std::isfinite(v)) << v; }

void expect_value(const commands::ParamValue& v) {
    if (const float* s = v.scalar_value()) expect_finite(*s);
    if (const m::Vec2* p = v.vec2_value()) {
        expect_finite(p->x);
        expect_finite(p->y);
    }
}

void check(const EditCommand& command, const m::Project& p) {
    const auto clip = [&](m::ClipId id) {
        const m::Clip* c = p.clip(id);
        EXPECT_NE(c, nullptr);
        return c;
    };
    const auto track = [&](m::TrackId id) { EXPECT_NE(p.timeline.track(id), nullptr); };
    std::visit(
        [&](const auto& c) {
            using C = std::decay_t<decltype(c)>;
            if constexpr (std::is_same_v<C, EditCommand::AddClip> || std::is_same_v<C, EditCommand::RippleInsert>) {
                track(c.track);
                const m::MediaSource* media = p.media(c.media);
                ASSERT_NE(media, nullptr);
                expect_range(c.source, media->frame_rate);
                EXPECT_LE(c.source.start.value + c.source.duration.value, media->duration.value);
                if constexpr (std::is_same_v<C, EditCommand::AddClip>)
                    expect_time(c.start, kRate, true);
                else
                    expect_time(c.at, kRate, true);
            } else if constexpr (std::is_same_v<C, EditCommand::AddClipCopy>) {
                // A copy's original is a clip of the project.
                track(c.track);
                clip(c.clip.id);
                expect_time(c.start, kRate, true);
            } else if constexpr (std::is_same_v<C, EditCommand::AddGenerated>) {
                track(c.track);
                expect_range(c.range, kRate);
                EXPECT_TRUE(m::accepts_content(p.timeline.track(c.track)->kind, m::ClipSource::generated(c.generator)));
            } else if constexpr (std::is_same_v<C, EditCommand::SetGenerator>) {
                clip(c.clip);
                if (const auto* s = c.generator.template get_if<m::Generator::Shape>()) {
                    expect_finite(s->width);
                    expect_finite(s->height);
                }
            } else if constexpr (std::is_same_v<C, EditCommand::SetClipTransform>) {
                clip(c.clip);
                EXPECT_TRUE(c.transform.validate().has_value());
                EXPECT_FALSE(c.at.has_value());
            } else if constexpr (std::is_same_v<C, EditCommand::SetParamKeyframe> ||
                                 std::is_same_v<C, EditCommand::RemoveParamKeyframe>) {
                const m::Clip* found = clip(c.clip);
                expect_time(c.at, kRate, false);
                if (found) {
                    EXPECT_GE(c.at.value, found->timeline.start.value);
                    EXPECT_LT(c.at.value, m::end_ticks(found->timeline));
                }
                if constexpr (std::is_same_v<C, EditCommand::SetParamKeyframe>) expect_value(c.value);
            } else if constexpr (std::is_same_v<C, EditCommand::SetParamConstant>) {
                clip(c.clip);
                expect_value(c.value);
            } else if constexpr (std::is_same_v<C, EditCommand::SetClipSpeed>) {
                const m::Clip* found = clip(c.clip);
                EXPECT_GT(c.speed.num, 0);
                EXPECT_GT(c.speed.den, 0);
                if (found) {
                    EXPECT_TRUE(found->content.is_media());
                }
            } else if constexpr (std::is_same_v<C, EditCommand::SetClipCrop>) {
                clip(c.clip);
                EXPECT_TRUE(c.crop.validate().has_value());
            } else if constexpr (std::is_same_v<C, EditCommand::SetClipAudio>) {
                const m::Clip* found = clip(c.clip);
                if (c.volume) {
                    EXPECT_TRUE(*c.volume >= 0 && *c.volume <= 10);
                }
                expect_time(c.fade_in, kRate, true);
                expect_time(c.fade_out, kRate, true);
                if (found) {
                    EXPECT_LE(c.fade_in.value, found->timeline.duration.value);
                    EXPECT_LE(c.fade_out.value, found->timeline.duration.value);
                    EXPECT_TRUE(p.timeline.carries_own_audio(c.clip));
                }
            } else if constexpr (std::is_same_v<C, EditCommand::RemoveEffect>) {
                const m::Clip* found = clip(c.clip);
                if (found) {
                    EXPECT_LT(c.index, found->effects.size());
                }
            } else if constexpr (std::is_same_v<C, EditCommand::SetEffectParam>) {
                const m::Clip* found = clip(c.clip);
                ASSERT_NE(found, nullptr);
                ASSERT_LT(c.index, found->effects.size());
                const m::EffectSpec* spec = m::effect_spec(found->effects[c.index].effect_id);
                ASSERT_NE(spec, nullptr);
                ASSERT_LT(c.param, spec->params.size());
                EXPECT_TRUE(m::check_effect_param_range(spec->params[c.param].id, c.value, spec->params[c.param].min,
                                                        spec->params[c.param].max)
                                .has_value());
            } else if constexpr (std::is_same_v<C, EditCommand::AddEffect>) {
                clip(c.clip);
                EXPECT_NE(m::effect_spec(c.effect), nullptr);
            } else if constexpr (std::is_same_v<C, EditCommand::AddTransition>) {
                const m::Clip* found = clip(c.clip);
                EXPECT_NE(m::transition_spec(c.transition), nullptr);
                if (found) {
                    EXPECT_TRUE(has_right_neighbor(p, *found));
                }
            } else if constexpr (std::is_same_v<C, EditCommand::SetTransition>) {
                clip(c.clip);
                EXPECT_GE(c.duration, 1);
                EXPECT_LE(c.duration, kMaxTicks);
            } else if constexpr (std::is_same_v<C, EditCommand::SplitClip>) {
                const m::Clip* found = clip(c.clip);
                if (found) {
                    EXPECT_GT(c.at.value, found->timeline.start.value);
                    EXPECT_LT(c.at.value, m::end_ticks(found->timeline));
                }
            } else if constexpr (std::is_same_v<C, EditCommand::TrimClip>) {
                clip(c.clip);
                expect_range(c.range, kRate);
            } else if constexpr (std::is_same_v<C, EditCommand::MoveClip>) {
                const m::Clip* found = clip(c.clip);
                track(c.to_track);
                expect_time(c.start, kRate, true);
                if (found) {
                    EXPECT_TRUE(m::accepts_content(p.timeline.track(c.to_track)->kind, found->content));
                }
            } else if constexpr (std::is_same_v<C, EditCommand::ShiftClips>) {
                track(c.track);
                expect_time(c.from, kRate, true);
                expect_time(c.delta, kRate, false);
                EXPECT_NE(c.delta.value, 0);
            } else if constexpr (std::is_same_v<C, EditCommand::LinkClips>) {
                EXPECT_GE(c.clips.size(), 2u);
                for (m::ClipId id : c.clips) clip(id);
            } else if constexpr (std::is_same_v<C, EditCommand::Duck>) {
                EXPECT_FALSE(c.voice.empty());
                EXPECT_FALSE(c.music.empty());
                for (m::ClipId id : c.voice) clip(id);
                for (m::ClipId id : c.music) clip(id);
                EXPECT_TRUE(c.amount >= 0 && c.amount <= 1);
                EXPECT_TRUE(std::isfinite(c.attack) && c.attack >= 0);
                EXPECT_TRUE(std::isfinite(c.release) && c.release >= 0);
            } else if constexpr (std::is_same_v<C, EditCommand::AddMarker>) {
                expect_time(c.at, kRate, true);
            } else if constexpr (std::is_same_v<C, EditCommand::SetMarker>) {
                EXPECT_NE(p.timeline.marker(c.marker), nullptr);
                expect_time(c.at, kRate, true);
            } else if constexpr (std::is_same_v<C, EditCommand::RemoveMarker>) {
                EXPECT_NE(p.timeline.marker(c.marker), nullptr);
            } else if constexpr (requires { c.clip; }) {
                clip(c.clip);
            } else if constexpr (requires { c.track; }) {
                track(c.track);
            }
        },
        command.value);
}

TEST(ValidateRandom, ArbitraryArgumentsNeverBreakTheContract) {
    m::Project project = testing::small_project();
    // Effects on every clip, so effect edits get past their first checks.
    for (auto& [id, track] : project.timeline.tracks)
        for (m::Clip& clip : track.clips_mut())
            if (clip.effects.empty()) clip.effects.emplace_back("vignette");
    const std::vector<wire::ToolSpec> tools = wire::tool_specs();
    ASSERT_EQ(tools.size(), 38u);
    Generator generator(20261214);
    std::size_t lowered = 0;
    std::size_t rejected = 0;
    std::map<std::string, std::size_t> lowered_by_tool;
    for (int round = 0; round < 3000; ++round) {
        for (const wire::ToolSpec& tool : tools) {
            json arguments = generator.value(tool.parameters);
            auto command = wire::WireCommand::from_tool_call(tool.name, std::move(arguments));
            if (!command) continue;
            auto result = validate(*command, project);
            if (!result) {
                ++rejected;
                EXPECT_FALSE(result.error().empty());
                EXPECT_NE(result.error().back(), '.');
                continue;
            }
            ++lowered;
            ++lowered_by_tool[tool.name];
            SCOPED_TRACE(tool.name);
            check(*result, project);
            if (::testing::Test::HasFailure()) return;
        }
    }
    // Both outcomes must be well represented, or the test proves little.
    EXPECT_GT(lowered, 1000u);
    EXPECT_GT(rejected, 1000u);
    for (const wire::ToolSpec& tool : tools) EXPECT_GT(lowered_by_tool[tool.name], 0u) << tool.name;
}

}  // namespace
}  // namespace morvane::ai::validate
