// Run: denoise_export_bench [rounds] [sound] [OLD_BENCH]
//
// The export's speed with noise reduction: a 60 s 640x360 30 fps video whose
// sound is pink noise, on the timeline as six denoised parts of 10 s each (a
// clip split five times; every part after the first starts inside its file).
// Two figures a round: the export's sound alone (the export mixer over the
// whole timeline in blocks of 1024 frames, as the export loop asks for it)
// and the whole export (export_project_with: libx264 medium, CRF 18, AAC);
// with `sound`, only the first, so many rounds take little time.
// Given the same benchmark built from another version (OLD_BENCH), it runs
// that one on the same source in the same rounds, the two taking turns to
// go first, and prints the medians of both and the ratio of this build's to
// the other's. `--once SOURCE [sound]` runs one round of this build on SOURCE
// and prints its two figures in seconds on one line (what the other build is
// asked for; 0 for an export left out).

#include "morvane/engine/export.hpp"
#include "morvane/engine/export_mixer.hpp"
#include "morvane/models/project.hpp"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include <unistd.h>

namespace fs = std::filesystem;
namespace models = morvane::models;
namespace export_audio = morvane::engine::export_audio;
namespace export_loop = morvane::engine::export_loop;
using Clock = std::chrono::steady_clock;

namespace {

constexpr models::Rational kRate{30, 1};
constexpr std::int64_t kSeconds = 60;
constexpr std::int64_t kParts = 6;

double seconds_since(Clock::time_point start) { return std::chrono::duration<double>(Clock::now() - start).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    const std::size_t mid = values.size() / 2;
    return values.size() % 2 == 1 ? values[mid] : (values[mid - 1] + values[mid]) / 2;
}

std::string quoted(const fs::path& path) { return "'" + path.string() + "'"; }

bool make_source(const fs::path& path) {
    const std::string seconds = std::to_string(kSeconds);
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc2=s=640x360:r=30:d=" + seconds +
        " -f lavfi -i anoisesrc=color=pink:amplitude=0.3:sample_rate=48000:seed=3:d=" + seconds +
        " -c:v libx264 -preset ultrafast -pix_fmt yuv420p -g 30 -c:a aac -b:a 192k " + "-ac 2 -shortest " +
        quoted(path);
    return std::system(command.c_str()) == 0;
}

models::Project denoised_parts(const fs::path& source) {
    models::Project project{"denoise export bench", kRate};
    models::MediaSource media;
    media.id = models::MediaId::next();
    media.path = source;
    media.width = 640;
    media.height = 360;
    media.frame_rate = kRate;
    media.duration = models::RationalTime{kSeconds * kRate.num, kRate};
    media.has_audio = true;
    const models::MediaId media_id = project.add_media(media);
    const models::TrackId track =
        *project.timeline.add_track(models::Track(models::TrackId::next(), models::TrackKind::Video, "V1"));
    const std::int64_t part = kSeconds * kRate.num / kParts;
    const auto range = [](std::int64_t start, std::int64_t length) {
        return models::TimeRange{models::RationalTime{start, kRate}, models::RationalTime{length, kRate}};
    };
    for (std::int64_t k = 0; k < kParts; ++k) {
        models::Clip clip(models::ClipId::next(), models::ClipSource::media(media_id, range(k * part, part)),
                          range(k * part, part));
        clip.denoise = true;
        (void)project.timeline.add_clip(track, std::move(clip));
    }
    return project;
}

struct Figures {
    double audio_s = 0;
    double export_s = 0;
};

std::optional<Figures> measure(const fs::path& source, const fs::path& out, bool sound_only) {
    const models::Project project = denoised_parts(source);
    Figures figures;
    auto start = Clock::now();
    auto mixer = export_audio::ExportAudioMixer::for_project(project);
    if (!mixer) return std::nullopt;
    std::array<float, 2 * 1024> block{};
    const std::int64_t total = kSeconds * export_audio::kExportSampleRate;
    for (std::int64_t from = 0; from < total; from += 1024) {
        if (auto mixed = mixer->mix_into(from, block); !mixed) {
            std::fprintf(stderr, "mix failed: %s\n", mixed.error().message().c_str());
            return std::nullopt;
        }
    }
    figures.audio_s = seconds_since(start);
    if (sound_only) return figures;

    export_loop::ExportOptions options;
    options.crf = 18;
    options.height = 360;
    start = Clock::now();
    auto stats = export_loop::export_project_with(project, out.string(), morvane::engine::PixelPath::Gpu, options,
                                                  [](std::uint64_t, std::uint64_t) { return true; });
    if (!stats) {
        std::fprintf(stderr, "export failed: %s\n", stats.error().message().c_str());
        return std::nullopt;
    }
    figures.export_s = seconds_since(start);
    return figures;
}

// One round of the other build, read from its --once line.
std::optional<Figures> measure_other(const fs::path& other, const fs::path& source, bool sound_only) {
    const std::string command = quoted(other) + " --once " + quoted(source) + (sound_only ? " sound" : "");
    FILE* pipe = ::popen(command.c_str(), "r");
    if (pipe == nullptr) return std::nullopt;
    Figures figures;
    const int read = std::fscanf(pipe, "%lf %lf", &figures.audio_s, &figures.export_s);
    const int status = ::pclose(pipe);
    if (read != 2 || status != 0) return std::nullopt;
    return figures;
}

}  // namespace

int main(int argc, char** argv) {
    const fs::path dir = fs::temp_directory_path() / ("morvane_denoise_bench_" + std::to_string(::getpid()));
    fs::create_directories(dir);
    if ((argc == 3 || argc == 4) && std::string(argv[1]) == "--once") {
        auto figures = measure(argv[2], dir / "once.mp4", argc == 4 && std::string(argv[3]) == "sound");
        fs::remove_all(dir);
        if (!figures) return 1;
        std::printf("%.4f %.4f\n", figures->audio_s, figures->export_s);
        return 0;
    }
    int rounds = 3;
    std::optional<fs::path> other;
    bool sound_only = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (!arg.empty() && arg.find_first_not_of("0123456789") == std::string::npos) {
            rounds = std::max(1, std::atoi(arg.c_str()));
        } else if (arg == "sound") {
            sound_only = true;
        } else {
            other = fs::absolute(arg);
        }
    }
    const fs::path source = dir / "noise.mp4";
    std::printf("generating %s\n", source.c_str());
    if (!make_source(source)) return 1;

    std::vector<double> audio, exported, other_audio, other_exported;
    for (int round = 0; round < rounds; ++round) {
        for (int k = 0; k < (other ? 2 : 1); ++k) {
            const bool ours = (round + k) % 2 == 0 || !other;
            const auto figures =
                ours ? measure(source, dir / "out.mp4", sound_only) : measure_other(*other, source, sound_only);
            if (!figures) {
                std::fprintf(stderr, "%s build failed\n", ours ? "this" : "the other");
                return 1;
            }
            (ours ? audio : other_audio).push_back(figures->audio_s);
            (ours ? exported : other_exported).push_back(figures->export_s);
            std::printf("round %d %-5s sound %.3f s, export %.2f s\n", round + 1, ours ? "this" : "other",
                        figures->audio_s, figures->export_s);
            std::fflush(stdout);
        }
    }
    std::printf("\n%lld s at 640x360, %lld denoised parts; medians over %d rounds\n", static_cast<long long>(kSeconds),
                static_cast<long long>(kParts), rounds);
    const auto row = [&](const char* name, double sound, double exported) {
        if (sound_only) {
            std::printf("%-6s %10.3f\n", name, sound);
        } else {
            std::printf("%-6s %10.3f %10.3f\n", name, sound, exported);
        }
    };
    std::printf("%-6s %10s %10s\n", "", "sound s", sound_only ? "" : "export s");
    row("this", median(audio), median(exported));
    if (other) {
        row("other", median(other_audio), median(other_exported));
        row("ratio", median(audio) / median(other_audio), sound_only ? 0.0 : median(exported) / median(other_exported));
    }
    fs::remove_all(dir);
    return 0;
}
