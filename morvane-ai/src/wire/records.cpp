// Names of the wire enumerations, read from their descriptions.

#include "morvane/ai/wire/records.hpp"

#include "wire/description.hpp"

namespace morvane::ai::wire {

namespace {

template <class E>
const desc::EnumValue<E>& entry(E value) {
    for (const auto& v : desc::Enum<E>::values) {
        if (v.variant == value) {
            return v;
        }
    }
    // Only a number cast into the enumeration from outside its range gets
    // here; it has no name.
    static const desc::EnumValue<E> unnamed{{}, E{}, {}, {}};
    return unnamed;
}

}  // namespace

std::string_view name(WireCanvasAspect value) { return entry(value).value; }

std::string_view debug_name(WireTrackKind value) { return entry(value).identifier; }
std::string_view debug_name(WireClipParam value) { return entry(value).identifier; }
std::string_view debug_name(WireMarkerColor value) { return entry(value).identifier; }

}  // namespace morvane::ai::wire
