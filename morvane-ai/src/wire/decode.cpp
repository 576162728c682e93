// The argument decoder: the project file's record readers
// (morvane/models/persist.hpp) driven by the record descriptions, in the
// phrasing the language model has always been shown. Failures are values; the
// first one ends decoding.

#include "morvane/ai/wire/decode.hpp"

#include "wire/description.hpp"
#include "wire/fields.hpp"

#include "morvane/models/persist.hpp"

#include <fmt/format.h>

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>
#include <vector>

namespace morvane::ai::wire {

namespace {

namespace json = models::json;
using desc::Record;
using desc::StructKind;

template <class T>
using Result = json::Result<T>;

// The value met, as the messages show it: numbers and strings in the JSON
// writer's own form.
std::string describe(const json::Value& value) {
    switch (value.type()) {
        case json::Value::value_t::null:
        case json::Value::value_t::discarded: return "null";
        case json::Value::value_t::boolean: return fmt::format("boolean `{}`", value.get<bool>());
        case json::Value::value_t::number_unsigned: return fmt::format("integer `{}`", value.get<std::uint64_t>());
        case json::Value::value_t::number_integer: return fmt::format("integer `{}`", value.get<std::int64_t>());
        case json::Value::value_t::number_float: return fmt::format("floating point `{}`", value.dump());
        case json::Value::value_t::string:
            return "string " + value.dump(-1, ' ', false, json::Value::error_handler_t::replace);
        case json::Value::value_t::array: return "sequence";
        case json::Value::value_t::object: return "map";
        case json::Value::value_t::binary: return "byte array";
    }
    return "map";
}

// A null met where an argument record was expected is a "unit value", and
// an enumeration value given content expects "unit". Floats convert as they
// are, infinity included: the checks against the project refuse what is not
// finite, in their own words.
const json::ReadOptions kToolArguments{
    json::NonFiniteFloats::Accept,
    json::Phrasing{&describe, "unit value", "unit"},
};

template <class T>
struct IsArray : std::false_type {};
template <class E, std::size_t N>
struct IsArray<std::array<E, N>> : std::true_type {};

Result<WireGenerator> read_generator(const json::Value& value);

template <desc::WireEnum E>
const json::UnitEnum<E>& enumeration() {
    static const json::UnitEnum<E> values = [] {
        std::vector<std::pair<std::string_view, E>> variants;
        for (const auto& v : desc::Enum<E>::values) variants.emplace_back(v.value, v.variant);
        return json::UnitEnum<E>(variants);
    }();
    return values;
}

// The reader of a field's member; an optional member reads null as empty.
template <class M>
Result<M> read_member(const json::Value& value) {
    if constexpr (desc::IsOptional<M>::value) {
        if (value.is_null()) return M{};
        auto inner = read_member<typename M::value_type>(value);
        if (!inner) return std::unexpected(std::move(inner.error()));
        return M{std::move(*inner)};
    } else if constexpr (IsArray<M>::value) {
        return json::read_array<typename M::value_type, std::tuple_size_v<M>>(value);
    } else if constexpr (desc::WireEnum<M>) {
        return enumeration<M>().read(value);
    } else if constexpr (std::is_same_v<M, WireGenerator>) {
        return read_generator(value);
    } else {
        return json::read<M>(value);
    }
}

// An optional field may be left out in either form: the descriptions put
// every optional field after the required ones, so a short array leaves out
// only optional fields.
template <class R, class M>
auto reader_field(const desc::Field<R, M>& f) {
    auto out = json::field(f.name, f.member).read_with(&read_member<M>);
    if constexpr (desc::IsOptional<M>::value) out = out.or_default();
    return out;
}

template <desc::WireStruct R>
const auto& record_reader() {
    static const auto reader = std::apply(
        [](const auto&... f) {
            if constexpr (Record<R>::kind == StructKind::Record)
                return json::record<R>(Record<R>::name, reader_field(f)...);
            else
                return json::variant_record<R>(Record<R>::name, reader_field(f)...);
        },
        Record<R>::fields);
    return reader;
}

// ---- The generator: internally tagged by "type" ----

using GeneratorVariants = std::variant<WireGenerator::Text, WireGenerator::Solid, WireGenerator::Shape>;

// The keyed form reads the tag beside the variant's fields, where it names
// no field of its own and is passed over.
template <class V>
consteval bool tag_is_no_field() {
    return desc::each_field<V>([](const auto& f, auto) { return f.name != desc::Generator::tag_key; });
}
static_assert(tag_is_no_field<WireGenerator::Text>() && tag_is_no_field<WireGenerator::Solid>() &&
              tag_is_no_field<WireGenerator::Shape>());

template <std::size_t I = 0>
Result<WireGenerator> read_variant(std::string_view tag, const json::Value& value, bool keyed) {
    if constexpr (I == std::variant_size_v<GeneratorVariants>) {
        // Unreachable: the tag was matched against the same list.
        return std::unexpected(json::JsonError{fmt::format("unknown variant `{}`", tag)});
    } else {
        using V = std::variant_alternative_t<I, GeneratorVariants>;
        if (Record<V>::tag != tag) {
            return read_variant<I + 1>(tag, value, keyed);
        }
        auto variant = keyed ? record_reader<V>().read_keyed(value) : record_reader<V>().read_positional(value, 1);
        if (!variant) {
            return std::unexpected(std::move(variant.error()));
        }
        return WireGenerator{std::move(*variant)};
    }
}

Result<std::string_view> read_tag(const json::Value& value) {
    static constexpr std::array<std::string_view, 3> tags{
        Record<WireGenerator::Text>::tag, Record<WireGenerator::Solid>::tag, Record<WireGenerator::Shape>::tag};
    if (!value.is_string()) {
        return std::unexpected(json::invalid_type(value, "variant identifier"));
    }
    const auto& text = value.get_ref<const std::string&>();
    for (std::string_view tag : tags) {
        if (tag == text) {
            return tag;
        }
    }
    return std::unexpected(json::unknown_variant(text, tags));
}

Result<WireGenerator> read_generator(const json::Value& value) {
    if (value.is_object()) {
        const auto tag_entry = value.find(desc::Generator::tag_key);
        if (tag_entry == value.end()) {
            return std::unexpected(json::missing_field(desc::Generator::tag_key));
        }
        auto tag = read_tag(*tag_entry);
        if (!tag) {
            return std::unexpected(std::move(tag.error()));
        }
        return read_variant(*tag, value, true);
    }
    if (value.is_array()) {
        if (value.empty()) {
            return std::unexpected(json::missing_field(desc::Generator::tag_key));
        }
        auto tag = read_tag(value[0]);
        if (!tag) {
            return std::unexpected(std::move(tag.error()));
        }
        return read_variant(*tag, value, false);
    }
    return std::unexpected(json::invalid_type(value, fmt::format("internally tagged enum {}", desc::Generator::name)));
}

}  // namespace

template <class T>
std::expected<T, DecodeError> decode(nlohmann::json value) {
    json::ReadOptionsScope scope(kToolArguments);
    Result<T> read = [&] {
        if constexpr (desc::WireStruct<T>) {
            return record_reader<T>().read(value);
        } else {
            return read_member<T>(value);
        }
    }();
    if (!read) {
        return std::unexpected(DecodeError{std::move(read.error().message)});
    }
    return std::move(*read);
}

#define MORVANE_WIRE_DECODE(T) template std::expected<T, DecodeError> decode<T>(nlohmann::json);
MORVANE_WIRE_DECODE(WireTrackKind)
MORVANE_WIRE_DECODE(WireClipParam)
MORVANE_WIRE_DECODE(WireMarkerColor)
MORVANE_WIRE_DECODE(WireEasing)
MORVANE_WIRE_DECODE(WireShape)
MORVANE_WIRE_DECODE(WireCanvasAspect)
MORVANE_WIRE_DECODE(WireGenerator)
MORVANE_WIRE_DECODE(AddTrack)
MORVANE_WIRE_DECODE(AddClip)
MORVANE_WIRE_DECODE(AddGenerated)
MORVANE_WIRE_DECODE(SetGenerator)
MORVANE_WIRE_DECODE(SetClipTransform)
MORVANE_WIRE_DECODE(SetClipCrop)
MORVANE_WIRE_DECODE(AddEffect)
MORVANE_WIRE_DECODE(RemoveEffect)
MORVANE_WIRE_DECODE(SetEffectParam)
MORVANE_WIRE_DECODE(AddTransition)
MORVANE_WIRE_DECODE(RemoveTransition)
MORVANE_WIRE_DECODE(SetTransition)
MORVANE_WIRE_DECODE(SetParamKeyframe)
MORVANE_WIRE_DECODE(RemoveParamKeyframe)
MORVANE_WIRE_DECODE(SetParamConstant)
MORVANE_WIRE_DECODE(SetClipSpeed)
MORVANE_WIRE_DECODE(SetSpeedCurve)
MORVANE_WIRE_DECODE(SetClipPitch)
MORVANE_WIRE_DECODE(SetClipAudio)
MORVANE_WIRE_DECODE(SetDenoise)
MORVANE_WIRE_DECODE(Duck)
MORVANE_WIRE_DECODE(DetectBeats)
MORVANE_WIRE_DECODE(SplitClip)
MORVANE_WIRE_DECODE(TrimClip)
MORVANE_WIRE_DECODE(MoveClip)
MORVANE_WIRE_DECODE(RemoveClip)
MORVANE_WIRE_DECODE(RemoveTrack)
MORVANE_WIRE_DECODE(SetTrackEnabled)
MORVANE_WIRE_DECODE(SetTrackMuted)
MORVANE_WIRE_DECODE(SetTrackLocked)
MORVANE_WIRE_DECODE(RippleDelete)
MORVANE_WIRE_DECODE(ShiftClips)
MORVANE_WIRE_DECODE(RippleInsert)
MORVANE_WIRE_DECODE(LinkClips)
MORVANE_WIRE_DECODE(AddMarker)
MORVANE_WIRE_DECODE(RemoveMarker)
MORVANE_WIRE_DECODE(SetMarker)
MORVANE_WIRE_DECODE(SetCanvas)
#undef MORVANE_WIRE_DECODE

}  // namespace morvane::ai::wire
