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

void autosave_sweep(const engine::Engine& engine, const std::filesystem::path& autosave_dir, AutosaveState& state) {
    const home::autosave::SlotOwner self = home::autosave::owner_for(state.session);
    const auto& project_path = project_path_of(engine);
    // What an earlier session wrote is that session's unsaved work: it stays
    // where it is until the user answers for it.
    if (state.written && state.written->session != state.session) state.written.reset();

    const std::filesystem::path shared = home::autosave::slot_for(autosave_dir, project_path);
    std::filesystem::path slot = shared;
    if (home::autosave::others_work(shared, self)) slot = home::autosave::aside_slot(shared, state.session);

    // A slot of this session under another name: the project was saved
    // under a new path, or the shared name became free. It goes once its
    // replacement is complete, and only while it is still the session's.
    std::optional<std::filesystem::path> previous;
    if (state.written && !home::paths::same_components(state.written->slot, slot) &&
        home::autosave::written_by(state.written->slot, self)) {
        previous = state.written->slot;
    }

    if (revision_of(engine) == saved_revision_of(engine)) {
        // Everything is in the project file; the session's copy is obsolete.
        if (home::autosave::written_by(slot, self)) home::autosave::discard(slot);
        if (previous) home::autosave::discard(*previous);
        state.written.reset();
        return;
    }
    if (state.written && home::paths::same_components(state.written->slot, slot) &&
        state.written->revision == revision_of(engine)) {
        return;
    }

    const models::Project& project = project_of(engine);
    const home::autosave::SlotWriter writer =
        [&](const std::filesystem::path& target) -> std::expected<void, std::string> {
        if (auto saved = project.save_to_file(target); !saved) return std::unexpected(saved.error().message());
        return {};
    };
    auto written =
        home::autosave::write_slot(home::autosave::SlotWrite{autosave_dir, project_path, previous, slot, self}, writer);
    if (!written) return;
    state.written = AutosaveSlot{*written, revision_of(engine), state.session};
}

void adopt_restored(const std::filesystem::path& slot, const std::optional<std::filesystem::path>& source,
                    std::uint64_t revision, AutosaveState& state) {
    if (auto claimed = home::autosave::write_meta(slot, source, home::autosave::owner_for(state.session)); !claimed) {
        log::warn(kLogTarget,
                  fmt::format("restored slot kept as the earlier session's: couldn't rewrite its description: {}",
                              claimed.error().message()),
                  {log::field("slot", path_text(slot))});
        return;
    }
    state.written = AutosaveSlot{slot, revision, state.session};
}

}  // namespace morvane::worker
