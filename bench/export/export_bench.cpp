// Run: export_bench [rounds] [ours | ours-legacy] [composition...]
//
// Export throughput on generated 1080p30 timelines of 600 frames with sound,
// each exported three ways in the same run:
//  - our export loop (export_project_with, building its own GPU context,
//    compositor and decoders as the export job does);
//  - melt (MLT) rendering the same composition;
//  - a plain ffmpeg transcode of the composition's bottom sources (trim and
//    concat, no compositing): decode plus encode, the practical floor.
// The compositions (name them on the command line to run only those):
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
// All sides use libx264 preset medium, crf 18, yuv420p and AAC at 192 kb/s,
// 48000 Hz stereo. The sides run interleaved for several rounds and the
// medians are compared, so load from other processes falls on all alike.
// Goals: ours at most 0.85x melt's time; without an effect, at most 1.15x
// the transcode's.

#include "morvane/engine/export.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/transition.hpp"

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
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

constexpr int kFrames = 600;           // 20 s at 30/1
constexpr int kClipFrames = 300;       // the cross-fade's clips
constexpr int kThirdFrames = 200;      // the wipe and slide's clips
constexpr int kTransitionFrames = 30;  // 1 s
// Short sources run 1 s past their clips, so melt's mixes (which overlap the
// clips) can still end on frame 600 like ours.
constexpr int kShortSeconds = 11;
constexpr int kLongSeconds = 21;
constexpr const char* kTitle = "Morvane export";
const models::Rational kRate{30, 1};

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

struct Source {
    fs::path path;
    std::uint32_t width = 1920;
    std::uint32_t height = 1080;
    int seconds = kShortSeconds;
};

bool make_source(const Source& source, const std::string& video, int tone_hz) {
    if (fs::exists(source.path)) return true;
    const std::string size = std::to_string(source.width) + "x" + std::to_string(source.height);
    const std::string seconds = std::to_string(source.seconds);
    return run("ffmpeg -hide_banner -loglevel error -nostdin -y -f lavfi -i '" + video + "=s=" + size +
               ":r=30:d=" + seconds + "' -f lavfi -i 'sine=f=" + std::to_string(tone_hz) + ":r=48000:d=" + seconds +
               "' -ac 2 -c:v libx264 -preset veryfast -crf 20 -g 60 -pix_fmt yuv420p -c:a aac -b:a 192k " +
               quoted(source.path));
}

// A horizontal gradient map for melt's luma wipe: black on the left edge,
// white on the right, so the incoming clip sweeps in from the left.
bool make_wipe_map(const fs::path& path) {
    std::ofstream out(path, std::ios::binary);
    out << "P5\n1920 1080\n255\n";
    std::string row(1920, '\0');
    for (int x = 0; x < 1920; ++x) row[x] = static_cast<char>(x * 255 / 1919);
    for (int y = 0; y < 1080; ++y) out.write(row.data(), static_cast<std::streamsize>(row.size()));
    return static_cast<bool>(out);
}

struct Builder {
    models::Project project{"export bench", models::Rational{30, 1}};

    models::MediaId media(const Source& source) {
        models::MediaSource m;
        m.id = models::MediaId::next();
        m.path = source.path;
        m.width = source.width;
        m.height = source.height;
        m.frame_rate = kRate;
        m.duration = models::RationalTime{source.seconds * 30, kRate};
        m.has_audio = true;
        return project.add_media(m);
    }
    models::TrackId track(models::TrackKind kind, const char* name) {
        return *project.timeline.add_track(models::Track(models::TrackId::next(), kind, name));
    }
    static models::TimeRange range(std::int64_t start, std::int64_t length) {
        return models::TimeRange{models::RationalTime{start, kRate}, models::RationalTime{length, kRate}};
    }
    models::ClipId clip(models::TrackId on, models::MediaId from, std::int64_t start, std::int64_t length) {
        return *project.timeline.add_clip(
            on, models::Clip(models::ClipId::next(), models::ClipSource::media(from, range(0, length)),
                             range(start, length)));
    }
    void transition(models::TrackId on, models::ClipId left, models::ClipId right, const char* kind) {
        project.timeline.track_mut(on)->transitions.push_back(models::Transition{left, right, kind, kTransitionFrames});
    }
    void title() {
        const auto text = track(models::TrackKind::Text, "T1");
        models::Generator title;
        title.value = models::Generator::Text{kTitle, models::TextStyle{}};
        models::Clip title_clip(models::ClipId::next(), models::ClipSource::generated(title), range(0, kFrames));
        title_clip.transform.position = models::PointParam(models::Vec2{0.0f, 0.3f});
        project.timeline.add_clip(text, title_clip);
    }
};

// melt's title: a pango producer composited over the lower part of track 0.
std::string melt_title(int title_track) {
    return std::string(" -track pango: text='") + kTitle + "' in=0 out=" + std::to_string(kFrames - 1) +
           " -transition composite a_track=0 b_track=" + std::to_string(title_track) +
           " in=0 out=" + std::to_string(kFrames - 1) + " geometry=0%/60%:100%x20%";
}

// The plain transcode's video and audio: each (source, frames) segment trimmed
// from its start, scaled to 1080p, then concatenated.
std::string plain_transcode(const std::vector<std::pair<fs::path, int>>& segments) {
    std::string inputs, graph, pads;
    for (std::size_t i = 0; i < segments.size(); ++i) {
        const auto& [path, frames] = segments[i];
        const std::string n = std::to_string(i);
        inputs += " -i " + quoted(path);
        graph += "[" + n + ":v]trim=end_frame=" + std::to_string(frames) + ",setpts=PTS-STARTPTS,scale=1920:1080[v" +
                 n + "];[" + n + ":a]atrim=end=" + std::to_string(frames / 30.0) + ",asetpts=PTS-STARTPTS[a" + n + "];";
        pads += "[v" + n + "][a" + n + "]";
    }
    graph += pads + "concat=n=" + std::to_string(segments.size()) + ":v=1:a=1[v][a]";
    return "ffmpeg -hide_banner -loglevel error -nostdin -y" + inputs + " -filter_complex '" + graph +
           "' -map '[v]' -map '[a]' -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k "
           "-ar 48000 -ac 2 ";
}

std::string melt_consumer(const fs::path& out, unsigned threads) {
    return " -consumer avformat:" + quoted(out) +
           " vcodec=libx264 preset=medium crf=18 pix_fmt=yuv420p acodec=aac ab=192k ar=48000 channels=2 real_time=-" +
           std::to_string(threads) + " >/dev/null 2>&1";
}

struct Composition {
    std::string name;
    std::string description;
    models::Project project;
    std::string melt;   // without the consumer
    std::string plain;  // without the output path
};

struct Sources {
    Source a, b, c, long_a, long_b, uhd;
    fs::path wipe_map;
};

std::vector<Composition> compositions(const Sources& s) {
    std::vector<Composition> list;
    const std::string profile = "melt -silent -profile atsc_1080p_30 ";
    const std::string last = std::to_string(kFrames - 1);
    {
        Builder b;
        const auto ma = b.media(s.a);
        const auto mb = b.media(s.b);
        const auto video = b.track(models::TrackKind::Video, "V1");
        const auto left = b.clip(video, ma, 0, kClipFrames);
        const auto right = b.clip(video, mb, kClipFrames, kClipFrames);
        b.transition(video, left, right, "crossfade");
        b.title();
        list.push_back({"crossfade", "two clips, cross-fade, title", std::move(b.project),
                        profile + quoted(s.a.path) +
                            " in=0 out=" + std::to_string(kClipFrames + kTransitionFrames - 1) + " " +
                            quoted(s.b.path) + " in=0 out=" + std::to_string(kClipFrames - 1) + " -mix " +
                            std::to_string(kTransitionFrames) + " -mixer luma -mixer mix:-1" + melt_title(1),
                        plain_transcode({{s.a.path, kClipFrames}, {s.b.path, kClipFrames}})});
    }
    {
        Builder b;
        const auto ma = b.media(s.a);
        const auto mb = b.media(s.b);
        const auto mc = b.media(s.c);
        const auto video = b.track(models::TrackKind::Video, "V1");
        const auto first = b.clip(video, ma, 0, kThirdFrames);
        const auto second = b.clip(video, mb, kThirdFrames, kThirdFrames);
        const auto third = b.clip(video, mc, 2 * kThirdFrames, kThirdFrames);
        b.transition(video, first, second, "wipe_left");
        b.transition(video, second, third, "slide");
        const std::string mixed = std::to_string(kThirdFrames + kTransitionFrames - 1);
        const std::string t = std::to_string(kTransitionFrames);
        list.push_back(
            {"wipe_slide", "three clips, a wipe and a slide", std::move(b.project),
             profile + quoted(s.a.path) + " in=0 out=" + mixed + " " + quoted(s.b.path) + " in=0 out=" + mixed +
                 " -mix " + t + " -mixer luma resource=" + quoted(s.wipe_map) + " -mixer mix:-1 " + quoted(s.c.path) +
                 " in=0 out=" + std::to_string(kThirdFrames - 1) + " -mix " + t +
                 " -mixer composite geometry='0=100%/0%:100%x100%;-1=0%/0%:100%x100%' -mixer mix:-1",
             plain_transcode({{s.a.path, kThirdFrames}, {s.b.path, kThirdFrames}, {s.c.path, kThirdFrames}})});
    }
    {
        Builder b;
        const auto ma = b.media(s.long_a);
        const auto mb = b.media(s.long_b);
        const auto base = b.track(models::TrackKind::Video, "V1");
        const auto over = b.track(models::TrackKind::Video, "V2");
        b.clip(base, ma, 0, kFrames);
        const auto pip = b.clip(over, mb, 0, kFrames);
        auto& transform = b.project.timeline.clip_mut(pip)->transform;
        transform.scale = models::ScalarParam(0.4f);
        transform.position = models::PointParam(models::Vec2{0.25f, 0.25f});
        b.title();
        list.push_back({"pip", "picture-in-picture at 40 %, title", std::move(b.project),
                        profile + quoted(s.long_a.path) + " in=0 out=" + last + " -track " + quoted(s.long_b.path) +
                            " in=0 out=" + last + melt_title(2) +
                            " -transition composite a_track=0 b_track=1 in=0 out=" + last +
                            " geometry=55%/55%:40%x40% -transition mix a_track=0 b_track=1 in=0 out=" + last +
                            " always_active=1 sum=1",
                        plain_transcode({{s.long_a.path, kFrames}})});
    }
    {
        Builder b;
        const auto ma = b.media(s.long_a);
        const auto video = b.track(models::TrackKind::Video, "V1");
        const auto clip = b.clip(video, ma, 0, kFrames);
        models::EffectParams params;
        params.emplace("radius", models::ScalarParam(4.0f));
        b.project.timeline.clip_mut(clip)->effects.emplace_back("gaussian_blur", std::move(params));
        list.push_back({"blur", "one clip, gaussian blur radius 4", std::move(b.project),
                        profile + quoted(s.long_a.path) + " in=0 out=" + last + " -attach avfilter.gblur av.sigma=4",
                        plain_transcode({{s.long_a.path, kFrames}})});
    }
    {
        Builder b;
        const auto mu = b.media(s.uhd);
        const auto video = b.track(models::TrackKind::Video, "V1");
        b.clip(video, mu, 0, kFrames);
        list.push_back({"uhd", "a 4K source at 1080p", std::move(b.project),
                        profile + quoted(s.uhd.path) + " in=0 out=" + last, plain_transcode({{s.uhd.path, kFrames}})});
    }
    return list;
}

}  // namespace

int main(int argc, char** argv) {
    int rounds = 3;
    // "ours" runs only our export, for profiling; "ours-legacy" does the same
    // on the engine's legacy CPU pixel path (RGBA composite, YUV conversion on
    // the CPU). Any other word picks a composition.
    std::string only;
    std::vector<std::string> picked;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && std::isdigit(static_cast<unsigned char>(arg[0]))) {
            rounds = std::max(1, std::atoi(arg.c_str()));
        } else if (arg == "ours" || arg == "ours-legacy") {
            only = arg;
        } else {
            picked.push_back(arg);
        }
    }
    const PixelPath pixel_path = only == "ours-legacy" ? PixelPath::LegacyCpu : PixelPath::Gpu;
    const bool ours_only = !only.empty();
    const fs::path dir = fs::temp_directory_path() / ("morvane_export_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    Sources s;
    s.a = {dir / "a.mp4"};
    s.b = {dir / "b.mp4"};
    s.c = {dir / "c.mp4"};
    s.long_a = {dir / "long_a.mp4", 1920, 1080, kLongSeconds};
    s.long_b = {dir / "long_b.mp4", 1920, 1080, kLongSeconds};
    s.uhd = {dir / "uhd.mp4", 3840, 2160, kLongSeconds};
    s.wipe_map = dir / "wipe.pgm";
    std::vector<Composition> all = compositions(s);
    if (!picked.empty()) {
        std::erase_if(
            all, [&](const Composition& c) { return std::find(picked.begin(), picked.end(), c.name) == picked.end(); });
    }
    if (all.empty()) {
        std::fprintf(stderr, "no composition of that name: crossfade, wipe_slide, pip, blur, uhd\n");
        return 1;
    }
    std::printf("generating the sources in %s\n", dir.c_str());
    const auto uses = [&](const Source& source) {
        return std::any_of(all.begin(), all.end(), [&](const Composition& c) {
            return c.plain.find(quoted(source.path)) != std::string::npos ||
                   c.melt.find(quoted(source.path)) != std::string::npos;
        });
    };
    const std::vector<std::tuple<const Source*, const char*, int>> wanted{
        {&s.a, "testsrc2", 440},      {&s.b, "smptehdbars", 660},      {&s.c, "testsrc", 550},
        {&s.long_a, "testsrc2", 440}, {&s.long_b, "smptehdbars", 660}, {&s.uhd, "testsrc2", 330}};
    for (const auto& [source, video, tone] : wanted) {
        if (uses(*source) && !make_source(*source, video, tone)) {
            std::fprintf(stderr, "could not generate %s with ffmpeg\n", source->path.c_str());
            return 1;
        }
    }
    if (!make_wipe_map(s.wipe_map)) {
        std::fprintf(stderr, "could not write the wipe map\n");
        return 1;
    }
    const unsigned threads = std::max(1u, std::thread::hardware_concurrency());
    const fs::path ours_out = dir / "ours.mp4";
    const fs::path melt_out = dir / "melt.mp4";
    const fs::path plain_out = dir / "plain.mp4";

    export_loop::ExportOptions options;
    options.crf = 18;
    struct Times {
        std::vector<double> ours, melt, plain;
    };
    std::vector<Times> times(all.size());
    for (int round = 0; round < rounds; ++round) {
        for (std::size_t c = 0; c < all.size(); ++c) {
            const Composition& composition = all[c];
            Times& t = times[c];
            const std::string melt_cmd = composition.melt + melt_consumer(melt_out, threads);
            const std::string plain_cmd = composition.plain + quoted(plain_out);
            // Rotate who goes first so a burst of outside load hits each side.
            for (int k = 0; k < 3; ++k) {
                const int side = (round + k) % 3;
                if (ours_only && side != 0) continue;
                const auto start = Clock::now();
                if (side == 0) {
                    auto stats =
                        export_loop::export_project_with(composition.project, ours_out.string(), pixel_path, options,
                                                         [](std::uint64_t, std::uint64_t) { return true; });
                    if (!stats) {
                        std::fprintf(stderr, "export failed: %s\n", stats.error().message().c_str());
                        return 1;
                    }
                    t.ours.push_back(seconds_since(start));
                } else if (side == 1) {
                    if (!run(melt_cmd)) {
                        std::fprintf(stderr, "melt failed: %s\n", melt_cmd.c_str());
                        return 1;
                    }
                    t.melt.push_back(seconds_since(start));
                } else {
                    if (!run(plain_cmd)) {
                        std::fprintf(stderr, "ffmpeg failed: %s\n", plain_cmd.c_str());
                        return 1;
                    }
                    t.plain.push_back(seconds_since(start));
                }
            }
            if (ours_only) {
                std::printf("round %d %-10s ours %.2f s\n", round + 1, composition.name.c_str(), t.ours.back());
            } else {
                std::printf("round %d %-10s ours %.2f s, melt %.2f s, plain transcode %.2f s\n", round + 1,
                            composition.name.c_str(), t.ours.back(), t.melt.back(), t.plain.back());
            }
            std::fflush(stdout);
        }
    }
    if (!ours_only) {
        std::printf("\n1080p30, %d frames, x264 medium crf 18, AAC 192 kb/s; medians over %d rounds\n", kFrames,
                    rounds);
        std::printf("%-10s %8s %8s %8s %12s %12s\n", "", "ours s", "melt s", "plain s", "ours/melt", "ours/plain");
        for (std::size_t c = 0; c < all.size(); ++c) {
            const double t_ours = median(times[c].ours);
            const double t_melt = median(times[c].melt);
            const double t_plain = median(times[c].plain);
            // Only compositions without an effect have the transcode as a goal.
            const bool plain_goal = all[c].name != "blur";
            const bool met = t_ours / t_melt <= 0.85 && (!plain_goal || t_ours / t_plain <= 1.15);
            std::printf("%-10s %8.2f %8.2f %8.2f %12.3f %12.3f  %s  (%s)\n", all[c].name.c_str(), t_ours, t_melt,
                        t_plain, t_ours / t_melt, t_ours / t_plain, met ? "met" : "NOT met",
                        all[c].description.c_str());
        }
        std::printf("goals: ours/melt <= 0.85; ours/plain <= 1.15 without an effect\n");
    }
    fs::remove_all(dir);
    return 0;
}
