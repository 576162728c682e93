#include "morvane/models/project_file.hpp"
#include "morvane/models/project.hpp"
#include "morvane/models/project_json.hpp"

#include "project/utf8.hpp"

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
        if (version <= std::numeric_limits<std::uint32_t>::max())
            return ProjectSchema{static_cast<std::uint32_t>(version), kProjectSchemaKind, {}};
    }
    return std::unexpected(json::JsonError{std::string(kNoSchemaForm)});
}

}  // namespace schema

std::expected<ProjectSchema, ModelError> read_schema(const json::Value& document) {
    const json::Value* member = nullptr;
    if (document.is_object()) {
        if (auto it = document.find("schema"); it != document.end()) member = &*it;
        else if (auto alt = document.find("schema_version"); alt != document.end()) member = &*alt;
    }
    if (!member) return std::unexpected(ModelError::invalid_project_file("missing schema"));
    auto read = schema::deserialize(*member);
    if (!read) return std::unexpected(ModelError::invalid_project_file("invalid schema: " + read.error().message));
    return std::move(*read);
}

std::expected<void, ModelError> validate_schema(const ProjectSchema& schema) {
    if (schema.kind != kProjectSchemaKind || schema.version < kOldestSchemaVersion ||
        schema.version > kCurrentSchemaVersion)
        return std::unexpected(ModelError::unsupported_schema(schema, ProjectSchema::current()));
    return {};
}

void unwrap_legacy_envelope(json::Value& document) {
    if (!document.is_object() || !document.contains("project") || !document.contains("version") ||
        document.contains("schema") || document.contains("schema_version"))
        return;
    const json::Value& outer_version = document["version"];
    std::optional<std::uint64_t> version;
    if (outer_version.is_number_unsigned()) version = outer_version.get<std::uint64_t>();

    json::Value project = std::move(document["project"]);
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
    if (__builtin_add_overflow(clip.timeline.start.value, clip.timeline.duration.value, &end))
        return std::unexpected(refused(fmt::format("clip {} ends outside the tick range", clip.id)));
    return {};
}

// No two clips of a track may overlap: placing and trimming assume it.
std::expected<void, ModelError> check_no_overlap(const Track& track) {
    std::vector<const Clip*> spans;
    spans.reserve(track.clips.size());
    for (const auto& [key, clip] : track.clips)
        if (clip.timeline.duration.value >= 1) spans.push_back(&clip);
    std::sort(spans.begin(), spans.end(), [](const Clip* a, const Clip* b) {
        return a->timeline.start.value < b->timeline.start.value;
    });
    for (std::size_t i = 1; i < spans.size(); ++i) {
        const Clip* before = spans[i - 1];
        const Clip* after = spans[i];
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
        if (auto r = check_rate(source.duration.rate, fmt::format("the duration of media {}", source.id)); !r)
            return r;
    }
    for (const Marker& marker : timeline.markers)
        if (auto r = check_rate(marker.tick.rate, fmt::format("the tick of marker {}", marker.id)); !r) return r;
    for (const auto& [track_id, track] : timeline.tracks) {
        for (const auto& [key, clip] : track.clips)
            if (auto r = check_clip(clip); !r) return r;
        if (auto r = check_no_overlap(track); !r) return r;
    }
    for (const auto& [clip_id, track_id] : timeline.clip_index) {
        const Track* holder = timeline.track(track_id);
        if (!holder || !holder->clip(clip_id))
            return std::unexpected(refused(fmt::format("the clip index puts {} on {}, which does not hold it",
                                                       clip_id, track_id)));
    }
    return {};
}

}  // namespace

// ---------------------------------------------------------------- loading

std::expected<Project, ModelError> load_project_text(std::string_view text) {
    if (!detail::valid_utf8(text)) return std::unexpected(refused("stream did not contain valid UTF-8"));
    auto document = json::parse(text);
    if (!document) return std::unexpected(refused(std::move(document.error().message)));
    unwrap_legacy_envelope(*document);

    auto schema = read_schema(*document);
    if (!schema) return std::unexpected(std::move(schema.error()));
    if (schema->kind.empty()) schema->kind = kProjectSchemaKind;
    if (auto valid = validate_schema(*schema); !valid) return std::unexpected(std::move(valid.error()));
    // Version 1 documents read as version 2 ones: the step between them
    // changes nothing in the document.

    // The reader's defaults refuse numbers that overflow a 32-bit float.
    auto project = json::from_value<Project>(*document, json::ReadOptions{});
    if (!project) return std::unexpected(refused(std::move(project.error().message)));
    project->schema = std::move(*schema);
    if (auto checked = check_loaded(*project); !checked) return std::unexpected(std::move(checked.error()));
    return std::move(*project);
}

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
            if (const ClipSource::Media* m = clip.content.as_media()) MediaId::reserve_through(m->media);
        }
        for (const Transition& t : track.transitions) {
            ClipId::reserve_through(t.left);
            ClipId::reserve_through(t.right);
        }
    }
}

namespace {

std::error_code last_error() { return {errno, std::generic_category()}; }

std::expected<std::string, std::error_code> read_whole_file(const std::filesystem::path& file) {
    const int fd = ::open(file.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return std::unexpected(last_error());
    std::string out;
    char buffer[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buffer, sizeof buffer);
        if (n < 0) {
            if (errno == EINTR) continue;
            const std::error_code ec = last_error();
            ::close(fd);
            return std::unexpected(ec);
        }
        if (n == 0) break;
        out.append(buffer, static_cast<std::size_t>(n));
    }
    ::close(fd);
    return out;
}

// Closes the descriptor and, unless renamed into place, removes the
// temporary file, so every failure leaves the directory as it was.
class TempFile {
public:
    TempFile(int fd, std::filesystem::path path) : fd_(fd), path_(std::move(path)) {}
    TempFile(const TempFile&) = delete;
    TempFile& operator=(const TempFile&) = delete;
    ~TempFile() {
        if (fd_ >= 0) ::close(fd_);
        if (!renamed_) ::unlink(path_.c_str());
    }
    int fd() const { return fd_; }
    const std::filesystem::path& path() const { return path_; }
    std::error_code close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0 ? std::error_code{} : last_error();
    }
    void mark_renamed() { renamed_ = true; }

private:
    int fd_;
    std::filesystem::path path_;
    bool renamed_ = false;
};

std::string unique_suffix() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return fmt::format("{}-{}-{:08x}", ::getpid(), counter.fetch_add(1), random() & 0xFFFFFFFFu);
}

// Writes `bytes` to a new file beside the target, flushes it to the device
// and renames it over the target: the old file stays whole until the new
// one is complete. A symbolic link is followed so the link itself stays.
std::expected<void, std::error_code> replace_file(const std::filesystem::path& path, std::string_view bytes) {
    std::filesystem::path target = path;
    std::error_code ec;
    if (std::filesystem::is_symlink(path, ec)) {
        auto real = std::filesystem::weakly_canonical(path, ec);
        if (!ec) target = std::move(real);
    }
    const std::filesystem::path dir = target.has_parent_path() ? target.parent_path() : ".";

    int fd = -1;
    std::filesystem::path temp_path;
    // O_EXCL with a fresh name never follows or reuses a file someone else
    // put there. 0666 less the umask, as for any new file.
    for (int attempt = 0; attempt < 16 && fd < 0; ++attempt) {
        temp_path = dir / ("." + target.filename().native() + ".tmp-" + unique_suffix());
        fd = ::open(temp_path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST) return std::unexpected(last_error());
    }
    if (fd < 0) return std::unexpected(std::make_error_code(std::errc::file_exists));
    TempFile temp(fd, temp_path);

    // An existing file keeps its permission bits, as it would when written
    // in place.
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0 && S_ISREG(existing.st_mode))
        ::fchmod(temp.fd(), existing.st_mode & 07777);

    while (!bytes.empty()) {
        const ssize_t n = ::write(temp.fd(), bytes.data(), bytes.size());
        if (n < 0) {
            if (errno == EINTR) continue;
            return std::unexpected(last_error());
        }
        bytes.remove_prefix(static_cast<std::size_t>(n));
    }
    if (::fsync(temp.fd()) != 0) return std::unexpected(last_error());
    if (auto close_error = temp.close()) return std::unexpected(close_error);
    if (::rename(temp.path().c_str(), target.c_str()) != 0) return std::unexpected(last_error());
    temp.mark_renamed();

    // Makes the rename itself durable; a failure here does not undo the save.
    const int dir_fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (dir_fd >= 0) {
        ::fsync(dir_fd);
        ::close(dir_fd);
    }
    return {};
}

}  // namespace

std::expected<void, IoError> Project::save_to_file(const std::filesystem::path& path) const {
    // The whole document is produced before the file system is touched, so
    // a value that cannot be written leaves any existing file as it was.
    auto text = project_file_text(*this);
    if (!text) return std::unexpected(IoError::other(std::move(text.error().message)));
    if (auto written = replace_file(path, *text); !written) return std::unexpected(IoError::system(written.error()));
    return {};
}

std::expected<Project, ModelError> Project::load_from_file(const std::filesystem::path& path) {
    auto text = read_whole_file(path);
    if (!text) return std::unexpected(refused(text.error().message()));
    auto project = load_project_text(*text);
    if (!project) return project;
    reserve_loaded_ids(*project);
    return project;
}

}  // namespace morvane::models
