/*
 * Encodes synthetic pictures and tones through VideoExport into a temporary directory, then judges
 * the result from outside by probing and decoding the finished file. A typical test builds a
 * configuration, creates the export, pushes pictures and interleaved stereo samples, calls
 * finish() and only then opens the file. The inputs are kept in memory so that decoded output can
 * be measured against them, by PSNR for pictures and by RMS and signal-to-error ratio for sound.
 * Other tests cover refused configurations, refused pushes, audio buffering, scaling, and how long
 * the encoder may hold on to borrowed picture planes.
 */
#include "export_impl.hpp"
#include "support.hpp"

#include "morvane/support/log.hpp"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

extern "C" {
#include <libavutil/parseutils.h>
}

#include <algorithm>
#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace morvane::encoder {
namespace {

using test::TempDir;

// Leaving audio_sample_rate unset is what makes an export silent: push_audio() is then refused.
// Hardware is preferred here, yet the end-to-end test expects libx264, so that test needs a
// machine where no hardware encoder gets opened first.
ExportConfig config_for(std::uint32_t w, std::uint32_t h, FrameRate rate, bool audio) {
    ExportConfig config;
    config.width = w;
    config.height = h;
    config.frame_rate = rate;
    config.bit_rate = 2000000;
    config.crf = 18;
    config.prefer_hardware = true;
    if (audio) config.audio_sample_rate = 48000;
    return config;
}

// Stereo frames due after video frame i: the end time of frame i in samples.
std::uint64_t samples_after_frame(std::uint64_t i, FrameRate rate) {
    // Counting from the start of the film, not adding up per-frame lengths, keeps rounding from
    // piling up. At 30000/1001 a frame lasts 1601.6 samples: the first ends at 1601, the second at
    // 3203, so the blocks are 1601 and 1602 long, and the fifth ends on 8008 with no remainder.
    // Multiplying before dividing keeps the fraction until the last step.
    return (i + 1) * 48000 * static_cast<std::uint64_t>(rate.den) / static_cast<std::uint64_t>(rate.num);
}

// One row of the parameter table: what to encode and what the probe must say about the container.
struct EndToEndCase {
    const char* name;
    const char* file_name;
    std::uint32_t width;
    std::uint32_t height;
    FrameRate rate;
    int frames;
    bool audio;
    const char* format_name;  // as ffprobe reports it
    // Stereo frames that come out of the decoder before the pushed sound begins. The default of 0
    // lets the other rows leave it out; the Matroska row with sound sets 1024.
    std::size_t audio_lead = 0;
};

// GoogleTest finds this overload through the argument's namespace and prints the case name in
// failure messages; without it the struct would be shown as raw bytes.
void PrintTo(const EndToEndCase& c, std::ostream* os) { *os << c.name; }

class ExportEndToEndTest : public testing::TestWithParam<EndToEndCase> {};

// Frames pushed and audio interleaved as the export loop does it: after each
// picture, the samples up to that picture's end time.
TEST_P(ExportEndToEndTest, FileHoldsExactlyWhatWasPushed) {
    const EndToEndCase& c = GetParam();
    TempDir dir;
    const auto out = dir / c.file_name;

    std::vector<test::Yuv420pImage> pictures;
    std::vector<float> sound;
    {
        // The export lives only inside this block, so it is already destroyed when the directory
        // is listed and the file is probed below.
        auto created = VideoExport::create(out, config_for(c.width, c.height, c.rate, c.audio));
        ASSERT_TRUE(created) << created.error().message();
        VideoExport& video = *created;
        EXPECT_EQ(video.video_encoder_name(), "libx264");
        EXPECT_EQ(video.input_pixel_format(), InputPixelFormat::Yuv420p);
        std::uint64_t samples_done = 0;
        for (int i = 0; i < c.frames; ++i) {
            pictures.push_back(test::test_picture(c.width, c.height, i));
            ASSERT_TRUE(video.push_yuv420p(pictures.back()));
            if (c.audio) {
                // The block covers the gap between the last target and this one, so sound never
                // runs ahead of the pictures by more than the frame just pushed. At 24 fps each
                // block is 2000 stereo frames.
                const std::uint64_t target = samples_after_frame(static_cast<std::uint64_t>(i), c.rate);
                const auto block = test::stereo_tone(samples_done, target - samples_done);
                // The samples are collected in the order they are pushed, as the reference for the
                // level and alignment checks at the end.
                sound.insert(sound.end(), block.begin(), block.end());
                ASSERT_TRUE(video.push_audio(block));
                samples_done = target;
            }
        }
        const auto stats = std::move(video).finish();
        ASSERT_TRUE(stats) << stats.error().message();
        // The reported path is compared in absolute form, whatever form the path given to create()
        // had.
        EXPECT_EQ(*stats, (ExportStats{static_cast<std::uint64_t>(c.frames), c.width, c.height,
                                       std::filesystem::absolute(out)}));
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{c.file_name}) << "only the finished file remains";
    const test::Probe probe = test::probe(out);
    EXPECT_EQ(probe.format.at("format_name"), c.format_name);

    const std::string rate = std::to_string(c.rate.num) + "/" + std::to_string(c.rate.den);
    ASSERT_EQ(probe.count("video"), 1);
    auto v = probe.first("video");
    EXPECT_EQ(v["codec_name"], "h264");
    EXPECT_EQ(v["pix_fmt"], "yuv420p");
    EXPECT_EQ(v["width"], std::to_string(c.width));
    EXPECT_EQ(v["height"], std::to_string(c.height));
    EXPECT_EQ(v["color_range"], "tv");
    EXPECT_EQ(v["color_space"], "smpte170m");
    EXPECT_EQ(v["color_transfer"], "smpte170m");
    EXPECT_EQ(v["color_primaries"], "smpte170m");
    EXPECT_EQ(v["r_frame_rate"], rate);
    EXPECT_EQ(v["avg_frame_rate"], rate);
    EXPECT_EQ(v["nb_read_frames"], std::to_string(c.frames));

    // Every video packet lasts one frame (to the nearest tick of the stream's
    // time base), the last one included.
    const AVRational time_base = [&] {
        // Starts at 0/1 so that a time base that cannot be read leaves a zero numerator, which the
        // assertion below catches before the value is used. The large limit on the terms keeps
        // fine ticks such as 1/90000 from being rounded to a coarser fraction.
        AVRational q{0, 1};
        av_parse_ratio(&q, v["time_base"].c_str(), 1 << 30, 0, nullptr);
        return q;
    }();
    ASSERT_GT(time_base.num, 0);
    const double tick = av_q2d(time_base);
    const double frame_seconds = static_cast<double>(c.rate.den) / c.rate.num;
    int video_packets = 0;
    for (const auto& packet : probe.packets) {
        // Audio packets are listed along with the video ones, so they are filtered out by stream
        // index.
        if (packet.at("stream_index") != v["index"]) continue;
        ++video_packets;
        const double seconds = std::stod(packet.at("duration")) * tick;
        // Durations are whole ticks, so half a tick is the largest error that rounding to the
        // nearest one can cause; the tiny extra term absorbs floating-point noise. With a tick of
        // 1 ms and 30 fps, 33.33 ms stored as 33 is 0.33 ms off and passes, while 34 would be 0.67
        // ms off and fail.
        EXPECT_NEAR(seconds, frame_seconds, tick / 2 + 1e-9) << "packet at dts " << packet.at("dts");
    }
    EXPECT_EQ(video_packets, c.frames);

    const test::Decoded decoded =
        test::decode(out, c.audio ? test::Streams::Both : test::Streams::Video, c.width, c.height);
    // The whole file decodes without a single complaint.
    EXPECT_EQ(decoded.exit_code, 0);
    EXPECT_EQ(decoded.messages, "");
    ASSERT_EQ(decoded.frames.size(), pictures.size());
    for (std::size_t i = 0; i < decoded.frames.size(); ++i) {
        // H.264 at crf 18 is lossy, so the pictures are compared by PSNR and not byte by byte.
        // Comparing by index also catches swapped or repeated frames, provided the pictures differ
        // enough.
        EXPECT_GT(test::psnr(decoded.frames[i], pictures[i]), 40.0) << "frame " << i;
    }

    EXPECT_EQ(probe.count("audio"), c.audio ? 1 : 0);
    // From here on the checks concern sound, so the silent cases end after confirming that there
    // is no audio stream.
    if (!c.audio) return;
    auto a = probe.first("audio");
    EXPECT_EQ(a["codec_name"], "aac");
    EXPECT_EQ(a["sample_rate"], "48000");
    EXPECT_EQ(a["channels"], "2");
    // The buffer is interleaved, two floats to a stereo frame.
    const std::size_t pushed = sound.size() / 2;
    // ffprobe prints N/A for a stream that carries no duration of its own, in which case there is
    // nothing to compare.
    if (a["duration"] != "N/A") {
        // FFmpeg's AAC encoder gives its last packet a few samples less than it
        // carries: within a millisecond.
        EXPECT_NEAR(std::stod(a["duration"]), static_cast<double>(pushed) / 48000.0, 0.001);
    }

    // Decoders here play the whole last AAC frame, and Matroska keeps the
    // encoder's priming samples too: the pushed sound starts `lead` samples in.
    const std::vector<float>& heard = decoded.audio;
    const std::size_t heard_frames = heard.size() / 2;
    const std::size_t lead = c.audio_lead;
    // The heard length is the lead plus the pushed sound rounded up to whole AAC frames of 1024.
    // In the 30 fps MP4 case 48000 frames need 47 AAC frames, so 48128 are heard, between 48000
    // and 49024. In the Matroska case 72000 need 71, and the lead makes 73728, between 73024 and
    // 74048.
    EXPECT_GE(heard_frames, pushed + lead);
    EXPECT_LT(heard_frames, pushed + lead + 1024);
    // Left and right stay apart and keep their levels (edges skipped: the
    // encoder ramps in and out).
    const std::size_t from = 4800, to = pushed - 4800;
    // Drops the lead from the front, two floats per stereo frame, so that the same index means the
    // same moment in both buffers. For the Matroska case that is 2048 floats.
    const std::vector<float> aligned(heard.begin() + static_cast<std::ptrdiff_t>(2 * lead), heard.end());
    EXPECT_NEAR(test::channel_rms(aligned, 0, from, to), test::channel_rms(sound, 0, from, to), 0.02);
    EXPECT_NEAR(test::channel_rms(aligned, 1, from, to), test::channel_rms(sound, 1, from, to), 0.02);
    // Sample-accurate placement: the decoded tone follows the pushed one.
    double error = 0, energy = 0;
    for (std::size_t i = from; i < to; ++i) {
        const double d = aligned[2 * i] - sound[2 * i];
        error += d * d;
        energy += static_cast<double>(sound[2 * i]) * sound[2 * i];
    }
    // 20 dB means that the squared error stays below one hundredth of the tone's energy. Matching
    // levels alone would not show a time shift; subtracting sample by sample does.
    EXPECT_GT(10.0 * std::log10(energy / error), 20.0) << "decoded left channel does not line up with the input";
}

// FFmpeg reads MP4 and MOV with one demuxer and reports this whole list as its name, so both kinds
// of file share the constant.
constexpr const char* kMp4 = "mov,mp4,m4a,3gp,3g2,mj2";

// The rows mix whole and fractional rates, both audio settings and three containers. Out.MKV also
// shows that an upper-case extension selects Matroska. Case names become part of the test names,
// so they must be unique and hold only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    RatesAndContainers, ExportEndToEndTest,
    testing::Values(EndToEndCase{"mp4_24fps", "out.mp4", 128, 96, {24, 1}, 24, true, kMp4},
                    EndToEndCase{"mp4_30fps", "out.mp4", 64, 48, {30, 1}, 30, true, kMp4},
                    EndToEndCase{"mp4_ntsc", "out.mp4", 96, 64, {30000, 1001}, 30, true, kMp4},
                    EndToEndCase{"mp4_60fps_silent", "out.mp4", 64, 48, {60, 1}, 60, false, kMp4},
                    EndToEndCase{"mov_30fps", "out.mov", 160, 120, {30, 1}, 30, true, kMp4},
                    EndToEndCase{"mkv_30fps", "out.mkv", 64, 48, {30, 1}, 45, true, "matroska,webm", 1024},
                    EndToEndCase{"mkv_ntsc_silent", "Out.MKV", 320, 240, {30000, 1001}, 20, false, "matroska,webm"}),
    [](const testing::TestParamInfo<EndToEndCase>& info) { return std::string(info.param.name); });

TEST(ExportTest, ConfigurationsThatCannotBeEncodedAreRefused) {
    struct Case {
        const char* what;
        const char* file_name;
        ExportConfig config;
        const char* message;
    };
    const ExportConfig good = config_for(64, 48, {30, 1}, true);
    // Applies one change to a copy of a working configuration, so a refusal can only come from
    // that change. The rows that pass the good configuration untouched differ in the file name
    // alone.
    auto with = [&](auto change) {
        ExportConfig c = good;
        change(c);
        return c;
    };
    const Case cases[] = {
        {"odd width", "a.mp4", with([](ExportConfig& c) { c.width = 1279, c.height = 720; }),
         "unsupported: export dimensions must be non-zero and even"},
        {"odd height", "a.mp4", with([](ExportConfig& c) { c.height = 47; }),
         "unsupported: export dimensions must be non-zero and even"},
        {"zero width", "a.mp4", with([](ExportConfig& c) { c.width = 0; }),
         "unsupported: export dimensions must be non-zero and even"},
        {"zero rate", "a.mp4", with([](ExportConfig& c) {
             c.frame_rate = {0, 1};
         }),
         "unsupported: export frame rate must be positive"},
        {"negative rate", "a.mp4", with([](ExportConfig& c) {
             c.frame_rate = {-30, 1};
         }),
         "unsupported: export frame rate must be positive"},
        {"zero denominator", "a.mp4", with([](ExportConfig& c) {
             c.frame_rate = {30, 0};
         }),
         "unsupported: export frame rate must be positive"},
        {"zero sample rate", "a.mp4", with([](ExportConfig& c) { c.audio_sample_rate = 0; }),
         "unsupported: zero audio sample rate"},
        {"unknown extension", "a.xyz", good, "failed to open media"},
        {"no extension", "a", good, "failed to open media"},
        {"image sequence", "a.png", good, "failed to open media"},
        // WAV holds a single audio stream: the header cannot be written.
        {"audio-only container", "a.wav", good, "muxer I/O failed"},
    };
    for (const Case& c : cases) {
        // A fresh directory for each case ties anything left behind to that case. The emptiness
        // check matters most for the WAV row, which gets as far as writing the header before it
        // fails.
        TempDir dir;
        const auto created = VideoExport::create(dir / c.file_name, c.config);
        ASSERT_FALSE(created) << c.what;
        EXPECT_EQ(created.error().message(), c.message) << c.what;
        EXPECT_TRUE(dir.entries().empty()) << c.what << ": nothing may be left behind";
    }
}

TEST(ExportTest, MissingDirectoryOrDirectoryTargetFailsToOpen) {
    TempDir dir;
    std::filesystem::create_directory(dir / "taken.mp4");
    // The first target has no parent directory, and the second names a directory where the file
    // should go. Both must report the same error kind.
    for (const auto& target : {dir / "missing" / "a.mp4", dir / "taken.mp4"}) {
        const auto created = VideoExport::create(target, config_for(64, 48, {30, 1}, false));
        ASSERT_FALSE(created) << target;
        EXPECT_EQ(created.error().kind(), EncodeError::Kind::FailedToOpen) << target;
    }
    // The failed attempt must not remove or replace the directory that was already there, nor
    // create the missing one.
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"taken.mp4"});
}

TEST(ExportTest, MisusedPushesAreRefused) {
    TempDir dir;
    auto silent = VideoExport::create(dir / "a.mp4", config_for(64, 48, {30, 1}, false));
    ASSERT_TRUE(silent) << silent.error().message();
    // A complete stereo frame, so the absent audio track is the only reason left for refusing it.
    const float one_frame[] = {0.1f, 0.2f};
    auto pushed = silent->push_audio(one_frame);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message(), "unsupported: export was created without an audio track");

    auto with_audio = VideoExport::create(dir / "b.mp4", config_for(64, 48, {30, 1}, true));
    ASSERT_TRUE(with_audio) << with_audio.error().message();
    // Three floats are one and a half stereo frames, and half a frame cannot be split between the
    // channels.
    const float three[] = {0.1f, 0.2f, 0.3f};
    pushed = with_audio->push_audio(three);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message(), "unsupported: audio buffer is not whole interleaved stereo frames");

    // The picture's size differs from the 64x48 export, which by itself is allowed because
    // pictures get scaled. What is refused is the V plane, one byte short of its 640 * 360 =
    // 230400 samples, and the message names the picture's size, not the export's.
    test::Yuv420pImage bad = test::test_picture(1280, 720, 0);
    bad.v.pop_back();
    pushed = with_audio->push_yuv420p(bad);
    ASSERT_FALSE(pushed);
    EXPECT_EQ(pushed.error().message(), "unsupported: yuv plane sizes mismatch for 1280x720");
}

TEST(ExportTest, FinishRunsOnce) {
    TempDir dir;
    auto created = VideoExport::create(dir / "a.mkv", config_for(64, 48, {30, 1}, false));
    ASSERT_TRUE(created) << created.error().message();
    ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, 0)));
    ASSERT_TRUE(created->finish());
    // The braced list is evaluated from left to right: first finish() is called again on the same
    // object, then on an export moved out of it. The finished state must travel with the move, or
    // the second call would try to finish the file anew.
    for (auto again : {created->finish(), VideoExport(std::move(*created)).finish()}) {
        ASSERT_FALSE(again);
        EXPECT_EQ(again.error().message(), "unsupported: export is already finished");
    }
    // By now the object has been moved from as well as finished, and a push must still return an
    // error. The probe below then confirms that the file holds just the first picture.
    const auto pushed = created->push_yuv420p(test::test_picture(64, 48, 1));
    ASSERT_FALSE(pushed);
    EXPECT_EQ(test::probe(dir / "a.mkv").first("video")["nb_read_frames"], "1");
}

TEST(ExportTest, FinishedExportIsLogged) {
    TempDir dir;
    auto created = VideoExport::create(dir / "a.mp4", config_for(64, 48, {30, 1}, false));
    ASSERT_TRUE(created) << created.error().message();
    for (int i = 0; i < 2; ++i) ASSERT_TRUE(created->push_yuv420p(test::test_picture(64, 48, i)));
    // Debug output is enabled for the encoder's log target only around finish(), and the capture
    // wraps the same call, so messages from the pushes stay out of the text.
    support::log::set_filter(support::log::Filter("info,morvane_encoder=debug"));
    testing::internal::CaptureStderr();
    const auto stats = created->finish();
    const std::string text = testing::internal::GetCapturedStderr();
    // Restored before the assertions, because a failing ASSERT returns at once and would leave the
    // debug filter on for later tests.
    support::log::set_filter(support::log::Filter("info"));
    ASSERT_TRUE(stats) << stats.error().message();
    EXPECT_THAT(text, testing::HasSubstr("morvane_encoder::export: exported timeline frames=2 width=64 height=48"));
}

TEST(ExportTest, AudioIsEncodedInWholeFramesAndTheTailAsAShortOne) {
    TempDir dir;
    const auto out = dir / "a.mp4";
    auto created = VideoExport::create(out, config_for(64, 48, {30, 1}, true));
    ASSERT_TRUE(created) << created.error().message();
    VideoExport& video = *created;
    ASSERT_EQ(video.audio_frame_size(), 1024u);

    ASSERT_TRUE(video.push_yuv420p(test::test_picture(64, 48, 0)));
    ASSERT_TRUE(video.push_audio(test::stereo_tone(0, 1600)));
    // One video frame at 30 fps brings 48000 / 30 = 1600 stereo frames. One AAC frame of 1024 goes
    // to the encoder and 576 wait for more.
    EXPECT_EQ(video.audio_samples_sent(), 1024u);
    EXPECT_EQ(video.pending_audio_frames(), 576u);

    ASSERT_TRUE(video.push_yuv420p(test::test_picture(64, 48, 1)));
    ASSERT_TRUE(video.push_audio(test::stereo_tone(1600, 1600)));
    // The 576 waiting frames and 1600 new ones make 2176, which is two AAC frames and 128 left
    // over. The sent count rises from 1024 to 3072.
    EXPECT_EQ(video.audio_samples_sent(), 3072u);
    EXPECT_EQ(video.pending_audio_frames(), 128u);

    // An empty block is accepted and changes nothing.
    ASSERT_TRUE(video.push_audio({}));
    EXPECT_EQ(video.pending_audio_frames(), 128u);

    ASSERT_TRUE(video.finish());
    EXPECT_EQ(video.pending_audio_frames(), 0u);
    // finish() drains the buffer: 3072 + 128 = 3200, equal to the two pushes of 1600. The short
    // frame is counted by its real length, not as 1024.
    EXPECT_EQ(video.audio_samples_sent(), 3200u);
    // The short last frame is in the file: after the encoder's priming frame,
    // three whole frames and the short one, which decoders here play in full.
    EXPECT_EQ(test::decode(out, test::Streams::Audio).audio.size(), 2u * 4096u);
}

TEST(ExportTest, PicturesOfAnotherSizeAreScaledToTheExportSize) {
    TempDir dir;
    const auto out = dir / "a.mp4";
    auto created = VideoExport::create(out, config_for(128, 96, {30, 1}, false));
    ASSERT_TRUE(created) << created.error().message();
    // Half size, export size, then half size again (the scaler made for it is
    // still there), then a larger picture scaled down.
    const std::pair<std::uint32_t, std::uint32_t> sizes[] = {{64, 48}, {64, 48}, {128, 96}, {64, 48}, {256, 192}};
    for (int i = 0; i < 5; ++i) {
        ASSERT_TRUE(created->push_yuv420p(test::smooth_picture(sizes[i].first, sizes[i].second, i))) << i;
    }
    ASSERT_TRUE(std::move(*created).finish());

    const auto decoded = test::decode(out, test::Streams::Video, 128, 96).frames;
    ASSERT_EQ(decoded.size(), 5u);
    for (int i = 0; i < 5; ++i) {
        // The reference is the same picture drawn directly at the export size, so the comparison
        // covers scaling as well as encoding. The limit is therefore lower than the 40 dB used
        // where no scaling happens.
        EXPECT_GT(test::psnr(decoded[static_cast<std::size_t>(i)], test::smooth_picture(128, 96, i)), 32.0)
            << "frame " << i << " from " << sizes[i].first << "x" << sizes[i].second;
    }
}

TEST(ExportTest, EncoderTakingNv12GetsEveryFrameConverted) {
    // libx264 also accepts NV12, which stands in here for the hardware encoders
    // that only take NV12.
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 == nullptr) GTEST_SKIP() << "no libx264 here";
    TempDir dir;
    const auto out = dir / "a.mov";
    // Passing the candidate list directly skips the usual choice of encoder and fixes NV12 as its
    // input format.
    auto created = create_video_export(out, config_for(64, 48, {25, 1}, false), {{x264, AV_PIX_FMT_NV12}});
    ASSERT_TRUE(created) << created.error().message();
    EXPECT_EQ(created->input_pixel_format(), InputPixelFormat::Nv12);
    std::vector<test::Yuv420pImage> pictures;
    for (int i = 0; i < 10; ++i) {
        pictures.push_back(test::test_picture(64, 48, i));
        // The caller still pushes planar pictures; the conversion to NV12 happens inside the
        // export. Swapped or misplaced chroma would pull the PSNR below the limit.
        ASSERT_TRUE(created->push_yuv420p(pictures.back()));
    }
    ASSERT_TRUE(std::move(*created).finish());
    const auto decoded = test::decode(out, test::Streams::Video, 64, 48).frames;
    ASSERT_EQ(decoded.size(), pictures.size());
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        EXPECT_GT(test::psnr(decoded[i], pictures[i]), 40.0) << "frame " << i;
    }
    EXPECT_EQ(test::probe(out).first("video")["color_range"], "tv");
}

// A picture laid out in planes with wider rows than it has samples, the
// padding filled with a value the picture never holds, as a decoder hands
// its pictures out; the planes' owner is what the encoder keeps.
struct StridedPicture {
    // Shared, so that a test can watch through a weak pointer when the last holder lets go.
    std::shared_ptr<std::array<std::vector<std::uint8_t>, 3>> storage;
    Yuv420pPlanes planes;
};

StridedPicture strided(const test::Yuv420pImage& picture, std::size_t padding) {
    StridedPicture out;
    out.storage = std::make_shared<std::array<std::vector<std::uint8_t>, 3>>();
    const std::vector<std::uint8_t>* source[3] = {&picture.y, &picture.u, &picture.v};
    for (std::size_t p = 0; p < 3; ++p) {
        // Chroma planes have half the width and half the height. For a 64x48 picture with 24 bytes
        // of padding, luma has a stride of 88 and 4224 bytes, while each chroma plane has rows of
        // 32, a stride of 56 and 1344 bytes.
        const std::size_t row = p == 0 ? picture.width : picture.width / 2;
        const std::size_t rows = p == 0 ? picture.height : picture.height / 2;
        const std::size_t stride = row + padding;
        std::vector<std::uint8_t>& plane = (*out.storage)[p];
        plane.assign(stride * rows, 0xEE);
        for (std::size_t r = 0; r < rows; ++r) {
            std::copy_n(source[p]->begin() + static_cast<std::ptrdiff_t>(r * row), row,
                        plane.begin() + static_cast<std::ptrdiff_t>(r * stride));
        }
        // This is a view into the vector, not a copy, so the vector must not be resized
        // afterwards. The array sits on the heap, so returning the struct leaves the views valid.
        out.planes.planes[p] = plane;
        out.planes.strides[p] = stride;
    }
    out.planes.width = picture.width;
    out.planes.height = picture.height;
    // A second reference to the same storage that travels with the planes and keeps the samples
    // alive after the StridedPicture is gone.
    out.planes.keep = out.storage;
    return out;
}

// Lossless (crf 0), so the file holds exactly the samples of the planes and
// none of their padding; at another size they are scaled from where they lie.
TEST(ExportTest, PlanesAreEncodedWhereTheyLie) {
    struct Case {
        const char* name;
        std::uint32_t export_width, export_height;
        std::uint32_t width, height;
        std::size_t padding;
    };
    const Case cases[] = {
        {"tight", 64, 48, 64, 48, 0},
        {"padded rows", 64, 48, 64, 48, 24},
        {"scaled down", 64, 48, 128, 96, 16},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const auto out = dir / "a.mkv";
        ExportConfig config = config_for(c.export_width, c.export_height, {30, 1}, false);
        config.crf = 0;
        auto created = VideoExport::create(out, config);
        ASSERT_TRUE(created) << created.error().message();
        std::vector<test::Yuv420pImage> pictures;
        // Weak pointers observe the storage without prolonging its life; shared ones would keep it
        // alive and make the check below fail.
        std::vector<std::weak_ptr<std::array<std::vector<std::uint8_t>, 3>>> owners;
        const bool scaled = c.width != c.export_width;
        for (int i = 0; i < 6; ++i) {
            pictures.push_back(scaled ? test::smooth_picture(c.width, c.height, i)
                                      : test::test_picture(c.width, c.height, i));
            // Destroyed at the end of each pass, so from then on the samples exist only if the
            // export holds them. An encoder that reads a picture later depends on the keep
            // reference.
            StridedPicture picture = strided(pictures.back(), c.padding);
            owners.push_back(picture.storage);
            ASSERT_TRUE(created->push_yuv420p(picture.planes)) << i;
        }
        ASSERT_TRUE(std::move(*created).finish());
        // Assigning an error destroys the VideoExport inside. The encoder may still hold
        // references after finish(), so the release of the planes is only required once the export
        // itself is gone.
        created = std::unexpected(EncodeError::unsupported("dropped"));
        for (const auto& owner : owners) EXPECT_TRUE(owner.expired()) << "the encoder let go of every picture";

        const auto decoded = test::decode(out, test::Streams::Video, c.export_width, c.export_height).frames;
        ASSERT_EQ(decoded.size(), pictures.size());
        for (std::size_t i = 0; i < decoded.size(); ++i) {
            if (scaled) {
                EXPECT_GT(
                    test::psnr(decoded[i], test::smooth_picture(c.export_width, c.export_height, static_cast<int>(i))),
                    32.0)
                    << i;
            } else {
                // With crf 0 and no scaling the decoded samples must be identical. A padding byte
                // of 0xEE read as picture data would show here.
                EXPECT_EQ(decoded[i], pictures[i]) << "frame " << i;
            }
        }
    }
}

TEST(ExportTest, PlanesThatDoNotHoldTheirRowsAreRefused) {
    TempDir dir;
    auto created = VideoExport::create(dir / "a.mp4", config_for(64, 48, {30, 1}, false));
    ASSERT_TRUE(created) << created.error().message();
    const test::Yuv420pImage picture = test::test_picture(64, 48, 0);
    struct Case {
        const char* name;
        std::function<void(Yuv420pPlanes&)> spoil;
        // The size expected in the message, taken from the planes after they were spoiled and not
        // from the export.
        const char* size;
    };
    // The planes are 64x48 with 8 bytes of padding, so chroma has a stride of 40 and 24 rows. Its
    // last sample ends at 40 * 23 + 32 = 952 bytes; the shortened plane stops at 951 and is
    // refused. A luma stride of 60 cannot hold rows of 64.
    const Case cases[] = {
        {"odd width", [](Yuv420pPlanes& p) { p.width = 63; }, "63x48"},
        {"odd height", [](Yuv420pPlanes& p) { p.height = 47; }, "64x47"},
        {"no size", [](Yuv420pPlanes& p) { p.width = 0; }, "0x48"},
        {"luma rows wider than the stride", [](Yuv420pPlanes& p) { p.strides[0] = 60; }, "64x48"},
        // The padding after the last row is not needed; its last sample is.
        {"chroma plane without its last sample",
         [](Yuv420pPlanes& p) { p.planes[2] = p.planes[2].first(p.strides[2] * 23 + 31); }, "64x48"},
        {"no chroma plane", [](Yuv420pPlanes& p) { p.planes[1] = {}; }, "64x48"},
    };
    for (const Case& c : cases) {
        // Built anew for each case, so one spoiled field does not carry over into the next.
        StridedPicture good = strided(picture, 8);
        c.spoil(good.planes);
        const auto pushed = created->push_yuv420p(good.planes);
        ASSERT_FALSE(pushed) << c.name;
        EXPECT_EQ(pushed.error().message(), std::string("unsupported: yuv plane sizes mismatch for ") + c.size)
            << c.name;
    }
    // Refused pictures are not counted, and the export stays usable: the intact planes that follow
    // are accepted as its first frame.
    EXPECT_EQ(created->frames(), 0u);
    ASSERT_TRUE(created->push_yuv420p(strided(picture, 8).planes));
    EXPECT_EQ(created->frames(), 1u);
}

}  // namespace
}  // namespace morvane::encoder
