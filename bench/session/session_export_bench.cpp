// Run: session_export_bench [rounds]
//
// Export of the project a new user's first session makes (the scripted
// session of morvane-ui/tests/app/session_test.sh), built here from the same
// generated media with the same edits: a 4 s 320x240 video with sound, a 3 s
// tone and a still, on a 24 fps timeline; the video trimmed to 82 ticks,
// split at tick 50 with a cross-fade over the cut and a gaussian blur on its
// first half, the still moved to tick 153, a default title from tick 17;
// 273 frames in all. It is exported by our export loop (as the export job
// does, building its own GPU context, compositor and decoders) and by melt
// (MLT) rendering the same composition, both with libx264 preset medium,
// crf 18, yuv420p and AAC at 192 kb/s, 48000 Hz stereo. The sides run
// interleaved for several rounds (3 by default) and the medians are
// compared. Needs the ffmpeg and melt command lines and a Vulkan driver.

#include "morvane/cache/cache.hpp"
#include "morvane/engine/export.hpp"
#include "morvane/engine/import.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/models/project.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <expected>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <sched.h>
#include <unistd.h>

namespace fs = std::filesystem;
namespace models = morvane::models;
namespace engine = morvane::engine;
namespace cache = morvane::cache;
using Clock = std::chrono::steady_clock;

namespace {

const models::Rational kRate{24, 1};
// The session's ticks, as the program logged its drops and drags.
constexpr std::int64_t kVideoAt = 7;      // the video's and the tone's drop
constexpr std::int64_t kVideoTicks = 82;  // after the trim of its end
constexpr std::int64_t kSplitAt = 50;
constexpr std::int64_t kStillDropAt = 133;
constexpr std::int64_t kStillAt = 153;  // after the move
constexpr std::int64_t kTitleAt = 17;
constexpr std::int64_t kTitleTicks = 72;  // the text preset's 3 s

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

models::RationalTime tick(std::int64_t t) { return {t, kRate}; }

// The session's three files, made by the same ffmpeg commands.
bool make_media(const fs::path& dir) {
    const std::string ff = "ffmpeg -v error -nostdin -y ";
    return run(ff + "-f lavfi -i testsrc2=size=320x240:rate=25:duration=4 -f lavfi -i sine=frequency=440:duration=4 " +
               "-c:v libx264 -pix_fmt yuv420p -c:a aac -shortest " + quoted(dir / "clip.mp4")) &&
           run(ff + "-f lavfi -i sine=frequency=660:duration=3 " + quoted(dir / "tone.wav")) &&
           run(ff + "-f lavfi -i testsrc=size=320x240 -frames:v 1 " + quoted(dir / "still.png"));
}

template <typename T, typename E>
T must(std::expected<T, E> value, const char* what) {
    if (!value) {
        std::fprintf(stderr, "building the session's project failed at: %s\n", what);
        std::exit(1);
    }
    return std::move(*value);
}

void must(std::expected<void, models::ModelError> value, const char* what) {
    if (!value) {
        std::fprintf(stderr, "building the session's project failed at: %s\n", what);
        std::exit(1);
    }
}

// The session's edits, in its order, through the model's own operations.
// Each drop takes the media's whole length, as a library drop does.
models::Project session_project(const fs::path& media, const cache::FrameCache& cache) {
    models::Project project("session", kRate);
    const auto import = [&](const char* name) {
        return project.add_media(must(engine::import::import_media(media / name, cache), name));
    };
    const models::MediaId clip_media = import("clip.mp4");
    const models::MediaId tone_media = import("tone.wav");
    const models::MediaId still_media = import("still.png");
    const auto whole = [&](models::MediaId id) {
        const models::MediaSource* source = project.media(id);
        return models::TimeRange{{0, source->duration.rate}, source->duration};
    };
    const auto track = [&](models::TrackKind kind, const char* name) {
        return must(project.timeline.add_track(models::Track(models::TrackId::next(), kind, name)), name);
    };

    const models::TrackId v1 = track(models::TrackKind::Video, "V1");
    const models::ClipId video =
        must(models::add_clip(project, v1, clip_media, whole(clip_media), tick(kVideoAt)), "video");
    const models::TrackId v2 = track(models::TrackKind::Video, "V2");
    const models::ClipId still =
        must(models::add_clip(project, v2, still_media, whole(still_media), tick(kStillDropAt)), "still");
    const models::TrackId a1 = track(models::TrackKind::Audio, "A1");
    must(models::add_clip(project, a1, tone_media, whole(tone_media), tick(kVideoAt)), "tone");

    must(models::trim_clip(project, video, {tick(kVideoAt), tick(kVideoTicks)}), "trim");
    must(models::split_clip(project, video, tick(kSplitAt)), "split");
    must(models::move_clip(project, still, v2, tick(kStillAt)), "move");
    must(models::add_transition(project, video, "crossfade"), "cross-fade");
    must(models::add_effect(project, video, "gaussian_blur"), "blur");

    const models::TrackId t1 = track(models::TrackKind::Text, "T1");
    must(models::add_generated(project, t1, models::Generator(models::Generator::Text{"Title", models::TextStyle{}}),
                               {tick(kTitleAt), tick(kTitleTicks)}),
         "title");
    return project;
}

// melt's profile: the session's canvas, which follows its 320x240 footage.
bool write_profile(const fs::path& path) {
    std::ofstream out(path);
    out << "description=session 320x240 24p\nframe_rate_num=24\nframe_rate_den=1\nwidth=320\nheight=240\n"
           "progressive=1\nsample_aspect_num=1\nsample_aspect_den=1\ndisplay_aspect_num=4\ndisplay_aspect_den=3\n"
           "colorspace=601\n";
    return static_cast<bool>(out);
}

// The same composition for melt, track by track from the bottom: a black
// background for the whole length (our canvas is black under the clips, and
// melt's encoder drops the picture when the bottom track starts blank), the
// video in two parts (the first blurred, extended over the cut by the mix so
// the track ends on the same frame as ours), the still, the tone and the
// title, with the pictures composited and the sounds mixed.
std::string melt_command(const fs::path& media, const fs::path& profile, const fs::path& out, int threads,
                         const models::Project& project) {
    const auto n = [](std::int64_t value) { return std::to_string(value); };
    const std::int64_t mix = models::kNewTransitionTicks;
    const std::int64_t head = kSplitAt - kVideoAt;  // the first part's length
    const auto length = [&](const char* name) {
        for (const models::Track* track : project.timeline.tracks_ordered())
            for (const auto& [id, clip] : track->clips)
                if (const auto* source = clip.content.as_media())
                    if (project.media(source->media)->path.filename() == name) return clip.timeline.duration.value;
        return std::int64_t{0};
    };
    const std::string clip = quoted(media / "clip.mp4");
    const auto composite = [&](int track) {
        return " -transition composite a_track=0 b_track=" + n(track) + " always_active=1 geometry=0%/0%:100%x100%";
    };
    const auto mixed = [&](int track) {
        return " -transition mix a_track=0 b_track=" + n(track) + " always_active=1 sum=1";
    };
    return "melt -silent -profile " + quoted(profile) + " color:black out=" + n(project.timeline.duration().value - 1) +
           " -track -blank " + n(kVideoAt - 1) + " " + clip + " in=0 out=" + n(head + mix - 1) +
           " -attach avfilter.gblur av.sigma=4 " + clip + " in=" + n(head) + " out=" + n(kVideoTicks - 1) + " -mix " +
           n(mix) + " -mixer luma -mixer mix:-1 -track -blank " + n(kStillAt - 1) + " " + quoted(media / "still.png") +
           " out=" + n(length("still.png") - 1) + " -track -blank " + n(kVideoAt - 1) + " " +
           quoted(media / "tone.wav") + " out=" + n(length("tone.wav") - 1) + " -track -blank " + n(kTitleAt - 1) +
           " pango: text=Title out=" + n(kTitleTicks - 1) + composite(1) + mixed(1) + composite(2) + mixed(3) +
           composite(4) + " halign=centre valign=middle -consumer avformat:" + quoted(out) +
           " vcodec=libx264 preset=medium crf=18 pix_fmt=yuv420p acodec=aac ab=192k ar=48000 channels=2 real_time=-" +
           n(threads) + " >/dev/null 2>&1";
}

int frames_in(const fs::path& file) {
    const fs::path count = file.string() + ".frames";
    if (!run("ffprobe -v error -count_frames -select_streams v:0 -show_entries stream=nb_read_frames -of csv=p=0 " +
             quoted(file) + " >" + quoted(count)))
        return -1;
    std::ifstream in(count);
    int frames = -1;
    in >> frames;
    return frames;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    const fs::path dir = fs::temp_directory_path() / ("morvane_session_export_bench_" + std::to_string(::getpid()));
    const fs::path media = dir / "media";
    fs::create_directories(media);
    struct Cleanup {
        fs::path dir;
        ~Cleanup() {
            std::error_code ec;
            fs::remove_all(dir, ec);
        }
    } cleanup{dir};

    if (!make_media(media)) {
        std::fprintf(stderr, "could not generate the session's media with ffmpeg\n");
        return 1;
    }
    auto cache = cache::FrameCache::create(dir / "cache", 1ull << 30);
    if (!cache) {
        std::fprintf(stderr, "could not make a frame cache in %s\n", dir.c_str());
        return 1;
    }
    const models::Project project = session_project(media, *cache);
    const fs::path profile = dir / "session.profile";
    if (!write_profile(profile)) {
        std::fprintf(stderr, "could not write melt's profile\n");
        return 1;
    }

    // Both sides get one encoding thread per core this process may run on.
    cpu_set_t cpus;
    CPU_ZERO(&cpus);
    const int threads = sched_getaffinity(0, sizeof cpus, &cpus) == 0 ? std::max(1, CPU_COUNT(&cpus)) : 1;
    const fs::path ours_out = dir / "ours.mp4";
    const fs::path melt_out = dir / "melt.mp4";
    const std::string melt = melt_command(media, profile, melt_out, threads, project);

    engine::export_loop::ExportOptions options;
    options.crf = 18;
    std::vector<double> ours, theirs;
    std::uint64_t our_frames = 0;
    for (int round = 0; round < rounds; ++round) {
        // Alternate who goes first so a burst of outside load hits both.
        for (int k = 0; k < 2; ++k) {
            const auto start = Clock::now();
            if ((round + k) % 2 == 0) {
                auto stats = engine::export_loop::export_project_with(
                    project, ours_out.string(), engine::PixelPath::Gpu, options,
                    [](std::uint64_t, std::uint64_t) { return true; });
                if (!stats) {
                    std::fprintf(stderr, "export failed: %s\n", stats.error().message().c_str());
                    return 1;
                }
                our_frames = stats->frames;
                ours.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            } else {
                if (!run(melt)) {
                    std::fprintf(stderr, "melt failed: %s\n", melt.c_str());
                    return 1;
                }
                theirs.push_back(std::chrono::duration<double>(Clock::now() - start).count());
            }
        }
        std::printf("round %d: ours %.2f s, melt %.2f s\n", round + 1, ours.back(), theirs.back());
        std::fflush(stdout);
    }
    const int melt_frames = frames_in(melt_out);
    const double t_ours = median(ours);
    const double t_melt = median(theirs);
    std::printf(
        "\nthe session's project, 320x240 at 24 fps, x264 medium crf 18, AAC 192 kb/s, %d threads; "
        "medians over %d rounds\n",
        threads, rounds);
    std::printf("%-6s %8s %8s %8s\n", "", "frames", "s", "fps");
    std::printf("%-6s %8llu %8.2f %8.1f\n", "ours", static_cast<unsigned long long>(our_frames), t_ours,
                static_cast<double>(our_frames) / t_ours);
    std::printf("%-6s %8d %8.2f %8.1f\n", "melt", melt_frames, t_melt, melt_frames / t_melt);
    std::printf("ours/melt %.3f\n", t_ours / t_melt);
    return 0;
}
