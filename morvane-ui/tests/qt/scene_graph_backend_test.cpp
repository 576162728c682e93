/*
 * Checks is_software_opengl() against a table of OpenGL renderer strings, from CPU rasterizers to
 * graphics cards.
 */
#include "morvane/ui/qt/scene_graph_backend.hpp"

#include <gtest/gtest.h>

namespace morvane::ui::qt {
namespace {

TEST(SceneGraphBackend, OnlyDriversThatDrawOnTheCpuCountAsSoftware) {
    // Looking for "LLVM" or "SWR" anywhere would not do: the AMD string names LLVM and "SWRaster"
    // begins with SWR, yet both are false. The zink entry counts because of the llvmpipe inside
    // its brackets.
    const struct {
        const char* renderer;
        bool software;
    } cases[] = {
        {"llvmpipe (LLVM 15.0.6, 256 bits)", true},
        {"softpipe", true},
        {"Software Rasterizer", true},
        {"SWR (LLVM 11.0.1, 256 bits)", true},
        {"GDI Generic", true},
        {"Apple Software Renderer", true},
        {"zink (llvmpipe (LLVM 15.0.6, 256 bits))", true},
        {"Mesa Intel(R) UHD Graphics 620 (KBL GT2)", false},
        {"AMD Radeon RX 6600 (navi23, LLVM 15.0.6, DRM 3.49, 6.1.0-13-amd64)", false},
        {"NVIDIA GeForce GTX 1060 6GB/PCIe/SSE2", false},
        {"virgl", false},
        {"Apple M1", false},
        {"SWRaster", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(is_software_opengl(QString::fromUtf8(c.renderer)), c.software) << c.renderer;
    }
}

}  // namespace
}  // namespace morvane::ui::qt
