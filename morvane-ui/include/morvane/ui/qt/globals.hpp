#pragma once
// The one place the program finds the globals of an engine. Each global is a
// QML singleton that the engine creates on first use and owns; the shell
// takes the pointers once at start-up, installs the handlers and fills the
// stores, and keeps them no longer than the engine.

#include "morvane/ui/qt/backends.hpp"
#include "morvane/ui/qt/stores.hpp"

class QQmlEngine;

namespace morvane::ui::qt {

class TimelineActions;

// The QML module every component and global lives in: `import Morvane`.
inline constexpr const char* module_uri = "Morvane";
inline constexpr int module_major_version = 1;

struct Globals {
    AgentStore* agent_store = nullptr;
    AppState* app_state = nullptr;
    AppStore* app_store = nullptr;
    CanvasBackend* canvas_backend = nullptr;
    DragBackend* drag_backend = nullptr;
    EditorStore* editor_store = nullptr;
    EffectsBackend* effects_backend = nullptr;
    ExportBackend* export_backend = nullptr;
    InspectorBackend* inspector_backend = nullptr;
    KeyframeBackend* keyframe_backend = nullptr;
    PreviewBackend* preview_backend = nullptr;
    PreviewStore* preview_store = nullptr;
    RulerBackend* ruler_backend = nullptr;
    SelectionBackend* selection_backend = nullptr;
    SettingsBackend* settings_backend = nullptr;
    StripBackend* strip_backend = nullptr;
    TimelineLib* timeline_lib = nullptr;
    TimelineStore* timeline_store = nullptr;
    TimelineActions* timeline_actions = nullptr;  // interface only
    TransportBackend* transport_backend = nullptr;
    WindowBackend* window_backend = nullptr;
};

// The engine's globals, created now if they were not yet. Adds the
// program's resources to the engine's import path, where the module lives; a
// pointer is null only when the module is not linked into the program.
Globals globals_of(QQmlEngine& engine);

}  // namespace morvane::ui::qt
