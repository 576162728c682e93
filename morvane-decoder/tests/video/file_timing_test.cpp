// Frames by timestamp on files whose timestamps are not a plain count from
// zero, and on damaged ones: at every instant the decoder gives the frame
// FFmpeg shows there, the last one whose timestamp is at or before it, as a
// plain decode of the whole file with libavformat and libavcodec lists them.

#include "morvane/decoder/video/decoder.hpp"
#include "morvane/decoder/video/keyframe_indexer.hpp"
#include "support.hpp"

extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libavutil/mathematics.h>
}

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace morvane::decoder {
namespace {

using test::fixture;

// One frame as FFmpeg decodes it: its timestamp and its luma rows.
struct ReadFrame {
    std::int64_t pts = 0;
    std::vector<std::uint8_t> luma;
};

// FFmpeg's own reading of the file's best video stream, start to end, and
// the file's start (the container's, the earliest over its streams) in the
// stream's time base.
struct Reading {
    std::vector<ReadFrame> frames;
    std::int64_t origin_ticks = 0;
    int width = 0;
    int height = 0;
};

Reading ffmpeg_reading(const std::filesystem::path& path) {
    Reading reading;
    AVFormatContext* input = nullptr;
    if (avformat_open_input(&input, path.c_str(), nullptr, nullptr) < 0) {
        ADD_FAILURE() << "FFmpeg cannot open " << path;
        return reading;
    }
    avformat_find_stream_info(input, nullptr);
    const int index = av_find_best_stream(input, AVMEDIA_TYPE_VIDEO, -1, -1, nullptr, 0);
    const AVStream* stream = input->streams[index];
    reading.origin_ticks = input->start_time == AV_NOPTS_VALUE
                               ? 0
                               : av_rescale_q_rnd(input->start_time, AV_TIME_BASE_Q, stream->time_base, AV_ROUND_DOWN);
    const AVCodec* codec = avcodec_find_decoder(stream->codecpar->codec_id);
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    avcodec_parameters_to_context(decoder, stream->codecpar);
    decoder->thread_count = 1;
    avcodec_open2(decoder, codec, nullptr);
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    auto take = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            ReadFrame read{.pts = frame->best_effort_timestamp, .luma = {}};
            for (int row = 0; row < frame->height; ++row) {
                const std::uint8_t* line = frame->data[0] + static_cast<std::ptrdiff_t>(row) * frame->linesize[0];
                read.luma.insert(read.luma.end(), line, line + frame->width);
            }
            reading.width = frame->width;
            reading.height = frame->height;
            reading.frames.push_back(std::move(read));
            av_frame_unref(frame);
        }
    };
    while (av_read_frame(input, packet) >= 0) {
        if (packet->stream_index == index) {
            avcodec_send_packet(decoder, packet);
            take();
        }
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    take();
    av_frame_free(&frame);
    av_packet_free(&packet);
    avcodec_free_context(&decoder);
    avformat_close_input(&input);
    return reading;
}

// The frame FFmpeg shows at `target`: the last one whose timestamp is at or
// before it; none before the first.
const ReadFrame* shown_at(const Reading& reading, std::int64_t target) {
    const ReadFrame* shown = nullptr;
    for (const ReadFrame& frame : reading.frames) {
        if (frame.pts <= target) shown = &frame;
    }
    return shown;
}

std::vector<std::uint8_t> luma_of(const DecodedFrame& frame) {
    std::vector<std::uint8_t> luma;
    const Plane& y = frame.planes.at(0);
    for (std::uint32_t row = 0; row < frame.height; ++row) {
        const std::uint8_t* line = y.data.data() + static_cast<std::size_t>(row) * y.stride;
        luma.insert(luma.end(), line, line + frame.width);
    }
    return luma;
}

enum class Order { Forward, Shuffled };

struct Case {
    const char* file;
    // Where the picture starts and ends on the file's own timeline, in
    // milliseconds: a check that the fixture is what it says. No end for a
    // file cut by bytes: where the cut falls depends on how the encoder laid
    // the file out, so it need only end before the whole file's 5960 ms.
    std::int64_t picture_start_ms;
    std::optional<std::int64_t> picture_end_ms;
    // A damaged file decodes differently after a seek into its damage, so
    // it is only walked forward, and its pictures compared by timestamp.
    bool damaged;
};

class FileTiming : public ::testing::TestWithParam<Case> {};

TEST_P(FileTiming, EveryInstantShowsTheFrameFfmpegShows) {
    const Case& c = GetParam();
    const Reading reading = ffmpeg_reading(fixture(c.file));
    ASSERT_FALSE(reading.frames.empty());
    auto opened = Decoder::open_with(fixture(c.file), HwAccelMode::Off);
    ASSERT_TRUE(opened) << opened.error().message();
    Decoder& decoder = *opened;
    const KeyframeIndex& index = decoder.keyframe_index();
    EXPECT_EQ(index.origin_ticks, reading.origin_ticks) << "the media's origin is the file's first timestamp";
    const auto ms_of = [&](std::int64_t ticks) {
        return av_rescale_q(ticks - index.origin_ticks, AVRational{index.time_base.num, index.time_base.den},
                            AVRational{1, 1000});
    };
    EXPECT_NEAR(ms_of(index.start_ticks), c.picture_start_ms, 1);
    const std::int64_t end_ms = ms_of(reading.frames.back().pts);
    if (c.picture_end_ms) {
        EXPECT_NEAR(end_ms, *c.picture_end_ms, 1);
    } else {
        EXPECT_LT(end_ms, 5960) << "the file is cut short";
    }

    // Every 40 ms across the picture and a second past its end, and each
    // frame's own time and the tick before it.
    std::vector<std::int64_t> targets;
    for (std::int64_t ms = c.picture_start_ms; ms <= end_ms + 1000; ms += 40) {
        targets.push_back(index.rate_ticks_to_stream_ticks(ms, models::Rational{1000, 1}));
    }
    for (const ReadFrame& frame : reading.frames) {
        if (frame.pts > index.start_ticks) targets.push_back(frame.pts - 1);
        targets.push_back(frame.pts);
    }
    std::ranges::sort(targets);
    for (const Order order : {Order::Forward, Order::Shuffled}) {
        if (order == Order::Shuffled && c.damaged) continue;
        std::vector<std::int64_t> asked = targets;
        if (order == Order::Shuffled) std::ranges::shuffle(asked, std::mt19937(124));
        auto fresh = Decoder::open_with(fixture(c.file), HwAccelMode::Off);
        ASSERT_TRUE(fresh) << fresh.error().message();
        for (const std::int64_t target : asked) {
            auto got = fresh->frame_at_ticks(target);
            ASSERT_TRUE(got) << c.file << " at " << target << ": " << got.error().message();
            const ReadFrame* expected = shown_at(reading, target);
            if (expected == nullptr) {
                // Before the first frame that decodes, nothing, and the
                // decoder says the picture starts later.
                EXPECT_FALSE(got->has_value()) << c.file << " gave a frame at " << ms_of(target) << " ms";
                EXPECT_EQ(fresh->first_frame_ticks(), reading.frames.front().pts) << c.file;
                continue;
            }
            ASSERT_TRUE(got->has_value()) << c.file << " gave no frame at " << target;
            EXPECT_EQ((*got)->pts, expected->pts) << c.file << " at " << ms_of(target) << " ms ("
                                                  << (order == Order::Forward ? "forward" : "shuffled") << ")";
            if (!c.damaged && (*got)->pts == expected->pts) {
                EXPECT_TRUE(luma_of(**got) == expected->luma) << c.file << ": another picture at " << target;
            }
        }
    }
}

INSTANTIATE_TEST_SUITE_P(Files, FileTiming,
                         ::testing::Values(
                             // 75 frames at 30 fps, then 60 at 24 fps.
                             Case{"timing_vfr.mp4", 0, 4958, false},
                             // Timestamps from 10 s to 15 s.
                             Case{"timing_offset10.mkv", 0, 4960, false},
                             // The picture half a second after the sound.
                             Case{"timing_late_picture.mp4", 500, 6460, false},
                             // A cut whose first pictures need a keyframe it does not hold:
                             // nothing before the first decodable frame (0.52 s into the
                             // picture), that frame from its own time on.
                             Case{"timing_cut.mp4", 24, 4544, false},
                             // Written live: no Duration, no Cues to seek by (the picture beside
                             // AAC a priming frame late).
                             Case{"timing_live.webm", 0, 4960, false}, Case{"timing_live.mkv", 23, 4983, false},
                             // The sound 2 s longer: the last frame holds.
                             Case{"timing_long_sound.mp4", 0, 2960, false},
                             // A picture that stops for 2 s: in the gap the frame before it shows,
                             // though it lies far before the instant and no picture refers to it.
                             Case{"timing_gap.mkv", 0, 5960, false},
                             // Readable up to its cut, and 64 KiB of garbage in the middle.
                             Case{"timing_cut_short.mp4", 0, std::nullopt, true},
                             Case{"timing_garbage.mp4", 0, 5960, true},
                             // Its keyframe at 3 s damaged.
                             Case{"timing_keyframe_damage.mp4", 0, 5960, true}),
                         [](const auto& info) {
                             std::string name = info.param.file;
                             std::ranges::replace_if(
                                 name, [](char ch) { return ch == '.'; }, '_');
                             return name;
                         });

// A damaged file is read as far as it can be: the decoder counts what it
// passed over, and a sound file is not read at all. With one decode thread
// and with several (frame threads report a picture's error at a later send,
// the flush at the end included), as machines with other core counts decode.
TEST(FileTimingDamage, UnreadableStretchesAreCounted) {
    // Whether reading the file through at 25 instants a second met a stretch
    // it could not read.
    const auto read_through = [](const char* file) {
        auto decoder = Decoder::open_with(fixture(file), HwAccelMode::Off);
        EXPECT_TRUE(decoder) << file << ": " << decoder.error().message();
        if (!decoder) return false;
        for (std::int64_t ms = 0; ms < 7000; ms += 40) {
            const std::int64_t target = decoder->keyframe_index().rate_ticks_to_stream_ticks(ms, {1000, 1});
            auto got = decoder->frame_at_ticks(target);
            EXPECT_TRUE(got) << file << " at " << ms << " ms: " << got.error().message();
            if (!got) return false;
        }
        return decoder->unreadable_count() > 0;
    };
    for (const char* threads : {"1", "2", "8"}) {
        SCOPED_TRACE(fmt::format("{} decode threads", threads));
        const test::ThreadsEnv env(threads);
        EXPECT_TRUE(read_through("timing_garbage.mp4"));
        EXPECT_TRUE(read_through("timing_cut_short.mp4"));
        EXPECT_FALSE(read_through("timing_noisy.mp4"));
    }
    {
        // A picture decoded only in part is marked so by the codec when it
        // decodes one picture at a time; frame threads hand it out unmarked.
        const test::ThreadsEnv env("1");
        EXPECT_TRUE(read_through("timing_keyframe_damage.mp4"));
    }
    EXPECT_FALSE(Decoder::open_with(fixture("timing_cut_short_index_end.mp4"), HwAccelMode::Off));
}

}  // namespace
}  // namespace morvane::decoder
