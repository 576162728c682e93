#pragma once
// The benches' generated 1080p30 timelines of 600 frames with sound:
//  - crossfade: two 10 s clips, a 1 s cross dissolve, a title over both
//    (melt: luma dissolve, pango title composited);
//  - wipe_slide: three clips joined by a 1 s wipe and a 1 s slide (melt: a
//    luma wipe from a gradient map, a composite whose geometry slides in);
//  - pip: a 20 s clip with a second one at 40 % in the lower right corner
//    and a title (melt: composite geometry for both);
//  - blur: one 20 s clip with the gaussian blur at radius 4 (melt: the
//    avfilter gblur of sigma 4);
//  - uhd: a 3840 x 2160 source exported at 1920 x 1080 (melt: the 1080p
//    profile scales it).
// Each comes with the melt command that renders the same composition and a
// plain ffmpeg transcode of its bottom sources, both without their outputs.

#include "morvane/models/project.hpp"

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace morvane::bench {

inline constexpr int kFrames = 600;  // 20 s at 30/1

struct Source {
    std::filesystem::path path;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    int seconds = 11;
};

// Where the compositions' media go: every file lies in `dir`.
struct Sources {
    Source a, b, c, long_a, long_b, uhd;
    std::filesystem::path wipe_map;

    static Sources in(const std::filesystem::path& dir);
};

struct Composition {
    std::string name;
    std::string description;
    models::Project project;
    std::string melt;   // without the consumer
    std::string plain;  // without the output path
};

// All five, in the order above.
std::vector<Composition> compositions(const Sources& sources);

// Keeps the compositions named in `picked` (all of them when it is empty);
// false when none is left.
bool pick(std::vector<Composition>& all, const std::vector<std::string>& picked);

// Encodes the sources the compositions use (H.264 with a keyframe every 60
// frames, AAC) with the ffmpeg command line, keeping files that exist, and
// writes the wipe map; prints what failed and returns false on a failure.
bool generate_sources(const Sources& sources, const std::vector<Composition>& used);

// A command through the shell; true when it exits with 0.
bool run(const std::string& command);
std::string quoted(const std::filesystem::path& path);

}  // namespace morvane::bench
