#include "morvane/home/autosave.hpp"

#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "morvane/support/file_io.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/utf8.hpp"

namespace morvane::home::autosave {
namespace {

namespace log = morvane::support::log;
constexpr std::string_view target = "morvane_ui::autosave";

// Drawn once per process run; process ids alone are reused across runs.
const std::string& run_token() {
    static const std::string token = [] {
        std::random_device device;
        const std::uint64_t value = (static_cast<std::uint64_t>(device()) << 32) ^ device();
        return fmt::format("{:016x}", value);
    }();
    return token;
}

std::optional<std::filesystem::path> source_of(const nlohmann::json& value, bool& ok) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return std::filesystem::path(value.get<std::string>());
    ok = false;
    return std::nullopt;
}

}  // namespace

std::filesystem::path directory(const paths::UserDirs& dirs) { return paths::app_root(dirs.data, dirs) / "autosave"; }

std::filesystem::path directory() { return directory(paths::current_user_dirs()); }

std::uint64_t fnv1a_64(std::string_view bytes) {
    std::uint64_t hash = 14695981039346656037ull;
    for (const char c : bytes) {
        hash ^= static_cast<std::uint8_t>(c);
        hash *= 1099511628211ull;
    }
    return hash;
}

std::filesystem::path slot_for(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& project) {
    if (project) return dir / fmt::format("{:016x}.morvane", fnv1a_64(support::path_text(*project)));
    return dir / fmt::format("unsaved-{}-{}.morvane", ::getpid(), run_token());
}

SlotOwner owner_for(std::uint64_t session) { return SlotOwner{run_token(), session}; }

std::filesystem::path meta_path(const std::filesystem::path& slot) {
    if (!slot.has_filename()) return slot / ".meta.json";
    return slot.parent_path() / (slot.filename().native() + ".meta.json");
}

std::expected<void, std::error_code> write_meta(const std::filesystem::path& slot,
                                                const std::optional<std::filesystem::path>& source,
                                                const std::optional<SlotOwner>& owner) {
    nlohmann::json meta = nlohmann::json::object();
    meta["source"] = source ? nlohmann::json(support::path_text(*source)) : nlohmann::json(nullptr);
    if (owner) {
        meta["run"] = owner->run;
        meta["session"] = owner->session;
    }
    return support::write_file_atomically(meta_path(slot), meta.dump(), support::FileMode::Ordinary);
}

std::optional<SlotMeta> parse_meta(std::string_view text) {
    // The JSON reader keeps the last of repeated keys; a second "source" is an error here.
    int sources_seen = 0;
    const auto count_sources = [&](int depth, nlohmann::json::parse_event_t event, nlohmann::json& parsed) {
        if (event == nlohmann::json::parse_event_t::key && depth == 1 && parsed == "source") ++sources_seen;
        return true;
    };
    const auto doc = nlohmann::json::parse(text, count_sources, /*allow_exceptions=*/false);
    if (doc.is_discarded() || sources_seen > 1) return std::nullopt;

    bool ok = true;
    SlotMeta meta;
    if (doc.is_object()) {
        if (auto it = doc.find("source"); it != doc.end()) meta.source = source_of(*it, ok);
        // An owner that cannot be read is no one's: the slot is then kept
        // for the user's answer like any other session's.
        const auto run = doc.find("run");
        const auto session = doc.find("session");
        if (run != doc.end() && run->is_string() && session != doc.end() && session->is_number_unsigned()) {
            meta.owner = SlotOwner{run->get<std::string>(), session->get<std::uint64_t>()};
        }
    } else if (doc.is_array() && doc.size() == 1) {
        // The record written as a sequence of its one field.
        meta.source = source_of(doc.front(), ok);
    } else {
        return std::nullopt;
    }
    if (!ok) return std::nullopt;
    return meta;
}

std::optional<SlotMeta> read_meta(const std::filesystem::path& meta_file) {
    auto text = support::read_whole_file(meta_file);
    if (!text) return std::nullopt;
    return parse_meta(*text);
}

void discard(const std::filesystem::path& slot) {
    std::error_code ignored;
    std::filesystem::remove(slot, ignored);
    std::filesystem::remove(meta_path(slot), ignored);
}

std::string_view error_text(AutosaveError error) {
    switch (error) {
        case AutosaveError::CreateDirFailed: return "couldn't create the autosave directory";
        case AutosaveError::SlotWriteFailed: return "couldn't write the autosave slot";
        case AutosaveError::MetaWriteFailed: return "couldn't write the autosave metadata";
    }
    return "autosave failed";
}

SlotWriter text_writer(std::string project_text) {
    return [text = std::move(project_text)](const std::filesystem::path& slot) -> std::expected<void, std::string> {
        if (auto written = support::write_file_atomically(slot, text, support::FileMode::Ordinary); !written) {
            return std::unexpected(written.error().message());
        }
        return {};
    };
}

std::expected<std::filesystem::path, AutosaveError> write_slot(const SlotWrite& request, const SlotWriter& writer) {
    const std::filesystem::path slot = request.slot ? *request.slot : slot_for(request.dir, request.source);

    std::error_code ec;
    std::filesystem::create_directories(request.dir, ec);
    if (ec) {
        log::warn(target, fmt::format("autosave skipped: couldn't create dir: {}", ec.message()),
                  {log::field("dir", support::path_text(request.dir))});
        return std::unexpected(AutosaveError::CreateDirFailed);
    }
    // Slots of unsaved projects are named per run, so no later write of the
    // same slot would find what a killed writer left of it.
    support::remove_abandoned_temp_files(request.dir);
    if (auto written = writer(slot); !written) {
        log::warn(target, fmt::format("autosave failed: {}", written.error()),
                  {log::field("slot", support::path_text(slot))});
        return std::unexpected(AutosaveError::SlotWriteFailed);
    }
    if (auto meta = write_meta(slot, request.source, request.owner); !meta) {
        log::warn(target, fmt::format("autosave meta write failed: {}", meta.error().message()),
                  {log::field("slot", support::path_text(slot))});
        return std::unexpected(AutosaveError::MetaWriteFailed);
    }
    // Only now that the new copy is complete may the old one go.
    if (request.previous_slot && *request.previous_slot != slot) discard(*request.previous_slot);
    return slot;
}

namespace {

// A slot with its description and the time it was written, or none when
// either cannot be read.
struct ReadSlot {
    RecoveryCandidate candidate;
    std::optional<SlotOwner> owner;
};

std::optional<ReadSlot> read_slot(const std::filesystem::path& slot) {
    auto meta = read_meta(meta_path(slot));
    if (!meta) return std::nullopt;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(slot, ec);
    if (ec) return std::nullopt;
    return ReadSlot{RecoveryCandidate{slot, meta->source, modified}, meta->owner};
}

// Saved after the copy was made: the copy holds nothing newer.
bool saved_since(const RecoveryCandidate& candidate) {
    if (!candidate.source) return false;
    std::error_code ec;
    const auto saved = std::filesystem::last_write_time(*candidate.source, ec);
    return !ec && saved >= candidate.modified;
}

// The newest of the slots in `dir` that `pick` makes a candidate of; none
// when the directory cannot be listed.
template <class Pick>
std::optional<RecoveryCandidate> newest_slot(const std::filesystem::path& dir, Pick pick) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return std::nullopt;

    std::optional<RecoveryCandidate> best;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        if (it->path().extension() != ".morvane") continue;
        auto candidate = pick(it->path());
        if (candidate && (!best || candidate->modified > best->modified)) best = std::move(candidate);
    }
    return best;
}

}  // namespace

bool written_by(const std::filesystem::path& slot, const SlotOwner& owner) {
    const auto meta = read_meta(meta_path(slot));
    return meta && meta->owner == owner;
}

std::optional<RecoveryCandidate> others_work(const std::filesystem::path& slot, const SlotOwner& self) {
    auto read = read_slot(slot);
    if (!read || read->owner == self) return std::nullopt;
    return std::move(read->candidate);
}

std::optional<RecoveryCandidate> others_work_for(const std::filesystem::path& dir, const std::filesystem::path& project,
                                                 const SlotOwner& self) {
    return newest_slot(dir, [&](const std::filesystem::path& slot) {
        auto candidate = others_work(slot, self);
        if (!candidate || !candidate->source || !paths::same_components(*candidate->source, project)) {
            return std::optional<RecoveryCandidate>();
        }
        return candidate;
    });
}

std::filesystem::path aside_slot(const std::filesystem::path& slot, std::uint64_t session) {
    // An unsaved project's slot already carries the token.
    std::string stem = support::path_text(slot.stem());
    if (stem.find(run_token()) == std::string::npos) stem += "-" + run_token();
    return slot.parent_path() / fmt::format("{}-session{}{}", stem, session, support::path_text(slot.extension()));
}

std::optional<RecoveryCandidate> find_recovery_candidate(const std::filesystem::path& dir) {
    return newest_slot(dir, [](const std::filesystem::path& slot) {
        auto read = read_slot(slot);
        // This run's own slots are not a run that ended, however late the
        // offer comes.
        if (!read || (read->owner && read->owner->run == run_token()) || saved_since(read->candidate)) {
            return std::optional<RecoveryCandidate>();
        }
        return std::optional<RecoveryCandidate>(std::move(read->candidate));
    });
}

std::string recovery_name(const RecoveryCandidate& candidate) {
    if (candidate.source) {
        if (auto stem = paths::file_stem_text(*candidate.source)) return *stem;
    }
    return "an unsaved project";
}

std::string recovery_text(const RecoveryCandidate& candidate) {
    return fmt::format(
        "Morvane didn't shut down cleanly, and unsaved work for \u201C{}\u201D was recovered. Restore it?",
        recovery_name(candidate));
}

std::string kept_work_text(const RecoveryCandidate& candidate) {
    return fmt::format("Unsaved work for \u201C{}\u201D was kept from an earlier session. Restore it?",
                       recovery_name(candidate));
}

std::uint64_t timer_interval_secs(std::uint64_t configured_secs) { return std::max<std::uint64_t>(configured_secs, 5); }

}  // namespace morvane::home::autosave
