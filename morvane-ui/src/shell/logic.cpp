/*
 * Turns raw numbers, text keys and paths into ticks, typed values, sizes, folders and window
 * geometry for the shell. The free functions keep no state between calls, and for input they
 * cannot use they mostly clamp, return a fallback or return an empty optional. Playback position
 * goes through playback_tick, which hands over to either the audio clock or the wall clock
 * conversion; both saturate to 32 bits. The export path is built on the folder that export_folder
 * chooses. Only PanelFolders remembers anything: picked records a folder per kind, and later calls
 * to start offer it again.
 */
#include "morvane/ui/shell/logic.hpp"

#include "morvane/playback/playback.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <charconv>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

namespace morvane::ui::shell {

namespace {

// The __extension__ marker keeps pedantic builds from warning about the non-standard 128-bit
// types.
__extension__ typedef __int128 Int128;
__extension__ typedef unsigned __int128 UInt128;

std::int32_t clamp_to_int32(Int128 value) {
    constexpr Int128 lo = std::numeric_limits<std::int32_t>::min();
    constexpr Int128 hi = std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(std::clamp(value, lo, hi));
}

}  // namespace

// Ticks are frames * rate_num / (sample_rate * rate_den), added to the start. For example, 48000
// frames at 48000 Hz and a rate of 30000/1001 give 29.97, so 29 ticks past start_tick.
std::int32_t audio_clock_tick(std::int64_t start_tick, std::uint64_t frames, std::uint32_t sample_rate,
                              std::int32_t rate_num, std::int32_t rate_den) {
    // Besides avoiding a zero divisor, this makes the unsigned casts below valid, since a negative
    // rate would become a huge number.
    if (rate_num < 1 || rate_den < 1 || sample_rate == 0) return clamp_to_int32(start_tick);
    // Multiplying before the single division loses less than one tick in total, however long
    // playback has run.
    const UInt128 advanced = (UInt128{frames} * static_cast<std::uint32_t>(rate_num)) /
                             (UInt128{sample_rate} * static_cast<std::uint32_t>(rate_den));
    // The quotient is below 2^96, so the signed sum cannot overflow.
    const Int128 sum = Int128{start_tick} + static_cast<Int128>(advanced);
    const Int128 saturated = std::min<Int128>(sum, std::numeric_limits<std::int64_t>::max());
    return clamp_to_int32(saturated);
}

// Elapsed time scaled by rate and speed: 500 ms at 30/1 and speed 2/1 is 500 * 30 * 2 / 1000 = 30
// ticks. A negative speed_num is accepted and counts back from start_tick, while a negative
// speed_den returns start_tick unchanged.
std::int32_t wall_clock_tick(std::int32_t start_tick, std::int32_t start_ms, std::int32_t now_ms, std::int32_t rate_num,
                             std::int32_t rate_den, std::int32_t speed_num, std::int32_t speed_den) {
    if (rate_num < 1 || rate_den < 1 || speed_num == 0 || speed_den < 1) return start_tick;
    // Widening before the subtraction keeps it from overflowing 32 bits; a now_ms earlier than
    // start_ms counts as no time passed.
    const std::int64_t elapsed_ms = std::max<std::int64_t>(std::int64_t{now_ms} - start_ms, 0);
    const Int128 numerator = Int128{elapsed_ms} * rate_num * speed_num;
    const Int128 denominator = Int128{rate_den} * speed_den * 1000;
    // The division truncates towards zero, so a partial tick is dropped in both directions: 50 ms
    // at 30/1 and speed -1/1 is -1.5, which moves back one tick.
    return clamp_to_int32(Int128{start_tick} + numerator / denominator);
}

std::int32_t playback_tick(const playback::PlaybackShared* audio, std::uint32_t sample_rate, std::int64_t audio_now_ns,
                           std::int32_t start_tick, std::int32_t start_ms, std::int32_t now_ms, std::int32_t rate_num,
                           std::int32_t rate_den, std::int32_t speed_num, std::int32_t speed_den) {
    // The speed is compared literally, so 2/2 takes the wall clock although it equals normal
    // speed.
    if (audio != nullptr && sample_rate != 0 && speed_num == 1 && speed_den == 1) {
        const std::int64_t audio_start = audio->start_tick.load(std::memory_order_acquire);
        // Until the playback's sound reaches the device, the moment it
        // started from is what is heard.
        const std::optional<double> heard = playback::heard_frames(*audio, sample_rate, audio_now_ns);
        // The lower bound of zero matters because converting a negative double to an unsigned
        // integer is undefined.
        const auto frames = static_cast<std::uint64_t>(std::floor(std::max(heard.value_or(0.0), 0.0)));
        return audio_clock_tick(audio_start, frames, sample_rate, rate_num, rate_den);
    }
    return wall_clock_tick(start_tick, start_ms, now_ms, rate_num, rate_den, speed_num, speed_den);
}

std::uint8_t opacity_to_alpha(float opacity) {
    // std::clamp lets NaN through, and converting NaN to an integer is undefined, so it is caught
    // first and becomes fully transparent.
    if (std::isnan(opacity)) return 0;
    // Rounds to nearest rather than truncating: 0.5 gives 127.5, which becomes 128.
    const double scaled = std::round(static_cast<double>(std::clamp(opacity, 0.0f, 1.0f)) * 255.0);
    return static_cast<std::uint8_t>(std::min(scaled, 255.0));
}

models::Easing easing_from_code(std::int32_t code) {
    using Kind = models::Easing::Kind;
    models::Easing easing;
    switch (code) {
        case 1: easing.kind = Kind::EaseIn; break;
        case 2: easing.kind = Kind::EaseOut; break;
        case 3: easing.kind = Kind::EaseInOut; break;
        case 4: easing.kind = Kind::Bezier; break;
        // An unknown code falls back to linear instead of failing.
        default: easing.kind = Kind::Linear; break;
    }
    // The points are zeroed for Bezier too, since the code carries no control points; a caller
    // that wants a curve has to fill them in.
    easing.points = {0.0f, 0.0f, 0.0f, 0.0f};
    return easing;
}

// Only position and anchor use b; for the scalar parameters it is ignored. An unknown key gives
// nullopt.
std::optional<std::pair<models::ClipParam, models::ParamValue>> clip_param_value(std::string_view key, float a,
                                                                                 float b) {
    using models::ClipParam;
    using models::ParamValue;
    if (key == "position") return std::pair{ClipParam::Position, ParamValue::vec2(a, b)};
    if (key == "anchor") return std::pair{ClipParam::AnchorPoint, ParamValue::vec2(a, b)};
    if (key == "scale") return std::pair{ClipParam::Scale, ParamValue::scalar(a)};
    if (key == "rotation") return std::pair{ClipParam::Rotation, ParamValue::scalar(a)};
    if (key == "opacity") return std::pair{ClipParam::Opacity, ParamValue::scalar(a)};
    if (key == "volume") return std::pair{ClipParam::Volume, ParamValue::scalar(a)};
    return std::nullopt;
}

std::optional<models::Generator> generator_from_key(std::string_view key) {
    using models::Generator;
    if (key == "text") return Generator(Generator::Text{"Title", models::TextStyle{}});
    if (key == "solid") return Generator(Generator::SolidColor{models::Rgba{30, 30, 30, 255}});
    if (key == "rect" || key == "ellipse") {
        const auto shape = key == "rect" ? models::Shape::Rectangle : models::Shape::Ellipse;
        return Generator(Generator::Shape{shape, models::kOpaqueWhite, 200.0f, 200.0f});
    }
    return std::nullopt;
}

// Zero is a valid code, for "enabled", so callers must test the optional itself and not the number
// in it.
std::optional<std::uint8_t> track_flag_code(std::string_view key) {
    if (key == "enabled") return 0;
    if (key == "muted") return 1;
    if (key == "locked") return 2;
    if (key == "duck-source") return 3;
    return std::nullopt;
}

worker::msg::StartExport export_request(std::string output_path, std::int32_t height, std::int32_t fps,
                                        std::int32_t quality, worker::msg::ExistingExport existing) {
    worker::msg::StartExport request;
    request.existing = existing;
    request.output_path = std::move(output_path);
    // A height or fps of zero or less leaves the field as StartExport initialises it.
    if (height > 0) request.height = static_cast<std::uint32_t>(height);
    if (fps > 0) request.fps = static_cast<std::uint32_t>(fps);
    // Clamping comes before the cast, so an out-of-range quality cannot wrap around in eight bits:
    // 300 becomes 51, not 44.
    request.crf = static_cast<std::uint8_t>(std::clamp(quality, 0, 51));
    return request;
}

std::uint64_t saved_autosave_interval(std::int32_t interval_secs) {
    // The floor of 5 is applied while the value is still signed; a negative interval cast directly
    // would become an enormous one.
    return static_cast<std::uint64_t>(std::max(interval_secs, 5));
}

// 1.5 becomes 1536. Zero, negative and NaN budgets give 0, and so does a positive one that rounds
// to less than 1 MB.
std::uint64_t budget_mb_from_gb(float budget_gb) {
    if (std::isnan(budget_gb) || budget_gb <= 0.0f) return 0;
    return static_cast<std::uint64_t>(std::round(static_cast<double>(budget_gb) * 1024.0));
}

std::uint64_t engine_budget_bytes(std::uint64_t budget_mb) {
    constexpr std::uint64_t mb = 1'048'576;
    // The upper bound keeps the multiplication below from wrapping, and the lower one turns a
    // budget of 0 into one megabyte.
    const std::uint64_t clamped =
        std::clamp<std::uint64_t>(budget_mb, 1, std::numeric_limits<std::uint64_t>::max() / mb);
    return clamped * mb;
}

std::filesystem::path with_project_extension(const std::filesystem::path& chosen) {
    if (chosen.extension() == ".morvane") return chosen;
    std::filesystem::path result = chosen;
    // The extension is appended, not swapped in, so "cut.v2" becomes "cut.v2.morvane" and keeps
    // its dot. A path ending in a separator has no file name and gets "Untitled" inside that
    // folder.
    const std::string name = chosen.has_filename() ? chosen.filename().string() : std::string("Untitled");
    result.replace_filename(name + ".morvane");
    return result;
}

std::string proposed_project_file_name(std::string_view project_name) {
    return fmt::format("{}.morvane", project_name.empty() ? std::string_view("Untitled") : project_name);
}

// Adds up file sizes recursively as a best effort: a folder that cannot be opened counts as 0, and
// an entry whose status or size cannot be read is skipped.
std::uint64_t dir_size_bytes(const std::filesystem::path& dir) {
    std::error_code error;
    std::filesystem::directory_iterator it(dir, error);
    if (error) return 0;
    std::uint64_t total = 0;
    for (const std::filesystem::directory_iterator end; it != end; it.increment(error)) {
        if (error) break;
        std::error_code status_error;
        // symlink_status does not follow links, so a link to a folder is not descended into and a
        // link cycle cannot cause endless recursion.
        const auto status = it->symlink_status(status_error);
        if (status_error) continue;
        if (std::filesystem::is_directory(status)) {
            total += dir_size_bytes(it->path());
            continue;
        }
        std::error_code size_error;
        std::uint64_t size = 0;
        if (std::filesystem::is_symlink(status)) {
            // A link counts with its own size: the length of its target text.
            const auto target = std::filesystem::read_symlink(it->path(), size_error);
            if (!size_error) size = target.native().size();
        } else {
            size = it->file_size(size_error);
        }
        if (!size_error) total += size;
    }
    return total;
}

std::string cache_size_text(std::uint64_t bytes) {
    const double value = static_cast<double>(bytes);
    if (bytes >= (1ull << 30)) return fmt::format("{:.1f} GB", value / static_cast<double>(1ull << 30));
    if (bytes >= (1ull << 20)) return fmt::format("{:.0f} MB", value / static_cast<double>(1ull << 20));
    if (bytes >= 1024) return fmt::format("{:.0f} KB", value / 1024.0);
    return fmt::format("{} B", bytes);
}

std::optional<std::uint64_t> parse_clip_id(std::string_view text) {
    // std::from_chars accepts no plus sign, so a single leading one is removed here; a second sign
    // is rejected below.
    if (text.starts_with('+')) text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || text.front() == '-') return std::nullopt;
    std::uint64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Rejects values beyond 64 bits, and also trailing characters: "12a" parses as 12 but stops
    // before the end.
    if (error != std::errc{} || end != text.data() + text.size()) return std::nullopt;
    return value;
}

std::filesystem::path default_cache_dir(const home::paths::UserDirs& dirs) {
    return home::paths::app_root(dirs.cache, dirs) / "cache";
}

std::filesystem::path export_folder(const std::optional<std::filesystem::path>& videos,
                                    const home::paths::UserDirs& dirs) {
    if (videos && !videos->empty()) return *videos;
    if (dirs.home && !dirs.home->empty()) return *dirs.home;
    std::error_code error;
    // The error is not reported; if no temporary folder can be determined, the result is an empty
    // path.
    return std::filesystem::temp_directory_path(error);
}

std::string default_export_path(const std::optional<std::filesystem::path>& videos, const home::paths::UserDirs& dirs) {
    return home::paths::free_export_path(export_folder(videos, dirs)).string();
}

double seconds_per_tick(std::int32_t rate_num, std::int32_t rate_den) {
    if (rate_num < 1) return 0.0;
    return static_cast<double>(rate_den) / static_cast<double>(rate_num);
}

PanelFolders::PanelFolders(std::optional<std::filesystem::path> home) : home_(std::move(home)) {}

// Tries the folder asked for, then the last one recorded for this kind, then home, and returns the
// first that is a directory right now. A remembered folder that has since been deleted is
// therefore passed over.
std::optional<std::filesystem::path> PanelFolders::start(std::string_view kind,
                                                         const std::optional<std::filesystem::path>& asked) const {
    const auto last = last_.find(kind);
    const std::optional<std::filesystem::path> candidates[] = {
        asked, last != last_.end() ? std::optional(last->second) : std::nullopt, home_};
    for (const std::optional<std::filesystem::path>& folder : candidates) {
        std::error_code error;
        if (folder && !folder->empty() && std::filesystem::is_directory(*folder, error)) return folder;
    }
    return std::nullopt;
}

void PanelFolders::picked(std::string_view kind, const std::filesystem::path& path) {
    // A folder picked with a trailing separator still names itself, not a
    // file in it.
    const std::filesystem::path named = path.has_filename() ? path : path.parent_path();
    // What is remembered is the folder containing the pick: both "/a/b" and "/a/b/" record "/a". A
    // bare name has no parent and leaves the earlier entry in place.
    const std::filesystem::path folder = named.parent_path();
    if (folder.empty()) return;
    last_.insert_or_assign(std::string(kind), folder);
}

WindowSize opening_window_size(WindowSize wanted, WindowSize available) {
    // An area without positive extent cannot limit anything, so the wanted size stands.
    if (available.width <= 0 || available.height <= 0) return wanted;
    return {std::min(wanted.width, available.width), std::min(wanted.height, available.height)};
}

// client and least exclude the frame, while available must hold the frame as well. An empty result
// means either that the area is unusable or that the window already fits, so nothing needs to
// move.
std::optional<WindowRect> framed_window_fit(WindowRect client, FrameMargins frame, WindowRect available,
                                            WindowSize least) {
    if (available.width <= 0 || available.height <= 0) return std::nullopt;
    const int frame_width = frame.left + frame.right;
    const int frame_height = frame.top + frame.bottom;
    WindowRect fitted = client;
    // The minimum is applied last and wins over the area, so the window can still end up larger
    // than the space available.
    fitted.width = std::max(std::min(client.width, available.width - frame_width), least.width);
    fitted.height = std::max(std::min(client.height, available.height - frame_height), least.height);
    // The frame's corner, moved in from the area's far edges first and then
    // from its near ones, so a window larger than the area keeps its title
    // bar on the screen.
    const auto place = [](int frame_start, int frame_extent, int area_start, int area_extent) {
        const int from_end = std::min(frame_start, area_start + area_extent - frame_extent);
        return std::max(from_end, area_start);
    };
    // Placement works on the outer frame, using the size already fitted, and then shifts back to
    // the client corner. With 8-pixel side margins, a 400-wide client at x 1800 in an area from 0
    // to 1920 has its frame moved from 1792 to 1504, so the client lands at 1512.
    fitted.x = place(client.x - frame.left, fitted.width + frame_width, available.x, available.width) + frame.left;
    fitted.y = place(client.y - frame.top, fitted.height + frame_height, available.y, available.height) + frame.top;
    if (fitted == client) return std::nullopt;
    return fitted;
}

}  // namespace morvane::ui::shell
