// Run: preview_playback_bench [seconds]
//
// Playback of a 1920 x 1080, 30 fps two-track project in the program's own
// window under a virtual X display: a full-frame H.264 video on the lower
// track and a second one as a half-size picture-in-picture above it. The
// program opens the project, shows its first frame, waits for its window to
// settle (nothing drawn for 300 ms, as before anyone presses play), plays
// from the start for the given time (10 s by default) and prints the frames
// the worker delivered to the window in each second, how many of them the
// window uploaded (shown), the average rates, the frames the timeline stepped
// through without one (dropped), and how long after pressing play the first
// new frame was delivered, uploaded and on screen.
// Goal on this machine: 30 fps delivered with at most 1 % dropped.

#include "morvane/models/edit.hpp"
#include "morvane/models/project.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace fs = std::filesystem;
using namespace morvane;

namespace {

constexpr models::Rational kRate{30, 1};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

models::RationalTime at(std::int64_t t) { return models::RationalTime{t, kRate}; }

bool make_video(const fs::path& path, const std::string& source, int seconds) {
    return run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i " + source +
               "=size=1920x1080:rate=30:duration=" + std::to_string(seconds) +
               " -c:v libx264 -preset veryfast -crf 20 -g 30 -pix_fmt yuv420p -an '" + path.string() + "'");
}

}  // namespace

int main(int argc, char** argv) {
    const int seconds = argc > 1 ? std::max(std::atoi(argv[1]), 2) : 10;
    const int length = seconds + 3;  // the clips outlast the run
    const fs::path dir = fs::temp_directory_path() / ("morvane-preview-bench-" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path lower = dir / "lower_1080p30.mp4";
    const fs::path upper = dir / "upper_1080p30.mp4";
    std::printf("generating two %d s 1920x1080 H.264 videos in %s\n", length, dir.c_str());
    if (!make_video(lower, "testsrc2", length) || !make_video(upper, "smptehdbars", length)) {
        std::printf("ffmpeg failed\n");
        return 1;
    }

    models::Project project("preview playback bench", kRate);
    auto add_media = [&](const fs::path& path) {
        models::MediaSource source;
        source.id = models::MediaId::next();
        source.path = path;
        source.width = 1920;
        source.height = 1080;
        source.frame_rate = kRate;
        source.duration = at(30 * length);
        return project.add_media(source);
    };
    const models::MediaId lower_media = add_media(lower);
    const models::MediaId upper_media = add_media(upper);
    auto add_track = [&] {
        return *project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Video, "video"));
    };
    const auto lower_track = add_track();
    const auto upper_track = add_track();
    const auto base = models::add_clip(project, lower_track, lower_media, {at(0), at(30 * length)}, at(0));
    const auto pip = models::add_clip(project, upper_track, upper_media, {at(0), at(30 * length)}, at(0));
    if (!base || !pip) {
        std::printf("building the project failed\n");
        return 1;
    }
    models::ClipTransform corner;
    corner.scale = 0.5f;
    corner.position = {0.25f, 0.25f};
    (void)models::set_transform(project, *pip, corner, std::nullopt);
    const fs::path file = dir / "playback.morvane";
    if (!project.save_to_file(file)) {
        std::printf("saving the project failed\n");
        return 1;
    }

    // A fresh configuration and cache, so no earlier run's frames are reused.
    const fs::path home = dir / "home";
    fs::create_directories(home);
    std::printf("playing %d s in the window (1600x1000 under Xvfb)\n", seconds);
    std::fflush(stdout);
    const std::string command = "XDG_CONFIG_HOME='" + (home / "config").string() + "' XDG_CACHE_HOME='" +
                                (home / "cache").string() + "' XDG_DATA_HOME='" + (home / "data").string() +
                                "' xvfb-run -a -s '-screen 0 1920x1080x24' '" MORVANE_PROGRAM "' --project '" +
                                file.string() + "' --size 1600x1000 --playback-probe " + std::to_string(seconds);
    const bool played = run(command);
    fs::remove_all(dir);
    if (!played) {
        std::printf("the program failed\n");
        return 1;
    }
    return 0;
}
