// Frame-exact delivery, proven by reading the frame number back from the
// pixels of videos that encode it.

#include "ffmpeg.hpp"
#include "morvane/decoder/video/decoder.hpp"
#include "support.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <map>
#include <numeric>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace morvane::decoder {
namespace {

using test::fixture;

constexpr models::Rational kRate{25, 1};
constexpr int kFrames = 200;

// The time of the picture's frame n at `rate`: n frames after its first one.
// Source positions count from the media's origin, which lies before the
// picture's first frame where the sound starts first.
std::int64_t picture_frame_ticks(const KeyframeIndex& index, int n, models::Rational rate) {
    return index.rate_ticks_to_stream_ticks(n, rate) + (index.start_ticks - index.origin_ticks);
}

// The preview's one-frame step left after each step right: on one decoder,
// frame n and then frame n - 1, for every n from 1 to frames - 1. Returns a
// line for each request that gave another picture (read from its content)
// or time than its own; empty when every one was right.
std::vector<std::string> step_back_misses(Decoder& decoder, int frames, models::Rational rate) {
    std::vector<std::string> misses;
    const auto ticks = [&](int n) { return picture_frame_ticks(decoder.keyframe_index(), n, rate); };
    const auto check = [&](int n, const char* step) {
        auto frame = decoder.frame_at_ticks(ticks(n));
        if (!frame || !*frame) {
            misses.push_back(std::string(step) + " " + std::to_string(n) + ": " +
                             (frame ? std::string("stream ended") : frame.error().message()));
            return;
        }
        const std::optional<int> number = test::frame_number(**frame);
        if (number != n || (*frame)->pts != ticks(n)) {
            misses.push_back(std::string(step) + " " + std::to_string(n) + ": got frame " +
                             std::to_string(number.value_or(-1)) + " at " + std::to_string((*frame)->pts));
        }
    };
    for (int n = 1; n < frames; ++n) {
        check(n, "forward to");
        check(n - 1, "back to");
    }
    return misses;
}

::testing::AssertionResult steps_back_exactly(Decoder& decoder, int frames, models::Rational rate) {
    const std::vector<std::string> misses = step_back_misses(decoder, frames, rate);
    const auto back = std::count_if(misses.begin(), misses.end(), [](const auto& m) { return m.starts_with("back"); });
    if (misses.empty()) return ::testing::AssertionSuccess();
    auto failure = ::testing::AssertionFailure()
                   << (frames - 1 - back) << " of " << (frames - 1) << " steps back returned their own frame; missed:";
    for (const std::string& miss : misses) failure << "\n  " << miss;
    return failure;
}

struct Variant {
    std::string file;
    std::size_t keyframes;  // expected index size
    models::Rational rate = kRate;
};

void PrintTo(const Variant& v, std::ostream* out) { *out << v.file; }

class FrameAccuracy : public testing::TestWithParam<Variant> {
protected:
    void SetUp() override {
        auto opened = Decoder::open_with(fixture(GetParam().file), HwAccelMode::Off);
        ASSERT_TRUE(opened) << opened.error().message();
        decoder.emplace(std::move(*opened));
    }

    std::int64_t ticks_of(int n) const { return picture_frame_ticks(decoder->keyframe_index(), n, GetParam().rate); }

    // Asks for frame n by its exact timestamp and checks pixels and pts.
    void expect_frame(int n) { expect_frame_at(ticks_of(n), n); }

    void expect_frame_at(std::int64_t target, int n) {
        auto frame = decoder->frame_at_ticks(target);
        ASSERT_TRUE(frame) << "frame " << n << ": " << frame.error().message();
        ASSERT_TRUE(frame->has_value()) << "frame " << n << ": stream ended";
        EXPECT_EQ(test::frame_number(**frame), n) << "target " << target;
        EXPECT_EQ((*frame)->pts, ticks_of(n));
        EXPECT_EQ((*frame)->layout, FrameLayout::Yuv420p);
        EXPECT_EQ(decoder->last_pts(), ticks_of(n));
    }

    std::optional<Decoder> decoder;
};

TEST_P(FrameAccuracy, IndexAndSourcePositionsStartAtTheFirstFrame) {
    const KeyframeIndex& index = decoder->keyframe_index();
    EXPECT_EQ(index.keyframes.size(), GetParam().keyframes);
    EXPECT_TRUE(std::is_sorted(index.keyframes.begin(), index.keyframes.end()));
    // Source position 0 is the first frame even where the clock starts late.
    EXPECT_EQ(ticks_of(0), index.keyframes.front());
    EXPECT_EQ(index.start_ticks, index.keyframes.front());
}

TEST_P(FrameAccuracy, ForwardAndBackwardRuns) {
    for (int n = 0; n < kFrames; ++n) expect_frame(n);
    for (int n = kFrames - 1; n >= 0; --n) expect_frame(n);
}

TEST_P(FrameAccuracy, RandomTargetsInRandomOrder) {
    std::mt19937 random(20240611);
    std::uniform_int_distribution<int> pick(0, kFrames - 1);
    for (int i = 0; i < 200; ++i) expect_frame(pick(random));
}

TEST_P(FrameAccuracy, EveryFrameOnceInShuffledOrder) {
    std::vector<int> order(kFrames);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(7));
    for (int n : order) expect_frame(n);
}

// Between two frames the one before shows, as FFmpeg shows it.
TEST_P(FrameAccuracy, TargetBetweenFramesGivesTheFrameBefore) {
    for (int n : {1, 29, 30, 31, 77, 150, 199}) expect_frame_at(ticks_of(n - 1) + 1, n - 1);
    for (int n : {150, 31, 1}) expect_frame_at(ticks_of(n) - 1, n - 1);
}

// Past the end the last frame holds; the decoder is drained then, and a
// target in the last keyframe interval seeks rather than walks into nothing.
TEST_P(FrameAccuracy, EndOfStreamHoldsTheLastFrame) {
    expect_frame(190);
    for (const std::int64_t past : {ticks_of(kFrames), ticks_of(kFrames + 40), ticks_of(kFrames - 1) + 1}) {
        auto frame = decoder->frame_at_ticks(past);
        ASSERT_TRUE(frame) << frame.error().message();
        ASSERT_TRUE(frame->has_value());
        EXPECT_EQ(test::frame_number(**frame), kFrames - 1);
        EXPECT_EQ((*frame)->pts, ticks_of(kFrames - 1));
    }
    EXPECT_FALSE(decoder->last_pts());
    expect_frame(195);
    expect_frame(kFrames - 1);
}

// Before the first frame (a clock that starts late) nothing shows, and the
// decoder stays exact after it.
TEST_P(FrameAccuracy, TargetBeforeTheFirstFrameGivesNothing) {
    expect_frame(10);
    auto before = decoder->frame_at_ticks(decoder->keyframe_index().keyframes.front() - 1);
    ASSERT_TRUE(before) << before.error().message();
    EXPECT_FALSE(before->has_value());
    EXPECT_EQ(decoder->first_frame_ticks(), ticks_of(0));
    expect_frame(11);
    expect_frame(0);
}

TEST_P(FrameAccuracy, EachFrameThenTheOneBeforeIt) {
    EXPECT_TRUE(steps_back_exactly(*decoder, kFrames, GetParam().rate));
}

TEST_P(FrameAccuracy, SameTargetTwiceGivesTheSameFrame) {
    expect_frame(42);
    expect_frame(42);
}

INSTANTIATE_TEST_SUITE_P(Variants, FrameAccuracy,
                         testing::Values(Variant{"numbered_gop30.mp4", 7}, Variant{"numbered_gop30.ts", 7},
                                         Variant{"numbered_offset.mkv", 7}, Variant{"numbered_intra.mp4", 200},
                                         Variant{"numbered_onekey.mp4", 1},
                                         // MPEG-2 program streams, open GOPs of 15 with B-frames.
                                         Variant{"numbered_gop15.mpg", 14},
                                         Variant{"numbered_gop15_2997.mpg", 14, {30000, 1001}}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Walking on inside a keyframe interval, seeking everywhere else; GOP 30.
// A target that lands on the frame handed out last gets it again without
// either.
TEST(FrameAccuracySeeks, WalkInsideAKeyframeIntervalSeekOtherwise) {
    auto decoder = Decoder::open_with(fixture("numbered_gop30.mp4"), HwAccelMode::Off);
    ASSERT_TRUE(decoder) << decoder.error().message();
    struct Step {
        int frame;  // the target is frame * 512 + offset
        bool seeks;
        int offset = 0;
        int shows = -1;  // the frame expected, when not `frame`
    };
    const Step steps[] = {
        {0, true},
        {1, false},
        {2, false},
        {31, true},
        {32, false},
        {32, false, 1},    // just after frame 32: frame 32 again, walking on one frame
        {32, false, 300},  // still before frame 33, which is known now: kept
        {31, true},        // the frame before the kept one: back to its keyframe
        {29, true},
        {29, false},  // the same frame twice: kept
        {30, true},
        {59, false},
        {60, true},
        {190, true},
        {200, false, 0, 199},  // past the end: walks on to the end, where the last frame holds
        {230, false, 0, 199},  // the last frame is kept for every later target
        {195, true},           // the position was forgotten at the end
    };
    for (const Step& step : steps) {
        test::LogCapture capture;
        auto frame = decoder->frame_at_ticks(step.frame * 512 + step.offset);
        const std::string logged = capture.text();
        ASSERT_TRUE(frame) << frame.error().message();
        EXPECT_EQ(test::count_lines_with(logged, "seeked to keyframe"), step.seeks ? 1 : 0)
            << "frame " << step.frame << " offset " << step.offset << "\n"
            << logged;
        ASSERT_TRUE(frame->has_value());
        EXPECT_EQ(test::frame_number(**frame), step.shows >= 0 ? step.shows : step.frame);
    }
}

// A seek decodes only the pictures its target needs: H.264 pictures before
// the target that no other picture refers to are skipped, every picture of
// an all-keyframe stream is needed, and other codecs decode everything. The pictures skipped are still delivered exactly when
// asked for next, though they lie between the frame kept and the one before.
TEST(FrameAccuracySeeks, ASeekSkipsOnlyUnreferencedH264PicturesBeforeItsTarget) {
    struct Case {
        const char* file;
        int target;
        bool skips;
    };
    const Case cases[] = {
        {"numbered_gop30.mp4", 29, true},
        {"numbered_gop30.mp4", 89, true},
        {"numbered_intra.mp4", 29, false},
        {"numbered_gop15.mpg", 13, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.file) + " frame " + std::to_string(c.target));
        auto decoder = Decoder::open_with(fixture(c.file), HwAccelMode::Off);
        ASSERT_TRUE(decoder) << decoder.error().message();
        const auto ticks = [&](int n) { return decoder->keyframe_index().rate_ticks_to_stream_ticks(n, kRate); };
        test::LogCapture capture;
        auto frame = decoder->frame_at_ticks(ticks(c.target));
        ASSERT_TRUE(frame && *frame);
        EXPECT_EQ(test::frame_number(**frame), c.target);
        EXPECT_EQ(test::count_lines_with(capture.text(), "skipped pictures the target does not need"), c.skips ? 1 : 0)
            << capture.text();
        for (int n = c.target - 1; n >= c.target - 3; --n) {
            auto earlier = decoder->frame_at_ticks(ticks(n));
            ASSERT_TRUE(earlier && *earlier);
            EXPECT_EQ(test::frame_number(**earlier), n);
        }
    }
}

// Program streams of 360 frames in which some pictures carry no timestamp
// (recorder and disc material), the same stream with all of them, two in
// which a keyframe carries the timestamp of another picture, so that a time
// comes twice or out of order, and ones made as cameras, converters and disc
// authoring make them (MPEG-2 with scene-cut I-pictures or at a set bit
// rate, with sound interleaved, as a VOB; MPEG-1): each frame takes the time
// its neighbours imply where it has none or one that is not its own, so that
// every frame of FFmpeg's own decode of the file is reached, picture for
// picture, walking on, one frame back from each frame and, on the first
// five, in order, at random and from a fresh decoder.
constexpr int kProgramStreamFrames = 360;

struct ProgramStream {
    const char* file;
    models::Rational rate = kRate;
    // FFmpeg's own decode gives every frame its time where it gives one
    // (its guess goes wrong around a keyframe stamped late).
    bool ffmpeg_times_hold = true;
};

void PrintTo(const ProgramStream& stream, std::ostream* out) { *out << stream.file; }

// FFmpeg's own decode of a file's video, frame by frame: the luma rows and
// the best-effort timestamp (absent where it gives none).
struct ReferenceFrame {
    std::vector<std::uint8_t> luma;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::optional<std::int64_t> timestamp;
};

std::vector<ReferenceFrame> ffmpeg_decode(const std::filesystem::path& path) {
    std::vector<ReferenceFrame> frames;
    auto input = ffmpeg::open_local_input(path);
    EXPECT_TRUE(input);
    if (!input) return frames;
    const int stream = av_find_best_stream(input->get(), AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    EXPECT_GE(stream, 0);
    if (stream < 0) return frames;
    const AVCodecParameters* par = (*input)->streams[stream]->codecpar;
    const AVCodec* codec = avcodec_find_decoder(par->codec_id);
    ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
    EXPECT_GE(avcodec_parameters_to_context(decoder.get(), par), 0);
    EXPECT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
    ffmpeg::PacketPtr packet = ffmpeg::make_packet();
    ffmpeg::FramePtr frame = ffmpeg::make_frame();
    bool eof_sent = false;
    for (;;) {
        auto got = ffmpeg::receive_frame(**input, stream, *decoder, *packet, eof_sent, *frame);
        EXPECT_TRUE(got);
        if (!got || !*got) break;
        ReferenceFrame ref{.width = static_cast<std::uint32_t>(frame->width),
                           .height = static_cast<std::uint32_t>(frame->height),
                           .timestamp = ffmpeg::frame_timestamp(*frame)};
        for (int row = 0; row < frame->height; ++row) {
            const std::uint8_t* line = frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0];
            ref.luma.insert(ref.luma.end(), line, line + frame->width);
        }
        frames.push_back(std::move(ref));
        av_frame_unref(frame.get());
    }
    return frames;
}

std::vector<std::uint8_t> luma_of(const DecodedFrame& frame) {
    std::vector<std::uint8_t> luma;
    const Plane& y = frame.planes.at(0);
    for (std::size_t row = 0; row < frame.height; ++row) {
        const auto* line = y.data.data() + row * y.stride;
        luma.insert(luma.end(), line, line + frame.width);
    }
    return luma;
}

class UntimedPictures : public testing::TestWithParam<ProgramStream> {
protected:
    void SetUp() override {
        static std::map<std::string, std::vector<ReferenceFrame>> decoded;
        auto& entry = decoded[GetParam().file];
        if (entry.empty()) entry = ffmpeg_decode(fixture(GetParam().file));
        reference = &entry;
        // The file itself is sound: FFmpeg gives every frame, in order.
        ASSERT_EQ(reference->size(), static_cast<std::size_t>(kProgramStreamFrames));
        for (int n = 0; n < kProgramStreamFrames; ++n) {
            ASSERT_EQ(number_in(n), n);
        }
    }

    std::optional<int> number_in(int n) const {
        const ReferenceFrame& ref = (*reference)[static_cast<std::size_t>(n)];
        DecodedFrame frame{
            .planes = {Plane{.data = ref.luma, .stride = ref.width}}, .width = ref.width, .height = ref.height};
        return test::frame_number(frame);
    }

    std::optional<Decoder> open() const {
        auto opened = Decoder::open_with(fixture(GetParam().file), HwAccelMode::Off);
        EXPECT_TRUE(opened) << opened.error().message();
        if (!opened) return std::nullopt;
        return std::move(*opened);
    }

    static std::int64_t ticks_of(const Decoder& decoder, int n) {
        return picture_frame_ticks(decoder.keyframe_index(), n, GetParam().rate);
    }

    // Frame n asked for at its source position is FFmpeg's frame n, at the
    // time FFmpeg gives it where it gives one.
    void expect_frame(Decoder& decoder, int n) {
        auto frame = decoder.frame_at_ticks(ticks_of(decoder, n));
        ASSERT_TRUE(frame) << "frame " << n << ": " << frame.error().message();
        ASSERT_TRUE(frame->has_value()) << "frame " << n << ": stream ended";
        const ReferenceFrame& ref = (*reference)[static_cast<std::size_t>(n)];
        EXPECT_TRUE(luma_of(**frame) == ref.luma)
            << "asked for frame " << n << ", got frame " << test::frame_number(**frame).value_or(-1);
        EXPECT_EQ((*frame)->pts, ticks_of(decoder, n)) << "frame " << n;
        if (ref.timestamp && GetParam().ffmpeg_times_hold) {
            EXPECT_EQ((*frame)->pts, *ref.timestamp) << "frame " << n;
        }
    }

    void walk_on_from_the_start();
    void every_frame_in_order_and_shuffled();
    void each_frame_then_the_one_before_it();

    const std::vector<ReferenceFrame>* reference = nullptr;
};

void UntimedPictures::walk_on_from_the_start() {
    auto decoder = open();
    ASSERT_TRUE(decoder);
    // Source position 0 is FFmpeg's first frame.
    ASSERT_TRUE(reference->front().timestamp);
    EXPECT_EQ(decoder->keyframe_index().start_ticks, *reference->front().timestamp);
    // Each next frame is the one at or before the tick before the one after
    // it; past the end the last frame holds, which ends the walk.
    std::vector<int> delivered;
    std::optional<std::int64_t> previous;
    for (int n = 0; n < 2 * kProgramStreamFrames; ++n) {
        auto frame = decoder->frame_at_ticks(ticks_of(*decoder, n + 1) - 1);
        ASSERT_TRUE(frame) << frame.error().message();
        ASSERT_TRUE(frame->has_value());
        if ((*frame)->pts == previous) break;
        previous = (*frame)->pts;
        delivered.push_back(test::frame_number(**frame).value_or(-1));
    }
    std::vector<int> every(kProgramStreamFrames);
    std::iota(every.begin(), every.end(), 0);
    const auto differ = std::mismatch(delivered.begin(), delivered.end(), every.begin(), every.end());
    EXPECT_EQ(delivered, every) << delivered.size() << " frames delivered, the first unlike FFmpeg's at "
                                << (differ.first - delivered.begin());
}

void UntimedPictures::every_frame_in_order_and_shuffled() {
    auto decoder = open();
    ASSERT_TRUE(decoder);
    for (int n = 0; n < kProgramStreamFrames; ++n) expect_frame(*decoder, n);
    std::vector<int> order(kProgramStreamFrames);
    std::iota(order.begin(), order.end(), 0);
    std::shuffle(order.begin(), order.end(), std::mt19937(76));
    for (int n : order) expect_frame(*decoder, n);
}

void UntimedPictures::each_frame_then_the_one_before_it() {
    auto decoder = open();
    ASSERT_TRUE(decoder);
    EXPECT_TRUE(steps_back_exactly(*decoder, kProgramStreamFrames, GetParam().rate));
}

TEST_P(UntimedPictures, WalkingOnFromTheStartDeliversEveryFrameOnce) { walk_on_from_the_start(); }
TEST_P(UntimedPictures, EveryFrameInOrderAndShuffled) { every_frame_in_order_and_shuffled(); }
TEST_P(UntimedPictures, EachFrameThenTheOneBeforeIt) { each_frame_then_the_one_before_it(); }

TEST_P(UntimedPictures, EveryFrameFromAFreshDecoder) {
    for (int n = 0; n < kProgramStreamFrames; ++n) {
        auto decoder = open();
        ASSERT_TRUE(decoder);
        expect_frame(*decoder, n);
    }
}

INSTANTIATE_TEST_SUITE_P(ProgramStreams, UntimedPictures,
                         testing::Values(ProgramStream{"numbered_ps_360.mpg"}, ProgramStream{"numbered_ps_untimed.mpg"},
                                         ProgramStream{"numbered_ps_untimed_start.mpg"},
                                         ProgramStream{"numbered_ps_repeated.mpg", {30, 1}},
                                         ProgramStream{"numbered_ps_late.mpg", {30, 1}, false}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// Program streams made as cameras, converters and disc authoring make them,
// walked through and stepped back through, whose every step back seeks: the
// other orders are asked of the streams above, whose pictures' timing is
// harder.
class MadeProgramStreams : public UntimedPictures {};

TEST_P(MadeProgramStreams, WalkingOnFromTheStartDeliversEveryFrameOnce) { walk_on_from_the_start(); }
TEST_P(MadeProgramStreams, EachFrameThenTheOneBeforeIt) { each_frame_then_the_one_before_it(); }

INSTANTIATE_TEST_SUITE_P(ProgramStreams, MadeProgramStreams,
                         testing::Values(ProgramStream{"numbered_ps_cuts.mpg", {30, 1}},
                                         ProgramStream{"numbered_ps_2mbit.mpg", {30, 1}},
                                         ProgramStream{"numbered_ps_sound.mpg", {30, 1}},
                                         ProgramStream{"numbered_ps_cuts.vob", {30, 1}},
                                         ProgramStream{"numbered_ps_mpeg1.mpg", {30, 1}}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::replace_if(
                                 name.begin(), name.end(), [](char c) { return !std::isalnum(c); }, '_');
                             return name;
                         });

// The program streams encoded at 30 fps hold what the cases above are
// about, as FFmpeg reads them: packets without a timestamp and, in display
// order, a keyframe whose own timestamp is that of a picture decoded after
// it, two frames early (a time the demuxer then reports twice) or one late.
TEST(ProgramStreamFixtures, HoldUntimedPacketsAndAKeyframeWithAnotherPicturesTime) {
    struct Case {
        const char* file;
        int keyframe_off;  // frames between a keyframe's own timestamp and its place
        bool time_twice;
    };
    for (const Case& c : {Case{"numbered_ps_repeated.mpg", -2, true}, Case{"numbered_ps_late.mpg", 1, false}}) {
        SCOPED_TRACE(c.file);
        auto input = ffmpeg::open_local_input(fixture(c.file));
        ASSERT_TRUE(input);
        AVFormatContext& ctx = **input;
        const int stream = av_find_best_stream(&ctx, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
        ASSERT_GE(stream, 0);
        const std::int64_t frame_ticks = ffmpeg::frame_duration_ticks(ctx, *ctx.streams[stream]);
        ASSERT_GT(frame_ticks, 0);

        ffmpeg::PacketPtr packet = ffmpeg::make_packet();
        int packets = 0;
        int untimed = 0;
        std::map<std::int64_t, int> times;
        while (av_read_frame(&ctx, packet.get()) >= 0) {
            if (packet->stream_index == stream) {
                ++packets;
                if (packet->pts == AV_NOPTS_VALUE) {
                    ++untimed;
                } else {
                    ++times[packet->pts];
                }
            }
            av_packet_unref(packet.get());
        }
        EXPECT_EQ(packets, kProgramStreamFrames);
        EXPECT_GT(untimed, 0);
        const bool twice = std::any_of(times.begin(), times.end(), [](const auto& t) { return t.second > 1; });
        EXPECT_EQ(twice, c.time_twice);

        // Decoded with the demuxer filling in nothing, each picture shows the
        // timestamp its packet carried.
        ctx.flags |= AVFMT_FLAG_NOFILLIN;
        ASSERT_GE(avformat_seek_file(&ctx, -1, 0, 0, 0, AVSEEK_FLAG_BYTE), 0);
        const AVCodecParameters* par = ctx.streams[stream]->codecpar;
        const AVCodec* codec = avcodec_find_decoder(par->codec_id);
        ffmpeg::CodecContextPtr decoder(avcodec_alloc_context3(codec));
        ASSERT_GE(avcodec_parameters_to_context(decoder.get(), par), 0);
        ASSERT_GE(avcodec_open2(decoder.get(), codec, nullptr), 0);
        ffmpeg::FramePtr frame = ffmpeg::make_frame();
        bool eof_sent = false;
        std::optional<std::int64_t> first;
        std::vector<std::int64_t> misplaced;  // off, in frames, of each keyframe not at its place
        for (std::int64_t n = 0;; ++n) {
            auto got = ffmpeg::receive_frame(ctx, stream, *decoder, *packet, eof_sent, *frame);
            ASSERT_TRUE(got);
            if (!*got) break;
            if (n == 0) first = frame->pts;
            if (frame->pict_type == AV_PICTURE_TYPE_I && frame->pts != AV_NOPTS_VALUE && first &&
                frame->pts != *first + n * frame_ticks) {
                misplaced.push_back((frame->pts - *first - n * frame_ticks) / frame_ticks);
            }
            av_frame_unref(frame.get());
        }
        ASSERT_TRUE(first.has_value()) << "the first picture carries its timestamp";
        EXPECT_EQ(misplaced, std::vector<std::int64_t>{c.keyframe_off});
    }
}

// Inputs that are odd in one way or another give a correct frame or the
// documented error, never a crash.
TEST(FrameAccuracyOddInput, ConvertedOrRefused) {
    {
        // 4:2:2 comes out as 4:2:0 with its timestamps.
        auto decoder = Decoder::open_with(fixture("numbered_422.mp4"), HwAccelMode::Off);
        ASSERT_TRUE(decoder) << decoder.error().message();
        for (int n : {0, 17, 3, 49}) {
            auto frame = decoder->frame_at_ticks(decoder->keyframe_index().rate_ticks_to_stream_ticks(n, kRate));
            ASSERT_TRUE(frame && *frame) << n;
            EXPECT_EQ((*frame)->layout, FrameLayout::Yuv420p);
            EXPECT_EQ((*frame)->planes.size(), 3u);
            EXPECT_EQ(test::frame_number(**frame), n);
            EXPECT_EQ((*frame)->pts, decoder->keyframe_index().rate_ticks_to_stream_ticks(n, kRate));
        }
    }
    {
        // Odd sides grow to even ones, the last column or row repeated, and
        // every frame keeps its number and timestamp.
        auto decoder = Decoder::open_with(fixture("odd_width.mkv"), HwAccelMode::Off);
        ASSERT_TRUE(decoder) << decoder.error().message();
        auto frame = decoder->frame_at_ticks(decoder->keyframe_index().rate_ticks_to_stream_ticks(37, kRate));
        ASSERT_TRUE(frame && *frame);
        EXPECT_EQ((*frame)->width, 162u);
        EXPECT_GE((*frame)->planes[1].stride, 81u);
        EXPECT_EQ(test::frame_number(**frame), 37);
        const Plane& luma = (*frame)->planes[0];
        for (std::size_t row = 0; row < (*frame)->height; ++row) {
            EXPECT_EQ(luma.data[row * luma.stride + 161], luma.data[row * luma.stride + 160]) << row;
        }
    }
    {
        auto decoder = Decoder::open_with(fixture("odd_height.mkv"), HwAccelMode::Off);
        ASSERT_TRUE(decoder) << decoder.error().message();
        for (int n : {5, 6}) {
            const std::int64_t pts = decoder->keyframe_index().rate_ticks_to_stream_ticks(n, kRate);
            auto frame = decoder->frame_at_ticks(pts);
            ASSERT_TRUE(frame && *frame) << (frame ? "" : frame.error().message());
            EXPECT_EQ((*frame)->height % 2, 0u);
            EXPECT_EQ(test::frame_number(**frame), n);
            EXPECT_EQ((*frame)->pts, pts);
            EXPECT_EQ(decoder->last_pts(), pts);
        }
    }
}

// A file cut short gives the frames it has, and past them its last readable
// frame holds, as FFmpeg holds it (the whole comparison is in file_timing_test).
TEST(FrameAccuracyOddInput, TruncatedFileGivesFramesItHasThenHoldsItsLast) {
    auto decoder = Decoder::open_with(fixture("truncated_faststart.mp4"), HwAccelMode::Off);
    if (!decoder) {
        EXPECT_EQ(decoder.error().kind(), DecodeError::Kind::Demux) << decoder.error().message();
        return;
    }
    std::optional<int> last;
    for (int n : {0, 5, 100, 199, 3}) {
        auto frame = decoder->frame_at_ticks(n * 512);
        ASSERT_TRUE(frame && *frame) << n << ": " << (frame ? "no frame" : frame.error().message());
        const std::optional<int> shown = test::frame_number(**frame);
        ASSERT_TRUE(shown) << n << ": an unnumbered picture";
        if (n < 100) {
            EXPECT_EQ(shown, n);
        } else {
            EXPECT_LT(shown, 100) << "the file holds no frame " << n;
            EXPECT_GT(shown, 5) << "the last readable frame holds";
            if (last) {
                EXPECT_EQ(shown, last) << "one frame holds past the cut";
            }
            last = shown;
        }
    }
}

}  // namespace
}  // namespace morvane::decoder
