// Run: export_bench [rounds] [ours | ours-legacy]
//
// Export throughput on a generated 1080p30 timeline: two 10 s clips with
// sound, a 1 s cross dissolve between them and a text title over both,
// exported three ways in the same run:
//  - our export loop (export_project_with, building its own GPU context,
//    compositor and decoders as the export job does);
//  - melt (MLT) rendering the same composition: the clips with a 1 s luma
//    dissolve, a pango title composited over them, audio mixed;
//  - a plain ffmpeg transcode of the same 20 s of sources (trim and concat,
//    no compositing): decode plus encode, the practical floor.
// All three use libx264 preset medium, crf 18, yuv420p and AAC at 192 kb/s,
// 48000 Hz stereo. The sides run interleaved for several rounds and the
// medians are compared, so load from other processes falls on all alike.
// Goals: ours at most 0.85x melt's time and at most 1.15x the transcode's.

#include "morvane/engine/export.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/transition.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
namespace models = morvane::models;
namespace export_loop = morvane::engine::export_loop;
using morvane::engine::PixelPath;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kClipFrames = 300;     // 10 s at 30/1
constexpr int kDissolveFrames = 30;  // 1 s
// The sources run 1 s past the clips, so melt's dissolve (which overlaps
// the clips) can still end on frame 600 like ours.
constexpr int kSourceSeconds = 11;
constexpr const char* kTitle = "Morvane export";

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool make_source(const fs::path& path, const std::string& video, int tone_hz) {
    if (fs::exists(path)) return true;
    return run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i '" + video +
               "=s=1920x1080:r=30:d=" + std::to_string(kSourceSeconds) +
               "' -f lavfi -i 'sine=f=" + std::to_string(tone_hz) + ":r=48000:d=" + std::to_string(kSourceSeconds) +
               "' -ac 2 -c:v libx264 -preset veryfast -crf 20 -g 60 -pix_fmt yuv420p -c:a aac -b:a 192k " +
               quoted(path));
}

models::Project composition(const fs::path& a, const fs::path& b) {
    models::Project project("export bench", models::Rational{30, 1});
    const models::Rational rate{30, 1};
    auto media = [&](const fs::path& path) {
        models::MediaSource source;
        source.id = models::MediaId::next();
        source.path = path;
        source.width = 1920;
        source.height = 1080;
        source.frame_rate = rate;
        source.duration = models::RationalTime{kSourceSeconds * 30, rate};
        source.has_audio = true;
        return project.add_media(source);
    };
    const auto media_a = media(a);
    const auto media_b = media(b);
    const auto video =
        *project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Video, "V1"));
    const auto text =
        *project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Text, "T1"));
    auto range = [&](std::int64_t start, std::int64_t length) {
        return models::TimeRange{models::RationalTime{start, rate}, models::RationalTime{length, rate}};
    };
    const auto left = *project.timeline.add_clip(
        video, models::Clip(models::ClipId::next(), models::ClipSource::media(media_a, range(0, kClipFrames)),
                            range(0, kClipFrames)));
    const auto right = *project.timeline.add_clip(
        video, models::Clip(models::ClipId::next(), models::ClipSource::media(media_b, range(0, kClipFrames)),
                            range(kClipFrames, kClipFrames)));
    project.timeline.track_mut(video)->transitions.push_back(
        models::Transition{left, right, "crossfade", kDissolveFrames});
    models::Generator title;
    title.value = models::Generator::Text{kTitle, models::TextStyle{}};
    models::Clip title_clip(models::ClipId::next(), models::ClipSource::generated(title), range(0, 2 * kClipFrames));
    title_clip.transform.position = models::PointParam(models::Vec2{0.0f, 0.3f});
    project.timeline.add_clip(text, title_clip);
    return project;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 3;
    // "ours" as the second argument runs only our export, for profiling;
    // "ours-legacy" does the same on the engine's legacy CPU pixel path
    // (RGBA composite, YUV conversion on the CPU).
    const std::string only = argc > 2 ? argv[2] : "";
    const PixelPath pixel_path = only == "ours-legacy" ? PixelPath::LegacyCpu : PixelPath::Gpu;
    const bool ours_only = only == "ours" || pixel_path == PixelPath::LegacyCpu;
    const fs::path dir = fs::temp_directory_path() / ("morvane_export_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    const fs::path a = dir / "a.mp4";
    const fs::path b = dir / "b.mp4";
    std::printf("generating 1080p30 sources in %s\n", dir.c_str());
    if (!make_source(a, "testsrc2", 440) || !make_source(b, "smptehdbars", 660)) {
        std::fprintf(stderr, "could not generate the sources with ffmpeg\n");
        return 1;
    }
    const models::Project project = composition(a, b);
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());

    const fs::path ours_out = dir / "ours.mp4";
    const fs::path melt_out = dir / "melt.mp4";
    const fs::path plain_out = dir / "plain.mp4";
    const std::string melt_cmd =
        "melt -silent -profile atsc_1080p_30 " + quoted(a) +
        " in=0 out=" + std::to_string(kClipFrames + kDissolveFrames - 1) + " " + quoted(b) +
        " in=0 out=" + std::to_string(kClipFrames - 1) + " -mix " + std::to_string(kDissolveFrames) +
        " -mixer luma -mixer mix:-1 -track pango: text='" + kTitle +
        "' in=0 out=" + std::to_string(2 * kClipFrames - 1) +
        " -transition composite a_track=0 b_track=1 in=0 out=" + std::to_string(2 * kClipFrames - 1) +
        " geometry=0%/60%:100%x20% -consumer avformat:" + quoted(melt_out) +
        " vcodec=libx264 preset=medium crf=18 pix_fmt=yuv420p acodec=aac ab=192k ar=48000 channels=2 real_time=-" +
        std::to_string(threads) + " >/dev/null 2>&1";
    const std::string trim = "trim=end_frame=" + std::to_string(kClipFrames) + ",setpts=PTS-STARTPTS";
    const std::string atrim = "atrim=end=" + std::to_string(kClipFrames / 30) + ",asetpts=PTS-STARTPTS";
    const std::string plain_cmd =
        "ffmpeg -hide_banner -loglevel error -nostdin -y -i " + quoted(a) + " -i " + quoted(b) +
        " -filter_complex '[0:v]" + trim + "[v0];[0:a]" + atrim + "[a0];[1:v]" + trim + "[v1];[1:a]" + atrim +
        "[a1];[v0][a0][v1][a1]concat=n=2:v=1:a=1[v][a]' -map '[v]' -map '[a]' -c:v libx264 -preset medium -crf 18 "
        "-pix_fmt yuv420p -c:a aac -b:a 192k -ar 48000 -ac 2 " +
        quoted(plain_out);

    export_loop::ExportOptions options;
    options.crf = 18;
    std::vector<double> ours, melt, plain;
    for (int round = 0; round < rounds; ++round) {
        // Rotate who goes first so a burst of outside load hits each side.
        for (int k = 0; k < 3; ++k) {
            const int side = (round + k) % 3;
            if (ours_only && side != 0) continue;
            const auto start = Clock::now();
            if (side == 0) {
                auto stats = export_loop::export_project_with(project, ours_out.string(), pixel_path, options,
                                                              [](std::uint64_t, std::uint64_t) { return true; });
                if (!stats) {
                    std::fprintf(stderr, "export failed: %s\n", stats.error().message().c_str());
                    return 1;
                }
                ours.push_back(seconds_since(start));
            } else if (side == 1) {
                if (!run(melt_cmd)) {
                    std::fprintf(stderr, "melt failed: %s\n", melt_cmd.c_str());
                    return 1;
                }
                melt.push_back(seconds_since(start));
            } else {
                if (!run(plain_cmd)) {
                    std::fprintf(stderr, "ffmpeg failed: %s\n", plain_cmd.c_str());
                    return 1;
                }
                plain.push_back(seconds_since(start));
            }
        }
        if (ours_only) {
            std::printf("round %d: ours %.2f s\n", round + 1, ours.back());
            continue;
        }
        std::printf("round %d: ours %.2f s, melt %.2f s, plain transcode %.2f s\n", round + 1, ours.back(), melt.back(),
                    plain.back());
    }
    if (ours_only) {
        fs::remove_all(dir);
        return 0;
    }

    const double t_ours = median(ours);
    const double t_melt = median(melt);
    const double t_plain = median(plain);
    std::printf("\n1080p30, 600 frames, x264 medium crf 18, AAC 192 kb/s; medians over %d rounds\n", rounds);
    std::printf("  ours             %7.2f s\n", t_ours);
    std::printf("  melt             %7.2f s\n", t_melt);
    std::printf("  plain transcode  %7.2f s\n", t_plain);
    std::printf("  ours / melt      %7.3f  (goal <= 0.85) %s\n", t_ours / t_melt,
                t_ours / t_melt <= 0.85 ? "met" : "NOT met");
    std::printf("  ours / transcode %7.3f  (goal <= 1.15) %s\n", t_ours / t_plain,
                t_ours / t_plain <= 1.15 ? "met" : "NOT met");
    fs::remove_all(dir);
    return 0;
}
