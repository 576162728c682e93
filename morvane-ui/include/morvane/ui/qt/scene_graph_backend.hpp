#pragma once
// Which renderer draws the window. Qt Quick draws with OpenGL; where the
// OpenGL driver itself runs on the CPU (Mesa's llvmpipe or softpipe, ...) or
// there is no OpenGL at all, every window frame is the whole window
// rasterised in software, and Qt Quick's own software renderer, which
// repaints only what changed, costs far less.

#include <QString>

namespace morvane::ui::qt {

// True for the GL_RENDERER text of an OpenGL driver that draws on the CPU.
bool is_software_opengl(const QString& renderer);

struct SceneGraphChoice {
    bool software = false;
    // The OpenGL driver's GL_RENDERER, or empty when no context was made or
    // the environment made the choice.
    QString opengl_renderer;
    // QT_QUICK_BACKEND or QSG_RHI_BACKEND named a renderer, so Qt chose.
    bool from_environment = false;
};

// Picks the software renderer when the OpenGL driver draws on the CPU or no
// OpenGL context can be made, unless QT_QUICK_BACKEND or QSG_RHI_BACKEND
// names a renderer. Needs the QGuiApplication and must run before the first
// window is made.
SceneGraphChoice choose_scene_graph_backend();

}  // namespace morvane::ui::qt
