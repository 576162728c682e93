/*
 * Draws rectangles and ellipses into four-byte-per-pixel rasters. render_shape starts from a
 * zeroed buffer and hands fill_path a callback that traces the outline. fill_path fills that
 * outline on a temporary Cairo surface and converts the result into the caller's buffer.
 * finish_raster then takes over the buffer and packs it, with its measured content size, into a
 * shared read-only raster.
 */
#include "handles.hpp"
#include "morvane/engine/raster/pixel_ops.hpp"
#include "morvane/support/log.hpp"
#include "raster_internal.hpp"

#include <cmath>
#include <numbers>

namespace morvane::engine::raster_detail {

namespace log = support::log;

CachedRaster finish_raster(std::vector<std::uint8_t> pixels, std::uint32_t width, std::uint32_t height) {
    // Measured before the move below, which leaves the vector without its pixels.
    const ContentSize content = content_size(pixels, width, height);
    CachedRaster raster;
    raster.pixels = std::make_shared<const std::vector<std::uint8_t>>(std::move(pixels));
    raster.content_width = content.width;
    raster.content_height = content.height;
    raster.width = width;
    raster.height = height;
    return raster;
}

CachedRaster transparent_raster(std::uint32_t width, std::uint32_t height) {
    return finish_raster(std::vector<std::uint8_t>(static_cast<std::size_t>(width) * height * 4, 0), width, height);
}

// The callback adds only the path; colour, operator and fill rule are set here first. On failure
// the raster is left untouched.
bool fill_path(std::span<std::uint8_t> raster, std::uint32_t width, std::uint32_t height, models::Rgba colour,
               const std::function<void(cairo_t*)>& trace) {
    CairoCanvas canvas = CairoCanvas::create(CAIRO_FORMAT_ARGB32, static_cast<int>(width), static_cast<int>(height));
    if (!canvas) {
        log::warn(kLogTarget, "could not create a pixmap", {log::field("width", width), log::field("height", height)});
        return false;
    }
    cairo_t* cr = canvas.cr.get();
    cairo_set_antialias(cr, CAIRO_ANTIALIAS_DEFAULT);
    cairo_set_fill_rule(cr, CAIRO_FILL_RULE_WINDING);
    cairo_set_operator(cr, CAIRO_OPERATOR_OVER);
    cairo_set_source_rgba(cr, colour[0] / 255.0, colour[1] / 255.0, colour[2] / 255.0, colour[3] / 255.0);
    trace(cr);
    cairo_fill(cr);
    // Cairo may hold pending drawing, so the surface is flushed before its memory is read
    // directly.
    cairo_surface_flush(canvas.surface.get());
    const int stride = cairo_image_surface_get_stride(canvas.surface.get());
    const unsigned char* data = cairo_image_surface_get_data(canvas.surface.get());
    // Cairo chooses the row stride, so it is passed separately and the span covers stride times
    // height bytes.
    unpremultiply_argb32({data, static_cast<std::size_t>(stride) * height}, static_cast<std::uint32_t>(stride), raster,
                         width, height);
    return true;
}

CachedRaster render_shape(const models::Generator::Shape& shape, std::uint32_t canvas_width,
                          std::uint32_t canvas_height) {
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(canvas_width) * canvas_height * 4, 0);
    const float s = reference_scale(canvas_height);
    const float w = shape.width * s;
    const float h = shape.height * s;
    // Shapes are centred on the canvas.
    const float x = (static_cast<float>(canvas_width) - w) * 0.5f;
    // At a scale of 1, a 400 by 200 shape on a 1920 by 1080 canvas starts at (760, 440).
    const float y = (static_cast<float>(canvas_height) - h) * 0.5f;
    // A zero, negative, infinite or NaN size draws nothing and yields a transparent raster of the
    // canvas size.
    const bool valid = std::isfinite(w) && std::isfinite(h) && w > 0.0f && h > 0.0f;
    if (valid) {
        fill_path(pixels, canvas_width, canvas_height, shape.rgba, [&](cairo_t* cr) {
            if (shape.shape == models::Shape::Rectangle) {
                cairo_rectangle(cr, x, y, w, h);
                return;
            }
            // The ellipse inscribed in the rectangle: a unit circle scaled while
            // the path is built; the fill itself runs with the identity transform.
            cairo_save(cr);
            // The translation comes before the scale so that the centre is given in canvas pixels;
            // in the other order it would be multiplied by the radii.
            cairo_translate(cr, static_cast<double>(x) + w * 0.5, static_cast<double>(y) + h * 0.5);
            cairo_scale(cr, w * 0.5, h * 0.5);
            cairo_arc(cr, 0.0, 0.0, 1.0, 0.0, 2.0 * std::numbers::pi);
            cairo_restore(cr);
        });
    }
    return finish_raster(std::move(pixels), canvas_width, canvas_height);
}

}  // namespace morvane::engine::raster_detail
