#include "morvane/home/autosave.hpp"

#include "morvane/home/file_calls.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <random>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "morvane/support/file_io.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/unique_fd.hpp"
#include "morvane/support/utf8.hpp"

namespace morvane::home::autosave {
namespace {

namespace log = morvane::support::log;
constexpr std::string_view target = "morvane_ui::autosave";

const std::string& run_token() { return this_run(); }

std::optional<std::filesystem::path> source_of(const nlohmann::json& value, bool& ok) {
    if (value.is_null()) return std::nullopt;
    if (value.is_string()) return std::filesystem::path(value.get<std::string>());
    ok = false;
    return std::nullopt;
}

std::string meta_text(const std::optional<std::filesystem::path>& source, const std::optional<SlotOwner>& owner,
                      bool closed) {
    nlohmann::json meta = nlohmann::json::object();
    meta["source"] = source ? nlohmann::json(support::path_text(*source)) : nlohmann::json(nullptr);
    if (owner) {
        meta["run"] = owner->run;
        meta["session"] = owner->session;
    }
    if (closed) meta["closed"] = true;
    return meta.dump();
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
                                                const std::optional<SlotOwner>& owner, bool closed) {
    return support::write_file_atomically(meta_path(slot), meta_text(source, owner, closed),
                                          support::FileMode::Ordinary);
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
        if (auto closed = doc.find("closed"); closed != doc.end() && closed->is_boolean()) {
            meta.closed = closed->get<bool>();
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

std::string SlotError::text() const {
    if (reason.empty()) return std::string(error_text(kind));
    return fmt::format("{}: {}", error_text(kind), reason);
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

namespace {

enum class Claim { Claimed, Own, Taken };

// What link(2) answers on a file system without hard links.
bool links_refused(int error) {
    return error == EPERM || error == EOPNOTSUPP || error == ENOSYS || error == EXDEV || error == EMLINK;
}

// Puts the finished claim file under the description's name unless any
// description is there: a no-replace link, or where hard links are refused,
// an exclusive create of the name that the claim then replaces. EEXIST when
// the name is taken.
std::error_code link_claim(const std::filesystem::path& claim_file, const std::filesystem::path& meta) {
    if (file_calls().link(claim_file.c_str(), meta.c_str()) == 0) {
        ::unlink(claim_file.c_str());
        return {};
    }
    const int linked = errno;
    if (!links_refused(linked)) {
        ::unlink(claim_file.c_str());
        return {linked, std::generic_category()};
    }
    const support::UniqueFd made(::open(meta.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644));
    if (!made) {
        const std::error_code error(errno, std::generic_category());
        ::unlink(claim_file.c_str());
        return error;
    }
    // The name is this session's now; for a moment its description is empty,
    // which every reader takes for no description.
    if (::rename(claim_file.c_str(), meta.c_str()) != 0) {
        const std::error_code error(errno, std::generic_category());
        ::unlink(meta.c_str());
        ::unlink(claim_file.c_str());
        return error;
    }
    return {};
}

// Claims `slot`'s name for `owner` by putting a finished description under
// it, which fails when any description is there already: two runs never
// both take one name, and no copy ever stands without a description that
// says whose it is. A description already naming `owner` is left as it is
// until the new copy is complete. The claim never says "closed": a copy
// that is not written is not kept.
std::expected<Claim, std::error_code> claim(const std::filesystem::path& slot, const SlotWrite& request) {
    const std::filesystem::path meta = meta_path(slot);
    if (const auto existing = read_meta(meta); existing && existing->owner == request.owner) return Claim::Own;
    const std::filesystem::path claim_file =
        meta.parent_path() /
        fmt::format(".{}.claim-{}-{}", support::path_text(meta.filename()), request.owner.run, request.owner.session);
    const std::string text = meta_text(request.source, request.owner, false);
    if (auto written = support::write_file_atomically(claim_file, text, support::FileMode::Ordinary); !written) {
        return std::unexpected(written.error());
    }
    const std::error_code linked = link_claim(claim_file, meta);
    if (!linked) return Claim::Claimed;
    if (linked != std::errc::file_exists) return std::unexpected(linked);
    return Claim::Taken;
}

// A claim file is named after the description it stands for and its writer.
std::optional<std::string> claim_run(std::string_view name) {
    const auto mark = name.find(".claim-");
    if (!name.starts_with(".") || mark == std::string_view::npos) return std::nullopt;
    const std::string_view rest = name.substr(mark + 7);
    const auto dash = rest.find('-');
    if (dash == std::string_view::npos) return std::nullopt;
    return std::string(rest.substr(0, dash));
}

// Where the copy is written before it is put in place: beside the slot,
// under the naming of a killed writer's temporary file, so that what a
// writer killed here leaves is removed by the next sweep of the folder.
std::filesystem::path staging_for(const std::filesystem::path& slot) {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937_64 random{std::random_device{}()};
    return slot.parent_path() / fmt::format(".{}.tmp-{}-{}-{}", support::path_text(slot.filename()), ::getpid(),
                                            counter.fetch_add(1), random() & 0xFFFFFFFFu);
}

// The slot's description while it names `owner`; none, logged, when not.
std::optional<SlotMeta> own_description(const std::filesystem::path& slot, const SlotOwner& owner) {
    auto current = read_meta(meta_path(slot));
    if (current && current->owner == owner) return current;
    log::warn(target, "autosave meta write failed: the name is another session's",
              {log::field("slot", support::path_text(slot))});
    return std::nullopt;
}

}  // namespace

std::filesystem::path place_for(const std::filesystem::path& dir, const std::optional<std::filesystem::path>& source,
                                const SlotOwner& owner) {
    const std::filesystem::path shared = slot_for(dir, source);
    std::error_code ec;
    if (!std::filesystem::exists(meta_path(shared), ec)) return shared;
    const auto meta = read_meta(meta_path(shared));
    if (meta && meta->owner == owner) return shared;
    return aside_slot(shared, owner.session);
}

std::expected<std::filesystem::path, SlotError> write_slot(const SlotWrite& request, const SlotWriter& writer) {
    std::error_code ec;
    std::filesystem::create_directories(request.dir, ec);
    if (ec) {
        log::warn(target, fmt::format("autosave skipped: couldn't create dir: {}", ec.message()),
                  {log::field("dir", support::path_text(request.dir))});
        return std::unexpected(SlotError{AutosaveError::CreateDirFailed, ec.message()});
    }
    // Another run offers or removes this run's slots only once this lock
    // is free.
    if (auto locked = hold_run_lock(request.dir); !locked) {
        return std::unexpected(SlotError{AutosaveError::CreateDirFailed, locked.error().message()});
    }
    // Slots of unsaved projects are named per run, so no later write of the
    // same slot would find what a killed writer left of it.
    support::remove_abandoned_temp_files(request.dir);

    std::filesystem::path slot = place_for(request.dir, request.source, request.owner);
    auto claimed = claim(slot, request);
    if (claimed && *claimed == Claim::Taken && slot == slot_for(request.dir, request.source)) {
        // Another session took the name in between.
        slot = aside_slot(slot, request.owner.session);
        claimed = claim(slot, request);
    }
    if (!claimed || *claimed == Claim::Taken) {
        const std::string reason = claimed ? std::string("the name is another session's") : claimed.error().message();
        log::warn(target, fmt::format("autosave meta write failed: {}", reason),
                  {log::field("slot", support::path_text(slot))});
        return std::unexpected(SlotError{AutosaveError::MetaWriteFailed, reason});
    }
    // A name claimed for a copy that is not put in place is given up while
    // it is still this session's; an earlier copy of the session's stays as
    // it was described.
    const auto copy_failed = [&](const std::string& reason) {
        log::warn(target, fmt::format("autosave failed: {}", reason), {log::field("slot", support::path_text(slot))});
        if (const auto current = read_meta(meta_path(slot));
            *claimed == Claim::Claimed && current && current->owner == request.owner) {
            std::filesystem::remove(meta_path(slot), ec);
        }
        return std::unexpected(SlotError{AutosaveError::SlotWriteFailed, reason});
    };
    // The copy is written beside the slot and put in place only while the
    // description still names this session. The name can be lost while the
    // copy is written (its description removed by a run that took this one
    // for ended, and claimed by another session): the copy in the slot is
    // then that session's, described by it, and its sweeps do not write it
    // again until the project changes, so neither file may be touched.
    const std::filesystem::path staged = staging_for(slot);
    if (auto written = writer(staged); !written) {
        std::filesystem::remove(staged, ec);
        return copy_failed(written.error());
    }
    const SlotError taken{AutosaveError::MetaWriteFailed, "the name is another session's"};
    if (!own_description(slot, request.owner)) {
        std::filesystem::remove(staged, ec);
        return std::unexpected(taken);
    }
    // A name lost between the check and the rename is not seen until after
    // it: no call replaces a file only while another file says so.
    if (::rename(staged.c_str(), slot.c_str()) != 0) {
        const std::string reason = std::error_code(errno, std::generic_category()).message();
        std::filesystem::remove(staged, ec);
        return copy_failed(reason);
    }
    if (const support::UniqueFd dir_fd(::open(request.dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC)); dir_fd) {
        ::fsync(dir_fd.get());
    }
    // The description says what the complete copy is: kept by a close or
    // not. Until now it said what the earlier copy was, or nothing of it.
    // One that no longer names this session is another session's to
    // describe, and overwriting it would leave two sessions on one name.
    const auto current = own_description(slot, request.owner);
    if (!current) return std::unexpected(taken);
    const SlotMeta described{request.source, request.owner, request.closed};
    if (*current != described) {
        if (auto marked = write_meta(slot, request.source, request.owner, request.closed); !marked) {
            log::warn(target, fmt::format("autosave meta write failed: {}", marked.error().message()),
                      {log::field("slot", support::path_text(slot))});
        }
    }
    // Only now that the new copy is complete may the old one go.
    if (request.previous_slot && *request.previous_slot != slot) discard_own(*request.previous_slot, request.owner);
    return slot;
}

namespace {

// A slot with its description and the time it was written, or none when
// either cannot be read.
std::optional<RecoveryCandidate> read_slot(const std::filesystem::path& slot) {
    auto meta = read_meta(meta_path(slot));
    if (!meta) return std::nullopt;
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(slot, ec);
    if (ec) return std::nullopt;
    return RecoveryCandidate{slot, meta->source, modified, meta->owner, meta->closed};
}

// Written by a run that is still open, other than this one.
bool live_elsewhere(const std::filesystem::path& dir, const std::optional<SlotOwner>& owner) {
    return owner && owner->run != run_token() && run_is_live(dir, owner->run);
}

// Saved after the copy was made: the copy holds nothing newer.
bool saved_since(const RecoveryCandidate& candidate) {
    if (!candidate.source) return false;
    std::error_code ec;
    const auto saved = std::filesystem::last_write_time(*candidate.source, ec);
    return !ec && saved >= candidate.modified;
}

bool empty_file(const std::filesystem::path& file) {
    std::error_code ec;
    return std::filesystem::file_size(file, ec) == 0 && !ec;
}

// Modified less than `age` ago (or dated ahead by a clock set back).
bool written_within(const std::filesystem::path& file, std::chrono::seconds age) {
    std::error_code ec;
    const auto modified = std::filesystem::last_write_time(file, ec);
    return !ec && modified > std::filesystem::file_time_type::clock::now() - age;
}

bool was_asked(const AskedSlots& asked, const RecoveryCandidate& read) {
    return std::ranges::find(asked, AskedSlot{read.slot, read.owner}) != asked.end();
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
    const auto read = read_slot(slot);
    return read && read->owner == owner;
}

bool discard_own(const std::filesystem::path& slot, const SlotOwner& owner) {
    const auto meta = read_meta(meta_path(slot));
    if (!meta || meta->owner != owner) return false;
    discard(slot);
    return true;
}

std::optional<RecoveryCandidate> others_work(const std::filesystem::path& slot, const SlotOwner& self) {
    auto read = read_slot(slot);
    if (!read || read->owner == self || live_elsewhere(slot.parent_path(), read->owner)) return std::nullopt;
    return read;
}

std::optional<RecoveryCandidate> others_work_for(const std::filesystem::path& dir, const std::filesystem::path& project,
                                                 const SlotOwner& self, const AskedSlots& asked) {
    return newest_slot(dir, [&](const std::filesystem::path& slot) {
        auto candidate = others_work(slot, self);
        if (!candidate || was_asked(asked, *candidate) || !candidate->source ||
            !paths::same_components(*candidate->source, project)) {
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

std::optional<RecoveryCandidate> find_recovery_candidate(const std::filesystem::path& dir, const AskedSlots& asked) {
    return newest_slot(dir, [&](const std::filesystem::path& slot) {
        auto read = read_slot(slot);
        // This run's own slots are not a run that ended, however late the
        // offer comes; another open run's are its own.
        if (!read || was_asked(asked, *read) || (read->owner && read->owner->run == run_token()) ||
            live_elsewhere(dir, read->owner) || saved_since(*read)) {
            return std::optional<RecoveryCandidate>();
        }
        return read;
    });
}

std::size_t remove_leftovers(const std::filesystem::path& dir) {
    std::error_code ec;
    std::filesystem::directory_iterator it(dir, ec);
    if (ec) return 0;
    std::vector<std::filesystem::path> gone;
    for (; it != std::filesystem::directory_iterator(); it.increment(ec)) {
        if (ec) break;
        const std::filesystem::path& file = it->path();
        const std::string name = file.filename().native();
        if (auto run = claim_run(name)) {
            // A claim its writer never linked or removed.
            if (*run != run_token() && !run_is_live(dir, *run)) gone.push_back(file);
            continue;
        }
        constexpr std::string_view suffix = ".meta.json";
        if (!name.ends_with(suffix) || name.starts_with(".")) continue;
        const std::filesystem::path slot = dir / name.substr(0, name.size() - suffix.size());
        std::error_code missing;
        if (std::filesystem::exists(slot, missing) || missing) continue;
        const auto meta = read_meta(file);
        // An empty description is a name being claimed where hard links are
        // refused, and one that cannot be read may still be being written:
        // neither says whose it is, so only an unreadable one that has stood
        // a while goes.
        if (!meta && (empty_file(file) || written_within(file, std::chrono::minutes(1)))) continue;
        const std::optional<SlotOwner> owner = meta ? meta->owner : std::nullopt;
        if (owner && (owner->run == run_token() || run_is_live(dir, owner->run))) continue;
        gone.push_back(file);
    }
    std::size_t removed = 0;
    for (const auto& file : gone) {
        if (std::filesystem::remove(file, ec)) {
            ++removed;
            log::info(target, "removed a description whose copy is gone",
                      {log::field("file", support::path_text(file))});
        }
    }
    return removed + remove_ended_run_locks(dir);
}

std::string NotCarriedOut::text() const {
    switch (kind) {
        case Kind::Gone: return "it was discarded since you were asked";
        case Kind::TakenOver: return "another session has taken it over since you were asked";
        case Kind::OpenElsewhere: return "another open window is working on it";
        case Kind::Failed: return fmt::format("it couldn't be removed: {}", reason);
    }
    return "it changed since you were asked";
}

namespace {

// The slot as the question showed it: its copy and description there, the
// description naming the same writer, and that writer not another open run.
std::expected<void, NotCarriedOut> as_asked(const std::filesystem::path& slot,
                                            const std::optional<SlotOwner>& asked_owner) {
    std::error_code ec;
    const auto meta = read_meta(meta_path(slot));
    if (!meta || !std::filesystem::exists(slot, ec)) return std::unexpected(NotCarriedOut{NotCarriedOut::Kind::Gone});
    if (meta->owner != asked_owner) return std::unexpected(NotCarriedOut{NotCarriedOut::Kind::TakenOver});
    if (live_elsewhere(slot.parent_path(), meta->owner)) {
        return std::unexpected(NotCarriedOut{NotCarriedOut::Kind::OpenElsewhere});
    }
    return {};
}

// Removes a file that may be gone already; the system's reason otherwise.
std::optional<std::string> remove_failure(const std::filesystem::path& file) {
    std::error_code ec;
    std::filesystem::remove(file, ec);
    if (ec && ec != std::errc::no_such_file_or_directory) return ec.message();
    return std::nullopt;
}

}  // namespace

std::expected<void, NotCarriedOut> discard_answered(const RecoveryCandidate& asked) {
    if (auto same = as_asked(asked.slot, asked.owner); !same) return same;
    // The copy first: a description left without it is ignored by readers
    // and cleared at a later start.
    if (auto failed = remove_failure(asked.slot)) {
        return std::unexpected(NotCarriedOut{NotCarriedOut::Kind::Failed, *failed});
    }
    if (auto failed = remove_failure(meta_path(asked.slot))) {
        return std::unexpected(NotCarriedOut{NotCarriedOut::Kind::Failed, *failed});
    }
    return {};
}

std::expected<void, NotCarriedOut> restorable(const std::filesystem::path& slot,
                                              const std::optional<SlotOwner>& asked_owner) {
    return as_asked(slot, asked_owner);
}

std::expected<void, std::string> adopt(const std::filesystem::path& slot,
                                       const std::optional<std::filesystem::path>& source, const SlotOwner& owner) {
    std::error_code ec;
    if (!std::filesystem::exists(slot, ec)) return std::unexpected(std::string("the slot is gone"));
    if (const auto meta = read_meta(meta_path(slot)); meta && live_elsewhere(slot.parent_path(), meta->owner)) {
        return std::unexpected(std::string("the slot is the work of another open window"));
    }
    if (auto locked = hold_run_lock(slot.parent_path()); !locked) return std::unexpected(locked.error().message());
    if (auto written = write_meta(slot, source, owner); !written) return std::unexpected(written.error().message());
    return {};
}

std::string recovery_name(const std::optional<std::filesystem::path>& source) {
    if (source) {
        if (auto stem = paths::file_stem_text(*source)) return *stem;
    }
    return "an unsaved project";
}

std::string recovery_name(const RecoveryCandidate& candidate) { return recovery_name(candidate.source); }

std::string recovery_text(const RecoveryCandidate& candidate) {
    if (candidate.closed) {
        return fmt::format("Unsaved work for \u201C{}\u201D was kept when it was closed without saving. Restore it?",
                           recovery_name(candidate));
    }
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
