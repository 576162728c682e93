#pragma once
// The decisions with numbers in them that the shell's handlers take before
// they hand a request on: playback clock, clamps of dialog values, key
// tables, the save-as name rule and the cache size text. Free of Qt, so each
// is checked by a table of cases.

#include "morvane/home/paths.hpp"
#include "morvane/models/clip.hpp"
#include "morvane/models/generator.hpp"
#include "morvane/models/param.hpp"
#include "morvane/worker/messages.hpp"

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>

namespace morvane::playback {
struct PlaybackShared;
}

namespace morvane::ui::shell {

// The ticks a play position has advanced, by the audio device's clock:
// start + frames * rate_num / (sample_rate * rate_den), exact in 128-bit
// arithmetic and saturated at the 64-bit range, then clamped to the 32-bit
// range the interface counts in. A rate or sample rate that cannot count
// answers the start tick.
std::int32_t audio_clock_tick(std::int64_t start_tick, std::uint64_t frames, std::uint32_t sample_rate,
                              std::int32_t rate_num, std::int32_t rate_den);

// The same by the interface's millisecond clock at a shuttle rate
// (speed_num / speed_den, negative backwards); time running backwards counts
// as none. A rate that cannot count answers start_tick unchanged.
std::int32_t wall_clock_tick(std::int32_t start_tick, std::int32_t start_ms, std::int32_t now_ms, std::int32_t rate_num,
                             std::int32_t rate_den, std::int32_t speed_num, std::int32_t speed_den);

// The playhead during playback: while a device plays at normal speed, the
// tick whose sound is heard at `audio_now_ns` (on playback::steady_now_ns),
// else the wall clock at now_ms.
std::int32_t playback_tick(const playback::PlaybackShared* audio, std::uint32_t sample_rate, std::int64_t audio_now_ns,
                           std::int32_t start_tick, std::int32_t start_ms, std::int32_t now_ms, std::int32_t rate_num,
                           std::int32_t rate_den, std::int32_t speed_num, std::int32_t speed_den);

// An opacity 0..1 as an 8-bit alpha, rounded half away from zero; out of
// range values are clamped and NaN is transparent.
std::uint8_t opacity_to_alpha(float opacity);

// 0 linear, 1 ease in, 2 ease out, 3 ease in and out, 4 the Bézier easing
// with zero control values; anything else linear.
models::Easing easing_from_code(std::int32_t code);

// "position" and "anchor" take the point (a, b); "scale", "rotation",
// "opacity" and "volume" the scalar a. Exact keys only.
std::optional<std::pair<models::ClipParam, models::ParamValue>> clip_param_value(std::string_view key, float a,
                                                                                 float b);

// The library's generated items: "text", "solid", "rect", "ellipse".
std::optional<models::Generator> generator_from_key(std::string_view key);

// "enabled" 0, "muted" 1, "locked" 2, "duck-source" 3.
std::optional<std::uint8_t> track_flag_code(std::string_view key);

// The export dialog's values: a height or frame rate of 0 or less keeps the
// canvas's or timeline's; quality is the constant rate factor, clamped to
// 0..51.
worker::msg::StartExport export_request(std::string output_path, std::int32_t height, std::int32_t fps,
                                        std::int32_t quality, worker::msg::ExistingExport existing);

// The settings dialog's numbers as the file stores them: an interval of at
// least 5 seconds, a budget in MB from GB (negative or NaN is 0).
std::uint64_t saved_autosave_interval(std::int32_t interval_secs);
std::uint64_t budget_mb_from_gb(float budget_gb);

// The engine's cache budget: at least 1 MB.
std::uint64_t engine_budget_bytes(std::uint64_t budget_mb);

// A chosen save path whose extension is not exactly ".morvane" gets one
// appended ("a.txt" becomes "a.txt.morvane"); no file name becomes
// "Untitled.morvane".
std::filesystem::path with_project_extension(const std::filesystem::path& chosen);

// "{name}.morvane", "Untitled.morvane" for an empty name.
std::string proposed_project_file_name(std::string_view project_name);

// Bytes of every non-directory entry below `dir`, links counted by their own
// size; what cannot be read counts as nothing.
std::uint64_t dir_size_bytes(const std::filesystem::path& dir);

// "1.5 GB", "2 MB", "1 KB", "1023 B".
std::string cache_size_text(std::uint64_t bytes);

// A selection row as a clip id: decimal, an optional leading "+".
std::optional<std::uint64_t> parse_clip_id(std::string_view text);

// Seconds per tick of a timeline rate (ticks per second num/den); 0 when it
// cannot count.
double seconds_per_tick(std::int32_t rate_num, std::int32_t rate_den);

// The default frame-cache directory: "cache" in the application's root of
// the per-user cache directory.
std::filesystem::path default_cache_dir(const home::paths::UserDirs& dirs);

// The folder an export is proposed in: the user's video directory when there
// is one, else the home directory, else the temporary directory.
std::filesystem::path export_folder(const std::optional<std::filesystem::path>& videos,
                                    const home::paths::UserDirs& dirs);

// home::paths::free_export_path in export_folder, as text.
std::string default_export_path(const std::optional<std::filesystem::path>& videos, const home::paths::UserDirs& dirs);

// Where the file panels start, remembered for the run as the desktop's own
// panels remember it. A panel starts in the folder its caller asks for (the
// export panel follows its output path), else in the folder a panel of the
// same kind last picked from, else in the home directory, taking the first
// of these that is an existing folder; with none, the panel keeps its own
// choice. Kinds are the caller's names: panels for the same kind of file
// share one folder, so Save As proposes where the last project was opened.
class PanelFolders {
public:
    explicit PanelFolders(std::optional<std::filesystem::path> home);

    std::optional<std::filesystem::path> start(std::string_view kind,
                                               const std::optional<std::filesystem::path>& asked) const;
    // A path picked in a panel of `kind`, a file or a folder: the next panel
    // of that kind starts in the folder it was picked from.
    void picked(std::string_view kind, const std::filesystem::path& path);

private:
    std::optional<std::filesystem::path> home_;
    std::map<std::string, std::filesystem::path, std::less<>> last_;
};

// A window size in logical pixels.
struct WindowSize {
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowSize&, const WindowSize&) = default;
};

// The size the editor's window first asks for: the one wanted, kept within
// the screen's available area (the screen less its panels), so that on a
// screen smaller than the default it opens whole instead of reaching past
// the bottom. An area that is not known (a side not positive) keeps the
// size wanted.
WindowSize opening_window_size(WindowSize wanted, WindowSize available);

// A rectangle on the screen in logical pixels.
struct WindowRect {
    int x = 0;
    int y = 0;
    int width = 0;
    int height = 0;

    friend bool operator==(const WindowRect&, const WindowRect&) = default;
};

// What a window manager's frame adds around the window's own area (its
// title bar on top, its borders).
struct FrameMargins {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
};

// The window's own area that puts its whole frame inside the available
// area, once the window manager has framed it: the area made smaller by what
// the frame takes, never below `least`, and moved in so the frame starts at
// or after the area's corner; nothing when the frame already lies inside or
// the area is not known. The opening size cannot count the title bar, which
// only exists once the window is shown.
std::optional<WindowRect> framed_window_fit(WindowRect client, FrameMargins frame, WindowRect available,
                                            WindowSize least);

}  // namespace morvane::ui::shell
