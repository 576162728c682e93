/*
 * Decides whether Qt Quick draws through OpenGL or its software renderer. A throwaway context
 * reads the driver's GL_RENDERER text, the text is matched against known CPU drivers, and a match
 * or an empty text selects software. Qt requires this choice before the first QQuickWindow is
 * constructed, and the probe needs an existing QGuiApplication.
 */
#include "morvane/ui/qt/scene_graph_backend.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

#include <algorithm>
#include <array>

namespace morvane::ui::qt {

namespace {

// What the CPU-side OpenGL drivers call themselves, inside their
// GL_RENDERER text; Mesa's OpenSWR starts it with "SWR".
constexpr std::array kSoftwareRenderers{
    "llvmpipe",             // Mesa
    "softpipe",             // Mesa
    "software rasterizer",  // Mesa's old swrast
    "gdi generic",          // Windows without a driver
    "apple software renderer",
};

// Every failure on the way returns an empty string, which the caller treats as having no usable
// OpenGL.
QString opengl_renderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    // Copied while the context is alive, since the driver owns the text.
    QString renderer = text != nullptr ? QString::fromUtf8(text) : QString();
    context.doneCurrent();
    return renderer;
}

}  // namespace

bool is_software_opengl(const QString& renderer) {
    const QString lowered = renderer.trimmed().toLower();
    // Three letters are too short for a substring search, so "swr" must be the whole text or its
    // first word.
    if (lowered == QLatin1String("swr") || lowered.startsWith(QLatin1String("swr "))) return true;
    return std::ranges::any_of(kSoftwareRenderers,
                               [&](const char* name) { return lowered.contains(QLatin1String(name)); });
}

SceneGraphChoice choose_scene_graph_backend() {
    // No probe runs here, so an empty opengl_renderer does not mean that OpenGL failed.
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        return {.software = false, .opengl_renderer = {}, .from_environment = true};
    }
    const QString renderer = opengl_renderer();
    const bool software = renderer.isEmpty() || is_software_opengl(renderer);
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return {.software = software, .opengl_renderer = renderer, .from_environment = false};
}

}  // namespace morvane::ui::qt
