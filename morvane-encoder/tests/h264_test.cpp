/*
 * Checks how an H.264 encoder is chosen and opened. h264_encoder_candidates() lists encoders in
 * order of preference with the pixel format each will be fed, and open_first_h264_encoder() walks
 * such a list until one opens with the given settings. The tests then read the opened codec
 * context for rate control, colour tags and headers. What an FFmpeg build contains varies, so
 * tests that need a particular encoder skip themselves when it is absent.
 */
#include "h264.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/opt.h>
}

#include <algorithm>
#include <string>
#include <vector>

namespace morvane::encoder {
namespace {

std::vector<std::string> names(const std::vector<EncoderCandidate>& candidates) {
    std::vector<std::string> out;
    for (const auto& c : candidates) out.emplace_back(c.codec->name);
    return out;
}

// Whether `list` keeps the relative order of `order` (each name at most once).
bool follows_order(const std::vector<std::string>& list, const std::vector<std::string>& order) {
    // The search position only moves forward, past each match, so an entry of the order can be
    // used once. Against the order a, b, c the list a, c passes and c, a fails, because the search
    // for a starts after c. An empty list passes.
    auto at = order.begin();
    for (const std::string& name : list) {
        at = std::find(at, order.end(), name);
        if (at == order.end()) return false;
        ++at;
    }
    return true;
}

// Sets both a crf and a bit rate, so a test can see which of the two a given encoder was handed.
// The matrix keeps its default, and tests that need another one change it on their copy.
VideoSettings small_settings() {
    return VideoSettings{.width = 64,
                         .height = 48,
                         .frame_rate = {30, 1},
                         .time_base = {1, 30},
                         .crf = 23,
                         .bit_rate = 2000000,
                         .global_header = true};
}

TEST(H264CandidatesTest, FollowTheFixedOrderEachOnce) {
    const std::string default_name = avcodec_find_encoder(AV_CODEC_ID_H264)->name;
    for (const auto preference : {HardwarePreference::Preferred, HardwarePreference::NotPreferred}) {
        const auto list = names(h264_encoder_candidates(preference));
        // The build's default encoder comes last and may be one of the names before it. With
        // libx264 as the default, the name stands in this order twice.
        std::vector<std::string> order = {"libx264", "libopenh264", "h264_videotoolbox", default_name};
        // With hardware preferred, VideoToolbox moves to the front. Its later entry remains in the
        // expected order but must not produce a second candidate.
        if (preference == HardwarePreference::Preferred) order.insert(order.begin(), "h264_videotoolbox");
        EXPECT_TRUE(follows_order(list, order)) << testing::PrintToString(list);
        // The order check alone would accept a name listed at both of its places, so repeats are
        // looked for separately. Sorting brings equal names next to each other for
        // adjacent_find().
        auto sorted = list;
        std::ranges::sort(sorted);
        EXPECT_EQ(std::ranges::adjacent_find(sorted), sorted.end()) << "a candidate appears twice";
    }
}

TEST(H264CandidatesTest, EncodersNotBuiltInAreSkipped) {
    // This FFmpeg has libx264 (also its default H.264 encoder) and neither
    // VideoToolbox nor OpenH264.
    if (avcodec_find_encoder_by_name("libx264") == nullptr) GTEST_SKIP() << "no libx264 here";
    const bool others = avcodec_find_encoder_by_name("h264_videotoolbox") != nullptr ||
                        avcodec_find_encoder_by_name("libopenh264") != nullptr;
    if (others) GTEST_SKIP() << "this FFmpeg has more named H.264 encoders";
    const auto list = h264_encoder_candidates(HardwarePreference::Preferred);
    // libx264 qualifies both by name and as the default encoder, yet it may appear only once. The
    // assertion also protects the access to the first element below.
    ASSERT_EQ(names(list), std::vector<std::string>{"libx264"});
    EXPECT_EQ(list[0].pixel_format, AV_PIX_FMT_YUV420P);
}

TEST(H264CandidatesTest, InputFormatIsYuv420pThenNv12OrNone) {
    struct Case {
        const char* encoder;
        // Empty when the encoder accepts neither of the two formats, which means it cannot be fed
        // at all.
        std::optional<AVPixelFormat> format;
    };
    const Case cases[] = {
        {"libx264", AV_PIX_FMT_YUV420P},     // lists YUV420P (and NV12)
        {"h264_nvenc", AV_PIX_FMT_YUV420P},  // lists YUV420P among hardware formats
        {"h264_qsv", AV_PIX_FMT_NV12},       // lists NV12 but no YUV420P
        {"h264_vaapi", std::nullopt},        // hardware surfaces only
        {"libx264rgb", std::nullopt},        // RGB only
    };
    int checked = 0;
    for (const Case& c : cases) {
        const AVCodec* codec = avcodec_find_encoder_by_name(c.encoder);
        // Encoders missing from this build are passed over; the count below keeps the test from
        // succeeding with next to nothing checked.
        if (codec == nullptr) continue;
        EXPECT_EQ(candidate_pixel_format(*codec), c.format) << c.encoder;
        ++checked;
    }
    EXPECT_GE(checked, 2);
}

TEST(OpenH264EncoderTest, NoCandidateIsUnsupported) {
    const auto opened = open_first_h264_encoder(std::vector<EncoderCandidate>{}, small_settings());
    // An empty list is reported as unsupported, unlike a list whose encoders were tried and
    // failed, which gives FailedToOpen.
    ASSERT_FALSE(opened);
    EXPECT_EQ(opened.error().message(), "unsupported: no H.264 encoder available");
}

// A candidate that exists here but cannot open without its hardware.
std::optional<EncoderCandidate> failing_candidate() {
    // Takes the first of these wrappers that the build contains. The pixel format is fixed and not
    // looked up, since the candidate is meant to fail anyway.
    for (const char* name : {"h264_nvenc", "h264_vaapi", "h264_v4l2m2m"}) {
        if (const AVCodec* codec = avcodec_find_encoder_by_name(name)) {
            return EncoderCandidate{codec, AV_PIX_FMT_YUV420P};
        }
    }
    return std::nullopt;
}

TEST(OpenH264EncoderTest, NextCandidateIsTriedWhenOneFailsToOpen) {
    const auto failing = failing_candidate();
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (!failing || x264 == nullptr) GTEST_SKIP() << "needs libx264 and a hardware encoder wrapper";

    // The failing candidate stands first, so reaching libx264 proves that its error did not end
    // the search.
    const auto opened = open_first_h264_encoder({*failing, {x264, AV_PIX_FMT_YUV420P}}, small_settings());
    ASSERT_TRUE(opened) << opened.error().message();
    EXPECT_STREQ(opened->codec->name, "libx264");

    // With nothing left to fall back on, the failure must come through, along with FFmpeg's
    // negative error code.
    const auto none = open_first_h264_encoder({*failing}, small_settings());
    ASSERT_FALSE(none);
    EXPECT_EQ(none.error().kind(), EncodeError::Kind::FailedToOpen);
    EXPECT_LT(none.error().ffmpeg_error(), 0);
}

TEST(OpenH264EncoderTest, X264GetsCrfAndPresetAndTheColourTags) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 == nullptr) GTEST_SKIP() << "no libx264 here";
    const auto opened = open_first_h264_encoder({{x264, AV_PIX_FMT_YUV420P}}, small_settings());
    ASSERT_TRUE(opened) << opened.error().message();
    const AVCodecContext& ctx = *opened->context;

    std::uint8_t* value = nullptr;
    // av_opt_get() allocates the string it returns, so each value is freed before the pointer is
    // used again.
    ASSERT_GE(av_opt_get(ctx.priv_data, "crf", 0, &value), 0);
    // Compared as a number, because the option's text may carry decimals.
    EXPECT_DOUBLE_EQ(std::stod(reinterpret_cast<char*>(value)), 23.0);
    av_free(value);
    ASSERT_GE(av_opt_get(ctx.priv_data, "preset", 0, &value), 0);
    EXPECT_STREQ(reinterpret_cast<char*>(value), "medium");
    av_free(value);
    // The settings ask for 2000000, so a zero here shows that the bit rate was not passed on.
    EXPECT_EQ(ctx.bit_rate, 0) << "libx264 runs on crf, not a bit rate";

    EXPECT_EQ(ctx.color_range, AVCOL_RANGE_MPEG);
    EXPECT_EQ(ctx.colorspace, AVCOL_SPC_SMPTE170M);
    EXPECT_EQ(ctx.color_primaries, AVCOL_PRI_SMPTE170M);
    EXPECT_EQ(ctx.color_trc, AVCOL_TRC_SMPTE170M);
    EXPECT_EQ(av_cmp_q(ctx.time_base, AVRational{1, 30}), 0);
    // Global header asked for: the parameter sets are out of band.
    EXPECT_NE(ctx.flags & AV_CODEC_FLAG_GLOBAL_HEADER, 0);
    // The extradata is where those parameter sets are placed, so it must not be empty once the
    // encoder is open.
    EXPECT_GT(ctx.extradata_size, 0);
}

// The stream says which matrix its pictures were written in; primaries and transfer are the
// same standard's.
TEST(OpenH264EncoderTest, ColourTagsFollowTheMatrixOfThePictures) {
    const AVCodec* x264 = avcodec_find_encoder_by_name("libx264");
    if (x264 == nullptr) GTEST_SKIP() << "no libx264 here";
    struct Case {
        support::YuvMatrix matrix;
        AVColorSpace colorspace;
        AVColorPrimaries primaries;
        AVColorTransferCharacteristic transfer;
    };
    for (const Case c :
         {Case{support::YuvMatrix::Bt601, AVCOL_SPC_SMPTE170M, AVCOL_PRI_SMPTE170M, AVCOL_TRC_SMPTE170M},
          Case{support::YuvMatrix::Bt709, AVCOL_SPC_BT709, AVCOL_PRI_BT709, AVCOL_TRC_BT709},
          Case{support::YuvMatrix::Bt2020, AVCOL_SPC_BT2020_NCL, AVCOL_PRI_BT2020, AVCOL_TRC_BT2020_10}}) {
        SCOPED_TRACE(int(c.matrix));
        VideoSettings settings = small_settings();
        // The matrix is the only setting that changes between cases, so the differing tags can
        // come from nothing else. The pictures remain 8-bit YUV420P even for Bt2020, whose
        // transfer tag has 10 in its name.
        settings.matrix = c.matrix;
        const auto opened = open_first_h264_encoder({{x264, AV_PIX_FMT_YUV420P}}, settings);
        ASSERT_TRUE(opened) << opened.error().message();
        EXPECT_EQ(opened->context->color_range, AVCOL_RANGE_MPEG);
        EXPECT_EQ(opened->context->colorspace, c.colorspace);
        EXPECT_EQ(opened->context->color_primaries, c.primaries);
        EXPECT_EQ(opened->context->color_trc, c.transfer);
    }
}

}  // namespace
}  // namespace morvane::encoder

namespace morvane::encoder {
namespace {

TEST(OpenH264EncoderTest, OtherEncodersGetTheBitRate) {
    // Any encoder outside libx264 takes the bit rate; MPEG-4 Part 2 stands in
    // for the hardware H.264 encoders that cannot open here.
    const AVCodec* mpeg4 = avcodec_find_encoder_by_name("mpeg4");
    if (mpeg4 == nullptr) GTEST_SKIP() << "no mpeg4 encoder here";
    // The opening code takes whatever codec the candidate names, which is what allows an encoder
    // of another format to be used here.
    const auto opened = open_first_h264_encoder({{mpeg4, AV_PIX_FMT_YUV420P}}, small_settings());
    ASSERT_TRUE(opened) << opened.error().message();
    // The same settings leave the rate at zero with libx264; here the 2000000 must arrive
    // unchanged.
    EXPECT_EQ(opened->context->bit_rate, 2000000);
    EXPECT_EQ(opened->pixel_format, AV_PIX_FMT_YUV420P);
}

}  // namespace
}  // namespace morvane::encoder
