// The sound of a media item of a project saved by an earlier version plays
// where that version played it: its source positions count from the
// picture's first frame, so on a file whose sound starts half a second
// before its picture, position 0 is the sound half a second in. An item read
// as shown counts from the file's first timestamp. Heard through the export
// mixer and the playback mixer, sample by sample, on a ramp whose samples
// say where they lie in the file.

#include "audio_edits_support.hpp"
#include "cut_mix_support.hpp"
#include "morvane/models/clip.hpp"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

namespace morvane::engine {
namespace {

using models::TrackKind;
using testing::AudioEditor;
using testing::fixture;
using testing::mixers;
using C = commands::EditCommand;

constexpr std::uint32_t kRate = export_audio::kExportSampleRate;

// Half a second of a clip from `source_start` (samples) of the ramp file,
// its media item of `reading`, mixed by `mixer` from tick 0.
std::vector<float> heard(const testing::Mixer& mixer, models::MediaReading reading, std::int64_t source_start) {
    AudioEditor e;
    constexpr models::Rational kSampleRate{kRate, 1};
    const auto track = e.f.add_track(TrackKind::Audio, "Sound");
    const auto media = e.add_media(fixture("late_picture_ramp.mkv"), kSampleRate, 3 * kRate);
    e.project().media_mut(media)->reading = reading;
    e.add_clip(track, media, kSampleRate, source_start, kRate, 0, 24);
    return mixer.mix(e.project(), 0, kRate / 2);
}

// The samples of `mixed` (left channel) that are not the file's from
// `first_sample` on, from `from` on.
int misplaced(const std::vector<float>& mixed, std::int64_t first_sample, std::int64_t from = 0) {
    int wrong = 0;
    for (std::int64_t i = from; i < kRate / 2; ++i) {
        const float want = static_cast<float>(static_cast<double>(first_sample + i) / 262144.0);
        const float got = mixed[static_cast<std::size_t>(2 * i)];
        if (std::abs(got - want) > 1e-6f && wrong++ < 3) {
            ADD_FAILURE() << "sample " << i << ": the file's sample " << got * 262144.0 << " where " << first_sample + i
                          << " belongs";
        }
    }
    return wrong;
}

TEST(EarlierProjectSound, PositionsCountFromThePictureAsThatVersionCountedThem) {
    for (const testing::Mixer& mixer : mixers()) {
        SCOPED_TRACE(mixer.name);
        const std::vector<float> today = heard(mixer, models::MediaReading::AsShown, 0);
        ASSERT_EQ(today.size(), std::size_t{kRate});
        EXPECT_EQ(misplaced(today, 0), 0) << "read as shown, position 0 is the file's first sample";

        // The earlier item's position 0 is the file's sound half a second in,
        // sample for sample what an item read as shown plays from there.
        const std::vector<float> earlier = heard(mixer, models::MediaReading::StoredPicture, 0);
        EXPECT_EQ(earlier, heard(mixer, models::MediaReading::AsShown, kRate / 2));
        // The reader's seek into this Matroska file leaves a few hundred
        // samples silent before the first packet it decodes, for either
        // reading alike; from the next packet on, the file's own samples.
        EXPECT_EQ(misplaced(earlier, kRate / 2, 1024), 0);
    }
}

// A split leaves an earlier item's sound where it was: the parts of its clip,
// plain or at twice the speed, play what the whole clip played there.
TEST(EarlierProjectSound, ThePartsOfASplitPlayWhatTheWholeClipPlayed) {
    constexpr models::Rational kSampleRate{kRate, 1};
    constexpr std::int64_t kCutTick = 5;
    constexpr std::int64_t kCutFrame = kCutTick * kRate / 24;
    for (const bool twice : {false, true}) {
        for (const testing::Mixer& mixer : mixers()) {
            SCOPED_TRACE(mixer.name + (twice ? ", twice the speed" : ", plain"));
            std::vector<float> played[2];
            for (const bool split : {false, true}) {
                AudioEditor e;
                const auto track = e.f.add_track(TrackKind::Audio, "Sound");
                const auto media = e.add_media(fixture("late_picture_ramp.mkv"), kSampleRate, 3 * kRate);
                e.project().media_mut(media)->reading = models::MediaReading::StoredPicture;
                const auto clip = e.add_clip(track, media, kSampleRate, 0, kRate, 0, 24);
                if (twice) {
                    auto done = e.run(C::SetClipSpeed{clip, {2, 1}, false});
                    ASSERT_TRUE(done) << done.error().message();
                }
                if (split) {
                    auto done = e.run(C::SplitClip{clip, testing::ticks(kCutTick)});
                    ASSERT_TRUE(done) << done.error().message();
                }
                played[split ? 1 : 0] = mixer.mix(e.project(), 0, kRate / 4);
            }
            ASSERT_EQ(played[0].size(), played[1].size());
            // A plain part reads its file from a seek, which in this
            // Matroska file leaves a few hundred samples silent (as above);
            // a stretched one plays the whole's render.
            const std::int64_t from = twice ? 0 : kCutFrame + 1024;
            int wrong = 0;
            for (std::int64_t i = 2 * from; i < static_cast<std::int64_t>(played[0].size()); ++i) {
                const auto at = static_cast<std::size_t>(i);
                if (played[0][at] != played[1][at] && wrong++ < 3) {
                    ADD_FAILURE() << "frame " << i / 2 << ": " << played[1][at] * 262144.0 << " where the whole played "
                                  << played[0][at] * 262144.0;
                }
            }
            EXPECT_EQ(wrong, 0);
        }
    }
}

}  // namespace
}  // namespace morvane::engine
