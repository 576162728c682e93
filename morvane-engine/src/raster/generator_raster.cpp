/*
 * Turns text and shape generators into pixels for a given canvas size and keeps finished results
 * for reuse. A request becomes a RasterKey; entry looks it up, draws on a miss and stores the
 * result, while size tries to answer from remembered dimensions before it falls back to entry. The
 * pixel cache is ordered by last use, and the map of sizes is kept apart from it, so a size can
 * outlive its pixels. Even a cache hit changes this state and nothing here locks, so calls on one
 * object must not overlap.
 */
#include "morvane/engine/raster/generator_raster.hpp"

#include "morvane/support/log.hpp"
#include "raster_internal.hpp"
#include "text.hpp"

#include <bit>

namespace morvane::engine {

namespace {

// Keys hold floats as bit patterns so that equality is exact and agrees with the hash. A NaN then
// matches itself and can be found again, while 0.0 and -0.0 count as different and cost one extra
// drawing.
std::uint32_t bits(float value) { return std::bit_cast<std::uint32_t>(value); }

}  // namespace

// A style value that changes the drawing must be copied here, or two different texts would share
// one raster. Sizes are stored unscaled, since the canvas size sits beside them in RasterKey.
TextStyleKey TextStyleKey::from(const models::TextStyle& style) {
    TextStyleKey key;
    key.font = style.font;
    key.size = bits(style.size);
    key.fill = style.fill;
    key.letter_spacing = bits(style.letter_spacing);
    key.line_spacing = bits(style.line_spacing);
    key.bold = style.bold;
    key.italic = style.italic;
    key.underline = style.underline;
    key.wrap = style.wrap;
    key.align_h = style.align_h;
    key.align_v = style.align_v;
    key.text_case = style.text_case;
    if (style.stroke) key.stroke = Stroke{style.stroke->rgba, bits(style.stroke->width)};
    if (style.background) key.background = Background{style.background->rgba, bits(style.background->radius)};
    if (style.shadow) {
        key.shadow = Shadow{style.shadow->rgba, bits(style.shadow->blur), bits(style.shadow->distance)};
    }
    return key;
}

// Returns nullopt for a generator that is neither text nor shape, which entry takes to mean that
// there is nothing to draw.
std::optional<RasterKey> RasterKey::of(const models::Generator& generator, std::uint32_t canvas_width,
                                       std::uint32_t canvas_height) {
    if (const auto* text = generator.get_if<models::Generator::Text>()) {
        return RasterKey{Text{text->content, TextStyleKey::from(text->style), canvas_width, canvas_height}};
    }
    if (const auto* shape = generator.get_if<models::Generator::Shape>()) {
        return RasterKey{
            Shape{shape->rgba, canvas_width, canvas_height, bits(shape->width), bits(shape->height), shape->shape}};
    }
    return std::nullopt;
}

// Mixes only some of the fields. Equal keys still hash alike, and keys that differ only in colour
// share a hash and are told apart by ==. Starting from the variant index separates text from
// shapes.
std::size_t RasterKeyHash::operator()(const RasterKey& key) const noexcept {
    std::size_t h = key.value.index();
    const auto mix = [&h](std::size_t v) { h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2); };
    if (const auto* text = std::get_if<RasterKey::Text>(&key.value)) {
        mix(std::hash<std::string>{}(text->content));
        mix(text->style.size);
        mix(text->canvas_width);
        mix(text->canvas_height);
    } else if (const auto* shape = std::get_if<RasterKey::Shape>(&key.value)) {
        mix(shape->width);
        mix(shape->height);
        mix(shape->canvas_width);
        mix(shape->canvas_height);
    }
    return h;
}

// These are defined here because text.hpp makes TextState complete, which the owning pointer text_
// needs in order to delete it.
GeneratorRaster::GeneratorRaster() = default;
GeneratorRaster::~GeneratorRaster() = default;
GeneratorRaster::GeneratorRaster(GeneratorRaster&&) noexcept = default;
GeneratorRaster& GeneratorRaster::operator=(GeneratorRaster&&) noexcept = default;

std::optional<CachedRaster> GeneratorRaster::entry(const models::Generator& generator, std::uint32_t canvas_width,
                                                   std::uint32_t canvas_height) {
    if (canvas_width == 0 || canvas_height == 0) return std::nullopt;
    std::optional<RasterKey> key = RasterKey::of(generator, canvas_width, canvas_height);
    if (!key) return std::nullopt;
    if (std::optional<CachedRaster> hit = lookup(*key)) {
        // Noted again on a hit because sizes_ may have been emptied while the pixels stayed in the
        // cache.
        remember_size(*key, *hit);
        return hit;
    }

    CachedRaster raster;
    if (const auto* shape = generator.get_if<models::Generator::Shape>()) {
        raster = raster_detail::render_shape(*shape, canvas_width, canvas_height);
    } else {
        // A key exists only for text and shapes, so what is not a shape here must be text. The
        // text state is made on first need and reused, and an object that draws only shapes does
        // without it.
        const auto& text = *generator.get_if<models::Generator::Text>();
        if (!text_) text_ = std::make_unique<raster_detail::TextState>();
        raster = raster_detail::render_text(*text_, text.content, text.style, canvas_width, canvas_height);
    }
    support::log::debug(raster_detail::kLogTarget, "rendered generator raster",
                        {support::log::field("kind", generator.holds<models::Generator::Text>() ? "text" : "shape"),
                         support::log::field("width", raster.width), support::log::field("height", raster.height),
                         support::log::field("content_width", raster.content_width),
                         support::log::field("content_height", raster.content_height)});
    // Must come before insert, which moves the key away.
    remember_size(*key, raster);
    insert(std::move(*key), raster);
    return raster;
}

std::optional<std::pair<std::uint32_t, std::uint32_t>> GeneratorRaster::size(const models::Generator& generator,
                                                                             std::uint32_t canvas_width,
                                                                             std::uint32_t canvas_height) {
    if (canvas_width == 0 || canvas_height == 0) return std::nullopt;
    if (std::optional<RasterKey> key = RasterKey::of(generator, canvas_width, canvas_height)) {
        // This answers even after the pixels have been evicted, so asking for a size need not draw
        // again.
        if (auto known = sizes_.find(*key); known != sizes_.end()) return known->second;
    }
    std::optional<CachedRaster> drawn = entry(generator, canvas_width, canvas_height);
    if (!drawn) return std::nullopt;
    return std::pair{drawn->width, drawn->height};
}

void GeneratorRaster::remember_size(const RasterKey& key, const CachedRaster& raster) {
    // A new key at capacity empties the whole map instead of evicting one entry. Rewriting a known
    // key does not, since the map does not grow.
    if (sizes_.size() >= kSizeCapacity && !sizes_.contains(key)) sizes_.clear();
    sizes_.insert_or_assign(key, std::pair{raster.width, raster.height});
}

// Moves the entry it finds to the back, so the front is the one unused for longest. With A, B, C
// stored, looking up A leaves B, C, A, and B is the next to go.
std::optional<CachedRaster> GeneratorRaster::lookup(const RasterKey& key) {
    for (auto it = cache_.begin(); it != cache_.end(); ++it) {
        if (it->first != key) continue;
        auto entry = std::move(*it);
        cache_.erase(it);
        cache_.push_back(std::move(entry));
        return cache_.back().second;
    }
    return std::nullopt;
}

// Does not look for an equal key, so call it only after lookup has missed.
void GeneratorRaster::insert(RasterKey key, CachedRaster raster) {
    if (cache_.size() >= kCacheCapacity) cache_.pop_front();
    cache_.emplace_back(std::move(key), std::move(raster));
}

}  // namespace morvane::engine
