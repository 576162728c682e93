#include "morvane/ui/qt/scene_graph_backend.hpp"

#include <QOffscreenSurface>
#include <QOpenGLContext>
#include <QOpenGLFunctions>
#include <QQuickWindow>
#include <QSGRendererInterface>
#include <QtGlobal>

#include <array>

namespace morvane::ui::qt {

namespace {

// What the CPU-side OpenGL drivers call themselves.
constexpr std::array kSoftwareRenderers{
    "llvmpipe",             // Mesa
    "softpipe",             // Mesa
    "software rasterizer",  // Mesa's old swrast
    "swr",                  // Mesa's OpenSWR
    "gdi generic",          // Windows without a driver
    "apple software renderer",
};

QString opengl_renderer() {
    QOpenGLContext context;
    if (!context.create()) return {};
    QOffscreenSurface surface;
    surface.setFormat(context.format());
    surface.create();
    if (!surface.isValid() || !context.makeCurrent(&surface)) return {};
    const auto* text = reinterpret_cast<const char*>(context.functions()->glGetString(GL_RENDERER));
    QString renderer = text != nullptr ? QString::fromUtf8(text) : QString();
    context.doneCurrent();
    return renderer;
}

}  // namespace

bool is_software_opengl(const QString& renderer) {
    const QString lowered = renderer.trimmed().toLower();
    for (const char* name : kSoftwareRenderers) {
        const QString known = QString::fromLatin1(name);
        // "swr" only as the driver's name, not inside another word.
        if (known == QStringLiteral("swr") ? lowered.startsWith(known + QLatin1Char(' ')) || lowered == known
                                           : lowered.contains(known)) {
            return true;
        }
    }
    return false;
}

SceneGraphChoice choose_scene_graph_backend() {
    if (!qEnvironmentVariableIsEmpty("QT_QUICK_BACKEND") || !qEnvironmentVariableIsEmpty("QSG_RHI_BACKEND")) {
        return {.software = false, .opengl_renderer = {}, .from_environment = true};
    }
    const QString renderer = opengl_renderer();
    const bool software = renderer.isEmpty() || is_software_opengl(renderer);
    if (software) QQuickWindow::setGraphicsApi(QSGRendererInterface::Software);
    return {.software = software, .opengl_renderer = renderer, .from_environment = false};
}

}  // namespace morvane::ui::qt
