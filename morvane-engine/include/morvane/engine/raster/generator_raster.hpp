#pragma once
// Rasters of generated clips: text and shapes become RGBA8 images that layer
// resolution hands to the compositor. Every raster covers the canvas (a text
// raster grows equal margins on opposite sides when its ink reaches past the
// canvas), and style sizes are in pixels of a 1080-line canvas.
//
// One GeneratorRaster belongs to one thread (the preview worker's engine, or
// one export job); it keeps the last rasters it drew so a title shown on
// consecutive frames is laid out and painted once.

#include "morvane/models/generator.hpp"

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <optional>
#include <string>
#include <unordered_map>
#include <utility>
#include <variant>
#include <vector>

namespace morvane::engine {

// One rendered raster. The pixels are shared, so a copy handed to a layer
// stays valid after the cache has dropped its entry.
struct CachedRaster {
    // RGBA8, straight alpha, rows top first, width * height * 4 bytes.
    std::shared_ptr<const std::vector<std::uint8_t>> pixels;
    // Bounding box of the pixels whose alpha is not 0; 0 x 0 when transparent.
    std::uint32_t content_width = 0;
    std::uint32_t content_height = 0;
    std::uint32_t width = 0;
    std::uint32_t height = 0;
};

// A TextStyle with every float replaced by its bit pattern, so that keys have
// exact equality (a NaN size equals itself, 0.0 and -0.0 differ).
struct TextStyleKey {
    struct Stroke {
        models::Rgba rgba{};
        std::uint32_t width = 0;
        friend bool operator==(const Stroke&, const Stroke&) = default;
    };
    struct Background {
        models::Rgba rgba{};
        std::uint32_t radius = 0;
        friend bool operator==(const Background&, const Background&) = default;
    };
    struct Shadow {
        models::Rgba rgba{};
        std::uint32_t blur = 0;
        std::uint32_t distance = 0;
        friend bool operator==(const Shadow&, const Shadow&) = default;
    };

    std::string font;
    std::uint32_t size = 0;
    models::Rgba fill{};
    std::uint32_t letter_spacing = 0;
    std::uint32_t line_spacing = 0;
    bool bold = false;
    bool italic = false;
    bool underline = false;
    bool wrap = false;
    models::TextAlignH align_h = models::TextAlignH::Center;
    models::TextAlignV align_v = models::TextAlignV::Middle;
    models::TextCase text_case = models::TextCase::Normal;
    std::optional<Stroke> stroke;
    std::optional<Background> background;
    std::optional<Shadow> shadow;

    static TextStyleKey from(const models::TextStyle& style);
    friend bool operator==(const TextStyleKey&, const TextStyleKey&) = default;
};

// Identifies a raster completely: equal keys always give identical pixels.
struct RasterKey {
    struct Shape {
        models::Rgba rgba{};
        std::uint32_t canvas_width = 0;
        std::uint32_t canvas_height = 0;
        std::uint32_t width = 0;   // bit pattern of the shape's float width
        std::uint32_t height = 0;  // bit pattern of the shape's float height
        models::Shape shape = models::Shape::Rectangle;
        friend bool operator==(const Shape&, const Shape&) = default;
    };
    struct Text {
        std::string content;  // before case conversion
        TextStyleKey style;
        std::uint32_t canvas_width = 0;
        std::uint32_t canvas_height = 0;
        // Cheap fields first: most misses differ in canvas or length.
        friend bool operator==(const Text& a, const Text& b) {
            return a.canvas_width == b.canvas_width && a.canvas_height == b.canvas_height &&
                   a.content.size() == b.content.size() && a.content == b.content && a.style == b.style;
        }
    };

    std::variant<Shape, Text> value;

    // The key of a generator on a canvas; none for generators that have no
    // raster (solid colours and the kinds without content).
    static std::optional<RasterKey> of(const models::Generator& generator, std::uint32_t canvas_width,
                                       std::uint32_t canvas_height);
    friend bool operator==(const RasterKey&, const RasterKey&) = default;
};

struct RasterKeyHash {
    std::size_t operator()(const RasterKey& key) const noexcept;
};

namespace raster_detail {
class TextState;
}

class GeneratorRaster {
public:
    static constexpr std::size_t kCacheCapacity = 24;

    GeneratorRaster();
    ~GeneratorRaster();
    GeneratorRaster(GeneratorRaster&&) noexcept;
    GeneratorRaster& operator=(GeneratorRaster&&) noexcept;
    GeneratorRaster(const GeneratorRaster&) = delete;
    GeneratorRaster& operator=(const GeneratorRaster&) = delete;

    // The raster of a text or shape generator on a canvas of the given size:
    // from the cache, or rendered and stored. None for a 0-sized canvas and
    // for every other kind of generator (solid colours are drawn by the
    // compositor itself).
    std::optional<CachedRaster> entry(const models::Generator& generator, std::uint32_t canvas_width,
                                      std::uint32_t canvas_height);

    // Finds a cached raster and marks it as the most recently used.
    std::optional<CachedRaster> lookup(const RasterKey& key);

    // Number of cached rasters (at most kCacheCapacity).
    std::size_t cached_rasters() const { return cache_.size(); }

    // The width and height of the raster `entry` gives, without drawing it
    // again when it was drawn before: sizes of many more generators than the
    // raster cache holds are remembered, so a project with hundreds of titles
    // can be measured on every edit without painting them all.
    std::optional<std::pair<std::uint32_t, std::uint32_t>> size(const models::Generator& generator,
                                                                std::uint32_t canvas_width,
                                                                std::uint32_t canvas_height);
    static constexpr std::size_t kSizeCapacity = 4096;

private:
    void insert(RasterKey key, CachedRaster raster);
    void remember_size(const RasterKey& key, const CachedRaster& raster);

    // Least recently used at the front.
    std::deque<std::pair<RasterKey, CachedRaster>> cache_;
    // Equal keys give identical pixels, so a remembered size never goes
    // stale; the whole table is dropped when it is full.
    std::unordered_map<RasterKey, std::pair<std::uint32_t, std::uint32_t>, RasterKeyHash> sizes_;
    // The glyph image cache and, once the first text was drawn, the font
    // system; both live as long as the rasteriser so fonts are discovered
    // once.
    std::unique_ptr<raster_detail::TextState> text_;
};

}  // namespace morvane::engine
