/*
 * Reads rasters back for assertions and moves images between memory and PNG files through Cairo.
 * Images in memory hold straight alpha in RGBA byte order, while Cairo works on premultiplied
 * 32-bit words, so write_png multiplies and packs on the way out and read_png reverses that on the
 * way in. The golden test copies a raster with image_of, compares it with a reference from
 * read_png, and flattens it with on_checkerboard for viewing.
 */
#include "raster_test_support.hpp"

#include "morvane/engine/raster/pixel_ops.hpp"

#include <cairo.h>

#include <algorithm>
#include <cmath>

namespace morvane::engine::testing {

Box alpha_box(const CachedRaster& raster, std::uint8_t threshold) {
    // The box starts inside out, with left and top past the last pixel and right and bottom before
    // the first, so the first matching pixel sets all four sides.
    Box box{static_cast<int>(raster.width), static_cast<int>(raster.height), -1, -1};
    const auto& pixels = *raster.pixels;
    for (std::uint32_t y = 0; y < raster.height; ++y) {
        for (std::uint32_t x = 0; x < raster.width; ++x) {
            if (pixels[(static_cast<std::size_t>(y) * raster.width + x) * 4 + 3] < threshold) continue;
            box.left = std::min(box.left, static_cast<int>(x));
            box.right = std::max(box.right, static_cast<int>(x));
            box.top = std::min(box.top, static_cast<int>(y));
            box.bottom = std::max(box.bottom, static_cast<int>(y));
        }
    }
    // With no match the default Box is returned instead of the starting values, so empty results
    // compare equal whatever the canvas size.
    if (box.right < 0) return Box{};
    return box;
}

models::Rgba pixel_at(const CachedRaster& raster, int x, int y) {
    // The signed check comes before the cast to size_t, which would turn a negative coordinate
    // into a huge index.
    if (x < 0 || y < 0 || x >= static_cast<int>(raster.width) || y >= static_cast<int>(raster.height)) return {};
    const std::size_t i = (static_cast<std::size_t>(y) * raster.width + x) * 4;
    const auto& p = *raster.pixels;
    return {p[i], p[i + 1], p[i + 2], p[i + 3]};
}

// Coordinates outside the raster are caught by the bounds check in pixel_at.
std::uint8_t alpha_at(const CachedRaster& raster, int x, int y) { return pixel_at(raster, x, y)[3]; }

std::vector<std::uint8_t> alpha_plane(const CachedRaster& raster) {
    std::vector<std::uint8_t> plane(static_cast<std::size_t>(raster.width) * raster.height);
    for (std::size_t i = 0; i < plane.size(); ++i) plane[i] = (*raster.pixels)[i * 4 + 3];
    return plane;
}

models::TextStyle dejavu_style(float size) {
    models::TextStyle style;
    style.font = "DejaVu Sans";
    style.size = size;
    return style;
}

models::Generator text_generator(std::string content, models::TextStyle style) {
    return models::Generator(models::Generator::Text{std::move(content), std::move(style)});
}

// The pixels are copied, so the image stays valid and can be changed independently of the raster.
Image image_of(const CachedRaster& raster) { return Image{raster.width, raster.height, *raster.pixels}; }

bool write_png(const std::filesystem::path& path, const Image& image) {
    cairo_surface_t* surface =
        cairo_image_surface_create(CAIRO_FORMAT_ARGB32, static_cast<int>(image.width), static_cast<int>(image.height));
    // Cairo reports failure through an error surface, not a null pointer, so the status has to be
    // asked for, and the surface is destroyed on this path too.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return false;
    }
    // Cairo requires a flush before its pixels are touched directly and mark_dirty after they were
    // changed.
    cairo_surface_flush(surface);
    unsigned char* data = cairo_image_surface_get_data(surface);
    const int stride = cairo_image_surface_get_stride(surface);
    for (std::uint32_t y = 0; y < image.height; ++y) {
        // Rows lie stride bytes apart, which can be more than width * 4, so each row address is
        // computed in bytes before the cast.
        auto* row = reinterpret_cast<std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
        for (std::uint32_t x = 0; x < image.width; ++x) {
            const std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            // Premultiplies one channel with rounding: 200 at alpha 128 is stored as 100.
            auto pre = [&](std::uint8_t c) { return static_cast<std::uint32_t>(std::lround(c * p[3] / 255.0)); };
            row[x] = (std::uint32_t{p[3]} << 24) | (pre(p[0]) << 16) | (pre(p[1]) << 8) | pre(p[2]);
        }
    }
    cairo_surface_mark_dirty(surface);
    // Cairo does not create directories, so the parent must exist before the file is written.
    std::filesystem::create_directories(path.parent_path());
    const bool ok = cairo_surface_write_to_png(surface, path.c_str()) == CAIRO_STATUS_SUCCESS;
    cairo_surface_destroy(surface);
    return ok;
}

std::optional<Image> read_png(const std::filesystem::path& path) {
    cairo_surface_t* surface = cairo_image_surface_create_from_png(path.c_str());
    // A missing or undecodable file also arrives as an error surface and becomes nullopt, which
    // the golden test reports as having no reference.
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return std::nullopt;
    }
    cairo_surface_flush(surface);
    Image image;
    image.width = static_cast<std::uint32_t>(cairo_image_surface_get_width(surface));
    image.height = static_cast<std::uint32_t>(cairo_image_surface_get_height(surface));
    image.rgba.resize(static_cast<std::size_t>(image.width) * image.height * 4);
    const int stride = cairo_image_surface_get_stride(surface);
    // Undoing the premultiplication cannot restore bits lost to rounding: 85 at alpha 10 is stored
    // as 3 and comes back as 77. Comparisons after a round trip must allow for that at low alpha.
    if (cairo_image_surface_get_format(surface) == CAIRO_FORMAT_ARGB32) {
        unpremultiply_argb32({cairo_image_surface_get_data(surface), static_cast<std::size_t>(stride) * image.height},
                             static_cast<std::uint32_t>(stride), image.rgba, image.width, image.height);
    } else {
        // An opaque PNG loads as RGB24: the top byte is undefined.
        const unsigned char* data = cairo_image_surface_get_data(surface);
        for (std::uint32_t y = 0; y < image.height; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + static_cast<std::ptrdiff_t>(y) * stride);
            for (std::uint32_t x = 0; x < image.width; ++x) {
                std::uint8_t* p = &image.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
                // The narrowing cast keeps only the low eight bits, so the undefined top byte
                // never reaches the image.
                p[0] = static_cast<std::uint8_t>(row[x] >> 16);
                p[1] = static_cast<std::uint8_t>(row[x] >> 8);
                p[2] = static_cast<std::uint8_t>(row[x]);
                p[3] = 255;
            }
        }
    }
    cairo_surface_destroy(surface);
    return image;
}

}  // namespace morvane::engine::testing

namespace morvane::engine::testing {

Image on_checkerboard(const Image& image) {
    Image out = image;
    for (std::uint32_t y = 0; y < image.height; ++y) {
        for (std::uint32_t x = 0; x < image.width; ++x) {
            std::uint8_t* p = &out.rgba[(static_cast<std::size_t>(y) * image.width + x) * 4];
            // The squares are 8 pixels wide and alternate: (0, 0) gets 60 and (8, 0) gets 90.
            const float back = ((x / 8 + y / 8) % 2 == 0) ? 60.0f : 90.0f;
            // Alpha is read before the pixel is made opaque below. For example, 255 at alpha 51
            // over the darker square gives 255 * 0.2 + 60 * 0.8 = 99.
            const float a = p[3] / 255.0f;
            for (int c = 0; c < 3; ++c) p[c] = static_cast<std::uint8_t>(std::lround(p[c] * a + back * (1.0f - a)));
            p[3] = 255;
        }
    }
    return out;
}

}  // namespace morvane::engine::testing
