#pragma once
// Hash maps in the project file: an array of [key, value] pairs sorted by key,
// so the file does not depend on the hash map's internal order. Identifier
// keys sort numerically, text keys by their bytes.

#include "morvane/models/persist.hpp"

#include <algorithm>
#include <functional>
#include <unordered_map>
#include <vector>

namespace morvane::models::pair_map {

template <class Map>
void serialize(const Map& map, json::Writer& writer) {
    // Sorting references keeps large values (clips, tracks) uncopied.
    std::vector<const typename Map::value_type*> entries;
    entries.reserve(map.size());
    for (const auto& entry : map) entries.push_back(&entry);
    std::sort(entries.begin(), entries.end(), [](const auto* a, const auto* b) { return a->first < b->first; });
    writer.begin_array();
    for (const auto* entry : entries) {
        writer.begin_array();
        json::write(writer, entry->first);
        json::write(writer, entry->second);
        writer.end_array();
    }
    writer.end_array();
}

// Entries are inserted in array order; a repeated key keeps its last value.
template <class Map>
json::Result<Map> deserialize(const json::Value& value) {
    using Key = typename Map::key_type;
    using Mapped = typename Map::mapped_type;
    constexpr std::string_view kPair = "a tuple of size 2";
    if (!value.is_array()) return std::unexpected(json::invalid_type(value, "a sequence"));
    Map out;
    for (const json::Value& pair : value) {
        if (!pair.is_array()) return std::unexpected(json::invalid_type(pair, kPair));
        // Each element is read before the next one is looked for, so a bad key
        // in a short pair is reported as the bad key.
        if (pair.empty()) return std::unexpected(json::invalid_length(0, kPair));
        auto key = json::read<Key>(pair[0]);
        if (!key) return std::unexpected(std::move(key.error()));
        if (pair.size() < 2) return std::unexpected(json::invalid_length(1, kPair));
        auto mapped = json::read<Mapped>(pair[1]);
        if (!mapped) return std::unexpected(std::move(mapped.error()));
        if (pair.size() > 2) return std::unexpected(json::invalid_length(pair.size(), "fewer elements in array"));
        out.insert_or_assign(std::move(*key), std::move(*mapped));
    }
    return out;
}

}  // namespace morvane::models::pair_map

namespace morvane::models::json {

// Every hash map field of a record is written and read in the pair form.
template <class K, class V, class H, class E, class A>
struct Codec<std::unordered_map<K, V, H, E, A>> {
    using Map = std::unordered_map<K, V, H, E, A>;
    static Result<Map> read(const Value& v) { return pair_map::deserialize<Map>(v); }
    static void write(Writer& w, const Map& map) { pair_map::serialize(map, w); }
};

}  // namespace morvane::models::json
