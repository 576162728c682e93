// The export audio mixer against real audio files: which clips sound, where
// their samples land, the gains, fades and clamping applied to them, and the
// renders used for retimed and denoised clips.

#include "export_test_support.hpp"
#include "morvane/engine/export_mixer.hpp"
#include "morvane/support/test/files.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <span>
#include <string>
#include <vector>

namespace morvane::engine::export_audio {
namespace {

using export_test::fixture;
using export_test::ProjectBuilder;
using models::TrackKind;

// Builds small projects with ProjectBuilder, turns them into an ExportAudioMixer and compares the
// mixed samples with fixture sounds of known content. Timeline and source positions are given in
// ticks and become 48 kHz sample positions when the mixer makes its spans; mix_into then fills
// interleaved stereo blocks from those spans. Plain clips are read directly, while retimed and
// denoised ones go through a rendered buffer. One mixer often serves several blocks in a row,
// since readers and the exhausted mark carry over between calls, so the order of the mix calls
// matters in those tests.
constexpr std::int64_t kMax = std::numeric_limits<std::int64_t>::max();
constexpr std::int64_t kMin = std::numeric_limits<std::int64_t>::min();

// ---------------------------------------------------------------- ticks to samples

struct TickCase {
    std::int64_t ticks;
    models::Rational rate;
    std::int64_t samples;
};

// The expected value is ticks * 48000 * den / num, worked out wide and cut only at the end. For 3
// ticks at 30000/1001 that is 4804.8, giving 4804; adding three truncated single ticks would give
// 4803. A zero or negative numerator, or a zero denominator, yields 0 and no division fault.
TEST(ExportTicksToSamples, ConvertsExactlyTruncatingAndClamping) {
    const TickCase cases[] = {
        {30, {30, 1}, 48000},
        {1, {30, 1}, 1600},
        {1, {24, 1}, 2000},
        {1, {25, 1}, 1920},
        // 48000 * 1001 / 30000 = 1601.6: truncated.
        {1, {30000, 1001}, 1601},
        {3, {30000, 1001}, 4804},
        // Toward zero, not toward minus infinity.
        {-1, {30000, 1001}, -1601},
        {48000, {48000, 1}, 48000},
        {441, {44100, 1}, 480},
        // Multiplying first keeps precision a divide-first would lose.
        {30000, {30000, 1001}, 48048000},
        {1001, {30000, 1001}, 1603201},
        // The product leaves 64 bits; the result is clamped, not wrapped.
        {kMax, {1, 1000}, kMax},
        {kMin, {1, 1000}, kMin},
        {kMax / 2, {30, 1}, kMax},
        // The product needs more than 64 bits, the result does not.
        {std::int64_t{1} << 50, {30000, 1001}, 1803241290799146598},
        // An invalid rate places everything at 0.
        {30, {0, 1}, 0},
        {30, {30, 0}, 0},
        {30, {-30, 1}, 0},
    };
    for (const TickCase& c : cases) {
        // The tick count and rate are streamed into the message because the table rows carry no
        // name.
        EXPECT_EQ(ticks_to_samples(c.ticks, c.rate), c.samples)
            << c.ticks << " ticks at " << c.rate.num << "/" << c.rate.den;
    }
}

// ---------------------------------------------------------------- spans

TEST(ExportMixerSpans, TakesOnlyClipsThatSound) {
    // Eight clips go in and four spans must come out. Muting a track removes its clips, whereas
    // disabling the track does not; a constant volume of 0 drops a clip, but a keyframed volume
    // keeps it even when its keys are all 0.
    ProjectBuilder b;
    const auto dc = b.media(fixture("dc_half.wav"), true);
    const auto silent_media = b.media(fixture("dc_half.wav"), false);

    const auto audio = b.track(TrackKind::Audio);
    const auto muted = b.track(TrackKind::Audio);
    const auto hidden = b.track(TrackKind::Audio);
    const auto video = b.track(TrackKind::Video);
    const auto stickers = b.track(TrackKind::Sticker);
    b.track_mut(muted).muted = true;
    b.track_mut(hidden).enabled = false;

    // The arguments after track and media are the start and the length on the timeline, both in
    // ticks. At this project's rate 30 ticks are one second, or 48000 samples.
    b.clip(audio, dc, 0, 30);
    // The builder hands back a reference to the stored clip, so the volume set here changes the
    // project itself.
    b.clip(audio, dc, 30, 30).volume = models::ScalarParam(0.0f);  // constant 0: no span
    b.clip(audio, dc, 60, 30).volume = models::ScalarParam::keyframed({{0, 0.0f, {}}, {30, 0.0f, {}}});
    b.clip(audio, silent_media, 90, 30);  // media without sound
    b.clip(muted, dc, 0, 30);
    b.clip(hidden, dc, 0, 30);
    b.clip(video, dc, 0, 30);
    // A solid has no media behind it, so it can add no span whatever its track does.
    b.solid(stickers, 0, 30);

    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    // Track order puts the audio floor first; within a track, clip order.
    std::vector<std::int64_t> starts;
    for (const auto& span : mixer->spans()) starts.push_back(span.start);
    ASSERT_EQ(mixer->spans().size(), 4u) << "heard, keyframed zero, disabled track, video track";
    // Position 96000 is the keyframed clip at tick 60 (60 * 1600). The zeros around it are the
    // first audible clip, the clip on the disabled track and the one on the video track.
    EXPECT_EQ(starts, (std::vector<std::int64_t>{0, 96000, 0, 0}));
}

// Both clips use the same media at the same place, so two spans would play the sound twice, at
// double level. The shared link is what reduces them to one; an unlinked clip on a video track
// does get its own span, as the test above shows.
TEST(ExportMixerSpans, VideoClipIsSilentWhenItsLinkedAudioIsOnAnAudioTrack) {
    ProjectBuilder b;
    const auto dc = b.media(fixture("dc_half.wav"), true);
    const auto video = b.track(TrackKind::Video);
    const auto audio = b.track(TrackKind::Audio);
    const models::LinkId link = models::LinkId::next();
    b.clip(video, dc, 0, 30).link = link;
    b.clip(audio, dc, 0, 30).link = link;
    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    EXPECT_EQ(mixer->spans().size(), 1u);
}

// No audible clip means an empty result, not a mixer without spans, so a caller has to check
// before mixing. A project whose only clip is muted and a project without tracks are treated
// alike.
TEST(ExportMixerSpans, NoMixerWithoutAnythingAudible) {
    ProjectBuilder b;
    const auto dc = b.media(fixture("dc_half.wav"), true);
    const auto audio = b.track(TrackKind::Audio);
    b.track_mut(audio).muted = true;
    b.clip(audio, dc, 0, 30);
    EXPECT_FALSE(ExportAudioMixer::for_project(b.project).has_value());
    EXPECT_FALSE(ExportAudioMixer::for_project(ProjectBuilder().project).has_value());
}

// Two rates are in play on purpose: the timeline runs at 30000/1001, or 1601.6 samples a tick, and
// the media at 25/1, or 1920 samples a tick. Mixing the two up would shift the numbers below.
TEST(ExportMixerSpans, PositionsFadesAndVolumeKeyframesAreInSamples) {
    ProjectBuilder b({30000, 1001});
    const auto dc = b.media(fixture("dc_half.wav"), true, 0, 0, {25, 1});
    const auto audio = b.track(TrackKind::Audio);
    // The last two arguments are the start and length within the source, counted in source ticks:
    // 5 * 1920 = 9600 and 40 * 1920 = 76800.
    auto& clip = b.clip(audio, dc, 30, 30, 5, 40);
    clip.fade_in = 3;
    clip.fade_out = 1;
    clip.volume = models::ScalarParam::keyframed({{0, 1.0f, {}}, {10, 0.5f, models::Easing::ease_in()}});

    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    const auto& span = mixer->spans().at(0);
    // 30 ticks * 1601.6 = 48048, and the end at tick 60 gives 96096. The fades of 3 and 1 ticks
    // are 4804.8 and 1601.6 samples and lose their fraction.
    EXPECT_EQ(span.start, 48048);
    EXPECT_EQ(span.end, 96096);
    EXPECT_EQ(span.source_start, 9600);  // source ticks at 25/1
    EXPECT_EQ(span.source_len, 76800);
    EXPECT_EQ(span.fade_in, 4804);
    EXPECT_EQ(span.fade_out, 1601);
    ASSERT_TRUE(span.volume.is_keyframed());
    const auto& keys = *span.volume.keyframes();
    EXPECT_EQ(keys[0].t, 0);
    // Key times are relative to the clip, not the timeline: tick 10 becomes 16016 with no 48048
    // added. Only the time is converted; value and easing pass through unchanged.
    EXPECT_EQ(keys[1].t, 16016);
    EXPECT_EQ(keys[1].v, 0.5f);
    EXPECT_EQ(keys[1].e, models::Easing::ease_in());
    EXPECT_EQ(span.path, fixture("dc_half.wav"));
}

// The first fields are set on the clip, the last three are what the span must then show. An absent
// curve leaves the clip's own default in place.
struct RetimeCase {
    const char* name;
    models::Rational speed;
    bool reversed;
    std::optional<models::ScalarParam> curve;
    bool preserve_pitch;
    // True when the span has to be rendered before mixing, which any speed other than 1, a
    // reversal or a speed curve brings about. Speed is compared by value, so 2/2 counts as 1.
    bool stretch;
    bool has_curve;
    // The pitch factor the span must carry. It stays 1 while pitch is preserved and otherwise
    // follows a constant speed, so double speed gives 2, whether it comes from the speed or from a
    // constant curve.
    float pitch;
};

TEST(ExportMixerSpans, RetimedClipsAreRenderedAndOthersReadDirectly) {
    const RetimeCase cases[] = {
        {"plain", {1, 1}, false, std::nullopt, true, false, false, 1.0f},
        {"speed 2/2 is unity", {2, 2}, false, std::nullopt, true, false, false, 1.0f},
        {"reversed at speed 1", {1, 1}, true, std::nullopt, true, true, false, 1.0f},
        {"double speed keeping pitch", {2, 1}, false, std::nullopt, true, true, false, 1.0f},
        {"double speed with pitch", {2, 1}, false, std::nullopt, false, true, false, 2.0f},
        {"constant curve 2", {1, 1}, false, models::ScalarParam(2.0f), false, true, true, 2.0f},
        {"keyframed curve",
         {1, 1},
         false,
         models::ScalarParam::keyframed({{0, 1.0f, {}}, {1000, 3.0f, {}}}),
         true,
         true,
         true,
         1.0f},
    };
    for (const RetimeCase& c : cases) {
        ProjectBuilder b;
        const auto dc = b.media(fixture("dc_half.wav"), true);
        const auto audio = b.track(TrackKind::Audio);
        auto& clip = b.clip(audio, dc, 0, 30);
        clip.speed = c.speed;
        clip.reversed = c.reversed;
        if (c.curve) clip.speed_curve = *c.curve;
        clip.preserve_pitch = c.preserve_pitch;
        auto mixer = ExportAudioMixer::for_project(b.project);
        ASSERT_TRUE(mixer.has_value()) << c.name;
        const auto& span = mixer->spans().at(0);
        EXPECT_EQ(span.stretch, c.stretch) << c.name;
        EXPECT_EQ(span.reversed, c.reversed) << c.name;
        EXPECT_EQ(span.speed_curve.has_value(), c.has_curve) << c.name;
        if (c.has_curve) {
            EXPECT_EQ(*span.speed_curve, *c.curve) << c.name;
        }
        EXPECT_FLOAT_EQ(span.pitch, c.pitch) << c.name;
    }
}

// ---------------------------------------------------------------- direct reads

std::vector<float> mix(ExportAudioMixer& mixer, std::int64_t from, std::size_t frames) {
    std::vector<float> out(2 * frames, 123.0f);  // stale content must be overwritten
    // The number of frames is not passed; it follows from the buffer, which holds two floats per
    // frame.
    auto mixed = mixer.mix_into(from, out);
    // A fatal ASSERT cannot be used in a function that returns a value, so a failed mix is
    // recorded here and the test goes on with whatever the buffer holds.
    EXPECT_TRUE(mixed.has_value()) << (mixed ? "" : mixed.error().message());
    return out;
}

// Frame `frame` of the ramp fixture.
float ramp(std::int64_t frame) { return static_cast<float>(frame) / 262144.0f; }

// The source start of 15 ticks is sample 24000, so timeline sample 48000 + n must show source
// frame 24000 + n. The ramp gives neighbouring frames different values, which makes a shift by a
// single frame visible.
TEST(ExportMixerDirect, SamplesLandAtTheClipsPlaceFromItsSourceStart) {
    ProjectBuilder b;
    const auto source = b.media(fixture("ramp.wav"), true);
    const auto audio = b.track(TrackKind::Audio);
    b.clip(audio, source, 30, 30, 15);  // timeline samples 48000..96000 show source from 24000

    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    const auto out = mix(*mixer, 47000, 1600);
    // The block starts 1000 frames ahead of the clip, so it covers both the silence before it and
    // the clip's first 600 frames.
    for (std::size_t f = 0; f < 1000; ++f) ASSERT_EQ(out[2 * f], 0.0f) << f;
    for (std::size_t f = 1000; f < 1600; ++f) {
        const float want = ramp(24000 + static_cast<std::int64_t>(f) - 1000);
        // Exact comparison works because the divisor is a power of two and these frame numbers fit
        // a float without rounding. The right channel holds the negated ramp, so swapped or copied
        // channels fail too.
        ASSERT_EQ(out[2 * f], want) << f;
        ASSERT_EQ(out[2 * f + 1], -want) << f;
    }
    // Blocks that follow continue seamlessly, also after a jump back.
    const auto next = mix(*mixer, 48600, 1600);
    // The first block ended 600 frames into the clip, so this one has to begin at source frame
    // 24600 with nothing skipped or repeated.
    EXPECT_EQ(next[0], ramp(24600));
    EXPECT_EQ(next[2 * 1599], ramp(26199));
    // The reader now stands past frame 26199 and has to go back to the clip's start to serve this
    // block.
    const auto back = mix(*mixer, 48000, 4);
    EXPECT_EQ(back[0], ramp(24000));
    // The end of the clip is exclusive.
    const auto tail = mix(*mixer, 95998, 4);
    // Offsets 47998 and 47999 are the last two frames of the clip. Timeline sample 96000 is its
    // end and must already be silent, although the block reaches beyond it.
    EXPECT_EQ(tail[0], ramp(24000 + 47998));
    EXPECT_EQ(tail[2], ramp(24000 + 47999));
    EXPECT_EQ(tail[4], 0.0f);
    EXPECT_EQ(tail[6], 0.0f);
}

TEST(ExportMixerDirect, FramesBeforeTheSourceHasSoundStaySilent) {
    ProjectBuilder b;
    const auto late = b.media(fixture("late_audio.mkv"), true);
    const auto audio = b.track(TrackKind::Audio);
    b.clip(audio, late, 0, 30);
    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    // The sound starts 0.25 s (12000 frames) into the file.
    const auto out = mix(*mixer, 11990, 20);
    for (std::size_t f = 0; f < 10; ++f) EXPECT_EQ(out[2 * f], 0.0f) << f;
    // Index 10 is timeline frame 12000, where the ramp begins at 0. The delay must stay as
    // silence; pulling the first decoded sample to the clip's start would put ramp values much
    // earlier.
    for (std::size_t f = 10; f < 20; ++f) EXPECT_EQ(out[2 * f], ramp(static_cast<std::int64_t>(f) - 10)) << f;
}

TEST(ExportMixerDirect, SourceRunningShortGoesSilentForGood) {
    ProjectBuilder b;
    const auto dc = b.media(fixture("dc_half.wav"), true);  // 3 s of sound
    const auto audio = b.track(TrackKind::Audio);
    b.clip(audio, dc, 0, 60, 60);  // asks for source seconds 2 to 4
    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    // The source has 3 s and the clip starts 2 s in, so 48000 frames remain. The block begins 10
    // frames before they run out and must succeed, with the rest filled with zeros.
    const auto out = mix(*mixer, 47990, 20);
    for (std::size_t f = 0; f < 10; ++f) EXPECT_EQ(out[2 * f], 0.5f) << f;
    for (std::size_t f = 10; f < 20; ++f) EXPECT_EQ(out[2 * f], 0.0f) << f;
    // The mark sits on the span and is not cleared by a later request for an earlier position,
    // which the next block relies on.
    EXPECT_TRUE(mixer->spans()[0].exhausted);
    // Even a block the source could still serve stays silent now.
    const auto again = mix(*mixer, 0, 10);
    for (float s : again) EXPECT_EQ(s, 0.0f);
}

// Fade lengths are in ticks while the offsets checked are in samples, 1600 to a tick. A fade of 15
// ticks therefore lasts 24000 samples, half of the 48000-sample clip.
struct GainCase {
    const char* name;
    models::ScalarParam volume;
    std::int64_t fade_in_ticks;
    std::int64_t fade_out_ticks;
    // (offset in samples from the clip start, expected gain)
    std::vector<std::pair<std::int64_t, float>> gains;
};

// Gain is the volume at the offset times both fades. With volume 0.5 and 15-tick fades, offset
// 36000 has 12000 of 24000 fade-out samples left, so 0.5 * 0.5 = 0.25. The last frame, 47999,
// still has 1/24000 left; only the clip's end would reach 0.
TEST(ExportMixerDirect, GainsAndFadesScaleTheSource) {
    const std::vector<GainCase> cases = {
        {"unity", models::ScalarParam(1.0f), 0, 0, {{0, 1.0f}, {47999, 1.0f}}},
        {"constant half", models::ScalarParam(0.5f), 0, 0, {{0, 0.5f}, {30000, 0.5f}}},
        {"keyframed ramp",
         models::ScalarParam::keyframed({{0, 0.0f, {}}, {30, 1.0f, {}}}),
         0,
         0,
         {{0, 0.0f}, {12000, 0.25f}, {24000, 0.5f}, {47999, 47999.0f / 48000.0f}}},
        {"keyframed zero",
         models::ScalarParam::keyframed({{0, 0.0f, {}}, {30, 0.0f, {}}}),
         0,
         0,
         {{0, 0.0f}, {24000, 0.0f}}},
        {"fade in", models::ScalarParam(1.0f), 15, 0, {{0, 0.0f}, {12000, 0.5f}, {24000, 1.0f}, {40000, 1.0f}}},
        {"fade out",
         models::ScalarParam(1.0f),
         0,
         15,
         {{0, 1.0f}, {24000, 1.0f}, {36000, 0.5f}, {47999, 1.0f / 24000}}},
        {"fades and volume", models::ScalarParam(0.5f), 15, 15, {{12000, 0.25f}, {24000, 0.5f}, {36000, 0.25f}}},
    };
    for (const GainCase& c : cases) {
        ProjectBuilder b;
        const auto dc = b.media(fixture("dc_half.wav"), true);
        const auto audio = b.track(TrackKind::Audio);
        // The clip starts at sample 48000, not 0, so a gain worked out from the timeline position
        // instead of the clip offset would miss the expected values.
        auto& clip = b.clip(audio, dc, 30, 30);
        clip.volume = c.volume;
        clip.fade_in = c.fade_in_ticks;
        clip.fade_out = c.fade_out_ticks;
        auto mixer = ExportAudioMixer::for_project(b.project);
        ASSERT_TRUE(mixer.has_value()) << c.name;
        // One block over the whole clip, and the same frames in small blocks:
        // the gain depends on the position only.
        const auto whole = mix(*mixer, 48000, 48000);
        for (const auto& [offset, gain] : c.gains) {
            const auto f = static_cast<std::size_t>(offset);
            // The fixture holds 0.5 left and 0.25 right, and the same gain must apply to both. The
            // small tolerance is for float rounding in the products.
            EXPECT_NEAR(whole[2 * f], 0.5f * gain, 1e-6f) << c.name << " at " << offset;
            EXPECT_NEAR(whole[2 * f + 1], 0.25f * gain, 1e-6f) << c.name << " at " << offset;
            const auto piece = mix(*mixer, 48000 + offset, 1);
            // No tolerance here: the same frame has to come out bit for bit equal from a one-frame
            // block. A gain stepped along from the block's start could drift and break this.
            EXPECT_EQ(piece[0], whole[2 * f]) << c.name << " at " << offset;
        }
    }
}

// In samples, the first loud clip covers 0 to 48000, the second 24000 to 72000, and the half-level
// clip 72000 to 96000. The frames checked fall in each single stretch and in the overlap.
TEST(ExportMixerDirect, OverlappingClipsAddUpAndAreClamped) {
    ProjectBuilder b;
    const auto loud = b.media(fixture("dc_loud.wav"), true);  // 0.8 | -0.8
    const auto half = b.media(fixture("dc_half.wav"), true);  // 0.5 | 0.25
    const auto one = b.track(TrackKind::Audio);
    const auto two = b.track(TrackKind::Audio);
    b.clip(one, loud, 0, 30);
    b.clip(two, loud, 15, 30);
    b.clip(two, half, 45, 15);
    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    const auto out = mix(*mixer, 0, 96000);
    EXPECT_EQ(out[2 * 1000], 0.8f);
    EXPECT_EQ(out[2 * 1000 + 1], -0.8f);
    // Clamping acts on the sum of the clips: 0.8 + 0.8 = 1.6 is cut to 1, and the right channel to
    // -1.
    EXPECT_EQ(out[2 * 30000], 1.0f);  // 1.6 clamped
    EXPECT_EQ(out[2 * 30000 + 1], -1.0f);
    EXPECT_EQ(out[2 * 50000], 0.8f);
    EXPECT_NEAR(out[2 * 80000], 0.5f, 1e-7f);
    EXPECT_NEAR(out[2 * 80000 + 1], 0.25f, 1e-7f);
}

// ---------------------------------------------------------------- failures

TEST(ExportMixerErrors, UnreadableSourcesFailWithTheOperationAndPath) {
    // Each case steers the clip to another way of getting its samples. The operation is the text
    // that the error must name for it; reversal and a speed curve share one.
    struct Case {
        const char* name;
        bool reversed;
        bool denoise;
        std::optional<models::ScalarParam> curve;
        std::string operation;
    };
    const Case cases[] = {
        {"direct", false, false, std::nullopt, "open audio source"},
        {"stretched", true, false, std::nullopt, "render varispeed audio"},
        {"varispeed", false, false, models::ScalarParam(2.0f), "render varispeed audio"},
        {"denoised", false, true, std::nullopt, "render denoised audio"},
    };
    for (const std::string file : {"not_media.wav", "missing.wav"}) {
        for (const Case& c : cases) {
            ProjectBuilder b;
            const auto path = fixture(file);
            const auto bad = b.media(path, true);
            const auto audio = b.track(TrackKind::Audio);
            auto& clip = b.clip(audio, bad, 0, 30);
            clip.reversed = c.reversed;
            clip.denoise = c.denoise;
            if (c.curve) clip.speed_curve = *c.curve;
            auto mixer = ExportAudioMixer::for_project(b.project);
            // Building the mixer succeeds even with an unreadable file, because the source is not
            // opened until a block needs it. The failure has to show up in mix_into.
            ASSERT_TRUE(mixer.has_value());
            std::vector<float> out(200);
            auto mixed = mixer->mix_into(0, out);
            ASSERT_FALSE(mixed.has_value()) << c.name << " " << file;
            EXPECT_EQ(mixed.error().kind(), EngineError::Kind::Export);
            // Only the start of the message is compared, since the text after the path comes from
            // the decoder and differs between a missing file and one that is not media.
            const std::string prefix = "export: " + c.operation + " " + path.string() + ": ";
            const std::string text = mixed.error().message();
            EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
            EXPECT_GT(text.size(), prefix.size()) << "the decoder's own text follows";
        }
    }
}

// The clip covers samples 48000 to 96000, and the two blocks end and begin exactly at those edges.
// Success with a missing file shows that neither edge counts as overlap; opening the source for
// either would fail the mix.
TEST(ExportMixerErrors, ABlockThatMissesASpanNeverTouchesItsSource) {
    ProjectBuilder b;
    const auto bad = b.media(fixture("missing.wav"), true);
    const auto audio = b.track(TrackKind::Audio);
    b.clip(audio, bad, 30, 30);
    auto mixer = ExportAudioMixer::for_project(b.project);
    ASSERT_TRUE(mixer.has_value());
    for (const std::int64_t from : {std::int64_t{0}, std::int64_t{96000}}) {
        // Filled with 1 so that the zeros checked below must have been written by the mixer, even
        // with no span to add.
        std::vector<float> out(2 * 48000, 1.0f);
        ASSERT_TRUE(mixer->mix_into(from, out).has_value());
        for (float s : out) ASSERT_EQ(s, 0.0f);
    }
}

// ---------------------------------------------------------------- renders

double rms(const std::vector<float>& buffer, std::size_t first_frame, std::size_t frames) {
    double sum = 0.0;
    // Reads the left channel only. A sine of amplitude 0.5 gives 0.5 / sqrt(2), about 0.354. The
    // range must lie inside the buffer, as nothing is checked here.
    for (std::size_t f = first_frame; f < first_frame + frames; ++f) sum += double(buffer[2 * f]) * buffer[2 * f];
    return std::sqrt(sum / static_cast<double>(frames));
}

// Upward zero crossings per second of the left channel.
double frequency(const std::vector<float>& buffer, std::size_t first_frame, std::size_t frames) {
    int crossings = 0;
    // Starts one frame in because each step looks at the frame before. Zero counts as already up,
    // so a wave that touches 0 exactly is counted once.
    for (std::size_t f = first_frame + 1; f < first_frame + frames; ++f)
        if (buffer[2 * (f - 1)] < 0.0f && buffer[2 * f] >= 0.0f) ++crossings;
    // For example, 800 crossings in 38400 frames, or 0.8 s, give 1000 Hz. One crossing more or
    // less moves the result by 1.25 Hz.
    return crossings * 48000.0 / static_cast<double>(frames);
}

// Mixes a project whose first clip starts at 0 and must be rendered rather than read directly.
// Callers assert the returned size before indexing, because the buffer is empty when no mixer
// could be made.
std::vector<float> mix_clip(ProjectBuilder& b, std::size_t frames) {
    auto mixer = ExportAudioMixer::for_project(b.project);
    EXPECT_TRUE(mixer.has_value());
    if (!mixer) return {};
    auto out = mix(*mixer, 0, frames);
    // Checked after mixing, since the render is made on demand. A rendered span must hold its
    // buffer and no open reader.
    EXPECT_NE(mixer->spans()[0].rendered, nullptr);
    EXPECT_FALSE(mixer->spans()[0].reader.has_value());
    return out;
}

TEST(ExportMixerRenders, ReversedClipAtSpeedOneIsRenderedWhole) {
    ProjectBuilder b;
    const auto sine = b.media(fixture("sine_1k.wav"), true);
    const auto audio = b.track(TrackKind::Audio);
    b.clip(audio, sine, 0, 30).reversed = true;
    const auto out = mix_clip(b, 48000);
    ASSERT_EQ(out.size(), 96000u);
    // Playing a sine backwards changes neither its level nor its frequency, so both are compared
    // with the original's. The first and last 4800 frames are left out to keep edge effects of the
    // render away.
    EXPECT_NEAR(rms(out, 4800, 38400), 0.5 / std::sqrt(2.0), 0.05);
    EXPECT_NEAR(frequency(out, 4800, 38400), 1000.0, 20.0);
}

// The source is twice as long as the clip, so the curve has to average 2. The ramp from 1 to 3
// does so as well as the constant; a wrong average would use up the source early or play too
// little of it.
TEST(ExportMixerRenders, SpeedCurveConsumesTheSourceAlongTheCurve) {
    struct Case {
        const char* name;
        models::ScalarParam curve;
        bool preserve_pitch;
        double tone_hz;
    };
    const Case cases[] = {
        {"constant 2 keeping pitch", models::ScalarParam(2.0f), true, 1000.0},
        {"constant 2 with pitch", models::ScalarParam(2.0f), false, 2000.0},
        {"ramp keeping pitch", models::ScalarParam::keyframed({{0, 1.0f, {}}, {1000, 3.0f, {}}}), true, 1000.0},
    };
    for (const Case& c : cases) {
        ProjectBuilder b;
        const auto sine = b.media(fixture("sine_1k.wav"), true);
        const auto audio = b.track(TrackKind::Audio);
        // Two seconds of source played in one second of timeline.
        auto& clip = b.clip(audio, sine, 0, 30, 0, 60);
        clip.speed_curve = c.curve;
        clip.preserve_pitch = c.preserve_pitch;
        const auto out = mix_clip(b, 48000);
        ASSERT_EQ(out.size(), 96000u) << c.name;
        // Sound all along the clip (the source is not used up early or late).
        for (std::size_t at : {4800u, 19200u, 38400u})
            EXPECT_NEAR(rms(out, at, 4800), 0.5 / std::sqrt(2.0), 0.08) << c.name << " at " << at;
        // The 3 % margin scales with the tone: 30 Hz around 1000 and 60 Hz around 2000, where the
        // doubled speed raises the pitch.
        EXPECT_NEAR(frequency(out, 4800, 38400), c.tone_hz, c.tone_hz * 0.03) << c.name;
    }
}

TEST(ExportMixerRenders, VarispeedRenderHasTheClipsLengthAndSilenceWithoutSource) {
    const auto path = fixture("sine_1k.wav");
    const models::ScalarParam curve(2.0f);
    for (const std::int64_t frames : {std::int64_t{1}, std::int64_t{100}, std::int64_t{4095}, std::int64_t{30000}}) {
        // The source length is twice the output length to match the curve of 2. Whatever the
        // renderer's block size, the result must hold exactly two floats per requested frame, down
        // to a single frame.
        auto r = render_varispeed(path, 0, 2 * frames, frames, false, 1.0f, curve);
        ASSERT_TRUE(r.has_value());
        EXPECT_EQ(r->size(), static_cast<std::size_t>(2 * frames));
    }
    // A source length of 0 is not an error: the 500 requested frames come back as 1000 zeros.
    auto none = render_varispeed(path, 0, 0, 500, false, 1.0f, curve);
    ASSERT_TRUE(none.has_value());
    EXPECT_EQ(none->size(), 1000u);
    for (float s : *none) EXPECT_EQ(s, 0.0f);
    auto empty = render_varispeed(fixture("missing.wav"), 0, 100, 0, false, 1.0f, curve);
    ASSERT_TRUE(empty.has_value()) << "no output asked: the file is never opened";
    EXPECT_TRUE(empty->empty());
}

// The two projects differ only in the denoise flag, so a difference in level comes from the
// denoising alone.
TEST(ExportMixerRenders, DenoisedClipIsQuieterNoiseWithGainsApplied) {
    ProjectBuilder plain;
    ProjectBuilder cleaned;
    for (ProjectBuilder* b : {&plain, &cleaned}) {
        const auto noise = b->media(fixture("noise.wav"), true);
        const auto audio = b->track(TrackKind::Audio);
        auto& clip = b->clip(audio, noise, 0, 60);
        clip.denoise = (b == &cleaned);
        clip.fade_in = 30;
    }
    auto plain_mixer = ExportAudioMixer::for_project(plain.project);
    ASSERT_TRUE(plain_mixer.has_value());
    // The plain clip goes through mix and not mix_clip, because mix_clip expects a rendered buffer
    // and this one is read directly.
    const auto raw = mix(*plain_mixer, 0, 96000);
    const auto out = mix_clip(cleaned, 96000);
    ASSERT_EQ(out.size(), raw.size());
    // The fade of 30 ticks ends at sample 48000. Measuring from 60000 to 90000 compares the two at
    // full gain.
    EXPECT_LT(rms(out, 60000, 30000), 0.5 * rms(raw, 60000, 30000));
    // The fade applies to the render as to direct reads.
    EXPECT_EQ(out[0], 0.0f);
}

// ---------------------------------------------------------------- the file's own timeline

// A clip of the whole file from the timeline's start, exported from `from`
// for `frames` frames in blocks of a tenth of a second.
std::vector<float> export_sound(const std::string& file, std::int64_t from, std::int64_t frames) {
    ProjectBuilder b;
    const auto media = b.media(fixture(file), true, 32, 32);
    const auto audio = b.track(TrackKind::Audio);
    // 600 ticks are 20 s, or 960000 samples. Frames beyond that lie outside the clip and would be
    // silent whatever the source holds.
    b.clip(audio, media, 0, 30 * 20);
    auto mixer = ExportAudioMixer::for_project(b.project);
    EXPECT_TRUE(mixer.has_value());
    std::vector<float> out(2 * static_cast<std::size_t>(frames));
    // The buffer is already zeroed at its full size, so callers can index it even when no mixer
    // was made.
    if (!mixer) return out;
    for (std::int64_t at = 0; at < frames; at += 4800) {
        // The last block may be shorter: 10000 frames are mixed as 4800, 4800 and 400.
        const std::size_t n = static_cast<std::size_t>(std::min<std::int64_t>(4800, frames - at));
        // Each block is written straight into its place in the output. Positions and lengths are
        // doubled because the span counts floats, while the mixer's position counts frames.
        auto mixed = mixer->mix_into(from + at, std::span<float>(out).subspan(2 * static_cast<std::size_t>(at), 2 * n));
        EXPECT_TRUE(mixed.has_value()) << (mixed ? "" : mixed.error().message());
    }
    return out;
}

// Sound where the file puts it, as FFmpeg reads it, and silence where it
// cannot be read, without failing the export: from the start and from a
// point in the middle, to past the sound's end.
TEST(ExportMixerTimeline, ExportsTheSoundFfmpegDecodesAtItsPlace) {
    struct Case {
        const char* file;
        const char* reference;
        // Frames the sound may start late against the reference.
        std::int64_t most_lead;
    };
    for (const Case& c :
         {Case{"delay_opus.webm", "delay_opus.webm.placed.f32", 0},
          Case{"late_sound.mp4", "late_sound.mp4.placed.f32", 0},
          Case{"long_sound.mkv", "long_sound.mkv.placed.f32", 0}, Case{"offset10.mkv", "offset10.mkv.placed.f32", 0},
          Case{"cut_short.mp4", "cut_short.mp4.placed.f32", 0}, Case{"garbage.mp4", "garbage.mp4.placed.f32", 0}}) {
        SCOPED_TRACE(c.file);
        const std::vector<float> reference = support::test::read_f32(fixture(c.reference));
        const auto frames = static_cast<std::int64_t>(reference.size() / 2);
        // The 4800 extra frames reach past the reference, where the comparison expects silence and
        // the mix must still succeed.
        const std::vector<float> whole = export_sound(c.file, 0, frames + c.most_lead + 4800);
        std::int64_t lead = 0;
        while (lead < c.most_lead && whole[2 * lead] == 0.0f && whole[2 * lead + 1] == 0.0f) ++lead;
        // The second start, at three quarters of the reference, uses a fresh mixer, so its first
        // read has to seek into the file instead of carrying on from earlier blocks.
        for (const std::int64_t from : {std::int64_t{0}, frames * 3 / 4}) {
            SCOPED_TRACE(::testing::Message() << "from " << from);
            const std::vector<float> got = from == 0 ? whole : export_sound(c.file, from + lead, frames - from + 4800);
            double difference = 0.0;
            for (std::size_t i = 0; i < got.size(); ++i) {
                // Maps a float of the output to its place in the reference. Starting at frame
                // 72000, index 0 maps to float 144000. In the run from 0 the lead is taken off;
                // for indices inside the lead this wraps around, which is harmless because the
                // next test expects 0 there without using r.
                const std::size_t r = 2 * static_cast<std::size_t>(from) + i - (from == 0 ? 2 * lead : 0);
                const float want = (from == 0 && i < 2 * static_cast<std::size_t>(lead)) || r >= reference.size()
                                       ? 0.0f
                                       : reference[r];
                // Keeps the largest deviation, so a bad run reports one figure instead of a
                // failure for each sample.
                difference = std::max(difference, static_cast<double>(std::fabs(got[i] - want)));
            }
            // Opus after a seek converges to its sequential decode only.
            EXPECT_LT(difference, from > 0 && c.most_lead > 0 ? 0.1 : 1e-5);
        }
    }
}

}  // namespace
}  // namespace morvane::engine::export_audio
