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

// The earlier session's copy under a name of its own, beside the original,
// so that the new session can use the shared name.
std::expected<void, std::error_code> keep_aside(const AutosaveSlot& old) {
    const std::filesystem::path kept = home::autosave::aside_slot(old.slot, old.session);
    std::error_code ec;
    std::filesystem::rename(old.slot, kept, ec);
    if (ec) return std::unexpected(ec);
    std::filesystem::rename(home::autosave::meta_path(old.slot), home::autosave::meta_path(kept), ec);
    if (ec) return std::unexpected(ec);
    return {};
}

}  // namespace

void autosave_sweep(const engine::Engine& engine, const std::filesystem::path& autosave_dir, AutosaveState& state) {
    const auto& project_path = project_path_of(engine);
    const std::filesystem::path shared = home::autosave::slot_for(autosave_dir, project_path);
    // The shared name may hold an earlier run's unsaved work that the user has
    // not answered for yet (not offered so far, or the question dismissed):
    // it is neither moved, removed nor overwritten.
    const bool shared_awaits_answer = home::autosave::awaiting_answer(shared).has_value();

    if (state.written && state.written->session != state.session) {
        // Another project's copy: written before that project was replaced,
        // it is that session's unsaved work and stays for recovery. A
        // restored copy this run never rewrote is still the earlier run's,
        // which stays where it is (below).
        if (home::paths::same_components(state.written->slot, shared) && !shared_awaits_answer) {
            if (auto kept = keep_aside(*state.written); !kept) {
                log::warn(kLogTarget,
                          fmt::format("autosave skipped: couldn't keep the earlier slot: {}", kept.error().message()),
                          {log::field("slot", path_text(shared))});
                return;
            }
        }
        state.written.reset();
    }

    // This session's copy then goes beside it.
    std::filesystem::path slot = shared;
    const bool own_shared = state.written && home::paths::same_components(state.written->slot, shared);
    if (!own_shared && shared_awaits_answer) {
        slot = home::autosave::aside_slot(shared, state.session);
    }

    // A slot of this session under another name: the project was saved
    // under a new path. It goes once its replacement is complete.
    std::optional<std::filesystem::path> previous;
    if (state.written && !home::paths::same_components(state.written->slot, slot)) previous = state.written->slot;

    if (revision_of(engine) == saved_revision_of(engine)) {
        // Everything is in the project file; no copy is needed.
        home::autosave::discard(slot);
        if (previous) home::autosave::discard(*previous);
        state.written.reset();
        return;
    }
    if (state.written && !previous && state.written->revision == revision_of(engine)) return;

    const models::Project& project = project_of(engine);
    const home::autosave::SlotWriter writer =
        [&](const std::filesystem::path& target) -> std::expected<void, std::string> {
        if (auto saved = project.save_to_file(target); !saved) return std::unexpected(saved.error().message());
        return {};
    };
    auto written =
        home::autosave::write_slot(home::autosave::SlotWrite{autosave_dir, project_path, previous, slot}, writer);
    if (!written) return;
    state.written = AutosaveSlot{*written, revision_of(engine), state.session};
}

}  // namespace morvane::worker
