#pragma once
// The records the interface shows: the rows the projection fills from the
// edit model after every change, and the few rows other workers hand to the
// interface. They carry display-ready values only (32-bit ticks, decimal id
// texts, labels), so no panel ever reads the edit model itself. Plain data
// free of Qt; the interface layer wraps them for its views.
//
// Ticks are 32-bit here: the projection clamps every 64-bit tick of the
// model into that range. Identifiers are the model ids' decimal numbers.

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace morvane::ui {

// ---------------------------------------------------------------- values

// Red, green, blue, alpha; not premultiplied.
struct Color {
    std::uint8_t red = 0;
    std::uint8_t green = 0;
    std::uint8_t blue = 0;
    std::uint8_t alpha = 0;

    friend bool operator==(const Color&, const Color&) = default;
};

// A picture shared between rows without copying its pixels: RGBA8, row-major,
// four bytes per pixel, width x height of them. The empty picture (no
// pixels) stands for one that has not arrived yet.
struct Image {
    std::uint32_t width = 0;
    std::uint32_t height = 0;
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;

    bool empty() const { return pixels == nullptr || pixels->empty(); }

    // Equal pictures have equal sizes and pixels, wherever they are held.
    friend bool operator==(const Image& a, const Image& b) {
        if (a.empty() || b.empty()) return a.empty() == b.empty();
        return a.width == b.width && a.height == b.height && (a.pixels == b.pixels || *a.pixels == *b.pixels);
    }
};

// The model's seven track kinds in the model's order.
enum class TrackKind : std::int32_t { Video, Audio, Text, Sticker, Effect, Filter, Adjustment };

// A tick count with its rate (num/den ticks per second).
struct RationalTime {
    std::int32_t den = 1;
    std::int32_t num = 0;
    std::int32_t value = 0;

    friend bool operator==(const RationalTime&, const RationalTime&) = default;
};

struct TimeRange {
    RationalTime duration;
    RationalTime start;

    friend bool operator==(const TimeRange&, const TimeRange&) = default;
};

// ---------------------------------------------------------------- clip parts

// One keyframe of one clip parameter.
struct ParamKeyframe {
    // The control points of a bezier easing; 0 for the other easings.
    float bezier_x1 = 0.0f;
    float bezier_x2 = 0.0f;
    float bezier_y1 = 0.0f;
    float bezier_y2 = 0.0f;
    // Easing of the segment that starts here: 0 linear, 1 ease in, 2 ease
    // out, 3 ease in and out, 4 bezier.
    std::int32_t easing = 0;
    // Timeline tick of the keyframe; for the speed curve its per-mille
    // position in the clip instead.
    std::int32_t tick = 0;
    float value = 0.0f;    // a scalar, or the x of a point
    float value_y = 0.0f;  // the y of a point; 0 for scalars

    friend bool operator==(const ParamKeyframe&, const ParamKeyframe&) = default;
};

struct EffectParamView {
    std::string label;
    float max = 0.0f;
    float min = 0.0f;
    std::string param;   // the parameter's id
    float value = 0.0f;  // at the clip's first tick

    friend bool operator==(const EffectParamView&, const EffectParamView&) = default;
};

struct EffectView {
    std::string id;                       // the effect's id as stored on the clip
    std::string name;                     // the display name, or the id of an unknown effect
    std::vector<EffectParamView> params;  // none for an unknown effect

    friend bool operator==(const EffectView&, const EffectView&) = default;
};

// The style of a text clip, and what the text inspector edits. Other clips
// carry the defaults below. Opacities are fractions (alpha / 255); the
// background, shadow and outline colours are opaque.
struct TextClipStyle {
    std::int32_t align_h = 1;  // 0 left, 1 centre, 2 right
    std::int32_t align_v = 1;  // 0 top, 1 middle, 2 bottom
    Color background_color{0, 0, 0, 255};
    bool background_enabled = false;
    float background_opacity = 1.0f;
    float background_radius = 0.0f;
    bool bold = false;
    std::int32_t text_case = 0;  // 0 normal, 1 upper, 2 lower, 3 title
    Color fill{255, 255, 255, 255};
    std::string font;  // empty: the renderer chooses
    bool italic = false;
    float letter_spacing = 0.0f;
    float line_spacing = 1.2f;
    float shadow_blur = 0.15f;
    Color shadow_color{0, 0, 0, 255};
    float shadow_distance = 5.0f;
    bool shadow_enabled = false;
    float shadow_opacity = 230.0f / 255.0f;
    float size = 90.0f;
    Color stroke_color{0, 0, 0, 255};
    bool stroke_enabled = false;
    float stroke_width = 6.0f;
    bool underline = false;
    bool wrap = true;

    friend bool operator==(const TextClipStyle&, const TextClipStyle&) = default;
};

// ---------------------------------------------------------------- rows

struct Clip {
    std::vector<std::int32_t> beats;  // timeline ticks
    // The kept region of the frame, in fractions of it.
    float crop_h = 0.0f;
    float crop_w = 0.0f;
    float crop_x = 0.0f;
    float crop_y = 0.0f;
    bool denoise = false;
    std::string duration_label;  // "12.5s", "4:05", "1:02:05"
    std::vector<EffectView> effects;
    // The fades in seconds from the clip's edges to where their ramps end
    // (fade-in) or begin (fade-out), and the gain each has at that edge:
    // above 0 where the ramp runs on past the clip (a part of a split).
    float fade_in = 0.0f;
    float fade_in_start_gain = 0.0f;
    float fade_out = 0.0f;
    float fade_out_end_gain = 0.0f;
    Color fill;  // of a solid colour or shape; all zero otherwise
    bool flip_h = false;
    bool flip_v = false;
    // "text", "solid", "rect", "ellipse"; empty for media and the other
    // generated kinds.
    std::string generator_kind;
    bool has_audio = false;
    bool has_speed_curve = false;
    bool has_volume_keyframes = false;
    // Ticks by which an edge can move outwards before the source runs out.
    std::int32_t head_room = 0;
    std::string id;
    std::vector<ParamKeyframe> kf_anchor;
    std::vector<ParamKeyframe> kf_opacity;
    std::vector<ParamKeyframe> kf_position;
    std::vector<ParamKeyframe> kf_rotation;
    std::vector<ParamKeyframe> kf_scale;
    std::vector<ParamKeyframe> kf_speed;
    std::vector<ParamKeyframe> kf_speed_whole;  // every keyframe of the curve of the clip's whole
    std::vector<ParamKeyframe> kf_volume;
    std::string link_id;  // empty when not linked
    std::int32_t media_height = 0;
    std::string media_id;  // empty for generated clips
    std::int32_t media_width = 0;
    std::string name;
    bool preserve_pitch = false;
    bool reversed = false;
    float shape_height = 0.0f;
    float shape_width = 0.0f;
    float source_start = 0.0f;  // seconds
    float speed = 1.0f;
    float speed_average = 1.0f;
    std::vector<float> speed_curve_points;  // 49 samples, or none without a curve
    std::string speed_label;                // "2x", "~1.4x", "2x R", "R"
    std::int32_t tail_room = 0;
    std::string text;
    TextClipStyle text_style;
    TimeRange timeline;
    RationalTime timeline_start;
    // The transform and the volume at the clip's first tick.
    float transform_anchor_x = 0.0f;
    float transform_anchor_y = 0.0f;
    float transform_opacity = 0.0f;
    float transform_position_x = 0.0f;
    float transform_position_y = 0.0f;
    float transform_rotation = 0.0f;
    float transform_scale = 0.0f;
    float volume = 0.0f;
    // The volume keyframes on the clip's box, its edges included, drawn as
    // dots; those a trim hid beyond its edges are left out.
    std::vector<ParamKeyframe> volume_dots;
    // The volume envelope as path text over a 1000 x 1000 box; empty for a
    // constant volume.
    std::string volume_path;

    friend bool operator==(const Clip&, const Clip&) = default;
};

// A transition drawn at the junction after its left clip.
struct TransitionView {
    std::int32_t cut = 0;  // the junction's tick
    std::int32_t duration = 0;
    std::string label;
    std::string left_clip_id;
    std::string transition_id;

    friend bool operator==(const TransitionView&, const TransitionView&) = default;
};

struct Track {
    std::vector<Clip> clips;
    Color color;
    bool duck_source = false;
    bool enabled = false;
    std::string id;
    TrackKind kind = TrackKind::Video;
    bool locked = false;
    bool muted = false;
    std::string name;
    std::vector<TransitionView> transitions;

    friend bool operator==(const Track&, const Track&) = default;
};

struct TimelineMarker {
    Color color;
    std::string id;
    std::string name;
    std::int32_t tick = 0;

    friend bool operator==(const TimelineMarker&, const TimelineMarker&) = default;
};

// One media source of the project's pool.
struct Media {
    std::int32_t duration = 0;   // timeline ticks
    std::string duration_label;  // "03:07", "1:02:05"
    bool has_audio = false;
    std::int32_t height = 0;
    std::string id;
    bool is_audio = false;  // sound without a picture
    bool is_image = false;
    bool missing = false;  // the file cannot be read
    std::string name;
    std::string path;
    Image thumbnail;
    std::int32_t usage_count = 0;  // media clips on all tracks that show it
    std::int32_t width = 0;

    friend bool operator==(const Media&, const Media&) = default;
};

// The timeline with its canvas.
struct Sequence {
    std::int32_t aspect = 0;  // 0 auto, 1 16:9, 2 9:16, 3 1:1, 4 4:5, 5 21:9
    // The canvas the Auto shape gives now, whatever the shape chosen.
    float auto_canvas_height = 0.0f;
    float auto_canvas_width = 0.0f;
    Color background;
    float canvas_height = 0.0f;
    float canvas_width = 0.0f;
    bool drop_frame = false;  // drop-frame timecode is never shown yet
    std::int32_t fps_den = 1;
    std::int32_t fps_num = 0;
    std::string id;
    std::vector<TimelineMarker> markers;
    std::string name;
    std::vector<Track> tracks;  // top track first

    friend bool operator==(const Sequence&, const Sequence&) = default;
};

// The whole project as the interface sees it.
struct Project {
    std::string id;
    // The media rows by ascending id, twice: late thumbnails are written into
    // `library` only, while `media` keeps the pictures it was built with.
    std::vector<Media> library;
    std::vector<Media> media;
    Sequence sequence;
    std::string title;

    friend bool operator==(const Project&, const Project&) = default;
};

// ---------------------------------------------------------------- other rows

// One entry of the recent-projects list.
struct RecentProject {
    std::string name;  // the file stem, "" when the path has none
    std::string path;

    friend bool operator==(const RecentProject&, const RecentProject&) = default;
};

// One filmstrip or waveform tile of a clip.
struct StripTile {
    Image image;  // empty until the strip worker delivers it
    float width = 0.0f;
    float x = 0.0f;  // from the clip's left edge; negative before the in-point

    friend bool operator==(const StripTile&, const StripTile&) = default;
};

}  // namespace morvane::ui
