/*
 * Pins down what an encoder error shows to its reader: its kind, its text and the FFmpeg code it
 * carries. One test goes through a table of errors made by the factory functions, the other checks
 * that the code is kept apart from the text.
 */
#include "morvane/encoder/error.hpp"

#include <gtest/gtest.h>

extern "C" {
#include <libavutil/error.h>
}

namespace morvane::encoder {
namespace {

// The message and the fmt output must agree for each row. Unsupported puts a prefix before its
// detail, while Decode shows the detail unchanged.
TEST(EncodeErrorTest, EachVariantHasItsFixedText) {
    struct Case {
        EncodeError error;
        EncodeError::Kind kind;
        const char* text;
    };
    const Case cases[] = {
        {EncodeError::failed_to_open(AVERROR(ENOENT)), EncodeError::Kind::FailedToOpen, "failed to open media"},
        {EncodeError::mux(AVERROR(EIO)), EncodeError::Kind::Mux, "muxer I/O failed"},
        {EncodeError::encode(AVERROR(EINVAL)), EncodeError::Kind::Encode, "encode failed"},
        {EncodeError::unsupported("zero audio sample rate"), EncodeError::Kind::Unsupported,
         "unsupported: zero audio sample rate"},
        {EncodeError::decode("demuxer read failed"), EncodeError::Kind::Decode, "demuxer read failed"},
        {EncodeError::target_taken(), EncodeError::Kind::TargetTaken, "a file already exists at the export's path"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.error.kind(), c.kind);
        EXPECT_EQ(c.error.message(), c.text);
        EXPECT_EQ(fmt::format("{}", c.error), c.text);
    }
}

TEST(EncodeErrorTest, FfmpegCodeTravelsWithTheErrorButNotInTheText) {
    const EncodeError error = EncodeError::mux(AVERROR(ENOSPC));
    EXPECT_EQ(error.ffmpeg_error(), AVERROR(ENOSPC));
    EXPECT_EQ(error.message(), "muxer I/O failed");
    // Both errors have the same kind and text, so this holds only if equality compares the code
    // too.
    EXPECT_NE(error, EncodeError::mux(AVERROR(EIO)));
    EXPECT_EQ(EncodeError::unsupported("x").ffmpeg_error(), 0);
}

}  // namespace
}  // namespace morvane::encoder
