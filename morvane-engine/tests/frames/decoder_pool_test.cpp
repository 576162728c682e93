// The decoder pool over real files: per-clip decoders with a bound of 64,
// per-media keyframe indexes, decoded stills.

#include "morvane/engine/decoder_pool.hpp"
#include "frames_test_support.hpp"
#include "morvane/decoder/image.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

namespace morvane::engine {
namespace {

namespace fs = std::filesystem;
using decoder::HwAccelMode;
using models::ClipId;
using models::MediaId;
using test::fixture;
using test::is_decode;
using test::text;

using support::test::TempDir;

// Hardware decoding is off, so the results do not depend on the machine's GPU. Each call builds a
// new pool, so no decoder, index or still carries over from one test to the next.
DecoderPool pool() { return DecoderPool::with_hw_accel(HwAccelMode::Off); }

// A pool is built from a mode alone, without a path, so nothing is open or decoded until the first
// request, in any of the three modes.
TEST(DecoderPool, StartsEmptyWithItsMode) {
    for (HwAccelMode mode : {HwAccelMode::Auto, HwAccelMode::Off, HwAccelMode::Required}) {
        const DecoderPool p = DecoderPool::with_hw_accel(mode);
        EXPECT_EQ(p.hw_accel(), mode);
        EXPECT_EQ(p.decoder_count(), 0u);
        EXPECT_EQ(p.still_count(), 0u);
    }
}

// Decoders are keyed by clip and indexes by media. The test compares addresses, not contents,
// because two separately built indexes of one file would hold the same keyframes.
TEST(DecoderPool, ClipsOfOneMediaHaveTheirOwnDecodersAndShareOneIndex) {
    DecoderPool p = pool();
    const MediaId media{1};
    const fs::path path = fixture("bars_gop5.mp4");

    auto first = p.decoder_and_index(ClipId{1}, media, path);
    // GoogleTest evaluates the streamed text only when the assertion fails, so error() is not
    // called on a successful result.
    ASSERT_TRUE(first.has_value()) << text(first.error());
    // These addresses are used again after clip 2 has been added, so adding a clip must not move
    // or rebuild what an earlier lease refers to.
    decoder::Decoder* first_decoder = &first->decoder;
    const decoder::KeyframeIndex* first_index = &first->index;

    auto second = p.decoder_and_index(ClipId{2}, media, path);
    ASSERT_TRUE(second.has_value()) << text(second.error());
    EXPECT_NE(&second->decoder, first_decoder);
    EXPECT_EQ(&second->index, first_index);
    EXPECT_EQ(p.decoder_count(), 2u);
    EXPECT_EQ(p.index(media).get(), first_index);

    // The index is the file's: 20 frames with a keyframe every 5.
    EXPECT_EQ(first_index->keyframes.size(), 4u);
    EXPECT_TRUE(first_index->belongs_to(path));

    // The next frame of a clip reuses its decoder, also when the path is
    // spelled with a repeated separator, a "." component or a trailing one.
    for (const fs::path& spelling : {path, fs::path(path.parent_path().string() + "//" + path.filename().string()),
                                     path.parent_path() / "." / path.filename()}) {
        SCOPED_TRACE(spelling.string());
        // Comparing std::filesystem paths already ignores a doubled separator, but "." counts as a
        // component of its own. The third spelling therefore needs normalising, or the pool would
        // take it for a relink and open the file again.
        auto again = p.decoder_and_index(ClipId{1}, media, spelling);
        ASSERT_TRUE(again.has_value()) << text(again.error());
        EXPECT_EQ(&again->decoder, first_decoder);
        EXPECT_EQ(&again->index, first_index);
    }
    EXPECT_EQ(p.decoder_count(), 2u);

    // The lease decodes: the frame at 0.5 s is the sixth.
    auto lease = p.decoder_and_index(ClipId{2}, media, path);
    ASSERT_TRUE(lease.has_value());
    // Tick 5 at 10 ticks per second is 0.5 s. The decoder is asked in the stream's own time base,
    // so the index converts the tick first.
    const std::int64_t pts = lease->index.rate_ticks_to_stream_ticks(5, models::Rational{10, 1});
    auto frame = lease->decoder.frame_at_ticks(pts);
    ASSERT_TRUE(frame.has_value()) << frame.error().message();
    // The result has two layers: the outer one holds a decoding error, the inner one says whether
    // there is a frame at that time.
    ASSERT_TRUE(frame->has_value());
    EXPECT_EQ((*frame)->pts, pts);
    EXPECT_EQ((*frame)->width, 64u);
}

TEST(DecoderPool, KeepsAtMost64DecodersAndClosesTheLeastRecentlyUsed) {
    DecoderPool p = pool();
    const MediaId media{1};
    const fs::path path = fixture("bars_gop5.mp4");
    // The lease ends with each call, so no reference to a closed decoder is left behind. A failing
    // ASSERT leaves only this lambda, and the test then goes on.
    auto use = [&](std::uint64_t clip) {
        auto lease = p.decoder_and_index(ClipId{clip}, media, path);
        ASSERT_TRUE(lease.has_value()) << text(lease.error());
    };

    for (std::uint64_t c = 1; c <= 64; ++c) use(c);
    EXPECT_EQ(p.decoder_count(), 64u);
    // The clips are queried from oldest to newest, so the order of use would stay the same even if
    // a query counted as a use.
    for (std::uint64_t c = 1; c <= 64; ++c) EXPECT_TRUE(p.has_decoder(ClipId{c})) << c;

    // Rendering clip 65 closes clip 1's decoder, the least recently used.
    use(65);
    EXPECT_EQ(p.decoder_count(), 64u);
    EXPECT_FALSE(p.has_decoder(ClipId{1}));
    // Clips 2 to 65 are 64 decoders, so exactly one was closed to make room.
    for (std::uint64_t c = 2; c <= 65; ++c) EXPECT_TRUE(p.has_decoder(ClipId{c})) << c;

    // Rendering clip 1 again reopens it and closes clip 2's.
    use(1);
    // Before this use the order from oldest to newest was 2, 3, ... 65, which makes clip 2 the one
    // to go.
    EXPECT_TRUE(p.has_decoder(ClipId{1}));
    EXPECT_FALSE(p.has_decoder(ClipId{2}));
    EXPECT_EQ(p.decoder_count(), 64u);

    // A reused decoder counts as recently used: clip 3 is touched, so clip 4
    // goes when clip 66 arrives, then clip 5 for clip 67.
    use(3);
    // After clip 3 is touched the order from oldest is 4, 5, ... 65, 1, 3. Closing by age of
    // opening instead of last use would drop clip 3 here.
    use(66);
    EXPECT_TRUE(p.has_decoder(ClipId{3}));
    EXPECT_FALSE(p.has_decoder(ClipId{4}));
    use(67);
    EXPECT_FALSE(p.has_decoder(ClipId{5}));
    EXPECT_TRUE(p.has_decoder(ClipId{6}));
    EXPECT_EQ(p.decoder_count(), 64u);

    // All of them shared the one index.
    EXPECT_EQ(p.index(media)->keyframes.size(), 4u);
}

// Relinking means the same media id arrives with another path. Both the clip's decoder and the
// media's index belong to the path they were built from, so both must be replaced.
TEST(DecoderPool, RelinkedClipGetsAFreshDecoderAndTheMediaAFreshIndex) {
    DecoderPool p = pool();
    const MediaId media{7};
    const fs::path bars = fixture("bars_gop5.mp4");
    const fs::path gradient = fixture("gradient_gop10.mp4");

    ASSERT_TRUE(p.decoder_and_index(ClipId{1}, media, bars).has_value());
    ASSERT_TRUE(p.decoder_and_index(ClipId{2}, media, bars).has_value());
    // This copy shares ownership of the old index and keeps it alive. A new index therefore cannot
    // land at the same address and make the later comparison fail by chance.
    const auto old_index = p.index(media);
    ASSERT_EQ(old_index->keyframes.size(), 4u);

    // The media now points at another file: clip 1's next frame opens it, and
    // the old file's keyframes are no longer used for seeking.
    auto relinked = p.decoder_and_index(ClipId{1}, media, gradient);
    ASSERT_TRUE(relinked.has_value()) << text(relinked.error());
    EXPECT_EQ(p.decoder_path(ClipId{1}), gradient);
    EXPECT_TRUE(relinked->index.belongs_to(gradient));
    // The files differ in keyframe count, 4 against 2, so a stale index would show here.
    EXPECT_EQ(relinked->index.keyframes.size(), 2u);
    // The decoder carries an index of its own, which must match the new file too, not just the one
    // in the lease.
    EXPECT_TRUE(relinked->decoder.keyframe_index().belongs_to(gradient));
    EXPECT_NE(p.index(media), old_index);
    // Clip 1's decoder was replaced, not added. Clip 2 still has the one it opened on the old
    // file.
    EXPECT_EQ(p.decoder_count(), 2u);

    // Clip 2 follows on its next frame and shares the new index.
    auto follower = p.decoder_and_index(ClipId{2}, media, gradient);
    ASSERT_TRUE(follower.has_value()) << text(follower.error());
    // The second clip to follow the relink finds the index clip 1 built, at the same address, and
    // does not build another.
    EXPECT_EQ(&follower->index, &relinked->index);
    EXPECT_EQ(p.decoder_path(ClipId{2}), gradient);

    // Going back builds the first file's index again.
    auto back = p.decoder_and_index(ClipId{1}, media, bars);
    ASSERT_TRUE(back.has_value()) << text(back.error());
    EXPECT_EQ(back->index.keyframes.size(), 4u);
    EXPECT_TRUE(back->index.belongs_to(bars));
}

TEST(DecoderPool, AFileThatCannotBeOpenedFailsUntilItIsFixed) {
    TempDir dir;
    const fs::path path = dir.path() / "clip.mp4";
    // The test overwrites this file later, so it works on a copy in a temporary directory and
    // leaves the fixture as it is.
    fs::copy_file(fixture("not_media.mp4"), path);
    // The expected text is taken from the decoder itself, so the test holds whatever wording the
    // decoder uses. Calling error() here relies on this file failing to open.
    const auto decoder_message = decoder::Decoder::open_with(path, HwAccelMode::Off).error().message();

    DecoderPool p = pool();
    auto failed = p.decoder_and_index(ClipId{1}, MediaId{1}, path);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(is_decode(failed.error()));
    EXPECT_EQ(text(failed.error()), decoder_message);
    // A failed request leaves neither a decoder nor an index behind that the retry could pick up.
    EXPECT_FALSE(p.has_decoder(ClipId{1}));
    EXPECT_EQ(p.index(MediaId{1}), nullptr);

    // copy_file refuses an existing target unless told to overwrite. The path stays the same, so
    // the next request succeeds only if the failure was not remembered for it.
    fs::copy_file(fixture("bars_gop5.mp4"), path, fs::copy_options::overwrite_existing);
    auto fixed = p.decoder_and_index(ClipId{1}, MediaId{1}, path);
    ASSERT_TRUE(fixed.has_value()) << text(fixed.error());
    EXPECT_TRUE(p.has_decoder(ClipId{1}));
    EXPECT_EQ(fixed->index.keyframes.size(), 4u);
}

TEST(DecoderPool, AFailedRelinkKeepsTheClipsWorkingDecoder) {
    DecoderPool p = pool();
    const fs::path bars = fixture("bars_gop5.mp4");
    auto first = p.decoder_and_index(ClipId{1}, MediaId{1}, bars);
    ASSERT_TRUE(first.has_value());
    decoder::Decoder* decoder = &first->decoder;

    // The new file has to open before the clip's old decoder is given up. Dropping the old one
    // first would leave the clip with nothing after this failure.
    auto failed = p.decoder_and_index(ClipId{1}, MediaId{1}, fixture("not_media.mp4"));
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(is_decode(failed.error()));
    EXPECT_EQ(p.decoder_path(ClipId{1}), bars);

    auto again = p.decoder_and_index(ClipId{1}, MediaId{1}, bars);
    ASSERT_TRUE(again.has_value());
    // The same address shows that the decoder stayed in place and was not replaced by the failed
    // attempt.
    EXPECT_EQ(&again->decoder, decoder);
}

TEST(DecoderPool, HousekeepingDropsDecodersOfRemovedClipsAndClearEmptiesAll) {
    DecoderPool p = pool();
    const fs::path bars = fixture("bars_gop5.mp4");
    for (std::uint64_t c = 1; c <= 3; ++c) ASSERT_TRUE(p.decoder_and_index(ClipId{c}, MediaId{1}, bars).has_value());
    ASSERT_TRUE(p.still(MediaId{2}, fixture("still_800x600.jpg")).has_value());

    // The list names the clips to keep. Clip 9 has no decoder and gets none from being listed, so
    // only clip 2 remains.
    p.retain_decoders({ClipId{2}, ClipId{9}});
    EXPECT_EQ(p.decoder_count(), 1u);
    EXPECT_TRUE(p.has_decoder(ClipId{2}));
    // Indexes and stills are keyed by media, so dropping clips does not touch them; clear() is
    // what empties all three.
    EXPECT_NE(p.index(MediaId{1}), nullptr);
    EXPECT_EQ(p.still_count(), 1u);

    p.clear();
    EXPECT_EQ(p.decoder_count(), 0u);
    EXPECT_EQ(p.index(MediaId{1}), nullptr);
    EXPECT_EQ(p.still_count(), 0u);
}

// ---------------------------------------------------------------------------
// Stills

TEST(DecoderPoolStill, FitsWithin4096AndNeverEnlarges) {
    // One factor scales both sides: 6000 x 4000 becomes 4096 wide and 4000 * 4096 / 6000 =
    // 2730.67, rounded to 2731, high. 800 x 600 already fits and keeps its size.
    struct Case {
        const char* file;
        std::uint32_t width, height;
    } cases[] = {
        {"still_6000x4000.png", 4096, 2731},
        {"still_800x600.jpg", 800, 600},
    };
    DecoderPool p = pool();
    std::uint64_t media = 1;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        // Each image gets its own media id; under one id the second would replace the first and
        // the final count would be 1.
        auto still = p.still(MediaId{media++}, fixture(c.file));
        ASSERT_TRUE(still.has_value()) << text(still.error());
        EXPECT_EQ(still->width, c.width);
        EXPECT_EQ(still->height, c.height);
        ASSERT_NE(still->rgba, nullptr);
        // Rows are tight, with 4 bytes per pixel and no padding.
        EXPECT_EQ(still->rgba->size(), std::size_t{c.width} * c.height * 4);
    }
    EXPECT_EQ(p.still_count(), 2u);
}

TEST(DecoderPoolStill, DecodedOnceThenSharedUntilThePathChanges) {
    DecoderPool p = pool();
    const fs::path jpg = fixture("still_800x600.jpg");
    auto first = p.still(MediaId{1}, jpg);
    ASSERT_TRUE(first.has_value()) << text(first.error());
    auto second = p.still(MediaId{1}, jpg.parent_path() / "." / jpg.filename());
    ASSERT_TRUE(second.has_value());
    EXPECT_EQ(second->rgba, first->rgba);  // the same bytes, not a copy

    // The pixels are the decoder's.
    auto direct = decoder::decode_image(jpg, 4096, 4096);
    // The direct call uses the same 4096 limits as the pool, so both sides fit the image alike and
    // the bytes can be compared exactly.
    ASSERT_TRUE(direct.has_value());
    EXPECT_EQ(*first->rgba, direct->pixels);

    // Relinked to another image: decoded afresh; the old bytes stay valid
    // for whoever still holds them.
    auto relinked = p.still(MediaId{1}, fixture("still_6000x4000.png"));
    ASSERT_TRUE(relinked.has_value()) << text(relinked.error());
    EXPECT_NE(relinked->rgba, first->rgba);
    EXPECT_EQ(relinked->width, 4096u);
    // 800 * 600 * 4 = 1920000 bytes are still readable through the first result, so it shares
    // ownership of the pixels and does not just point into the pool.
    EXPECT_EQ(first->rgba->size(), 800u * 600u * 4u);
    // The relinked image took the place of the old entry for this media id.
    EXPECT_EQ(p.still_count(), 1u);
}

TEST(DecoderPoolStill, FailuresCarryTheDecodersMessageAndStoreNothing) {
    DecoderPool p = pool();
    const fs::path bad = fixture("not_media.mp4");
    const auto decoder_message = decoder::decode_image(bad, 4096, 4096).error().message();
    auto failed = p.still(MediaId{1}, bad);
    ASSERT_FALSE(failed.has_value());
    EXPECT_TRUE(is_decode(failed.error()));
    EXPECT_EQ(text(failed.error()), decoder_message);
    EXPECT_EQ(p.still_count(), 0u);

    // A missing file gives the same kind of error as an undecodable one, so callers need not tell
    // the two apart by type.
    auto missing = p.still(MediaId{1}, fixture("no_such_file.png"));
    ASSERT_FALSE(missing.has_value());
    EXPECT_TRUE(is_decode(missing.error()));
    EXPECT_EQ(p.still_count(), 0u);
}

}  // namespace
}  // namespace morvane::engine
