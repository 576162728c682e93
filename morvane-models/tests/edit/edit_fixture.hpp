#pragma once
// A small project to edit, and the helper that checks a refused edit left
// the project exactly as it was.

#include "morvane/models/edit.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace morvane::models::testing {

inline constexpr Rational kTimelineRate{24, 1};

inline RationalTime tl(std::int64_t ticks) { return RationalTime{ticks, kTimelineRate}; }
inline TimeRange tl_range(std::int64_t start, std::int64_t duration) { return TimeRange{tl(start), tl(duration)}; }
inline TimeRange range_at(Rational rate, std::int64_t start, std::int64_t duration) {
    return TimeRange{RationalTime{start, rate}, RationalTime{duration, rate}};
}

// Timeline at 24/1 with:
//   video   V1: a [0,100) and b [100,200) from `media24` (sources 0..100 and
//               100..200), c [300,340) from `media30` (source 0..50 at 30/1)
//   video   V2: empty
//   audio   A1: audio [0,100) from `media24`
//   text    T1: title [0,50)
//   sticker S1: solid [0,30)
//   effect  E1: empty
// Media: media24 (24/1, 1000 ticks), media30 (30/1, 300 ticks), still (25/1
// image, 1 tick).
struct Stage {
    Project project{"edit", kTimelineRate};
    MediaId media24, media30, still;
    TrackId v1, v2, a1, t1, s1, e1;
    ClipId a, b, c, audio, title, solid;

    Stage() {
        media24 = project.add_media(MediaSource{MediaId::next(), "/m/a.mp4", 1920, 1080, Rational{24, 1},
                                                RationalTime{1000, Rational{24, 1}}, true, false});
        media30 = project.add_media(MediaSource{MediaId::next(), "/m/b.mp4", 1280, 720, Rational{30, 1},
                                                RationalTime{300, Rational{30, 1}}, true, false});
        still = project.add_media(MediaSource{MediaId::next(), "/m/c.png", 64, 64, Rational{25, 1},
                                              RationalTime{1, Rational{25, 1}}, false, true});
        v1 = track(TrackKind::Video);
        v2 = track(TrackKind::Video);
        a1 = track(TrackKind::Audio);
        t1 = track(TrackKind::Text);
        s1 = track(TrackKind::Sticker);
        e1 = track(TrackKind::Effect);
        a = ok(add_clip(project, v1, media24, range_at({24, 1}, 0, 100), tl(0)));
        b = ok(add_clip(project, v1, media24, range_at({24, 1}, 100, 100), tl(100)));
        c = ok(add_clip(project, v1, media30, range_at({30, 1}, 0, 50), tl(300)));
        audio = ok(add_clip(project, a1, media24, range_at({24, 1}, 0, 100), tl(0)));
        title = ok(add_generated(project, t1, Generator::Text{"Hi", TextStyle{}}, tl_range(0, 50)));
        solid = ok(add_generated(project, s1, Generator::SolidColor{{1, 2, 3, 255}}, tl_range(0, 30)));
    }

    TrackId track(TrackKind kind) {
        return *project.timeline.add_track(Track(TrackId::next(), kind, std::string(name(kind))));
    }

    static ClipId ok(std::expected<ClipId, ModelError> r) {
        EXPECT_TRUE(r.has_value()) << (r ? "" : r.error().message());
        return r.value_or(ClipId());
    }

    Clip& clip(ClipId id) { return *project.timeline.clip_mut(id); }
};

// One refused call: its name, the call, and the error it must give.
struct Refusal {
    std::string name;
    std::function<std::optional<ModelError>(Project&)> call;
    ModelError expected;
};

// Wraps any operation's result into the error it carried, if any.
template <class T>
std::optional<ModelError> error_of(const std::expected<T, ModelError>& r) {
    if (r) return std::nullopt;
    return r.error();
}

// Runs each refusal on a fresh copy of `base` and checks the error and that
// the project is deep-equal to the copy taken before the call.
inline void expect_refusals(const Project& base, const std::vector<Refusal>& table) {
    for (const Refusal& r : table) {
        SCOPED_TRACE(r.name);
        Project p = base;
        const std::optional<ModelError> got = r.call(p);
        ASSERT_TRUE(got.has_value()) << "call succeeded";
        EXPECT_EQ(*got, r.expected) << "got: " << got->message() << "\nexpected: " << r.expected.message();
        EXPECT_TRUE(p == base) << "project changed by a refused call";
    }
}

inline ModelError param_error(std::string text) { return ModelError::invalid_parameter(std::move(text)); }

}  // namespace morvane::models::testing
