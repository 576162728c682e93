// A trim taken back out as far as the model lets it goes back to the media's
// edge and gives back the whole clip: the source range, the speed ramp's
// keys and every tick's source frame as before the trim in, on a clip with
// a speed ramp (forward and reversed, on a video and an audio track) and on
// footage at another rate than the timeline's, before and after the project
// is saved and opened again; one tick further is refused.

#include "history_support.hpp"
#include "morvane/commands/command.hpp"
#include "morvane/engine/action/dispatch.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project_file.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace morvane::engine::testing {
namespace {

using commands::EditCommand;

enum class Edge { Head, Tail };
enum class Reopen { Never, AfterTrimIn, AfterTrimOut };

struct Footage {
    models::Rational rate;
    std::int64_t duration;  // in ticks of `rate`
    bool picture;           // a video file (a sound file otherwise)
};
constexpr Footage kVideo24{{24, 1}, 240, true};
constexpr Footage kVideo30{{30, 1}, 300, true};
constexpr Footage kSoundMs{{1000, 1}, 10000, false};

struct Case {
    const char* name;
    Footage footage;
    const char* preset;  // the speed ramp, none for a clip without one
    bool reversed;
    Edge edge;
    std::int64_t trimmed_in;  // timeline ticks
    Reopen reopen;
};

std::string file_text(const models::Project& project) {
    auto text = models::project_file_text(project);
    EXPECT_TRUE(text.has_value());
    return text.value_or("");
}

// Every tick's source frame, as the renderer and the mixers read it.
std::vector<std::int64_t> frames(const models::Clip& clip) {
    std::vector<std::int64_t> out;
    const std::int64_t start = clip.timeline.start.value;
    for (std::int64_t t = start; t < start + clip.timeline.duration.value; ++t) {
        const auto at = clip.source_time_at(ticks(t));
        out.push_back(at && *at ? (*at)->value : -1);
    }
    return out;
}

class TrimEdgeTest : public ::testing::Test {
protected:
    // The whole footage at tick 100 of a track of its kind, with its speed
    // ramp and reversal.
    void place(const Case& c) {
        f = std::make_unique<EditFixture>();
        const models::TrackKind kind = c.footage.picture ? models::TrackKind::Video : models::TrackKind::Audio;
        track = f->add_track(kind, "T1");
        models::MediaSource media;
        media.id = models::MediaId::next();
        media.path = c.footage.picture ? "/media/take.mp4" : "/media/voice.wav";
        media.width = c.footage.picture ? 640 : 0;
        media.height = c.footage.picture ? 360 : 0;
        media.frame_rate = c.footage.rate;
        media.duration = {c.footage.duration, c.footage.rate};
        media.has_audio = true;
        const models::MediaId id_of_media = f->project.add_media(media);
        auto added = models::add_clip(f->project, track, id_of_media,
                                      {{0, c.footage.rate}, {c.footage.duration, c.footage.rate}}, ticks(100));
        ASSERT_TRUE(added.has_value()) << added.error().message();
        id = *added;
        ASSERT_TRUE(models::set_clip_speed(f->project, id, {1, 1}, c.reversed).has_value());
        if (c.preset) {
            ASSERT_TRUE(models::set_clip_speed_curve(f->project, id, models::speed_preset(c.preset)).has_value());
        }
    }

    const models::Clip& clip() const { return *f->project.clip(id); }

    // The clip with `edge` moved in by `by` ticks (negative: out).
    models::TimeRange trimmed(Edge edge, std::int64_t by) const {
        const models::TimeRange& now = clip().timeline;
        if (edge == Edge::Head) return range(now.start.value + by, now.duration.value - by);
        return range(now.start.value, now.duration.value - by);
    }

    // Whether the model takes the trim, tried on a copy of the project.
    bool takes(const models::TimeRange& to) const {
        models::Project copy = f->project;
        return models::trim_clip(copy, id, to).has_value();
    }

    // Applies the trim as the engine does; undo and redo give back the file
    // byte for byte.
    void apply(const models::TimeRange& to) {
        const std::string at_first = file_text(f->project);
        EditCtx ctx = f->ctx();
        auto done = dispatch(EditCommand::TrimClip{id, to}, ctx);
        ASSERT_TRUE(done.has_value()) << done.error().message();
        f->history.record_do(std::move(done->inverse));
        const std::string after = file_text(f->project);
        ASSERT_TRUE(undo_step(ctx));
        EXPECT_EQ(file_text(f->project), at_first) << "undo";
        ASSERT_TRUE(redo_step(ctx));
        EXPECT_EQ(file_text(f->project), after) << "redo";
    }

    void reopen() {
        auto loaded = models::load_project_text(file_text(f->project));
        ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
        f->project = std::move(*loaded);
    }

    std::unique_ptr<EditFixture> f;
    models::TrackId track;
    models::ClipId id;
};

TEST_F(TrimEdgeTest, ATrimTakenBackToTheMediasEdgeGivesBackTheWholeClip) {
    const Case cases[] = {
        {"ramp, start, forward", kVideo24, "montage", false, Edge::Head, 30, Reopen::Never},
        {"ramp, start, reversed, reopened", kVideo24, "montage", true, Edge::Head, 41, Reopen::AfterTrimIn},
        {"ramp, end, forward, reopened after", kVideo24, "montage", false, Edge::Tail, 37, Reopen::AfterTrimOut},
        {"ramp, end, reversed", kVideo24, "montage", true, Edge::Tail, 25, Reopen::Never},
        {"ramp on sound, start, forward, reopened", kSoundMs, "montage", false, Edge::Head, 33, Reopen::AfterTrimIn},
        {"ramp on sound, end, reversed", kSoundMs, "montage", true, Edge::Tail, 52, Reopen::Never},
        // Edges at 0.4x play less than a source tick a tick: several ticks
        // end the source on its first or last frame.
        {"ramp up, start, forward", kVideo24, "ramp_up", false, Edge::Head, 23, Reopen::AfterTrimIn},
        {"ramp up, start, reversed", kVideo24, "ramp_up", true, Edge::Head, 11, Reopen::Never},
        {"ramp down, end, reversed, reopened after", kVideo24, "ramp_down", true, Edge::Tail, 37, Reopen::AfterTrimOut},
        {"hero ramp, start, forward", kVideo24, "hero", false, Edge::Head, 19, Reopen::AfterTrimIn},
        {"30 fps, start", kVideo30, nullptr, false, Edge::Head, 10, Reopen::Never},
        {"30 fps, start, reversed, reopened", kVideo30, nullptr, true, Edge::Head, 7, Reopen::AfterTrimIn},
        {"30 fps, end", kVideo30, nullptr, false, Edge::Tail, 10, Reopen::AfterTrimOut},
        {"30 fps, end, reversed", kVideo30, nullptr, true, Edge::Tail, 9, Reopen::Never},
        {"sound in milliseconds, start", kSoundMs, nullptr, false, Edge::Head, 7, Reopen::AfterTrimIn},
        {"sound in milliseconds, end, reversed", kSoundMs, nullptr, true, Edge::Tail, 11, Reopen::Never},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        place(c);
        const models::Clip original = clip();
        const std::vector<std::int64_t> played = frames(original);

        apply(trimmed(c.edge, c.trimmed_in));
        if (c.reopen == Reopen::AfterTrimIn) reopen();

        // Back out as far as the model takes: to the media's edge.
        std::int64_t out = 0;
        while (out < 4 * c.trimmed_in && takes(trimmed(c.edge, -(out + 1)))) ++out;
        ASSERT_LT(out, 4 * c.trimmed_in) << "the trim back out is not stopped at the media's edge";
        apply(trimmed(c.edge, -out));
        if (c.reopen == Reopen::AfterTrimOut) reopen();

        const models::Clip& back = clip();
        EXPECT_EQ(back.timeline, original.timeline);
        EXPECT_EQ(back.content, original.content) << "the whole source comes back";
        EXPECT_EQ(back.speed_curve, original.speed_curve) << "the ramp's keys where they were";
        const std::vector<std::int64_t> now = frames(back);
        std::size_t moved = 0;
        for (std::size_t i = 0; i < played.size() && i < now.size(); ++i) moved += now[i] != played[i] ? 1 : 0;
        EXPECT_EQ(moved, 0u) << "ticks showing another source frame, of " << played.size();
    }
}

// Dragged out past the media's edge, a clip with a ramp stops where the
// source the ramp plays there at the edge's speed runs out, not where the
// source would run out at one source tick a tick.
TEST_F(TrimEdgeTest, ARampTrimmedOutStopsWhereItsEdgesSpeedUsesUpTheSource) {
    // A forward 2x-edged ramp over the media from source tick 48 of 240 to
    // 192, a tick at curve value 1 playing one source tick: 24 ticks out at
    // either edge play the 48 source ticks beyond it.
    place({"", kVideo24, "montage", false, Edge::Head, 0, Reopen::Never});
    models::Clip& c = *f->project.timeline.clip_mut(id);
    c.content.as_media()->source = {{48, {24, 1}}, {144, {24, 1}}};
    c.timeline = range(100, 144 * 4 / 5);
    const auto room = models::trim_room(f->project, c);
    ASSERT_TRUE(room.has_value());
    EXPECT_EQ(room->head_ticks, 24);
    EXPECT_EQ(room->tail_ticks, 24);
    for (const Edge edge : {Edge::Head, Edge::Tail}) {
        EXPECT_TRUE(takes(trimmed(edge, -24)));
        EXPECT_FALSE(takes(trimmed(edge, -25)));
    }
    apply(trimmed(Edge::Head, -24));
    apply(trimmed(Edge::Tail, -24));
    EXPECT_EQ(clip().content.as_media()->source, (models::TimeRange{{0, {24, 1}}, {240, {24, 1}}}));
    // The keys lie where the ramp had them: its middle at the same tick.
    const auto& keys = *clip().speed_curve.keyframes();
    ASSERT_EQ(keys.size(), 3u);
    EXPECT_EQ(keys[1].t, 500);
}

}  // namespace
}  // namespace morvane::engine::testing
