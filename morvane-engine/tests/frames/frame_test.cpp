// Pixel conversions between decoded frames, the compositor's layers and the
// frame cache's packed block.

#include "morvane/engine/frame.hpp"
#include "frames_test_support.hpp"
#include "morvane/decoder/video/decoder.hpp"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using decoder::DecodedFrame;
using decoder::FrameLayout;
using decoder::Plane;
using test::is_preview;
using test::text;
using Bytes = std::vector<std::uint8_t>;

// A plane of `rows` rows of `stride` bytes: the given visible rows, each row's
// padding filled with `pad` so a read of padding shows in the result.
Plane plane(std::vector<Bytes> rows, std::size_t stride, std::uint8_t pad = 0xEE) {
    // Every row is padded to the full stride, the last one included: {10, 11} with stride 4 is
    // stored as 10, 11, 0xEE, 0xEE. A row longer than the stride would be cut by the resize, so
    // the stride must be at least the row's length.
    Plane p;
    p.stride = stride;
    for (const Bytes& row : rows) {
        Bytes padded = row;
        padded.resize(stride, pad);
        p.data.insert(p.data.end(), padded.begin(), padded.end());
    }
    return p;
}

// The size and the planes are stored as given, without a check that they agree. The tests for
// malformed frames rely on this to build planes that are too short for their frame.
DecodedFrame yuv_frame(std::uint32_t w, std::uint32_t h, std::vector<Plane> planes, bool full_range = false) {
    DecodedFrame f;
    f.layout = FrameLayout::Yuv420p;
    f.width = w;
    f.height = h;
    f.full_range = full_range;
    f.planes = std::move(planes);
    return f;
}

// A 2 x 2 frame whose four pixels share one chroma sample.
DecodedFrame uniform_2x2(std::uint8_t y, std::uint8_t u, std::uint8_t v, bool full_range) {
    // Half of 2 x 2 is a single U and a single V sample, so those planes have stride 1.
    return yuv_frame(2, 2, {plane({{y, y}, {y, y}}, 2), plane({{u}}, 1), plane({{v}}, 1)}, full_range);
}

// ---------------------------------------------------------------------------
// YUV 4:2:0 to RGBA

struct Bt601Case {
    // One Y, U, V triple with its range, and the R, G, B expected from it.
    std::uint8_t y, u, v;
    bool full_range;
    std::array<std::uint8_t, 3> rgb;
};

// For full range with Y 128, U 140, V 110: red is 128 - 1.402 * 18 = 102.8, so 103, and blue is
// 128 + 1.772 * 12 = 149.3, so 149. Studio range first stretches Y: 1.164 * (128 - 16) = 130.4,
// and red is then 130.4 - 1.596 * 18 = 101.6, so 102. Results outside 0 to 255 are clamped.
TEST(Yuv420pToRgba, IntegerBt601InBothRanges) {
    const Bt601Case cases[] = {
        // studio range
        {16, 128, 128, false, {0, 0, 0}},
        {235, 128, 128, false, {255, 255, 255}},
        {81, 90, 240, false, {255, 0, 0}},  // red, clamped on both ends
        {128, 140, 110, false, {102, 140, 155}},
        {60, 200, 40, false, {0, 95, 196}},  // a negative red gives 0
        // full range
        {0, 128, 128, true, {0, 0, 0}},
        {255, 128, 128, true, {255, 255, 255}},
        {128, 140, 110, true, {103, 137, 149}},
        {200, 30, 220, true, {255, 168, 26}},
    };
    for (const Bt601Case& c : cases) {
        // The casts to int matter: a uint8_t would be streamed as a character, not as a number.
        SCOPED_TRACE(testing::Message() << "Y " << int(c.y) << " U " << int(c.u) << " V " << int(c.v)
                                        << (c.full_range ? " full" : " studio"));
        auto rgba = yuv420p_to_rgba(uniform_2x2(c.y, c.u, c.v, c.full_range));
        ASSERT_TRUE(rgba.has_value()) << text(rgba.error());
        ASSERT_EQ(rgba->width, 2u);
        ASSERT_EQ(rgba->height, 2u);
        ASSERT_EQ(rgba->data.size(), 16u);
        // All four pixels share the one chroma sample, so they must come out identical. Alpha is
        // 255 because YUV carries none.
        for (int px = 0; px < 4; ++px) {
            EXPECT_EQ(rgba->data[px * 4 + 0], c.rgb[0]);
            EXPECT_EQ(rgba->data[px * 4 + 1], c.rgb[1]);
            EXPECT_EQ(rgba->data[px * 4 + 2], c.rgb[2]);
            EXPECT_EQ(rgba->data[px * 4 + 3], 255);
        }
    }
}

TEST(Yuv420pToRgba, EachChromaSampleCoversATwoByTwoBlock) {
    // 4 x 4, full range: grey chroma on the left half of the top, a red cast
    // (V 228) on the right half of the top, a blue cast (U 228) below.
    const DecodedFrame f =
        yuv_frame(4, 4,
                  {plane({{100, 100, 100, 100}, {100, 100, 100, 100}, {100, 100, 100, 100}, {100, 100, 100, 100}}, 4),
                   plane({{128, 128}, {228, 228}}, 2), plane({{128, 228}, {128, 128}}, 2)},
                  true);
    auto rgba = yuv420p_to_rgba(f);
    ASSERT_TRUE(rgba.has_value()) << text(rgba.error());
    const std::array<std::uint8_t, 3> grey{100, 100, 100};
    // V is 100 above the neutral 128, which adds 140 to red and takes 71 from green; blue does not
    // depend on V.
    const std::array<std::uint8_t, 3> red{240, 29, 100};   // Y 100, U 128, V 228
    // U is 100 above neutral: green loses 34, and blue would be 100 + 177 = 277, clamped to 255.
    const std::array<std::uint8_t, 3> blue{100, 66, 255};  // Y 100, U 228, V 128
    // Luma rows 0 and 1 both use chroma row 0, and rows 2 and 3 use chroma row 1. That is why each
    // line of four pixels appears twice.
    const std::array<std::array<std::uint8_t, 3>, 16> expected{grey, grey, red,  red,  grey, grey, red,  red,
                                                               blue, blue, blue, blue, blue, blue, blue, blue};
    for (int i = 0; i < 16; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        EXPECT_EQ(rgba->data[i * 4 + 0], expected[i][0]);
        EXPECT_EQ(rgba->data[i * 4 + 1], expected[i][1]);
        EXPECT_EQ(rgba->data[i * 4 + 2], expected[i][2]);
    }
}

TEST(Yuv420pToRgba, OddSizeWithPaddedStridesReadsOnlyVisibleSamples) {
    // 5 x 3, full range, strides 8 / 4 / 4 with padding bytes that would
    // change the result if read. The chroma planes hold 2 x 1 samples: the
    // odd last column and row borrow their neighbours' chroma.
    const DecodedFrame f = yuv_frame(5, 3,
                                     {plane({{80, 81, 82, 83, 84}, {85, 86, 87, 88, 89}, {90, 91, 92, 93, 94}}, 8),
                                      plane({{128, 128}}, 4, 0x00), plane({{128, 228}}, 4, 0xFF)},
                                     true);
    // Column 4 would look for chroma sample 4 / 2 = 2, which is padding here (0x00 for U, 0xFF for
    // V). The lookup has to stop at the last visible sample, 1, and likewise row 2 has to use
    // chroma row 0.
    auto rgba = yuv420p_to_rgba(f);
    ASSERT_TRUE(rgba.has_value()) << text(rgba.error());
    // The output is tight: 5 pixels of 4 bytes per row, whatever the strides of the input.
    ASSERT_EQ(rgba->data.size(), 5u * 3u * 4u);
    // Columns 0-1: grey (Y, Y, Y); columns 2-4: V 228 gives (Y + 140, Y - 71, Y).
    const std::uint8_t expected[15][3] = {
        {80, 80, 80}, {81, 81, 81}, {222, 11, 82}, {223, 12, 83}, {224, 13, 84},
        {85, 85, 85}, {86, 86, 86}, {227, 16, 87}, {228, 17, 88}, {229, 18, 89},
        {90, 90, 90}, {91, 91, 91}, {232, 21, 92}, {233, 22, 93}, {234, 23, 94},
    };
    for (int i = 0; i < 15; ++i) {
        SCOPED_TRACE(testing::Message() << "pixel " << i);
        EXPECT_EQ(rgba->data[i * 4 + 0], expected[i][0]);
        EXPECT_EQ(rgba->data[i * 4 + 1], expected[i][1]);
        EXPECT_EQ(rgba->data[i * 4 + 2], expected[i][2]);
        EXPECT_EQ(rgba->data[i * 4 + 3], 255);
    }
}

TEST(Yuv420pToRgba, OnePixelWideFrameIsGrey) {
    // Width 1 has no chroma column at all.
    const DecodedFrame f = yuv_frame(1, 2, {plane({{50}, {60}}, 1), plane({{}}, 0), plane({{}}, 0)}, true);
    // Half of width 1 is 0 chroma columns, so holding the index at the last sample cannot work
    // either. The converter has to fall back to neutral chroma, and in full range that gives R = G
    // = B = Y.
    auto rgba = yuv420p_to_rgba(f);
    ASSERT_TRUE(rgba.has_value()) << text(rgba.error());
    EXPECT_EQ(rgba->data, (Bytes{50, 50, 50, 255, 60, 60, 60, 255}));
}

TEST(Yuv420pToRgba, MalformedPlanesAreRefusedWithoutReadingPastThem) {
    DecodedFrame missing = uniform_2x2(100, 128, 128, false);
    // Y and U stay valid; only the V plane is gone.
    missing.planes.pop_back();
    DecodedFrame short_luma = uniform_2x2(100, 128, 128, false);
    // Two rows at stride 2 need 4 bytes, so with 3 the second row is one byte short.
    short_luma.planes[0].data.resize(3);
    // A 4 x 4 frame needs two chroma rows, but U has one. Y and V are complete, so only the check
    // on U can refuse this frame.
    DecodedFrame short_chroma = yuv_frame(4, 4,
                                          {plane({{1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}, {1, 2, 3, 4}}, 4),
                                           plane({{128, 128}}, 2), plane({{128, 128}, {128, 128}}, 2)});
    struct Case {
        const char* name;
        DecodedFrame frame;
        const char* message;
    } cases[] = {
        {"two planes", missing, "preview: YUV420P frame is missing a plane"},
        {"short luma", short_luma, "preview: YUV420P plane row out of bounds"},
        {"short chroma", short_chroma, "preview: YUV420P plane row out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto rgba = yuv420p_to_rgba(c.frame);
        ASSERT_FALSE(rgba.has_value());
        EXPECT_TRUE(is_preview(rgba.error()));
        // The whole message is compared, so changing its wording in the converter means changing
        // it here.
        EXPECT_EQ(text(rgba.error()), c.message);
    }
}

// ---------------------------------------------------------------------------
// Packing for the frame cache

TEST(PackYuv420p, CopiesVisibleRowsOnlyInPlaneOrder) {
    // 4 x 2 with strides 8, 4 and 4.
    const DecodedFrame f =
        yuv_frame(4, 2, {plane({{1, 2, 3, 4}, {5, 6, 7, 8}}, 8), plane({{10, 11}}, 4), plane({{20, 21}}, 4)});
    auto packed = pack_yuv420p(f);
    ASSERT_TRUE(packed.has_value()) << text(packed.error());
    // The block is 8 bytes of Y, then 2 of U and 2 of V, 12 in all. A 0xEE among them would be
    // padding copied by mistake.
    EXPECT_EQ(*packed, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 20, 21}));
}

TEST(PackYuv420p, RefusesOtherLayoutsOddSizesAndShortPlanes) {
    const DecodedFrame good =
        yuv_frame(4, 2, {plane({{1, 2, 3, 4}, {5, 6, 7, 8}}, 4), plane({{10, 11}}, 2), plane({{20, 21}}, 2)});
    // Each case changes one thing in a copy of the good frame, so a refusal can only come from
    // that change.
    auto with = [&](auto change) {
        DecodedFrame f = good;
        change(f);
        return f;
    };
    // Packing is stricter than conversion to RGBA: odd sizes are refused here, while
    // yuv420p_to_rgba takes 5 x 3. In the stride case the second row would start at 5 and end at
    // 9, past the plane's 8 bytes, although the data itself is complete.
    struct Case {
        const char* name;
        DecodedFrame frame;
        const char* message;
    } cases[] = {
        {"nv12", with([](DecodedFrame& f) { f.layout = FrameLayout::Nv12; }),
         "preview: expected YUV420P for cache pack"},
        {"rgba", with([](DecodedFrame& f) { f.layout = FrameLayout::Rgba; }),
         "preview: expected YUV420P for cache pack"},
        {"zero width", with([](DecodedFrame& f) { f.width = 0; }), "preview: invalid YUV420P dimensions"},
        {"zero height", with([](DecodedFrame& f) { f.height = 0; }), "preview: invalid YUV420P dimensions"},
        {"odd width", with([](DecodedFrame& f) { f.width = 3; }), "preview: invalid YUV420P dimensions"},
        {"odd height", with([](DecodedFrame& f) { f.height = 1; }), "preview: invalid YUV420P dimensions"},
        {"two planes", with([](DecodedFrame& f) { f.planes.pop_back(); }), "preview: YUV420P frame is missing a plane"},
        {"short luma", with([](DecodedFrame& f) { f.planes[0].data.resize(7); }),
         "preview: YUV420P plane row out of bounds"},
        {"short v", with([](DecodedFrame& f) { f.planes[2].data.resize(1); }),
         "preview: YUV420P plane row out of bounds"},
        {"stride past plane", with([](DecodedFrame& f) { f.planes[0].stride = 5; }),
         "preview: YUV420P plane row out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto packed = pack_yuv420p(c.frame);
        ASSERT_FALSE(packed.has_value());
        EXPECT_TRUE(is_preview(packed.error()));
        EXPECT_EQ(text(packed.error()), c.message);
    }
}

TEST(UnpackYuv420p, SplitsTheBlockIntoTightPlanes) {
    const Bytes bytes{1, 2, 3, 4, 5, 6, 7, 8, 10, 11, 20, 21};
    // The size has to be passed in because the block holds samples only. 4 x 2 cuts it after 8
    // bytes for Y and after 2 more for U, and V takes the rest.
    auto f = unpack_yuv420p(bytes, 4, 2);
    ASSERT_TRUE(f.has_value()) << text(f.error());
    EXPECT_EQ(f->layout, FrameLayout::Yuv420p);
    EXPECT_EQ(f->width, 4u);
    EXPECT_EQ(f->height, 2u);
    // The timestamp is not part of the block either, so it comes back as 0.
    EXPECT_EQ(f->pts, 0);
    EXPECT_FALSE(f->full_range);
    ASSERT_EQ(f->planes.size(), 3u);
    // The planes are compared with their strides, which equal the visible width: 4 for luma and 2
    // for chroma.
    EXPECT_EQ(f->planes[0], (Plane{{1, 2, 3, 4, 5, 6, 7, 8}, 4}));
    EXPECT_EQ(f->planes[1], (Plane{{10, 11}, 2}));
    EXPECT_EQ(f->planes[2], (Plane{{20, 21}, 2}));
}

TEST(UnpackYuv420p, PayloadLengthMustMatchTheRegisteredSize) {
    // The expected length is w * h + 2 * (w / 2) * (h / 2) with integer halves. 1280 x 720 gives
    // 921600 + 2 * 230400 = 1382400, and 5 x 3 gives 15 + 2 * 2 * 1 = 19, whereas rounding 5 * 3 *
    // 1.5 up would give 23. An empty 0 x 0 block is accepted here, although packing refuses zero
    // sizes.
    struct Case {
        std::uint32_t w, h;
        std::size_t len;
        const char* message;  // nullptr: accepted
    } cases[] = {
        {4, 2, 12, nullptr},
        {4, 2, 13, "preview: packed YUV is 13 bytes, expected 12"},
        {4, 2, 11, "preview: packed YUV is 11 bytes, expected 12"},
        {4, 2, 0, "preview: packed YUV is 0 bytes, expected 12"},
        // A payload cached at another preview size never passes for this one.
        {6, 2, 12, "preview: packed YUV is 12 bytes, expected 18"},
        {1280, 720, 1382400, nullptr},
        {1280, 720, 1382399, "preview: packed YUV is 1382399 bytes, expected 1382400"},
        {5, 3, 19, nullptr},  // odd sizes: integer halves of the chroma
        {5, 3, 23, "preview: packed YUV is 23 bytes, expected 19"},
        {0, 0, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " with " << c.len << " bytes");
        // The filler value 7 plays no part, since only the length decides.
        auto f = unpack_yuv420p(Bytes(c.len, 7), c.w, c.h);
        if (c.message == nullptr) {
            EXPECT_EQ(packed_yuv420p_len(c.w, c.h), c.len);
            ASSERT_TRUE(f.has_value()) << text(f.error());
            EXPECT_EQ(f->planes[0].data.size(), std::size_t{c.w} * c.h);
            // Each side is halved before multiplying: 5 x 3 gives 2 * 1 = 2 samples, while halving
            // the product 15 would give 7.
            EXPECT_EQ(f->planes[1].data.size(), std::size_t{c.w / 2} * (c.h / 2));
            EXPECT_EQ(f->planes[2].data.size(), std::size_t{c.w / 2} * (c.h / 2));
        } else {
            ASSERT_FALSE(f.has_value());
            EXPECT_TRUE(is_preview(f.error()));
            EXPECT_EQ(text(f.error()), c.message);
        }
    }
}

TEST(PackYuv420p, RoundTripKeepsTheVisibleSamples) {
    // 6 x 4 with padded strides and distinct samples everywhere.
    std::vector<Bytes> y_rows, u_rows, v_rows;
    for (std::uint8_t r = 0; r < 4; ++r) y_rows.push_back({Bytes{0, 1, 2, 3, 4, 5}});
    // Row r ends up holding 10 * r to 10 * r + 5, so the last row is 30 to 35. Luma stays below
    // 100, U uses 100 to 105 and V 200 to 205, so a swapped row or plane would show.
    for (std::uint8_t r = 0; r < 4; ++r)
        for (auto& s : y_rows[r]) s = static_cast<std::uint8_t>(s + 10 * r);
    u_rows = {{100, 101, 102}, {103, 104, 105}};
    v_rows = {{200, 201, 202}, {203, 204, 205}};
    // The frame is marked full range so that the check at the end can show the mark being lost.
    const DecodedFrame f = yuv_frame(6, 4, {plane(y_rows, 16), plane(u_rows, 8), plane(v_rows, 8)}, true);

    auto packed = pack_yuv420p(f);
    ASSERT_TRUE(packed.has_value()) << text(packed.error());
    // 24 luma samples and 6 for each chroma plane make 36 bytes.
    ASSERT_EQ(packed->size(), packed_yuv420p_len(6, 4));
    auto back = unpack_yuv420p(*packed, 6, 4);
    ASSERT_TRUE(back.has_value()) << text(back.error());
    // The unpacked planes are tight, so luma row r starts at r * 6 and not at r * 16 as in the
    // source.
    for (std::size_t r = 0; r < 4; ++r)
        EXPECT_EQ(Bytes(back->planes[0].data.begin() + r * 6, back->planes[0].data.begin() + r * 6 + 6), y_rows[r]);
    for (std::size_t r = 0; r < 2; ++r) {
        EXPECT_EQ(Bytes(back->planes[1].data.begin() + r * 3, back->planes[1].data.begin() + r * 3 + 3), u_rows[r]);
        EXPECT_EQ(Bytes(back->planes[2].data.begin() + r * 3, back->planes[2].data.begin() + r * 3 + 3), v_rows[r]);
    }
    // The block has no room for the range; the caller restores it.
    EXPECT_FALSE(back->full_range);
}

// ---------------------------------------------------------------------------
// NV12

DecodedFrame nv12_frame(std::uint32_t w, std::uint32_t h, Plane luma, Plane chroma) {
    // NV12 has two planes: luma, and one chroma plane of alternating U and V bytes. A chroma row
    // therefore has as many visible bytes as a luma row, at half the number of rows.
    DecodedFrame f;
    f.layout = FrameLayout::Nv12;
    f.width = w;
    f.height = h;
    f.planes = {std::move(luma), std::move(chroma)};
    return f;
}

// 6 x 4 with a chroma stride of 8 (two padding bytes per row).
DecodedFrame nv12_6x4() {
    // Each V is its U plus 100, so a pair that is split wrongly or shifted by one byte is easy to
    // spot.
    return nv12_frame(
        6, 4,
        plane({{16, 17, 18, 19, 20, 21}, {22, 23, 24, 25, 26, 27}, {28, 29, 30, 31, 32, 33}, {34, 35, 36, 37, 38, 39}},
              8),
        plane({{1, 101, 2, 102, 3, 103}, {4, 104, 5, 105, 6, 106}}, 8));
}

TEST(DeinterleaveNv12, SplitsPairsIntoTightPlanes) {
    auto chroma = deinterleave_nv12(nv12_6x4());
    ASSERT_TRUE(chroma.has_value()) << text(chroma.error());
    // Three samples from each of the two rows follow one another directly; the two padding bytes
    // after the first row must not appear between 3 and 4.
    EXPECT_EQ(chroma->u, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(chroma->v, (Bytes{101, 102, 103, 104, 105, 106}));
}

TEST(DeinterleaveNv12, RefusesBadInput) {
    // Every case starts from a newly built 6 x 4 frame, so no change carries over to the next one.
    auto with = [](auto change) {
        DecodedFrame f = nv12_6x4();
        change(f);
        return f;
    };
    // Odd sizes are refused even though the planes are large enough, because U and V come in pairs
    // covering 2 x 2 pixels. With 8 bytes of chroma the second row has a start but no data.
    struct Case {
        const char* name;
        DecodedFrame frame;
        const char* message;
    } cases[] = {
        {"yuv420p", with([](DecodedFrame& f) { f.layout = FrameLayout::Yuv420p; }), "preview: expected NV12 frame"},
        {"odd width", with([](DecodedFrame& f) { f.width = 5; }), "preview: invalid NV12 dimensions"},
        {"odd height", with([](DecodedFrame& f) { f.height = 3; }), "preview: invalid NV12 dimensions"},
        {"zero width", with([](DecodedFrame& f) { f.width = 0; }), "preview: invalid NV12 dimensions"},
        {"zero height", with([](DecodedFrame& f) { f.height = 0; }), "preview: invalid NV12 dimensions"},
        {"luma only", with([](DecodedFrame& f) { f.planes.pop_back(); }), "preview: NV12 frame missing chroma plane"},
        {"no planes", with([](DecodedFrame& f) { f.planes.clear(); }), "preview: NV12 frame missing chroma plane"},
        // The last row needs 8 + 6 bytes.
        {"short last row", with([](DecodedFrame& f) { f.planes[1].data.resize(13); }),
         "preview: NV12 chroma row out of bounds"},
        {"one row", with([](DecodedFrame& f) { f.planes[1].data.resize(8); }),
         "preview: NV12 chroma row out of bounds"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto chroma = deinterleave_nv12(c.frame);
        ASSERT_FALSE(chroma.has_value());
        EXPECT_TRUE(is_preview(chroma.error()));
        EXPECT_EQ(text(chroma.error()), c.message);
    }
    // The last row may end right at the plane's end, without its padding.
    auto tight = deinterleave_nv12(with([](DecodedFrame& f) { f.planes[1].data.resize(14); }));
    ASSERT_TRUE(tight.has_value()) << text(tight.error());
    EXPECT_EQ(tight->v, (Bytes{101, 102, 103, 104, 105, 106}));
}

// ---------------------------------------------------------------------------
// Layers and the CPU path

TEST(DecodedToYuvLayer, Yuv420pPlanesAreCopiedWholeWithTheirStrides) {
    const DecodedFrame f = yuv_frame(
        4, 2, {plane({{1, 2, 3, 4}, {5, 6, 7, 8}}, 8), plane({{10, 11}}, 4, 0x33), plane({{20, 21}}, 4, 0x44)}, true);
    auto yuv = decoded_to_yuv_layer(f);
    ASSERT_TRUE(yuv.has_value()) << text(yuv.error());
    // Unlike packing, this keeps the padding: the Y data is 16 bytes for 8 visible samples.
    // Whoever reads the layer must step from row to row by the stride, not by the width. The U and
    // V paddings differ, so swapped planes would also show there.
    EXPECT_EQ(yuv->y, f.planes[0].data);
    EXPECT_EQ(yuv->u, f.planes[1].data);
    EXPECT_EQ(yuv->v, f.planes[2].data);
    EXPECT_EQ(yuv->y_stride, 8u);
    EXPECT_EQ(yuv->u_stride, 4u);
    EXPECT_EQ(yuv->v_stride, 4u);
    EXPECT_EQ(yuv->width, 4u);
    EXPECT_EQ(yuv->height, 2u);
    EXPECT_TRUE(yuv->full_range);
}

TEST(DecodedToYuvLayer, Nv12ChromaIsSplitAtHalfWidthStride) {
    DecodedFrame f = nv12_6x4();
    f.full_range = true;
    auto yuv = decoded_to_yuv_layer(f);
    ASSERT_TRUE(yuv.has_value()) << text(yuv.error());
    // Luma passes through untouched with its stride of 8, while chroma is rebuilt without padding,
    // so its stride is 6 / 2 = 3. The strides of one layer need not be related to each other.
    EXPECT_EQ(yuv->y, f.planes[0].data);
    EXPECT_EQ(yuv->y_stride, 8u);
    EXPECT_EQ(yuv->u, (Bytes{1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(yuv->v, (Bytes{101, 102, 103, 104, 105, 106}));
    EXPECT_EQ(yuv->u_stride, 3u);
    EXPECT_EQ(yuv->v_stride, 3u);
    EXPECT_EQ(yuv->width, 6u);
    EXPECT_EQ(yuv->height, 4u);
    EXPECT_TRUE(yuv->full_range);

    DecodedFrame odd = nv12_6x4();
    odd.width = 5;
    auto refused = decoded_to_yuv_layer(odd);
    ASSERT_FALSE(refused.has_value());
    // The text is the same one deinterleave_nv12 gives, so callers see one message for odd sizes
    // on either route.
    EXPECT_EQ(text(refused.error()), "preview: invalid NV12 dimensions");
}

TEST(DecodedToYuvLayer, RgbaIsLeftToTheCpuPath) {
    DecodedFrame f;
    f.layout = FrameLayout::Rgba;
    f.width = 1;
    f.height = 1;
    f.planes = {Plane{{1, 2, 3, 4}, 4}};
    // RGBA has no Y, U and V planes to hand over. The caller has to send such a frame through
    // legacy_decoded_to_rgba instead.
    auto yuv = decoded_to_yuv_layer(f);
    ASSERT_FALSE(yuv.has_value());
    EXPECT_TRUE(is_preview(yuv.error()));
    EXPECT_EQ(text(yuv.error()), "preview: RGBA source must use legacy CPU path");
}

TEST(LegacyDecodedToRgba, Nv12ConvertsLikeTheSamePlanarFrame) {
    DecodedFrame nv12 = nv12_6x4();
    nv12.full_range = true;
    // The planar twin shares the padded luma plane and has its chroma split by hand, so any
    // difference in the result comes from how the NV12 chroma was handled.
    const DecodedFrame planar =
        yuv_frame(6, 4, {nv12.planes[0], Plane{{1, 2, 3, 4, 5, 6}, 3}, Plane{{101, 102, 103, 104, 105, 106}, 3}}, true);
    auto from_nv12 = legacy_decoded_to_rgba(nv12);
    auto from_planar = legacy_decoded_to_rgba(planar);
    ASSERT_TRUE(from_nv12.has_value()) << text(from_nv12.error());
    ASSERT_TRUE(from_planar.has_value()) << text(from_planar.error());
    EXPECT_EQ(from_nv12->data, from_planar->data);
    EXPECT_EQ(from_nv12->width, 6u);
    EXPECT_EQ(from_nv12->height, 4u);
    // Top-left pixel: Y 16, U 1, V 101 in full range.
    EXPECT_EQ(from_nv12->data[0], 0);
    // U is 127 and V is 27 below neutral, so green is 16 + 0.344 * 127 + 0.714 * 27 = 79. Red and
    // blue fall below 0 and are clamped.
    EXPECT_EQ(from_nv12->data[1], 79);
    EXPECT_EQ(from_nv12->data[2], 0);

    DecodedFrame odd = nv12_6x4();
    odd.height = 3;
    auto refused = legacy_decoded_to_rgba(odd);
    ASSERT_FALSE(refused.has_value());
    EXPECT_EQ(text(refused.error()), "preview: invalid NV12 dimensions");
}

TEST(LegacyDecodedToRgba, RgbaRowsAreCopiedWithoutTheirPadding) {
    DecodedFrame f;
    f.layout = FrameLayout::Rgba;
    f.width = 2;
    f.height = 2;
    // Two pixels take 8 bytes and the stride is 12, so 4 bytes of padding after each row have to
    // be skipped.
    f.planes = {plane({{1, 2, 3, 4, 5, 6, 7, 8}, {9, 10, 11, 12, 13, 14, 15, 16}}, 12)};
    auto rgba = legacy_decoded_to_rgba(f);
    ASSERT_TRUE(rgba.has_value()) << text(rgba.error());
    EXPECT_EQ(rgba->data, (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16}));
    EXPECT_EQ(rgba->width, 2u);
    EXPECT_EQ(rgba->height, 2u);

    // The broken frames are copies of the good one, each with a single change, so each message has
    // one possible cause.
    DecodedFrame bare = f;
    bare.planes.clear();
    auto no_plane = legacy_decoded_to_rgba(bare);
    ASSERT_FALSE(no_plane.has_value());
    EXPECT_EQ(text(no_plane.error()), "preview: RGBA frame has no plane");

    DecodedFrame short_plane = f;
    short_plane.planes[0].data.resize(12 + 7);  // the second row needs 8 bytes after its start at 12
    auto out_of_bounds = legacy_decoded_to_rgba(short_plane);
    ASSERT_FALSE(out_of_bounds.has_value());
    EXPECT_TRUE(is_preview(out_of_bounds.error()));
    EXPECT_EQ(text(out_of_bounds.error()), "preview: RGBA plane row out of bounds");
}

// ---------------------------------------------------------------------------
// Real decoder output: padded rows straight from FFmpeg.

DecodedFrame first_frame(const std::string& name) {
    // EXPECT is used because a fatal ASSERT needs a function returning void. On failure an empty
    // frame is returned, and the caller's own ASSERT on the size then ends the test.
    auto decoder = decoder::Decoder::open_with(test::fixture(name), decoder::HwAccelMode::Off);
    EXPECT_TRUE(decoder.has_value()) << decoder.error().message();
    if (!decoder) return {};
    auto frame = decoder->frame_at_ticks(0);
    EXPECT_TRUE(frame.has_value() && frame->has_value());
    // The first dereference reaches the optional, the second the frame. The frame is returned by
    // value because the local decoder is gone once this function returns.
    return frame && *frame ? **frame : DecodedFrame{};
}

TEST(DecodedFrames, RedVideoConvertsToRedAndSurvivesTheCache) {
    const DecodedFrame f = first_frame("red_40x24.mp4");
    ASSERT_EQ(f.layout, FrameLayout::Yuv420p);
    ASSERT_EQ(f.width, 40u);
    ASSERT_EQ(f.height, 24u);
    // This matters for the round trip below: unpacking reports studio range, so the two RGBA
    // results can match without restoring the mark only because the source is studio range too.
    ASSERT_FALSE(f.full_range);

    auto rgba = legacy_decoded_to_rgba(f);
    ASSERT_TRUE(rgba.has_value()) << text(rgba.error());
    ASSERT_EQ(rgba->data.size(), 40u * 24u * 4u);
    // Video compression and rounding can shift a colour slightly, so 5 levels are allowed on each
    // channel. Alpha does not come from the video and must be exact.
    for (std::size_t i = 0; i < rgba->data.size(); i += 4) {
        ASSERT_GE(rgba->data[i + 0], 250) << "pixel " << i / 4;
        ASSERT_LE(rgba->data[i + 1], 5) << "pixel " << i / 4;
        ASSERT_LE(rgba->data[i + 2], 5) << "pixel " << i / 4;
        ASSERT_EQ(rgba->data[i + 3], 255);
    }

    // The cache round trip drops the padding but no visible sample.
    auto packed = pack_yuv420p(f);
    ASSERT_TRUE(packed.has_value()) << text(packed.error());
    auto back = unpack_yuv420p(*packed, f.width, f.height);
    ASSERT_TRUE(back.has_value()) << text(back.error());
    auto rgba_back = yuv420p_to_rgba(*back);
    ASSERT_TRUE(rgba_back.has_value()) << text(rgba_back.error());
    // An exact match is expected here, without tolerance, because packing moves samples but does
    // not change them.
    EXPECT_EQ(rgba_back->data, rgba->data);

    auto layer = decoded_to_yuv_layer(f);
    ASSERT_TRUE(layer.has_value()) << text(layer.error());
    // The layer keeps the decoder's own stride, whatever padding FFmpeg chose, so the test takes
    // it from the frame and does not assume 40.
    EXPECT_EQ(layer->y_stride, f.planes[0].stride);
    EXPECT_EQ(layer->y.size(), f.planes[0].data.size());
    EXPECT_FALSE(layer->full_range);
}

}  // namespace
}  // namespace morvane::engine
