#pragma once
// Where video pixels are converted on their way to the screen and into an
// export.

namespace morvane::engine {

enum class PixelPath {
    // Decoded YUV goes to the compositor as it is, and export reads the
    // composited canvas back as YUV converted on the GPU.
    Gpu,
    // The older path, kept for comparison: video becomes RGBA layers
    // converted on the CPU, and export converts the composited RGBA canvas
    // on the CPU.
    LegacyCpu,
};

}  // namespace morvane::engine
