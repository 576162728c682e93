#pragma once
// Edits computed from a clip's sound: ducking music under voice clips as
// volume keyframes, and a media clip's beats found in its source range.
// Every read and every analysis happens before the project is touched, so
// a failing decode leaves the project as it was.

#include "morvane/decoder/audio/ducking.hpp"
#include "morvane/engine/action/action.hpp"
#include "morvane/engine/action/outcome.hpp"
#include "morvane/models/ids.hpp"
#include "morvane/models/time.hpp"

#include <cstdint>
#include <expected>
#include <filesystem>
#include <span>
#include <vector>

namespace morvane::engine {

// Ducking runs its speech analysis at this rate, in 10 ms slots.
inline constexpr std::uint32_t kDuckAnalysisRate = 16000;
// Beat detection reads its audio at this rate.
inline constexpr std::uint32_t kBeatAnalysisRate = 22050;
// The most stereo frames asked of the reader in one read.
inline constexpr std::int64_t kAnalysisReadFrames = 16384;

// `ticks` at `rate` as whole sample frames at `sample_rate`: multiplied
// first and divided last in 128 bits, truncated toward zero and clamped to
// the signed 64-bit range. The rate must have both parts at least 1.
std::int64_t ticks_to_samples(std::int64_t ticks, const models::Rational& rate, std::uint32_t sample_rate);

// Up to `frames` frames of `path` from frame `start` at `sample_rate`, each
// stereo frame mixed to (left + right) * 0.5. Stops early where the stream
// ends. Opening, seeking or reading failures are the decoder's.
std::expected<std::vector<float>, EngineError> read_mono(const std::filesystem::path& path, std::uint32_t sample_rate,
                                                         std::int64_t start, std::int64_t frames);

struct Ducked {
    // Restores every music clip whose volume changed; an empty compound
    // when nothing was ducked.
    ActionPtr inverse;
    // Updated with the first music clip.
    EditChange change;
};

// Lowers the volume of each music clip while the voice clips carry speech
// above `params.threshold`: the gain falls toward 1 - amount with the
// attack time constant and recovers with the release one, and is written as
// a few linear volume keyframes multiplied into the volume the clip has.
// The music list is checked for emptiness before the voice list; a listed
// clip that is missing fails with UnknownClip. Voice clips without sound
// (generated content, media without audio, an empty or unreadable source
// rate) add nothing; music clips that never fall below a gain of 0.999 keep
// their volume and get no restore action.
std::expected<Ducked, EngineError> duck(EditCtx& ctx, std::span<const models::ClipId> voice,
                                        std::span<const models::ClipId> music,
                                        const decoder::audio::DuckParams& params);

// Analyses the media clip's source range and stores the beats it finds as
// source ticks, replacing the clip's list (an invalid source rate or an
// empty range stores an empty list). Refuses a missing clip, a generated
// clip, media missing from the pool and media without audio, in that order.
// The inverse restores the whole clip. Storing goes through commit_beats.
ActionResult detect_beats(EditCtx& ctx, models::ClipId clip);

}  // namespace morvane::engine
