#pragma once
#include <array>
#include <optional>
#include <string_view>

namespace morvane::models {

// Declaration order is also the order the reader lists the names in.
enum class TrackKind { Video, Audio, Text, Sticker, Effect, Filter, Adjustment };

inline constexpr std::array<TrackKind, 7> kAllTrackKinds = {
    TrackKind::Video,  TrackKind::Audio,  TrackKind::Text,       TrackKind::Sticker,
    TrackKind::Effect, TrackKind::Filter, TrackKind::Adjustment,
};

// The JSON text, which is also the debug form.
constexpr std::string_view name(TrackKind kind) {
    switch (kind) {
        case TrackKind::Video: return "Video";
        case TrackKind::Audio: return "Audio";
        case TrackKind::Text: return "Text";
        case TrackKind::Sticker: return "Sticker";
        case TrackKind::Effect: return "Effect";
        case TrackKind::Filter: return "Filter";
        case TrackKind::Adjustment: return "Adjustment";
    }
    return "";
}

constexpr std::optional<TrackKind> track_kind_from_name(std::string_view text) {
    for (TrackKind kind : kAllTrackKinds)
        if (name(kind) == text) return kind;
    return std::nullopt;
}

}  // namespace morvane::models
