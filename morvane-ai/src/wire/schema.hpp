#pragma once
// JSON Schema (draft 2020-12) fragments of the described field types and
// records. Every fragment is written out where it is used: no "$ref", no
// "$defs". The schemas describe the form the decoder accepts for objects.

#include "wire/description.hpp"
#include "wire/fields.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace morvane::ai::wire::schema {

using json = nlohmann::json;

inline constexpr std::string_view draft_2020_12 = "https://json-schema.org/draft/2020-12/schema";

// Makes a fragment admit null, the way an optional field is described.
json admit_null(json fragment);

template <class T>
struct Fragment;

template <class T>
json fragment() {
    return Fragment<T>::make();
}

template <>
struct Fragment<std::uint64_t> {
    static json make() { return {{"type", "integer"}, {"format", "uint64"}, {"minimum", 0}}; }
};
template <>
struct Fragment<std::uint32_t> {
    static json make() { return {{"type", "integer"}, {"format", "uint32"}, {"minimum", 0}}; }
};
template <>
struct Fragment<std::uint8_t> {
    static json make() { return {{"type", "integer"}, {"format", "uint8"}, {"minimum", 0}, {"maximum", 255}}; }
};
template <>
struct Fragment<double> {
    static json make() { return {{"type", "number"}, {"format", "double"}}; }
};
template <>
struct Fragment<float> {
    static json make() { return {{"type", "number"}, {"format", "float"}}; }
};
template <>
struct Fragment<bool> {
    static json make() { return {{"type", "boolean"}}; }
};
template <>
struct Fragment<std::string> {
    static json make() { return {{"type", "string"}}; }
};
template <>
struct Fragment<std::vector<std::uint64_t>> {
    static json make() { return {{"type", "array"}, {"items", fragment<std::uint64_t>()}}; }
};
template <class E, std::size_t N>
struct Fragment<std::array<E, N>> {
    static json make() { return {{"type", "array"}, {"items", fragment<E>()}, {"minItems", N}, {"maxItems", N}}; }
};

// Values without a text of their own share one "enum" fragment; each value
// with a text gets a "const" fragment; more than one fragment becomes a
// "oneOf", the shared one first.
template <desc::WireEnum E>
struct Fragment<E> {
    static json make() {
        json plain = json::array();
        json described = json::array();
        for (const auto& v : desc::Enum<E>::values) {
            if (v.description.empty()) {
                plain.push_back(v.value);
            } else {
                described.push_back({{"type", "string"}, {"const", v.value}, {"description", v.description}});
            }
        }
        json out;
        if (described.empty()) {
            out = {{"type", "string"}, {"enum", std::move(plain)}};
        } else {
            json one_of = json::array();
            if (!plain.empty()) {
                one_of.push_back({{"type", "string"}, {"enum", std::move(plain)}});
            }
            for (json& f : described) {
                one_of.push_back(std::move(f));
            }
            out = {{"oneOf", std::move(one_of)}};
        }
        out["description"] = desc::Enum<E>::description;
        return out;
    }
};

// "properties", "required" and "description" of a record or variant.
template <class R>
json struct_fragment(json properties, json required) {
    desc::each_field<R>([&](const auto& f, auto) {
        using Traits = desc::FieldTraits<std::remove_cvref_t<decltype(f)>>;
        json field = fragment<typename Traits::Value>();
        if constexpr (Traits::optional) {
            field = admit_null(std::move(field));
        } else {
            required.push_back(f.name);
        }
        if (!f.description.empty()) {
            field["description"] = f.description;
        }
        properties[std::string(f.name)] = std::move(field);
        return true;
    });
    json out = {{"type", "object"}, {"properties", std::move(properties)}};
    if (!required.empty()) {
        out["required"] = std::move(required);
    }
    out["description"] = desc::Record<R>::description;
    return out;
}

template <desc::WireStruct R>
requires(desc::Record<R>::kind == desc::StructKind::Record) struct Fragment<R> {
    static json make() { return struct_fragment<R>(json::object(), json::array()); }
};

template <class V>
json generator_variant() {
    json properties = json::object();
    properties[std::string(desc::Generator::tag_key)] = {{"type", "string"}, {"const", desc::Record<V>::tag}};
    return struct_fragment<V>(std::move(properties), json::array({desc::Generator::tag_key}));
}

template <>
struct Fragment<WireGenerator> {
    static json make() {
        return {
            {"oneOf", json::array({generator_variant<WireGenerator::Text>(), generator_variant<WireGenerator::Solid>(),
                                   generator_variant<WireGenerator::Shape>()})},
            {"description", desc::Generator::description}};
    }
};

// The complete schema of a tool's argument record.
template <class R>
json root_schema() {
    json out = fragment<R>();
    if (!out.contains("title")) {
        out["title"] = desc::Record<R>::name;
    }
    out["$schema"] = draft_2020_12;
    return out;
}

}  // namespace morvane::ai::wire::schema
