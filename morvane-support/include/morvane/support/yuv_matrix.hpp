#pragma once
// The YCbCr colour standards a picture is coded in, shared by the decoder (what a stream
// is tagged with), the compositor (its conversions to and from RGB) and the encoder (what
// an export is tagged with), so that all of them name the same coefficients.

#include <cmath>
#include <cstdint>

namespace morvane::support {

// The matrix between R'G'B' and Y'CbCr. BT.2020 is its non-constant-luminance form, the
// one every 10-bit HDR file uses.
enum class YuvMatrix : std::uint8_t {
    Bt601,
    Bt709,
    Bt2020,
};

// Exports of at least this many rows are HD and written in BT.709, as cameras, players and
// the broadcast standards expect; smaller ones in BT.601.
inline constexpr std::uint32_t kHdExportRows = 720;

constexpr YuvMatrix export_yuv_matrix(std::uint32_t height) {
    return height >= kHdExportRows ? YuvMatrix::Bt709 : YuvMatrix::Bt601;
}

// The luma weights of red and blue (green's is what is left).
struct LumaWeights {
    double red = 0.0;
    double blue = 0.0;
};

constexpr LumaWeights luma_weights(YuvMatrix matrix) {
    switch (matrix) {
        case YuvMatrix::Bt601: return {0.299, 0.114};
        case YuvMatrix::Bt709: return {0.2126, 0.0722};
        case YuvMatrix::Bt2020: return {0.2627, 0.0593};
    }
    return {0.299, 0.114};
}

// Y'CbCr to R'G'B' with R = Y + cr_red Cr, G = Y - cb_green Cb - cr_green Cr,
// B = Y + cb_blue Cb, for Y in 0-1 and Cb, Cr in -0.5-0.5 (full range). A studio-range
// picture first scales Y by 255 / 219 and Cb, Cr by 255 / 224 (see chroma_scale).
struct YuvToRgb {
    double cr_red = 0.0;
    double cb_green = 0.0;
    double cr_green = 0.0;
    double cb_blue = 0.0;
};

constexpr YuvToRgb yuv_to_rgb(YuvMatrix matrix) {
    const LumaWeights k = luma_weights(matrix);
    const double green = 1.0 - k.red - k.blue;
    return {2.0 * (1.0 - k.red), 2.0 * (1.0 - k.blue) * k.blue / green, 2.0 * (1.0 - k.red) * k.red / green,
            2.0 * (1.0 - k.blue)};
}

// The factors by which a studio-range picture's Y and Cb, Cr are stretched to full range.
inline constexpr double kStudioLumaScale = 255.0 / 219.0;
inline constexpr double kStudioChromaScale = 255.0 / 224.0;

// The YUV-to-RGB coefficients of one standard and range in 8-bit fixed point (times 256,
// rounded), for the CPU conversions: with the chroma offsets removed (and 16 from a
// studio-range luma), R = (luma Y + cr_red Cr + 128) >> 8 and so on. BT.601's are the
// classic 298 / 409 / 100 / 208 / 516 (studio) and 256 / 359 / 88 / 183 / 454 (full).
struct FixedYuvToRgb {
    std::int32_t luma = 256;
    std::int32_t cr_red = 0;
    std::int32_t cb_green = 0;
    std::int32_t cr_green = 0;
    std::int32_t cb_blue = 0;
};

inline FixedYuvToRgb fixed_yuv_to_rgb(YuvMatrix matrix, bool full_range) {
    const YuvToRgb c = yuv_to_rgb(matrix);
    const double luma = full_range ? 1.0 : kStudioLumaScale;
    const double chroma = full_range ? 1.0 : kStudioChromaScale;
    const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v * 256.0)); };
    return {fixed(luma), fixed(c.cr_red * chroma), fixed(c.cb_green * chroma), fixed(c.cr_green * chroma),
            fixed(c.cb_blue * chroma)};
}

// Studio-range Y'CbCr in one matrix to the same colours in another, as a linear map on the
// samples (no trip through 8-bit RGB): Y' = Y + luma_cb (Cb - 128) + luma_cr (Cr - 128),
// Cb' - 128 = cb_cb (Cb - 128) + cb_cr (Cr - 128), Cr' - 128 likewise. Grey stays grey.
struct YuvToYuv {
    double luma_cb = 0.0;
    double luma_cr = 0.0;
    double cb_cb = 1.0;
    double cb_cr = 0.0;
    double cr_cb = 0.0;
    double cr_cr = 1.0;
};

constexpr YuvToYuv studio_yuv_to_yuv(YuvMatrix from, YuvMatrix to) {
    // In normalised units (Y 0-1, Cb and Cr -0.5-0.5): `from`'s RGB of (y, cb, cr), then
    // `to`'s Y'CbCr of that RGB.
    const YuvToRgb a = yuv_to_rgb(from);
    const LumaWeights k = luma_weights(to);
    const double green = 1.0 - k.red - k.blue;
    const double y_cb = k.blue * a.cb_blue - green * a.cb_green;
    const double y_cr = k.red * a.cr_red - green * a.cr_green;
    const double blue = 2.0 * (1.0 - k.blue);
    const double red = 2.0 * (1.0 - k.red);
    // Luma counts 219 steps where chroma counts 224.
    return {y_cb * 219.0 / 224.0, y_cr * 219.0 / 224.0, (a.cb_blue - y_cb) / blue,
            -y_cr / blue,         -y_cb / red,          (a.cr_red - y_cr) / red};
}

// R'G'B' (0-255) to studio-range Y'CbCr in 8-bit fixed point: Y = ((luma . rgb + 128) >> 8)
// + 16, Cb = ((cb . rgb + 128) >> 8) + 128, Cr likewise. The luma row sums to 220 and the
// chroma rows to 0, as BT.601's classic 66 / 129 / 25, -38 / -74 / 112, 112 / -94 / -18 do,
// so white lands on 235 and every grey has no chroma.
struct FixedRgbToYuv {
    std::int32_t luma[3] = {};
    std::int32_t cb[3] = {};
    std::int32_t cr[3] = {};
};

inline FixedRgbToYuv fixed_rgb_to_yuv(YuvMatrix matrix) {
    const LumaWeights k = luma_weights(matrix);
    const double luma_scale = 219.0 / 255.0 * 256.0;
    const double chroma_scale = 224.0 / 255.0 * 256.0;
    const auto fixed = [](double v) { return static_cast<std::int32_t>(std::lround(v)); };
    FixedRgbToYuv out;
    out.luma[0] = fixed(k.red * luma_scale);
    out.luma[2] = fixed(k.blue * luma_scale);
    out.luma[1] = 220 - out.luma[0] - out.luma[2];
    // Cb: blue at +1/2, the rest balancing it; Cr: red at +1/2.
    out.cb[2] = 112;
    out.cb[0] = fixed(-0.5 * k.red / (1.0 - k.blue) * chroma_scale);
    out.cb[1] = -112 - out.cb[0];
    out.cr[0] = 112;
    out.cr[2] = fixed(-0.5 * k.blue / (1.0 - k.red) * chroma_scale);
    out.cr[1] = -112 - out.cr[2];
    return out;
}

}  // namespace morvane::support
