/*
 * Tests the basic value types: ids, rates, resampling, time addition, and the texts of errors and
 * schemas. Most expectations compare complete strings, so a change of wording or punctuation in a
 * message fails here. The id counters are state shared by the whole process, so the counter test
 * depends on the order of its own calls.
 */
#include "morvane/models/error.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"

#include <gtest/gtest.h>

#include <limits>

using namespace morvane::models;

// The display form joins type and number with '#', the debug form uses parentheses, and fmt's
// plain "{}" gives the display form.
TEST(Ids, DisplayAndDebugForms) {
    EXPECT_EQ(display(ClipId(7)), "ClipId#7");
    EXPECT_EQ(display(MarkerId(12)), "MarkerId#12");
    EXPECT_EQ(debug(MediaId(3)), "MediaId(3)");
    EXPECT_EQ(fmt::format("{}", TrackId(0)), "TrackId#0");
}

TEST(Ids, CountersAreSeparatePerTypeAndReserveSkipsLoadedIds) {
    // This test binary allocates marker and link ids nowhere else.
    const MarkerId first = MarkerId::next();
    // Taken between the two markers on purpose: with a shared counter the second marker would be
    // two above the first.
    const LinkId link = LinkId::next();
    const MarkerId second = MarkerId::next();
    EXPECT_EQ(second.value(), first.value() + 1);
    EXPECT_EQ(link.value(), 1u);
    MarkerId::reserve_through(MarkerId(500));
    // Reserving through 500 makes 501 the next id, so ids loaded from elsewhere are not handed out
    // again.
    EXPECT_EQ(MarkerId::next().value(), 501u);
    MarkerId::reserve_through(MarkerId(10));  // never moves backwards
    // The smaller reservation had no effect; the counter goes on from 501 instead of restarting at
    // 11.
    EXPECT_EQ(MarkerId::next().value(), 502u);
}

TEST(Rational, DebugForm) {
    // The fraction is printed as stored, and the sign stays with the numerator.
    EXPECT_EQ(debug(Rational{30000, 1001}), "Rational { num: 30000, den: 1001 }");
    EXPECT_EQ(debug(Rational{-1, 2}), "Rational { num: -1, den: 2 }");
}

TEST(Resample, RoundsHalfAwayFromZeroAndGuardsRates) {
    struct Case {
        std::int64_t value;
        Rational from, to;
        std::int64_t expected;
    };
    const std::int64_t max = std::numeric_limits<std::int64_t>::max();
    const std::int64_t min = std::numeric_limits<std::int64_t>::min();
    // The expected value is value * to / from. One frame at 24 becomes 1000 / 24 = 41.67, rounded
    // to 42; 3 at rate 2 becomes 1.5 and rounds to 2, and -3 gives -2. A rate that is zero,
    // negative or has a zero denominator yields 0. In the row with max / 2 the exact result ends
    // in .5, since max / 2 is odd, so the expectation adds 1 to max / 4.
    const Case cases[] = {
        {1001, {30000, 1001}, {1000, 1}, 33400},
        {1, {24, 1}, {1000, 1}, 42},
        {90, {30, 1}, {1000, 1}, 3000},
        {3, {2, 1}, {1, 1}, 2},
        {-3, {2, 1}, {1, 1}, -2},
        {1, {3, 1}, {1, 1}, 0},
        {2, {3, 1}, {1, 1}, 1},
        {-1, {2, 1}, {1, 1}, -1},
        {100, {30, 1}, {60, 2}, 100},
        {7, {0, 1}, {30, 1}, 0},
        {7, {30, 1}, {30, 0}, 0},
        {7, {0, 1}, {0, 1}, 0},
        {7, {-30, 1}, {30, 1}, 0},
        // 128-bit intermediates: the product overflows 64 bits, the result does not.
        {max, {1000, 1}, {1000, 1}, max},
        {max / 2, {2147483647, 1}, {2147483647, 2}, max / 4 + (((max / 2) % 4) >= 2 ? 1 : 0)},
        {min, {2, 1}, {1, 1}, min / 2},
    };
    for (const auto& c : cases) {
        RationalTime got = resample(RationalTime{c.value, c.from}, c.to);
        EXPECT_EQ(got.value, c.expected) << c.value << " at " << debug(c.from) << " to " << debug(c.to);
        // The target rate is kept even where the value was guarded to 0, as with {30, 0}.
        EXPECT_EQ(got.rate, c.to);
    }
}

TEST(TimeAdd, AddsSameRateAndRefusesMismatchOrOverflow) {
    auto sum = time_add({10, {30, 1}}, {5, {30, 1}});
    ASSERT_TRUE(sum);
    EXPECT_EQ(*sum, (RationalTime{15, {30, 1}}));

    // 30/1 and 60/2 are the same speed, yet the addition is refused because the rates are compared
    // as written. The message calls the second operand's rate the expected one.
    auto mismatch = time_add({10, {30, 1}}, {5, {60, 2}});
    ASSERT_FALSE(mismatch);
    EXPECT_EQ(mismatch.error().message(),
              "rate mismatch: expected Rational { num: 60, den: 2 }, got Rational { num: 30, den: 1 }");

    const auto max = std::numeric_limits<std::int64_t>::max();
    const auto min = std::numeric_limits<std::int64_t>::min();
    // One step beyond either end of the 64-bit range has to come back as an error instead of
    // wrapping round.
    EXPECT_EQ(time_add({max, {1, 1}}, {1, {1, 1}}).error().message(), "time arithmetic overflow");
    EXPECT_EQ(time_add({min, {1, 1}}, {-1, {1, 1}}).error().message(), "time arithmetic overflow");
}

TEST(ModelErrorText, EveryVariantDisplaysItsMessage) {
    ProjectSchema v3 = ProjectSchema::current();
    // The current version is 2, so changing this single field makes the found and expected schemas
    // differ in the message.
    v3.version = 3;
    const std::pair<ModelError, std::string> cases[] = {
        {ModelError::unsupported_schema(v3, ProjectSchema::current()),
         "unsupported project schema (found ProjectSchema { version: 3, kind: \"morvane.project\", extensions: [] }, "
         "expected ProjectSchema { version: 2, kind: \"morvane.project\", extensions: [] })"},
        {ModelError::invalid_project_file("bad"), "invalid project file: bad"},
        {ModelError::unknown_track(TrackId(4)), "unknown track: TrackId#4"},
        {ModelError::unknown_media(MediaId(5)), "unknown media: MediaId#5"},
        {ModelError::unknown_clip(ClipId(7)), "unknown clip: ClipId#7"},
        {ModelError::unknown_marker(MarkerId(8)), "unknown marker: MarkerId#8"},
        {ModelError::clip_overlap(TrackId(2)), "clip overlaps an existing clip on TrackId#2"},
        {ModelError::track_kind_mismatch(TrackId(3), TrackKind::Audio),
         "track TrackId#3 (Audio) cannot hold this clip"},
        {ModelError::media_in_use(MediaId(9)), "media MediaId#9 is still referenced by one or more clips"},
        {ModelError::source_out_of_bounds(), "source range is outside the media bounds"},
        {ModelError::invalid_time_range(), "invalid time range (negative or zero duration where positive required)"},
        {ModelError::invalid_transform("scale must be finite"), "invalid transform: scale must be finite"},
        {ModelError::invalid_parameter("speed must be positive"), "invalid parameter: speed must be positive"},
        {ModelError::rate_mismatch({24, 1}, {30, 1}),
         "rate mismatch: expected Rational { num: 24, den: 1 }, got Rational { num: 30, den: 1 }"},
        {ModelError::time_overflow(), "time arithmetic overflow"},
    };
    // The rows must stand in the order of the error kinds, starting at 0: the position of a row is
    // compared with the numeric kind, so time_overflow has to be 14. A new kind needs its row at
    // the matching place.
    int index = 0;
    for (const auto& [error, text] : cases) {
        EXPECT_EQ(error.message(), text);
        EXPECT_EQ(static_cast<int>(error.kind()), index++);
    }
}

TEST(SchemaDebug, QuotesAndEscapesTexts) {
    // The raw text is a"b\c. The quote and the backslash each gain a backslash, and the newline in
    // the second extension prints as a backslash followed by n.
    ProjectSchema s{2, "a\"b\\c", {"x", "y\n"}};
    EXPECT_EQ(debug(s), "ProjectSchema { version: 2, kind: \"a\\\"b\\\\c\", extensions: [\"x\", \"y\\n\"] }");
}
