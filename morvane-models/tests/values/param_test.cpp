/*
 * Checks animated parameters from sampling down to the curve solver. A parameter is a constant or
 * a list of keyframes; sampling finds the segment around a time, shapes the fraction of it that
 * has passed with the left keyframe's easing and blends the two values. Bezier easings rest on
 * cubic_bezier, which uses Newton's method and falls back to bisection, so its tests range from
 * known points to exact bits. Later tests cover keyframe editing, validation and the numbers in
 * messages. Sampling must also cope with lists that validate_shape rejects.
 */
#include "morvane/models/param.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace morvane::models;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
const float kNaN = std::numeric_limits<float>::quiet_NaN();

std::string error_text(const std::expected<void, ModelError>& result) {
    return result ? std::string("ok") : result.error().message();
}

// Rises from 0 to 10 over ticks 0 to 100, so a sample inside the range is ten times the eased
// fraction: tick 25 means u = 0.25.
ScalarParam two_keys(Easing left, Easing right) {
    return ScalarParam::keyframed({{0, 0.0f, left}, {100, 10.0f, right}});
}

}  // namespace

TEST(ParamSample, ConstantHoldsEverywhere) {
    const ScalarParam p(0.5f);
    // A constant does not depend on the time, so even NaN gives the value.
    for (double t : {-1e18, -5.0, 0.0, 42.25, 1e18, std::numeric_limits<double>::quiet_NaN()})
        EXPECT_EQ(p.sample_at(t), 0.5f) << t;
}

TEST(ParamSample, HoldsEndValuesAndEasesByLeftKeyframe) {
    struct Case {
        Easing left, right;
        double t;
        float expected;
    };
    // At tick 50 ease_in gives 0.5 * 0.5 = 0.25, hence 2.5, and ease_out gives 1 - 0.25 = 0.75,
    // hence 7.5. Outside the keys the end values hold, with no extrapolation.
    const Case cases[] = {
        {Easing::linear(), Easing::linear(), -5, 0.0f},
        {Easing::linear(), Easing::linear(), 0, 0.0f},
        {Easing::linear(), Easing::linear(), 50, 5.0f},
        {Easing::linear(), Easing::linear(), 100, 10.0f},
        {Easing::linear(), Easing::linear(), 150, 10.0f},
        {Easing::linear(), Easing::linear(), 25.5, 2.55f},
        // The left keyframe's easing shapes the segment; the right one's is unused.
        {Easing::ease_in(), Easing::linear(), 50, 2.5f},
        {Easing::linear(), Easing::ease_in(), 50, 5.0f},
        {Easing::ease_out(), Easing::linear(), 50, 7.5f},
        {Easing::ease_in_out(), Easing::linear(), 25, 1.5625f},
    };
    for (const Case& c : cases) EXPECT_FLOAT_EQ(two_keys(c.left, c.right).sample_at(c.t), c.expected) << c.t;
}

TEST(ParamSample, KeyframeTicksGiveExactValues) {
    const ScalarParam p = ScalarParam::keyframed(
        {{0, 0.1f, Easing::bezier(0.3f, 1.7f, 0.2f, -1.0f)}, {7, 0.3f, Easing::ease_in()}, {13, 0.7f, {}}});
    // Compared without tolerance: a blend such as a + (b - a) * u can miss b by a rounding error
    // at u = 1. The Bezier's y controls outside 0..1 must not show at its ends either.
    EXPECT_EQ(p.sample_at(0), 0.1f);
    EXPECT_EQ(p.sample_at(7), 0.3f);
    EXPECT_EQ(p.sample_at(13), 0.7f);
}

TEST(ParamSample, ManyKeyframesFindTheirSegment) {
    ScalarParam::KeyframeList keys;
    // Key i sits at tick 10i with value i, so the middle of segment i is i + 0.5 and a search that
    // picks a neighbouring segment is off by a whole unit.
    for (int i = 0; i < 50; ++i) keys.push_back({i * 10, static_cast<float>(i), Easing::linear()});
    const ScalarParam p = ScalarParam::keyframed(keys);
    for (int i = 0; i < 49; ++i) EXPECT_FLOAT_EQ(p.sample_at(i * 10 + 5), i + 0.5f) << i;
}

TEST(ParamSample, PointParameterPerComponent) {
    // One eased fraction drives both components: linear at tick 5 gives 0.5, so (5, -10), while
    // ease_out in q gives 0.75, so (7.5, -15).
    const PointParam p = PointParam::keyframed({{0, {0, 0}, Easing::linear()}, {10, {10, -20}, Easing::ease_out()}});
    EXPECT_EQ(p.sample_at(5), (Vec2{5, -10}));
    const PointParam q = PointParam::keyframed({{0, {0, 0}, Easing::ease_out()}, {10, {10, -20}, Easing::linear()}});
    EXPECT_EQ(q.sample_at(5), (Vec2{7.5f, -15}));
}

TEST(ParamSample, SingleKeyframeEverywhere) {
    const ScalarParam p = ScalarParam::keyframed({{40, 3.0f, Easing::ease_out()}});
    // With one key there is no segment to blend, so neither its easing nor the time has an effect.
    for (double t : {-100.0, 0.0, 40.0, 41.0, 1e9}) EXPECT_EQ(p.sample_at(t), 3.0f);
}

TEST(ParamSample, UndefinedInputsStaySafe) {
    // An empty list only comes from an unchecked file; it samples as zero.
    EXPECT_EQ(ScalarParam::keyframed({}).sample_at(10), 0.0f);
    EXPECT_EQ(PointParam::keyframed({}).sample_at(10), (Vec2{}));
    // With keyframes a NaN time gives a finite value here, so the NaN does not spread into later
    // arithmetic.
    EXPECT_EQ(two_keys(Easing::linear(), Easing::linear()).sample_at(std::nan("")), 0.0f);
    // Ticks at both ends of the 64-bit range do not overflow the span.
    const std::int64_t lo = std::numeric_limits<std::int64_t>::min();
    const std::int64_t hi = std::numeric_limits<std::int64_t>::max();
    // hi - lo is 2^64 - 1, which does not fit a signed 64-bit integer, and signed overflow is
    // undefined behaviour. Time 0 lies almost exactly mid-span, hence 0.5.
    const ScalarParam wide = ScalarParam::keyframed({{lo, 0.0f, {}}, {hi, 1.0f, {}}});
    EXPECT_NEAR(wide.sample_at(0.0), 0.5f, 1e-6f);
    // Unsorted keyframes read from a file give some value, never a crash.
    const ScalarParam unsorted =
        ScalarParam::keyframed({{0, 0.0f, {}}, {100, 1.0f, {}}, {50, 2.0f, {}}, {10, 3.0f, {}}});
    // Runs from before the first key to past the largest tick and drops the results, as no
    // particular value is promised.
    for (double t = -1; t < 110; t += 3) (void)unsorted.sample_at(t);
}

TEST(Easing, FixedCurvesAtKnownPoints) {
    struct Case {
        Easing easing;
        float u, expected;
    };
    // The values fit u^2 for ease_in, 1 - (1 - u)^2 for ease_out and 3u^2 - 2u^3 for ease_in_out:
    // at 0.25 the last is 0.1875 - 0.03125 = 0.15625.
    const Case cases[] = {
        {Easing::linear(), 0.5f, 0.5f},
        {Easing::ease_in(), 0.5f, 0.25f},
        {Easing::ease_out(), 0.5f, 0.75f},
        {Easing::ease_in_out(), 0.5f, 0.5f},
        {Easing::ease_in_out(), 0.25f, 0.15625f},
        {Easing::ease_in(), 0.0f, 0.0f},
        {Easing::ease_out(), 1.0f, 1.0f},
        {Easing::ease_in_out(), 1.0f, 1.0f},
        // The fixed curves do not clamp.
        {Easing::ease_in(), 2.0f, 4.0f},
        {Easing::linear(), -1.0f, -1.0f},
    };
    for (const Case& c : cases) EXPECT_EQ(c.easing.apply(c.u), c.expected) << c.u;
}

TEST(CubicBezier, EndsAreExactWhateverTheControlPoints) {
    const std::array<float, 4> curves[] = {
        {0.42f, 0, 0.58f, 1}, {0, 5, 1, -5}, {1, 0, 0, 1}, {0, 0, 0, 0}, {0.5f, kInf, 0.5f, 0}};
    // An x at or below 0 gives 0 and one at or above 1 gives 1. The infinite control point shows
    // why the ends cannot be left to the polynomial: infinity times zero is NaN.
    for (const auto& c : curves) {
        for (float x : {0.0f, -0.5f, -kInf}) EXPECT_EQ(cubic_bezier(x, c[0], c[1], c[2], c[3]), 0.0f);
        for (float x : {1.0f, 1.5f, kInf}) EXPECT_EQ(cubic_bezier(x, c[0], c[1], c[2], c[3]), 1.0f);
    }
    // NaN is neither below 0 nor above 1, so it is passed on instead of landing on an end.
    EXPECT_TRUE(std::isnan(cubic_bezier(kNaN, 0.42f, 0, 0.58f, 1)));
}

TEST(CubicBezier, SolvesKnownCurves) {
    EXPECT_NEAR(cubic_bezier(0.5f, 0.42f, 0, 0.58f, 1), 0.5f, 1e-6f);
    // Control points on the diagonal give the identity.
    for (float x : {0.1f, 0.3f, 0.77f}) EXPECT_NEAR(cubic_bezier(x, 1.0f / 3, 1.0f / 3, 2.0f / 3, 2.0f / 3), x, 1e-5f);
    // CSS "ease" at 0.25 is about 0.4094.
    EXPECT_NEAR(cubic_bezier(0.25f, 0.25f, 0.1f, 0.25f, 1.0f), 0.4094f, 1e-3f);
    // Symmetric curves are point-symmetric around (0.5, 0.5).
    for (float x : {0.1f, 0.2f, 0.35f})
        EXPECT_NEAR(cubic_bezier(x, 0.42f, 0, 0.58f, 1) + cubic_bezier(1 - x, 0.42f, 0, 0.58f, 1), 1.0f, 1e-4f);
}

TEST(CubicBezier, BitExactOnEachSolverPath) {
    // Expected values from an independent step-by-step evaluation in 32-bit
    // floats; the comment names the path the solver takes.
    struct Case {
        float x, x1, y1, x2, y2, expected;
    };
    // Hex float literals spell out the bits, so no decimal rounding blurs the expected values.
    // 0x1.12d914p+0 is about 1.07, which shows that y is not clamped to 1.
    const Case cases[] = {
        {0x1.333334p-2f, 0.0f, 0.3f, 0.0f, 0.8f, 0x1.7157ecp-1f},   // accepted at the 7th Newton test
        {0x1.0624dep-10f, 0.0f, 0.3f, 0.0f, 0.8f, 0x1.87422ap-4f},  // 8 failed tests, bisection
        {0x1.aae924p-16f, 0.0f, 0.3f, 0.0f, 0.8f, 0x1.d6872ep-6f},  // flat slope, bisection
        {0.5f, 0.42f, 0.0f, 0.58f, 1.0f, 0.5f},                     // first test
        {0.25f, 0.25f, 0.1f, 0.25f, 1.0f, 0x1.a25098p-2f},
        {0x1.666666p-1f, 0.9f, -0.5f, 0.1f, 1.5f, 0x1.12d914p+0f},  // overshoots above 1
        {0x1.000004p-1f, 1.0f, 0.3f, 0.0f, 0.8f, 0x1.133338p-1f},
        {0x1.ff7ceep-1f, 0.05f, 2.0f, 0.95f, -1.0f, 0x1.edb224p-1f},
    };
    // There is no tolerance: reordering the solver's arithmetic, changing its stopping rules or
    // computing in double can alter the last bits and fail here.
    for (const Case& c : cases) EXPECT_EQ(cubic_bezier(c.x, c.x1, c.y1, c.x2, c.y2), c.expected) << c.x;

    struct Integral {
        float x;
        Easing easing;
        float expected;
    };
    // The area under a Bezier is found numerically, so these rows also depend on the sample points
    // and the order of the additions.
    const Integral integrals[] = {
        {0x1.666666p-1f, Easing::bezier(0.25f, 0.1f, 0.25f, 1.0f), 0x1.7f55b0p-2f},
        {0.5f, Easing::bezier(0.0f, 0.3f, 0.0f, 0.8f), 0x1.45e604p-2f},
        {0x1.51eb86p-2f, Easing::bezier(0.1f, 1.5f, 0.9f, -0.5f), 0x1.4f63bap-3f},
    };
    for (const Integral& c : integrals) EXPECT_EQ(c.easing.integral_to(c.x), c.expected) << c.x;
}

TEST(CubicBezier, FlatSlopeFallsBackToBisection) {
    // Each curve has a point where the slope of x vanishes, which stops
    // Newton's method; bisection still lands within tolerance. With y1 = x1
    // and y2 = x2 the answer is y = x.
    struct Case {
        float x1, x2;
    };
    // The slope of x vanishes at s = 1 for (1, 1), at both ends for (0, 1), at s = 0 for (0, 0)
    // and in the middle for (1, 0), where it equals 3(1 - 2s)^2. The x values include points close
    // to these places.
    for (const Case c : {Case{1.0f, 1.0f}, Case{0.0f, 1.0f}, Case{0.0f, 0.0f}, Case{1.0f, 0.0f}}) {
        for (float x : {0.001f, 0.01f, 0.2f, 0.5f, 0.5000001f, 0.9f, 0.999f}) {
            const float y = cubic_bezier(x, c.x1, c.x1, c.x2, c.x2);
            EXPECT_NEAR(y, x, 2e-5f) << c.x1 << " " << c.x2 << " " << x;
        }
    }
}

TEST(CubicBezier, MatchesAPreciseSolveAcrossCurves) {
    // Reference: solve X(s) = x by 60 halvings in doubles.
    const auto reference = [](double x, double x1, double y1, double x2, double y2) {
        // Bernstein form with end points 0 and 1: the start term is zero and the end term is s^3.
        const auto bez = [](double s, double p1, double p2) {
            const double r = 1 - s;
            return 3 * r * r * s * p1 + 3 * r * s * s * p2 + s * s * s;
        };
        // Halving works because X(s) does not decrease while x1 and x2 lie in 0..1, as they do in
        // the loops below.
        double lo = 0, hi = 1;
        for (int i = 0; i < 60; ++i) {
            // If X(mid) is still below x, the root lies to the right and lo moves up; otherwise hi
            // comes down.
            const double mid = (lo + hi) / 2;
            (bez(mid, x1, x2) < x ? lo : hi) = mid;
        }
        // The s found from the x controls goes through the y controls to give the height.
        return bez((lo + hi) / 2, y1, y2);
    };
    // The solver's tolerance is on x, so where x is flat (x1 = 1, x2 = 0 at
    // the middle) y may legitimately differ more; the test above covers that.
    for (float x1 : {0.0f, 0.1f, 0.42f, 0.9f, 1.0f})
        for (float x2 : {0.0f, 0.3f, 0.58f, 1.0f})
            for (float y1 : {-0.5f, 0.0f, 1.2f})
                for (float y2 : {0.0f, 1.0f, 2.0f})
                    for (float x = 0.05f; x < 1.0f; x += 0.05f) {
                        if (x1 == 1.0f && x2 == 0.0f) continue;
                        EXPECT_NEAR(cubic_bezier(x, x1, y1, x2, y2), reference(x, x1, y1, x2, y2), 1e-4)
                            << x1 << " " << y1 << " " << x2 << " " << y2 << " at " << x;
                    }
}

TEST(Easing, IntegralAtKnownPoints) {
    const Easing symmetric = Easing::bezier(0.42f, 0, 0.58f, 1);
    struct Case {
        Easing easing;
        float x, expected, tolerance;
    };
    // Linear gives x^2 / 2, so 0.125 at 0.5. The symmetric Bezier has area 0.5 because what it
    // loses below the diagonal it gains above. A tolerance of 0 asks for an exact match.
    const Case cases[] = {
        {Easing::linear(), 0.5f, 0.125f, 0},
        {Easing::linear(), 1.0f, 0.5f, 0},
        {Easing::ease_in(), 1.0f, 1.0f / 3.0f, 0},
        {Easing::ease_out(), 1.0f, 2.0f / 3.0f, 1e-7f},
        {Easing::ease_in_out(), 1.0f, 0.5f, 0},
        {symmetric, 1.0f, 0.5f, 1e-5f},
        {symmetric, 0.0f, 0.0f, 0},
        // Simpson's rule on a diagonal Bezier integrates u exactly: x^2 / 2.
        {Easing::bezier(0.25f, 0.25f, 0.75f, 0.75f), 0.6f, 0.18f, 1e-5f},
    };
    for (const Case& c : cases) {
        if (c.tolerance == 0)
            EXPECT_EQ(c.easing.integral_to(c.x), c.expected) << c.x;
        else
            EXPECT_NEAR(c.easing.integral_to(c.x), c.expected, c.tolerance) << c.x;
    }
}

TEST(Easing, IntegralClampsItsBound) {
    for (const Easing e : {Easing::linear(), Easing::ease_in(), Easing::ease_out(), Easing::ease_in_out(),
                           Easing::bezier(0.42f, 0, 0.58f, 1), Easing::bezier(0.1f, 1.5f, 0.9f, -0.5f)}) {
        EXPECT_EQ(e.integral_to(-1.0f), 0.0f);
        // Comparing with the area at 1 checks the upper clamp without needing a known number for
        // the Beziers.
        EXPECT_EQ(e.integral_to(2.0f), e.integral_to(1.0f));
        EXPECT_TRUE(std::isnan(e.integral_to(kNaN)));
    }
}

TEST(Easing, Validate) {
    struct Case {
        Easing easing;
        const char* expected;
    };
    // The x controls may touch 0 and 1 but not pass them, which keeps x from running backwards
    // along the curve. The y controls may lie outside, as -2 and 3 show, but must be finite.
    const Case cases[] = {
        {Easing::ease_in(), "ok"},
        {Easing::bezier(0, -2, 1, 3), "ok"},
        {Easing::bezier(0, 0, 1, 1), "ok"},
        {Easing::bezier(0, 0, 1, kInf), "invalid parameter: bezier easing has non-finite control point"},
        {Easing::bezier(kNaN, 0, 1, 1), "invalid parameter: bezier easing has non-finite control point"},
        // Non-finite is reported before an out-of-range x.
        {Easing::bezier(2, 0, 1, -kInf), "invalid parameter: bezier easing has non-finite control point"},
        {Easing::bezier(0.2f, 0, 1.2f, 1), "invalid parameter: bezier easing x control points must be in 0..=1"},
        {Easing::bezier(-0.01f, 0, 1, 1), "invalid parameter: bezier easing x control points must be in 0..=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(c.easing.validate()), c.expected);
}

TEST(ParamEdit, SetKeyframeInsertsInOrderOrReplaces) {
    struct Case {
        std::int64_t tick;
        std::vector<std::int64_t> ticks;
    };
    // Against keys 0 and 100, tick 50 goes between, -10 in front and 200 at the back, while 100
    // overwrites the existing key, so ticks stay unique.
    const Case cases[] = {{50, {0, 50, 100}}, {100, {0, 100}}, {-10, {-10, 0, 100}}, {200, {0, 100, 200}}};
    for (const Case& c : cases) {
        ScalarParam p = two_keys(Easing::linear(), Easing::linear());
        p.set_keyframe(c.tick, 7.0f, Easing::ease_out());
        std::vector<std::int64_t> ticks;
        for (const auto& k : *p.keyframes()) ticks.push_back(k.t);
        EXPECT_EQ(ticks, c.ticks) << c.tick;
        // Found by tick because the position varies: index 0 for -10, 1 for 50 and 100, 2 for 200.
        const auto& at =
            *std::find_if(p.keyframes()->begin(), p.keyframes()->end(), [&](const auto& k) { return k.t == c.tick; });
        EXPECT_EQ(at.v, 7.0f);
        EXPECT_EQ(at.e, Easing::ease_out());
    }
}

TEST(ParamEdit, ConstantAndEmptyListBecomeOneKeyframe) {
    ScalarParam p(7.0f);
    // The constant 7 is discarded, not kept as an extra key, so the parameter now samples as 1 at
    // every time.
    p.set_keyframe(12, 1.0f, Easing::linear());
    EXPECT_EQ(p, ScalarParam::keyframed({{12, 1.0f, Easing::linear()}}));
    ScalarParam empty = ScalarParam::keyframed({});
    empty.set_keyframe(3, 2.0f, Easing::ease_in());
    EXPECT_EQ(empty, ScalarParam::keyframed({{3, 2.0f, Easing::ease_in()}}));
}

TEST(ParamEdit, RemoveKeyframe) {
    ScalarParam p = two_keys(Easing::linear(), Easing::linear());
    const ScalarParam before = p;
    // A result of false means that no key sat at that tick and nothing changed.
    EXPECT_FALSE(p.remove_keyframe(50));
    EXPECT_EQ(p, before);
    // With one key left the parameter is still keyframed; it turns constant when that last key
    // goes, as shown next.
    EXPECT_TRUE(p.remove_keyframe(0));
    EXPECT_EQ(p, ScalarParam::keyframed({{100, 10.0f, Easing::linear()}}));

    ScalarParam single = ScalarParam::keyframed({{40, 3.0f, Easing::ease_out()}});
    // The value 3 survives, so sampling gives the same result as before and no empty list is left
    // behind for validate_shape to reject.
    EXPECT_TRUE(single.remove_keyframe(40));
    EXPECT_EQ(single, ScalarParam(3.0f));

    ScalarParam constant(5.0f);
    EXPECT_FALSE(constant.remove_keyframe(0));
    EXPECT_EQ(constant, ScalarParam(5.0f));
    ScalarParam empty = ScalarParam::keyframed({});
    EXPECT_FALSE(empty.remove_keyframe(0));
}

TEST(ParamEdit, SetConstantDropsKeyframes) {
    ScalarParam p = two_keys(Easing::linear(), Easing::linear());
    p.set_constant(2.0f);
    // Equality with a plain constant shows that the ticks and easings went along with the old
    // values.
    EXPECT_EQ(p, ScalarParam(2.0f));
    EXPECT_FALSE(p.is_keyframed());
}

TEST(ParamShape, Validate) {
    struct Case {
        ScalarParam param;
        const char* expected;
    };
    // Strict sorting rejects a falling tick and also a repeated one, which would make a segment of
    // zero length. Easings on middle keys are checked as well.
    const Case cases[] = {
        {ScalarParam(1.0f), "ok"},
        {two_keys(Easing::linear(), Easing::linear()), "ok"},
        // The last keyframe's easing is validated too, though never used.
        {two_keys(Easing::linear(), Easing::bezier(0, 0, 3, 1)),
         "invalid parameter: bezier easing x control points must be in 0..=1"},
        {ScalarParam::keyframed({}), "invalid parameter: keyframed param with no keyframes"},
        {ScalarParam::keyframed({{0, 0, {}}, {10, 0, {}}, {10, 0, {}}}),
         "invalid parameter: keyframes must be strictly sorted by tick"},
        {ScalarParam::keyframed({{10, 0, {}}, {0, 0, {}}}),
         "invalid parameter: keyframes must be strictly sorted by tick"},
        // Order is checked before the easings.
        {ScalarParam::keyframed({{0, 0, Easing::bezier(kNaN, 0, 0, 0)}, {0, 0, {}}}),
         "invalid parameter: keyframes must be strictly sorted by tick"},
        {ScalarParam::keyframed({{0, 0, {}}, {10, 0, Easing::bezier(0.2f, 0, 1.2f, 1)}, {20, 0, {}}}),
         "invalid parameter: bezier easing x control points must be in 0..=1"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(c.param.validate_shape()), c.expected);
}

TEST(ParamShape, ForEachValueStopsAtFirstError) {
    const ScalarParam p = ScalarParam::keyframed({{0, 1.0f, {}}, {10, 200.0f, {}}, {20, 300.0f, {}}});
    std::vector<float> seen;
    // 200 is above the limit of 100, so the walk ends there: 300 does not reach the callback, and
    // the callback's error is what for_each_value returns.
    const auto result = p.for_each_value([&](float v) -> std::expected<void, ModelError> {
        seen.push_back(v);
        return check_speed_curve_value(v);
    });
    EXPECT_EQ(seen, (std::vector<float>{1.0f, 200.0f}));
    EXPECT_EQ(error_text(result), "invalid parameter: speed ramp value 200 must be within 0.05..=100");
}

TEST(ParamChecks, SpeedCurveRange) {
    struct Case {
        float value;
        const char* expected;
    };
    // Both limits are inclusive. Infinity and NaN get the same range message, so a caller needs no
    // separate check for finite values.
    const Case cases[] = {
        {0.05f, "ok"},
        {100.0f, "ok"},
        {1.0f, "ok"},
        {0.04f, "invalid parameter: speed ramp value 0.04 must be within 0.05..=100"},
        {100.5f, "invalid parameter: speed ramp value 100.5 must be within 0.05..=100"},
        {150.0f, "invalid parameter: speed ramp value 150 must be within 0.05..=100"},
        {kNaN, "invalid parameter: speed ramp value NaN must be within 0.05..=100"},
        {kInf, "invalid parameter: speed ramp value inf must be within 0.05..=100"},
    };
    for (const Case& c : cases) EXPECT_EQ(error_text(check_speed_curve_value(c.value)), c.expected);
}

TEST(ParamChecks, MessageNumbers) {
    struct Case {
        float value;
        const char* text;
    };
    // Numbers print as short decimals without an exponent or a trailing .0: 0.6f gives 0.6, not
    // 0.60000002, and 1e-7f is written out in full. This is the spelling seen in the range errors
    // above.
    const Case cases[] = {
        {100.0f, "100"},      {0.05f, "0.05"},        {64.5f, "64.5"}, {0.6f, "0.6"},   {-2.25f, "-2.25"}, {0.0f, "0"},
        {1e-7f, "0.0000001"}, {1e10f, "10000000000"}, {kInf, "inf"},   {-kInf, "-inf"}, {kNaN, "NaN"},
    };
    for (const Case& c : cases) EXPECT_EQ(message_number(c.value), c.text);
}
