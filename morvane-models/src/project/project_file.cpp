/*
 * Loads and saves project files. Loading checks the UTF-8, parses the text, flattens the older
 * wrapped layout, judges the schema, builds the Project and then checks the rules that other code
 * relies on; the first failure ends it with a ModelError. load_from_file() adds one last step,
 * reserving the ids that the project uses. Saving builds the whole text in memory before it hands
 * it to the atomic file write.
 */
#include "morvane/models/project_file.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/project_json.hpp"

#include "morvane/support/file_io.hpp"
#include "morvane/support/utf8.hpp"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <fmt/format.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <random>
#include <vector>

namespace morvane::models {

// ---------------------------------------------------------------- schema

namespace schema {

json::Result<ProjectSchema> deserialize(const json::Value& value) {
    // The record first (keyed or positional), then a bare version number.
    // The record's own messages are not passed on: a value of no form gets
    // the one message below.
    if (value.is_object() || value.is_array()) {
        if (auto record = json::Codec<ProjectSchema>::record.read(value)) return record;
    }
    if (value.is_number_unsigned()) {
        const auto version = value.get<std::uint64_t>();
        // A number past 32 bits falls through to the message below instead of being cut down:
        // 4294967297 would otherwise pass as version 1.
        if (version <= std::numeric_limits<std::uint32_t>::max())
            return ProjectSchema{static_cast<std::uint32_t>(version), kProjectSchemaKind, {}};
    }
    return std::unexpected(json::JsonError{std::string(kNoSchemaForm)});
}

}  // namespace schema

std::expected<ProjectSchema, ModelError> read_schema(const json::Value& document) {
    const json::Value* member = nullptr;
    if (document.is_object()) {
        // When both names are present, schema wins, even if its value then proves invalid.
        if (auto it = document.find("schema"); it != document.end())
            member = &*it;
        else if (auto alt = document.find("schema_version"); alt != document.end())
            member = &*alt;
    }
    if (!member) return std::unexpected(ModelError::invalid_project_file("missing schema"));
    auto read = schema::deserialize(*member);
    if (!read) return std::unexpected(ModelError::invalid_project_file("invalid schema: " + read.error().message));
    return std::move(*read);
}

// Both ends of the version range are accepted. An empty kind fails here, so load_project_text()
// fills it in beforehand.
std::expected<void, ModelError> validate_schema(const ProjectSchema& schema) {
    if (schema.kind != kProjectSchemaKind || schema.version < kOldestSchemaVersion ||
        schema.version > kCurrentSchemaVersion)
        return std::unexpected(ModelError::unsupported_schema(schema, ProjectSchema::current()));
    return {};
}

// Turns a project nested beside a version number into the flat layout: a version of 1 next to a
// project holding only a name becomes that name plus a schema of 1. A document with schema or
// schema_version at the top is left alone.
void unwrap_legacy_envelope(json::Value& document) {
    if (!document.is_object() || !document.contains("project") || !document.contains("version") ||
        document.contains("schema") || document.contains("schema_version"))
        return;
    // A reference into document, so the number is copied out before document is overwritten at the
    // end. A version that is not an unsigned number is not carried over.
    const json::Value& outer_version = document["version"];
    std::optional<std::uint64_t> version;
    if (outer_version.is_number_unsigned()) version = outer_version.get<std::uint64_t>();

    // Moved to a local first, so that assigning to document does not destroy the value it is being
    // assigned from.
    json::Value project = std::move(document["project"]);
    // A project that is not an object still becomes the document; read_schema() then reports the
    // missing schema.
    if (project.is_object() && version) {
        bool adopt = false;
        if (auto it = project.find("schema"); it != project.end()) {
            // Only a schema record of version 0 gives way to the outer number.
            if (it->is_object()) {
                auto v = it->find("version");
                adopt = v != it->end() && v->is_number_unsigned() && v->get<std::uint64_t>() == 0;
            }
        } else {
            adopt = !project.contains("schema_version");
        }
        // The bare number takes the place of a whole record. schema::deserialize() accepts that
        // form and supplies the kind itself.
        if (adopt) project["schema"] = *version;
    }
    document = std::move(project);
}

// ---------------------------------------------------------------- writing

json::Result<std::string> project_file_text(const Project& project) {
    // Every file is written with the current version and kind; the
    // extensions travel as loaded.
    ProjectSchema written = ProjectSchema::current();
    written.extensions = project.schema.extensions;

    json::Writer w(json::Style::Pretty);
    w.begin_object();
    w.key("schema");
    json::write(w, written);
    w.key("id");
    json::write(w, project.id);
    w.key("name");
    json::write(w, project.name);
    w.key("metadata");
    json::write(w, project.metadata);
    w.key("media");
    json::write(w, project.media_pool);
    w.key("timeline");
    json::write(w, project.timeline);
    w.end_object();
    // Errors from the writes above were held by the Writer and come out here, first one only.
    auto text = std::move(w).finish();
    if (!text) return text;
    text->push_back('\n');
    return text;
}

// ---------------------------------------------------------------- checks after reading

namespace {

ModelError refused(std::string text) { return ModelError::invalid_project_file(std::move(text)); }

// Timing and resampling divide by these denominators.
std::expected<void, ModelError> check_rate(const Rational& rate, std::string_view what) {
    if (rate.den == 0) return std::unexpected(refused(fmt::format("{} has a zero denominator", what)));
    return {};
}

std::expected<void, ModelError> check_clip(const Clip& clip) {
    const auto name = [&](std::string_view what) { return fmt::format("the {} of clip {}", what, clip.id); };
    if (auto r = check_rate(clip.speed, name("speed")); !r) return r;
    if (auto r = check_rate(clip.timeline.start.rate, name("start")); !r) return r;
    if (auto r = check_rate(clip.timeline.duration.rate, name("duration")); !r) return r;
    if (const ClipSource::Media* m = clip.content.as_media()) {
        if (auto r = check_rate(m->source.start.rate, name("source start")); !r) return r;
        if (auto r = check_rate(m->source.duration.rate, name("source duration")); !r) return r;
    }
    std::int64_t end = 0;
    // The sum itself is not used, only whether it fits: a start of 9223372036854775807 with a
    // duration of 1 is refused.
    if (__builtin_add_overflow(clip.timeline.start.value, clip.timeline.duration.value, &end))
        return std::unexpected(refused(fmt::format("clip {} ends outside the tick range", clip.id)));
    return {};
}

// No two clips of a track may overlap: placing and trimming assume it.
std::expected<void, ModelError> check_no_overlap(const Track& track) {
    // Clips shorter than one tick are left out, so they may sit inside another clip without
    // counting as an overlap.
    std::vector<const Clip*> spans;
    spans.reserve(track.clips.size());
    for (const auto& [key, clip] : track.clips)
        if (clip.timeline.duration.value >= 1) spans.push_back(&clip);
    std::sort(spans.begin(), spans.end(),
              [](const Clip* a, const Clip* b) { return a->timeline.start.value < b->timeline.start.value; });
    // With the clips sorted by start, comparing neighbours is enough: a clip that reaches past the
    // start of any later clip also reaches past the start of the one right after it.
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const Clip* before = spans[i - 1];
        const Clip* after = spans[i];
        // Touching is allowed: after a clip that ends at tick 10 the next may start at 10, but not
        // at 9.
        if (end_ticks(before->timeline) > after->timeline.start.value)
            return std::unexpected(refused(fmt::format("clips {} and {} overlap on {}", std::min(before->id, after->id),
                                                       std::max(before->id, after->id), track.id)));
    }
    return {};
}

std::expected<void, ModelError> check_loaded(const Project& project) {
    const Timeline& timeline = project.timeline;
    if (auto r = check_rate(timeline.frame_rate, "the frame rate of the timeline"); !r) return r;
    for (const auto& [key, source] : project.media_pool) {
        if (auto r = check_rate(source.frame_rate, fmt::format("the frame rate of media {}", source.id)); !r) return r;
        if (auto r = check_rate(source.duration.rate, fmt::format("the duration of media {}", source.id)); !r) return r;
    }
    for (const Marker& marker : timeline.markers)
        if (auto r = check_rate(marker.tick.rate, fmt::format("the tick of marker {}", marker.id)); !r) return r;
    for (const auto& [track_id, track] : timeline.tracks) {
        for (const auto& [key, clip] : track.clips)
            if (auto r = check_clip(clip); !r) return r;
        // Runs once check_clip() has passed the clips of this track, so adding a start and a
        // duration cannot overflow here.
        if (auto r = check_no_overlap(track); !r) return r;
    }
    for (const auto& [clip_id, track_id] : timeline.clip_index) {
        // The index may name a track that does not exist, or one that lacks the clip; both are
        // refused, since a lookup through that entry would find nothing.
        const Track* holder = timeline.track(track_id);
        if (!holder || !holder->clip(clip_id))
            return std::unexpected(
                refused(fmt::format("the clip index puts {} on {}, which does not hold it", clip_id, track_id)));
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- loading

std::expected<Project, ModelError> load_project_text(std::string_view text) {
    if (!support::is_valid_utf8(text)) return std::unexpected(refused("stream did not contain valid UTF-8"));
    auto document = json::parse(text);
    if (!document) return std::unexpected(refused(std::move(document.error().message)));
    // Has to come before read_schema(), which looks for the schema only at the top level.
    unwrap_legacy_envelope(*document);

    // The schema is judged before the rest is read, so a file of an unsupported version gets that
    // message and not a complaint about some field.
    auto schema = read_schema(*document);
    if (!schema) return std::unexpected(std::move(schema.error()));
    // An empty kind counts as the project kind. validate_schema() compares the kind, so it must be
    // filled in first.
    if (schema->kind.empty()) schema->kind = kProjectSchemaKind;
    if (auto valid = validate_schema(*schema); !valid) return std::unexpected(std::move(valid.error()));
    // Version 1 documents read as version 2 ones: the step between them
    // changes nothing in the document.

    // The reader's defaults refuse numbers that overflow a 32-bit float.
    auto project = json::from_value<Project>(*document, json::ReadOptions{});
    if (!project) return std::unexpected(refused(std::move(project.error().message)));
    // The schema that was checked, with its kind filled in, replaces the one the reader produced.
    project->schema = std::move(*schema);
    if (auto checked = check_loaded(*project); !checked) return std::unexpected(std::move(checked.error()));
    return std::move(*project);
}

// Passes the ids of a loaded project to reserve_through(), so that ids handed out later do not
// repeat them. Map keys and the ids inside the values are both passed, because check_loaded() does
// not compare the two.
void reserve_loaded_ids(const Project& project) {
    ProjectId::reserve_through(project.id);
    for (const auto& [key, source] : project.media_pool) {
        MediaId::reserve_through(key);
        MediaId::reserve_through(source.id);
    }
    const Timeline& timeline = project.timeline;
    for (TrackId id : timeline.order) TrackId::reserve_through(id);
    for (const auto& [clip_id, track_id] : timeline.clip_index) {
        ClipId::reserve_through(clip_id);
        TrackId::reserve_through(track_id);
    }
    for (const Marker& marker : timeline.markers) MarkerId::reserve_through(marker.id);
    for (const auto& [key, track] : timeline.tracks) {
        TrackId::reserve_through(key);
        TrackId::reserve_through(track.id);
        for (const auto& [clip_key, clip] : track.clips) {
            ClipId::reserve_through(clip_key);
            ClipId::reserve_through(clip.id);
            if (clip.link) LinkId::reserve_through(*clip.link);
            // A clip may name media that the pool lacks. Without reserving that id too, a source
            // added later could receive it and become this clip's media by accident.
            if (const ClipSource::Media* m = clip.content.as_media()) MediaId::reserve_through(m->media);
        }
        for (const Transition& t : track.transitions) {
            ClipId::reserve_through(t.left);
            ClipId::reserve_through(t.right);
        }
    }
}

std::expected<void, IoError> Project::save_to_file(const std::filesystem::path& path) const {
    // The whole document is produced before the file system is touched, so
    // a value that cannot be written leaves any existing file as it was.
    auto text = project_file_text(*this);
    // This failure comes from the content and has no system error code, so the writer's own
    // message is passed on.
    if (!text) return std::unexpected(IoError::other(std::move(text.error().message)));
    if (auto written = support::write_file_atomically(path, *text, support::FileMode::Ordinary); !written)
        return std::unexpected(IoError::system(written.error()));
    return {};
}

std::expected<Project, ModelError> Project::load_from_file(const std::filesystem::path& path) {
    auto text = support::read_whole_file(path);
    if (!text) return std::unexpected(refused(text.error().message()));
    auto project = load_project_text(*text);
    if (!project) return project;
    // load_project_text() does not do this itself, so code that calls it directly has to reserve
    // the ids too. Doing it only after success keeps a refused file from using up ids.
    reserve_loaded_ids(*project);
    return project;
}

}  // namespace morvane::models
