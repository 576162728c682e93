/*
 * Builds matching jobs for comparing exports: each composition holds a project made through
 * Builder, a melt command for the same timeline and an ffmpeg transcode as a plain reference.
 * Sources::in only names the media files, and compositions() puts those paths into the projects
 * and commands without touching the disk. A caller can then narrow the list with pick(), and
 * generate_sources() searches the remaining commands for paths to decide which files to encode.
 * The media must therefore be generated before a command is run or a project exported. The frame
 * counts on the three sides are tied together, so a changed length has to be carried through all
 * of them.
 */
#include "compositions.hpp"

#include "morvane/models/transition.hpp"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <tuple>
#include <utility>

namespace fs = std::filesystem;

namespace morvane::bench {
namespace {

constexpr int kClipFrames = 300;       // the cross-fade's clips
constexpr int kThirdFrames = 200;      // the wipe and slide's clips
constexpr int kTransitionFrames = 30;  // 1 s
// Short sources run 1 s past their clips, so melt's mixes (which overlap the
// clips) can still end on frame 600 like ours.
constexpr int kShortSeconds = 11;
// 630 frames at 30 fps, so the 600 frames used end before the source does.
constexpr int kLongSeconds = 21;
constexpr const char* kTitle = "Morvane export";
// All times in Builder count frames at this rate, so 300 means 10 s.
const models::Rational kRate{30, 1};

bool make_source(const Source& source, const std::string& video, int tone_hz) {
    // An existing file is taken as it is, without a look at its contents. After changing the
    // encoding settings below, delete the old files or they will be used again.
    if (fs::exists(source.path)) return true;
    const std::string size = std::to_string(source.width) + "x" + std::to_string(source.height);
    const std::string seconds = std::to_string(source.seconds);
    // The size is appended to the generator's name, giving for example
    // testsrc2=s=1920x1080:r=30:d=11. Picture and sine tone get the same duration.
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
    // Integer scaling puts 0 at x = 0, 127 at x = 960 and 255 at x = 1919. The cast keeps the
    // byte's bits for values over 127, which is what the binary PGM format needs.
    for (int x = 0; x < 1920; ++x) row[x] = static_cast<char>(x * 255 / 1919);
    for (int y = 0; y < 1080; ++y) out.write(row.data(), static_cast<std::streamsize>(row.size()));
    return static_cast<bool>(out);
}

// Assembles one project step by step. The calls depend on each other's ids: media and tracks come
// first, then clips, then the transitions between them. At the end the project is moved out, after
// which the builder is spent.
struct Builder {
    models::Project project{"export bench", models::Rational{30, 1}};

    models::MediaId media(const Source& source) {
        models::MediaSource m;
        m.id = models::MediaId::next();
        m.path = source.path;
        m.width = source.width;
        m.height = source.height;
        m.frame_rate = kRate;
        // The length in frames, 330 for an 11 s source. It must agree with the 30 fps the file is
        // encoded at.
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
    // Start only places the clip on the timeline; the source is always read from its first frame.
    // A clip with start 300 and length 300 shows source frames 0 to 299 at timeline frames 300 to
    // 599. The result is taken as present, so pass only ranges the track accepts.
    models::ClipId clip(models::TrackId on, models::MediaId from, std::int64_t start, std::int64_t length) {
        return *project.timeline.add_clip(
            on, models::Clip(models::ClipId::next(), models::ClipSource::media(from, range(0, length)),
                             range(start, length)));
    }
    // Records the transition on the track by the ids of its two clips. Their ranges stay as they
    // are, side by side, unlike in melt, where the clips have to overlap.
    void transition(models::TrackId on, models::ClipId left, models::ClipId right, const char* kind) {
        project.timeline.track_mut(on)->transitions.push_back(models::Transition{left, right, kind, kTransitionFrames});
    }
    // The title gets a text track of its own and spans the whole timeline.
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
    // The number is the zero-based index of the track this opens, so it must equal the count of
    // tracks already in the command: 1 after a single video track, 2 for the picture-in-picture.
    // The out point is inclusive, hence 599 for 600 frames. The box covers rows 648 to 864 of
    // 1080.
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
        // Resetting the timestamps makes each segment start at zero, as concat expects. Video is
        // cut by frame count and audio by seconds, so 200 frames become an audio end of 6.666667.
        graph += "[" + n + ":v]trim=end_frame=" + std::to_string(frames) + ",setpts=PTS-STARTPTS,scale=1920:1080[v" +
                 n + "];[" + n + ":a]atrim=end=" + std::to_string(frames / 30.0) + ",asetpts=PTS-STARTPTS[a" + n + "];";
        // Concat takes its inputs segment by segment, video before audio, so the pads are
        // collected as [v0][a0][v1][a1] and put in front of it after the loop.
        pads += "[v" + n + "][a" + n + "]";
    }
    graph += pads + "concat=n=" + std::to_string(segments.size()) + ":v=1:a=1[v][a]";
    // The command ends with a space so that the output path can be appended directly.
    return "ffmpeg -hide_banner -loglevel error -nostdin -y" + inputs + " -filter_complex '" + graph +
           "' -map '[v]' -map '[a]' -c:v libx264 -preset medium -crf 18 -pix_fmt yuv420p -c:a aac -b:a 192k "
           "-ar 48000 -ac 2 ";
}

}  // namespace

bool run(const std::string& command) { return std::system(command.c_str()) == 0; }

// Single quotes keep spaces and shell characters in a path literal, as long as the path holds no
// single quote itself. generate_sources() looks for paths in this exact form, so the commands must
// be built with it too.
std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

Sources Sources::in(const fs::path& dir) {
    Sources s;
    s.a = {dir / "a.mp4", 1920, 1080, kShortSeconds};
    s.b = {dir / "b.mp4", 1920, 1080, kShortSeconds};
    s.c = {dir / "c.mp4", 1920, 1080, kShortSeconds};
    s.long_a = {dir / "long_a.mp4", 1920, 1080, kLongSeconds};
    s.long_b = {dir / "long_b.mp4", 1920, 1080, kLongSeconds};
    s.uhd = {dir / "uhd.mp4", 3840, 2160, kLongSeconds};
    s.wipe_map = dir / "wipe.pgm";
    return s;
}

std::vector<Composition> compositions(const Sources& s) {
    std::vector<Composition> list;
    const std::string profile = "melt -silent -profile atsc_1080p_30 ";
    // Melt's out points are inclusive, so 600 frames end at 599.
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
        // The project is moved into the list here, so the title and all other builder calls have
        // to come before. In the melt command the first clip runs 30 frames longer to feed the
        // mix: 330 + 300 - 30 = 600 frames, the length of our timeline.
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
        // The first two clips each run on for the transition that follows them. With two mixes the
        // total is 230 + 230 + 200 - 2 x 30 = 600.
        const std::string mixed = std::to_string(kThirdFrames + kTransitionFrames - 1);
        const std::string t = std::to_string(kTransitionFrames);
        // The slide's geometry starts a full width to the right at frame 0 and reaches the left
        // edge at -1, the last frame. Each mix also carries a mix:-1 mixer for the sound.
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
        // This reference into the timeline is last used before title() adds another track and clip
        // to it.
        auto& transform = b.project.timeline.clip_mut(pip)->transform;
        transform.scale = models::ScalarParam(0.4f);
        transform.position = models::PointParam(models::Vec2{0.25f, 0.25f});
        b.title();
        // Melt's box runs from 55 % to 95 % on both axes, so its centre lies at 75 %, matching an
        // offset of 0.25 from the middle. The mix transition with sum=1 adds the sound of both
        // tracks. The plain transcode reads only the bottom clip.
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
        // No transform is set on the clip, and melt gets no scaling filter either. The plain
        // transcode scales explicitly in its filter graph.
        list.push_back({"uhd", "a 4K source at 1080p", std::move(b.project),
                        profile + quoted(s.uhd.path) + " in=0 out=" + last, plain_transcode({{s.uhd.path, kFrames}})});
    }
    return list;
}

bool pick(std::vector<Composition>& all, const std::vector<std::string>& picked) {
    if (!picked.empty()) {
        // Names that match nothing are ignored as long as one does: pip together with an unknown
        // name keeps pip. The survivors stay in their original order, not in the order of picked.
        std::erase_if(
            all, [&](const Composition& c) { return std::find(picked.begin(), picked.end(), c.name) == picked.end(); });
    }
    if (all.empty()) {
        std::fprintf(stderr, "no composition of that name: crossfade, wipe_slide, pip, blur, uhd\n");
        return false;
    }
    return true;
}

bool generate_sources(const Sources& s, const std::vector<Composition>& used) {
    const auto uses = [&](const Source& source) {
        return std::any_of(used.begin(), used.end(), [&](const Composition& c) {
            // Both commands have to be searched, since the picture-in-picture's second source
            // appears only in the melt one. The opening quote and full path keep a.mp4 from
            // matching inside long_a.mp4.
            return c.plain.find(quoted(source.path)) != std::string::npos ||
                   c.melt.find(quoted(source.path)) != std::string::npos;
        });
    };
    const std::vector<std::tuple<const Source*, const char*, int>> wanted{
        {&s.a, "testsrc2", 440},      {&s.b, "smptehdbars", 660},      {&s.c, "testsrc", 550},
        {&s.long_a, "testsrc2", 440}, {&s.long_b, "smptehdbars", 660}, {&s.uhd, "testsrc2", 330}};
    for (const auto& [source, video, tone] : wanted) {
        // Sources no chosen composition uses are skipped, so a run of only the blur doesn't encode
        // the 4K file. The first failure stops the rest.
        if (uses(*source) && !make_source(*source, video, tone)) {
            std::fprintf(stderr, "could not generate %s with ffmpeg\n", source->path.c_str());
            return false;
        }
    }
    // Unlike the videos, the map is written anew on each call, whichever compositions were picked.
    if (!make_wipe_map(s.wipe_map)) {
        std::fprintf(stderr, "could not write the wipe map\n");
        return false;
    }
    return true;
}

}  // namespace morvane::bench
