#include "morvane/worker/autosave_sweep.hpp"

#include "engine_access.hpp"
#include "morvane/home/autosave.hpp"
#include "morvane/home/paths.hpp"
#include "morvane/support/log.hpp"
#include "morvane/support/utf8.hpp"
#include "morvane/worker/edit.hpp"

#include <fmt/format.h>

#include <system_error>

namespace morvane::worker {
namespace {

namespace log = support::log;

std::string path_text(const std::filesystem::path& path) { return support::utf8_lossy(path.native()); }

}  // namespace

std::expected<void, home::autosave::SlotError> autosave_sweep(const engine::Engine& engine,
                                                              const std::filesystem::path& autosave_dir,
                                                              AutosaveState& state, SweepKind kind) {
    namespace autosave = home::autosave;
    // Another run would take this one's slots for an ended run's while its
    // lock file is gone.
    if (auto locked = autosave::retake_run_lock(autosave_dir); !locked) {
        log::warn(kLogTarget, fmt::format("couldn't take the run's lock again: {}", locked.error().message()),
                  {log::field("dir", path_text(autosave_dir))});
    }
    // Its work was kept as it ended, or left as the user was told.
    if (state.ended) return {};
    const autosave::SlotOwner self = autosave::owner_for(state.session);
    const auto& project_path = project_path_of(engine);
    // What an earlier session wrote is that session's unsaved work: it stays
    // where it is until the user answers for it.
    if (state.written && state.written->session != state.session) state.written.reset();
    // What the sweep remembers holds only while the disk agrees: a copy
    // removed, or a description gone or naming someone else, is written
    // again.
    if (state.written && !autosave::written_by(state.written->slot, self)) state.written.reset();

    if (revision_of(engine) == saved_revision_of(engine)) {
        // Everything is in the project file; the session's copy is obsolete.
        const std::filesystem::path shared = autosave::slot_for(autosave_dir, project_path);
        if (state.written) autosave::discard_own(state.written->slot, self);
        autosave::discard_own(shared, self);
        autosave::discard_own(autosave::aside_slot(shared, state.session), self);
        state.written.reset();
        state.end_unkept();
        return {};
    }
    const bool closing = kind == SweepKind::Closing;
    if (state.written && state.written->slot == autosave::place_for(autosave_dir, project_path, self) &&
        state.written->revision == revision_of(engine)) {
        // The copy holds every edit: only what it says of the session
        // changes (kept by a close, or a live session's again when what was
        // to replace it failed). A description that cannot be rewritten
        // leaves the edits kept, under the earlier words.
        if (state.written->closed != closing) {
            if (auto marked = autosave::write_meta(state.written->slot, project_path, self, closing); marked) {
                state.written->closed = closing;
            } else {
                log::warn(kLogTarget, fmt::format("autosave meta write failed: {}", marked.error().message()),
                          {log::field("slot", path_text(state.written->slot))});
            }
        }
        state.end_unkept();
        return {};
    }

    const models::Project& project = project_of(engine);
    const autosave::SlotWriter writer = [&](const std::filesystem::path& target) -> std::expected<void, std::string> {
        if (auto saved = project.save_to_file(target); !saved) return std::unexpected(saved.error().message());
        return {};
    };
    std::optional<std::filesystem::path> previous;
    if (state.written) previous = state.written->slot;
    auto written =
        autosave::write_slot(autosave::SlotWrite{autosave_dir, project_path, previous, self, closing}, writer);
    if (!written) return std::unexpected(written.error());
    state.written = AutosaveSlot{*written, revision_of(engine), state.session, closing};
    state.end_unkept();
    return {};
}

void adopt_restored(const std::filesystem::path& slot, const std::optional<std::filesystem::path>& source,
                    std::uint64_t revision, AutosaveState& state) {
    if (auto claimed = home::autosave::adopt(slot, source, home::autosave::owner_for(state.session)); !claimed) {
        log::warn(kLogTarget,
                  fmt::format("restored slot kept as the earlier session's: couldn't rewrite its description: {}",
                              claimed.error()),
                  {log::field("slot", path_text(slot))});
        return;
    }
    state.written = AutosaveSlot{slot, revision, state.session};
}

}  // namespace morvane::worker
