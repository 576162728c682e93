/*
 * Converts colours and generators to and from JSON. A generator is an enum value: reading turns
 * the variant name into an index and picks the alternative to parse, while writing turns the
 * active alternative's index back into a name. The name table, the case numbers in the reader and
 * the order of the variant's alternatives therefore have to stay in step.
 */
#include "morvane/models/generator_json.hpp"

namespace morvane::models::json {

Result<Rgba> Codec<Rgba>::read(const Value& v) {
    constexpr std::string_view kExpected = "an array of length 4";
    if (!v.is_array()) return std::unexpected(invalid_type(v, kExpected));
    // Too few elements are refused before any is read, too many only after the first four have
    // been read. A five-element array with a bad second channel therefore reports the channel, not
    // the length.
    if (v.size() < 4) return std::unexpected(invalid_length(v.size(), kExpected));
    Rgba rgba{};
    for (std::size_t i = 0; i < 4; ++i) {
        auto channel = json::read<std::uint8_t>(v[i]);
        if (!channel) return std::unexpected(std::move(channel.error()));
        rgba[i] = *channel;
    }
    if (v.size() > 4) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    return rgba;
}

void Codec<Rgba>::write(Writer& w, const Rgba& rgba) {
    w.begin_array();
    for (std::uint8_t channel : rgba) w.unsigned_integer(channel);
    w.end_array();
}

namespace {

template <class V>
Result<Generator> read_struct_variant(const Value* content) {
    auto variant = struct_content<V>(content);
    if (!variant) return std::unexpected(std::move(variant.error()));
    return Generator(std::move(*variant));
}

template <class V>
Result<Generator> read_unit_variant(const Value* content) {
    // The content is only checked; the alternative itself is default-constructed.
    if (auto unit = unit_content(content); !unit) return std::unexpected(std::move(unit.error()));
    return Generator(V{});
}

}  // namespace

Result<Generator> Codec<Generator>::read(const Value& v) {
    return read_enum<Generator>(v, kGeneratorVariantNames, [](std::size_t index, const Value* content) {
        switch (index) {
            case 0: return read_struct_variant<Generator::Text>(content);
            case 1: return read_struct_variant<Generator::SolidColor>(content);
            case 2: return read_struct_variant<Generator::Shape>(content);
            case 3: return read_unit_variant<Generator::Sticker>(content);
            case 4: return read_unit_variant<Generator::Effect>(content);
            case 5: return read_unit_variant<Generator::Filter>(content);
            // Takes index 6 and anything above it, so a further variant needs its own case before
            // this one.
            default: return read_unit_variant<Generator::Adjustment>(content);
        }
    });
}

void Codec<Generator>::write(Writer& w, const Generator& generator) {
    // The variant must hold an alternative: index() of a valueless one is npos, far outside the
    // table.
    const std::string_view name = kGeneratorVariantNames[generator.value.index()];
    std::visit(
        [&]<class V>(const V& variant) {
            // Alternatives with a record are written with their fields, the others as the bare
            // name. The choice is made at compile time, so write_variant is never instantiated for
            // a type that has no record.
            if constexpr (HasRecord<V>)
                write_variant(w, name, variant);
            else
                w.string(name);
        },
        generator.value);
}

}  // namespace morvane::models::json
