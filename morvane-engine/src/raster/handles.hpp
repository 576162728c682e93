#pragma once
// Owning wrappers for the Cairo, Pango, GLib and fontconfig handles of the
// rasteriser, so that every early return releases what was created.

#include <cairo.h>
#include <fontconfig/fontconfig.h>
#include <glib-object.h>
#include <pango/pangocairo.h>

#include <memory>

namespace morvane::engine::raster_detail {

template <class T, void (*Release)(T*)>
struct Releaser {
    void operator()(T* handle) const {
        if (handle != nullptr) Release(handle);
    }
};

template <class T, void (*Release)(T*)>
using Handle = std::unique_ptr<T, Releaser<T, Release>>;

inline void unref_gobject(void* object) { g_object_unref(object); }

template <class T>
struct GObjectReleaser {
    void operator()(T* handle) const {
        if (handle != nullptr) g_object_unref(handle);
    }
};
template <class T>
using GObject = std::unique_ptr<T, GObjectReleaser<T>>;

using CairoSurface = Handle<cairo_surface_t, cairo_surface_destroy>;
using Cairo = Handle<cairo_t, cairo_destroy>;
using CairoFontOptions = Handle<cairo_font_options_t, cairo_font_options_destroy>;
using FontDescription = Handle<PangoFontDescription, pango_font_description_free>;
using AttrList = Handle<PangoAttrList, pango_attr_list_unref>;
using LayoutIter = Handle<PangoLayoutIter, pango_layout_iter_free>;
using FcConfigHandle = Handle<FcConfig, FcConfigDestroy>;
using FcPatternHandle = Handle<FcPattern, FcPatternDestroy>;
using FcObjectSetHandle = Handle<FcObjectSet, FcObjectSetDestroy>;
using FcFontSetHandle = Handle<FcFontSet, FcFontSetDestroy>;

// An image surface and a drawing context on it; empty when Cairo could not
// create either (too large, out of memory).
struct CairoCanvas {
    CairoSurface surface;
    Cairo cr;

    static CairoCanvas create(cairo_format_t format, int width, int height) {
        CairoCanvas canvas;
        CairoSurface surface(cairo_image_surface_create(format, width, height));
        if (cairo_surface_status(surface.get()) != CAIRO_STATUS_SUCCESS) return canvas;
        Cairo cr(cairo_create(surface.get()));
        if (cairo_status(cr.get()) != CAIRO_STATUS_SUCCESS) return canvas;
        canvas.surface = std::move(surface);
        canvas.cr = std::move(cr);
        return canvas;
    }
    explicit operator bool() const { return cr != nullptr; }
};

}  // namespace morvane::engine::raster_detail
