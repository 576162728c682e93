// JSON writers of the project digest and the editor context. Members that
// only repeat a default are left out here, so the records above stay plain.

#include "morvane/ai/describe.hpp"

#include <nlohmann/json.hpp>

namespace morvane::ai::describe {

using nlohmann::json;

// The JSON library finds these to_json overloads by argument type, which is what makes the plain
// assignments and nested lists below work. The "content" key tells a reader which other members to
// expect.
void to_json(json& out, const ClipContent& content) {
    out = json::object();
    // A local struct cannot use the function's parameters, so it holds a reference to the output
    // object.
    struct Visitor {
        json& out;
        void operator()(const ClipContent::Media& c) const {
            out["content"] = "media";
            out["media"] = c.media;
            out["file"] = c.file;
            out["source_start_seconds"] = c.source_start_seconds;
            out["source_duration_seconds"] = c.source_duration_seconds;
        }
        void operator()(const ClipContent::Text& c) const {
            out["content"] = "text";
            out["text"] = c.text;
        }
        void operator()(const ClipContent::Solid& c) const {
            out["content"] = "solid";
            out["rgba"] = c.rgba;
        }
        void operator()(const ClipContent::Shape& c) const {
            out["content"] = "shape";
            out["shape"] = c.shape;
            out["rgba"] = c.rgba;
            out["width"] = c.width;
            out["height"] = c.height;
        }
        void operator()(const ClipContent::Other& c) const {
            out["content"] = "other";
            out["kind"] = c.kind;
        }
    };
    std::visit(Visitor{out}, content.value);
}

void to_json(json& out, const EffectSummary& effect) {
    out = json::object();
    out["effect"] = effect.effect;
    // An effect without listed parameters shows only its name, with no empty "params" member.
    if (!effect.params.empty()) {
        out["params"] = effect.params;
    }
}

// The content has to be assigned first: that assignment replaces the whole value, so any member
// written before it would be lost. A media clip thus carries "media", the id of its source, beside
// its own "id".
void to_json(json& out, const ClipSummary& clip) {
    // The content's members share the clip's object.
    out = clip.content;
    out["id"] = clip.id;
    out["start_seconds"] = clip.start_seconds;
    out["duration_seconds"] = clip.duration_seconds;
    out["start_frames"] = clip.start_frames;
    out["duration_frames"] = clip.duration_frames;
    if (clip.link) {
        out["link"] = *clip.link;
    }
    // The test is for presence and not for the number, here and in the optional values below, so a
    // volume of 0 is still written.
    if (clip.speed) {
        out["speed"] = *clip.speed;
    }
    // Flags of a clip appear only as true; a missing key means false.
    if (clip.reversed) {
        out["reversed"] = true;
    }
    if (clip.speed_ramp) {
        out["speed_ramp"] = true;
    }
    if (clip.pitch_follows_speed) {
        out["pitch_follows_speed"] = true;
    }
    if (clip.volume) {
        out["volume"] = *clip.volume;
    }
    if (clip.fade_in) {
        out["fade_in"] = *clip.fade_in;
    }
    if (clip.fade_out) {
        out["fade_out"] = *clip.fade_out;
    }
    if (clip.crop) {
        out["crop"] = *clip.crop;
    }
    if (clip.flip_h) {
        out["flip_h"] = true;
    }
    if (clip.flip_v) {
        out["flip_v"] = true;
    }
    if (!clip.effects.empty()) {
        out["effects"] = clip.effects;
    }
    if (clip.transition) {
        out["transition"] = *clip.transition;
    }
}

// Unlike the flags of a clip, those of a track are written even when false, and a track without
// clips gets an empty array.
void to_json(json& out, const TrackSummary& track) {
    out = json::object();
    out["id"] = track.id;
    out["kind"] = track.kind;
    out["name"] = track.name;
    out["enabled"] = track.enabled;
    out["muted"] = track.muted;
    out["locked"] = track.locked;
    out["clips"] = track.clips;
}

void to_json(json& out, const MarkerSummary& marker) {
    out = json::object();
    out["id"] = marker.id;
    out["at_seconds"] = marker.at_seconds;
    out["at_frames"] = marker.at_frames;
    // An unnamed marker has no "name" member instead of an empty string.
    if (!marker.name.empty()) {
        out["name"] = marker.name;
    }
    out["color"] = marker.color;
}

void to_json(json& out, const MediaSummary& media) {
    out = json::object();
    out["id"] = media.id;
    out["file"] = media.file;
    out["duration_seconds"] = media.duration_seconds;
    out["width"] = media.width;
    out["height"] = media.height;
    out["fps"] = media.fps;
    out["has_audio"] = media.has_audio;
}

void to_json(json& out, const CanvasSummary& canvas) {
    out = json::object();
    out["aspect"] = canvas.aspect;
    out["background"] = canvas.background;
}

// Tracks and media are written even when empty, so a reader can see that there are none, while
// markers and canvas are left out when there is nothing to tell.
void to_json(json& out, const ProjectSummary& summary) {
    out = json::object();
    out["name"] = summary.name;
    out["frame_rate_fps"] = summary.frame_rate_fps;
    out["duration_seconds"] = summary.duration_seconds;
    out["tracks"] = summary.tracks;
    if (!summary.markers.empty()) {
        out["markers"] = summary.markers;
    }
    if (summary.canvas) {
        out["canvas"] = *summary.canvas;
    }
    out["media"] = summary.media;
}

// An empty selection is written as an empty array, which states outright that nothing is selected.
void to_json(json& out, const EditorContext& editor) {
    out = json::object();
    out["selected_clips"] = editor.selected_clips;
    out["playhead_seconds"] = editor.playhead_seconds;
    // An in point at 0 seconds is present and therefore written; only an unset one is omitted.
    if (editor.in_point_seconds) {
        out["in_point_seconds"] = *editor.in_point_seconds;
    }
    if (editor.out_point_seconds) {
        out["out_point_seconds"] = *editor.out_point_seconds;
    }
}

// Puts both records under the keys the system message relies on. The assignments run the to_json
// overloads above through the whole tree before anything is turned into text.
std::string state_json(const EditorContext& editor, const ProjectSummary& project) {
    json state = json::object();
    state["editor"] = editor;
    state["project"] = project;
    // An indent of -1 gives one compact line, and false keeps non-ASCII text readable instead of
    // escaping it. With the replace handler, a broken UTF-8 byte in a file or clip name becomes
    // the replacement character; the default handler would throw and no prompt could be built.
    return state.dump(-1, ' ', false, json::error_handler_t::replace);
}

}  // namespace morvane::ai::describe
