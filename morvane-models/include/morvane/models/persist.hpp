#pragma once
// The JSON layer every model record plugs into: a document tree, our own
// writer (float32 shortest notation, escaping, pretty printing) and the
// record, enumeration and value readers with their fixed message shapes.
// The agent reads its tool arguments with the same readers, in its own
// phrasing (ReadOptions::phrasing).
//
// A record is described once; the same description reads the keyed form
// ({"num": 30, "den": 1}), the positional form ([30, 1]) and writes the keyed
// form in declaration order:
//
//     struct Fade { std::int64_t length_ticks = 0; float gain_db = 0.0f;
//                   std::optional<ClipId> target; std::vector<std::string> tags; };
//
//     template <>
//     struct morvane::models::json::Codec<Fade> {
//         static inline const auto record = json::record<Fade>(
//             "Fade",                                                // "struct Fade", "struct Fade with 4 elements"
//             json::field("length_ticks", &Fade::length_ticks),     // required
//             json::field("gain_db", &Fade::gain_db).or_default(-6.0f),
//             json::field("target", &Fade::target),                 // optional: absent key reads as empty
//             json::field("tags", &Fade::tags).or_default().skip_if_empty());
//     };
//
// Then json::read<Fade>(value) and json::write(writer, fade) work anywhere,
// including inside other records, lists, optionals and pair maps. Field
// options: .or_default() / .or_default(v) (absent in either form), .alias(name)
// (a second member name; both present gives "duplicate field"), .keyed_only()
// (read from the keyed form only: the positional form neither holds nor counts
// it, so members added after files of that form were written keep its length),
// .skip_if(pred) / .skip_if_empty() (left out when writing),
// .read_with(fn) / .write_with(fn) (a field with its own JSON form).
// A record needing checks after reading gives Codec a static
// `read(const Value&)` that calls `record.read(v)` first; a static `write`
// likewise overrides the record's writer.
//
// Enumerations without data: `static inline const auto enumeration =
// json::unit_enum<E>({{"Video", E::Video}, ...});` in the Codec. Enumerations
// with data use json::read_enum (string, or an object with one member) with
// unit_content / newtype_content / struct_content for the variant's value,
// and json::write_variant / Writer::string to write.
//
// Hash maps are written as sorted [key, value] pairs: include
// "morvane/models/pair_map.hpp" wherever a record has an unordered_map field.
//
// Entry points: json::parse (text -> tree), json::from_value / json::from_text
// (tree or text -> T with ReadOptions), json::to_text (T -> text).

#include "morvane/models/ids.hpp"
#include "morvane/models/schema.hpp"
#include "morvane/models/time.hpp"
#include "morvane/models/track_kind.hpp"

#include <nlohmann/json.hpp>

#include <array>
#include <concepts>
#include <cstdint>
#include <expected>
#include <initializer_list>
#include <limits>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>
#include <vector>

namespace morvane::models::json {

// The document tree. Objects hold each member name once (the last occurrence
// of a repeated name wins) and iterate in ascending byte order of the names.
// Non-negative integers are number_unsigned, negative ones number_integer, and
// anything written with a fraction or an exponent is number_float.
//
// Two kinds of number would lose what the readers need in a double, so the
// parser keeps them as written, in a binary node (JSON text never gives one):
// an integer beyond 64 bits, whose message must name it as an integer, and a
// number whose double lies exactly halfway between two 32-bit floats while the
// text does not, which would round to the wrong float. The value readers take
// both as numbers; number_text() gives the text.
using Value = nlohmann::json;

// One message for parse, read and write failures. The project loader wraps it
// in ModelError::InvalidProjectFile.
struct JsonError {
    std::string message;
    friend bool operator==(const JsonError&, const JsonError&) = default;
};

template <class T>
using Result = std::expected<T, JsonError>;

// ---------------------------------------------------------------- parsing

// Documents nesting this deep or deeper are refused.
inline constexpr int kMaxDepth = 128;

// Parses a whole document. Refuses malformed JSON (message with line and
// column), nesting of kMaxDepth levels or more, numbers beyond the double
// range, and anything but blanks after the document.
Result<Value> parse(std::string_view text);

// A number the parser kept as written (see Value).
struct NumberText {
    std::string_view text;
    // Written without fraction or exponent: an integer beyond 64 bits.
    bool integer = false;
};

// The text of a number kept as written; nothing for every other value.
std::optional<NumberText> number_text(const Value& value);

// ---------------------------------------------------------------- messages

// What a value is, for the found-part of messages: "null", "boolean `true`",
// "integer `5`", "floating point `2.0`", "string \"x\"", "sequence", "map".
// This is the project file's phrasing; see Phrasing for the reads in another.
std::string describe(const Value& value);

// What a value is in the phrasing of the read in progress on this thread. A
// number kept as written is named the same in every phrasing.
std::string found(const Value& value);

JsonError missing_field(std::string_view field);
JsonError duplicate_field(std::string_view field);
// "invalid type: {found(value)}, expected {expected}"
JsonError invalid_type(const Value& value, std::string_view expected);
// The same with a found-part given as text ("unit variant").
JsonError invalid_type_text(std::string_view found, std::string_view expected);
JsonError invalid_value(std::string_view found, std::string_view expected);
JsonError invalid_length(std::size_t length, std::string_view expected);
JsonError unknown_variant(std::string_view name, std::span<const std::string_view> expected);

// ---------------------------------------------------------------- read options

// Non-finite 32-bit floats: a file holding one would not save again, so by
// default the reader refuses a number that becomes infinite as a float
// (1e39). Accept gives the plain conversion to infinity.
enum class NonFiniteFloats { Refuse, Accept };

// The words a read's messages use where readers of different documents name
// things differently. The defaults are the project file's.
struct Phrasing {
    // The found-part of a message.
    std::string (*describe)(const Value&) = &json::describe;
    // The found-part when a record meets null.
    std::string_view null_record = "null";
    // The expected-part when a variant without data is given some.
    std::string_view unit_variant = "null";
};

struct ReadOptions {
    NonFiniteFloats non_finite_floats = NonFiniteFloats::Refuse;
    Phrasing phrasing{};
};

// The options of the read in progress on this thread (set by from_value).
const ReadOptions& current_read_options();

// Sets the options of this thread's reads for its lifetime.
class ReadOptionsScope {
public:
    explicit ReadOptionsScope(const ReadOptions& options);
    ~ReadOptionsScope();
    ReadOptionsScope(const ReadOptionsScope&) = delete;
    ReadOptionsScope& operator=(const ReadOptionsScope&) = delete;

private:
    ReadOptions previous_;
};

// ---------------------------------------------------------------- writer

enum class Style {
    // Two spaces per level, one member or element per line, ": " after keys,
    // empty containers as [] and {}: the project file's layout.
    Pretty,
    // No blanks at all.
    Compact,
};

// The shortest decimal form that reads back as the same float: plain with at
// least one fractional digit for decimal exponents -6..12 (1.0, 0.000001,
// 1000000000000.0), otherwise scientific (1e-7, 2.5e-7, 1e+13). `value` must
// be finite.
std::string format_f32(float value);

// Appends `text` as a JSON string: \" \\ \b \t \n \f \r, other controls as
// \u00xx, everything else (solidus, U+007F, non-ASCII) as its bytes.
void append_escaped(std::string& out, std::string_view text);

// A streaming writer. Record writers never check results: the first failure
// (a non-finite float, a text that is not UTF-8) sticks and finish() reports
// it, so a saved document always reads back.
class Writer {
public:
    explicit Writer(Style style = Style::Pretty) : style_(style) {}

    void begin_object();
    void key(std::string_view name);
    void end_object();
    void begin_array();
    void end_array();

    void null();
    void boolean(bool value);
    void integer(std::int64_t value);
    void unsigned_integer(std::uint64_t value);
    void f32(float value);
    void string(std::string_view text);

    // Records a failure of a custom writer; the first one wins.
    void fail(std::string message);
    bool failed() const { return error_.has_value(); }

    // The text (without a final line feed), or the first failure.
    Result<std::string> finish() &&;

private:
    struct Level {
        bool object;
        std::size_t count;
    };
    void before_value();
    void open(char bracket, bool object);
    void close(char bracket);
    void newline_indent();

    Style style_;
    std::string out_;
    std::vector<Level> stack_;
    std::string last_key_;
    bool after_key_ = false;
    std::optional<JsonError> error_;
};

// ---------------------------------------------------------------- codecs

// Codec<T> gives T's JSON form by one of:
//   static inline const auto record = json::record<T>(...);
//   static inline const auto enumeration = json::unit_enum<T>({...});
//   static Result<T> read(const Value&);  and  static void write(Writer&, const T&);
// (a static read/write takes precedence over record/enumeration).
template <class T>
struct Codec;

template <class T>
concept HasCodecRead = requires(const Value& v) {
    { Codec<T>::read(v) } -> std::same_as<Result<T>>;
};
template <class T>
concept HasCodecWrite = requires(Writer& w, const T& t) {
    Codec<T>::write(w, t);
};
template <class T>
concept HasRecord = requires {
    Codec<T>::record;
};
template <class T>
concept HasEnumeration = requires {
    Codec<T>::enumeration;
};

// Whether T has a JSON form of its own (a field of a type without one needs
// .read_with and .write_with).
template <class T>
concept HasCodecReader = HasCodecRead<T> || HasRecord<T> || HasEnumeration<T>;
template <class T>
concept HasCodecWriter = HasCodecWrite<T> || HasRecord<T> || HasEnumeration<T>;

template <class T>
Result<T> read(const Value& value) {
    if constexpr (HasCodecRead<T>)
        return Codec<T>::read(value);
    else if constexpr (HasRecord<T>)
        return Codec<T>::record.read(value);
    else if constexpr (HasEnumeration<T>)
        return Codec<T>::enumeration.read(value);
    else
        static_assert(sizeof(T) == 0, "no JSON codec for this type");
}

template <class T>
void write(Writer& writer, const T& value) {
    if constexpr (HasCodecWrite<T>)
        Codec<T>::write(writer, value);
    else if constexpr (HasRecord<T>)
        Codec<T>::record.write(writer, value);
    else if constexpr (HasEnumeration<T>)
        Codec<T>::enumeration.write(writer, value);
    else
        static_assert(sizeof(T) == 0, "no JSON codec for this type");
}

// Reads T from a tree with the given options (the project loader's entry).
template <class T>
Result<T> from_value(const Value& value, const ReadOptions& options = {}) {
    ReadOptionsScope scope(options);
    return read<T>(value);
}

template <class T>
Result<T> from_text(std::string_view text, const ReadOptions& options = {}) {
    auto tree = parse(text);
    if (!tree) return std::unexpected(std::move(tree.error()));
    return from_value<T>(*tree, options);
}

template <class T>
Result<std::string> to_text(const T& value, Style style = Style::Pretty) {
    Writer writer(style);
    write(writer, value);
    return std::move(writer).finish();
}

// ---------------------------------------------------------------- values

namespace detail {
template <class I>
constexpr std::string_view integer_name() {
    constexpr bool s = std::is_signed_v<I>;
    switch (sizeof(I)) {
        case 1: return s ? "i8" : "u8";
        case 2: return s ? "i16" : "u16";
        case 4: return s ? "i32" : "u32";
        default: return s ? "i64" : "u64";
    }
}
template <class T>
struct IsOptional : std::false_type {};
template <class T>
struct IsOptional<std::optional<T>> : std::true_type {};
}  // namespace detail

template <class T>
inline constexpr bool is_optional_v = detail::IsOptional<T>::value;

// Integers: refuses fractions and exponents ("invalid type: floating point
// `2.0`, expected i32") and out-of-range values ("invalid value: integer
// `3000000000`, expected i32"), integers beyond 64 bits included.
template <class I>
requires(std::integral<I> && !std::same_as<I, bool>) struct Codec<I> {
    static Result<I> read(const Value& v) {
        constexpr std::string_view expected = detail::integer_name<I>();
        constexpr auto max = static_cast<std::uint64_t>(std::numeric_limits<I>::max());
        if (v.is_number_unsigned()) {
            const auto u = v.get<std::uint64_t>();
            if (u > max) return std::unexpected(invalid_value(found(v), expected));
            return static_cast<I>(u);
        }
        if (v.is_number_integer()) {
            // Trees built in code rather than parsed may hold a non-negative
            // number as signed.
            const auto s = v.get<std::int64_t>();
            if (s >= 0) {
                if (static_cast<std::uint64_t>(s) > max) return std::unexpected(invalid_value(found(v), expected));
                return static_cast<I>(s);
            }
            if constexpr (std::is_unsigned_v<I>) {
                return std::unexpected(invalid_value(found(v), expected));
            } else {
                if (s < static_cast<std::int64_t>(std::numeric_limits<I>::min()))
                    return std::unexpected(invalid_value(found(v), expected));
                return static_cast<I>(s);
            }
        }
        if (auto number = number_text(v); number && number->integer)
            return std::unexpected(invalid_value(found(v), expected));
        return std::unexpected(invalid_type(v, expected));
    }
    static void write(Writer& w, I value) {
        if constexpr (std::is_signed_v<I>)
            w.integer(value);
        else
            w.unsigned_integer(value);
    }
};

template <>
struct Codec<bool> {
    static Result<bool> read(const Value& v);
    static void write(Writer& w, bool value) { w.boolean(value); }
};

// Any JSON number, converted to the float nearest the number itself (not
// through a double); see ReadOptions for values that become infinite.
template <>
struct Codec<float> {
    static Result<float> read(const Value& v);
    static void write(Writer& w, float value) { w.f32(value); }
};

// Any JSON number, converted to the nearest double. Read only: the project
// file holds no doubles.
template <>
struct Codec<double> {
    static Result<double> read(const Value& v);
};

template <>
struct Codec<std::string> {
    static Result<std::string> read(const Value& v);
    static void write(Writer& w, const std::string& value) { w.string(value); }
};

template <class T>
struct Codec<std::vector<T>> {
    static Result<std::vector<T>> read(const Value& v) {
        if (!v.is_array()) return std::unexpected(invalid_type(v, "a sequence"));
        std::vector<T> out;
        out.reserve(v.size());
        for (const Value& element : v) {
            auto item = json::read<T>(element);
            if (!item) return std::unexpected(std::move(item.error()));
            out.push_back(std::move(*item));
        }
        return out;
    }
    static void write(Writer& w, const std::vector<T>& values) {
        w.begin_array();
        for (const T& value : values) json::write(w, value);
        w.end_array();
    }
};

// null is empty; anything else is the value's own form.
template <class T>
struct Codec<std::optional<T>> {
    static Result<std::optional<T>> read(const Value& v) {
        if (v.is_null()) return std::optional<T>{};
        auto inner = json::read<T>(v);
        if (!inner) return std::unexpected(std::move(inner.error()));
        return std::optional<T>(std::move(*inner));
    }
    static void write(Writer& w, const std::optional<T>& value) {
        if (value)
            json::write(w, *value);
        else
            w.null();
    }
};

// Exactly N elements, each read before the next is looked for: an array that
// runs out is "an array of length N", a longer one "fewer elements in array"
// once all N were read.
template <class E, std::size_t N>
Result<std::array<E, N>> read_array(const Value& v) {
    const std::string expected = fmt::format("an array of length {}", N);
    if (!v.is_array()) return std::unexpected(invalid_type(v, expected));
    std::array<E, N> out{};
    for (std::size_t i = 0; i < N; ++i) {
        if (i >= v.size()) return std::unexpected(invalid_length(v.size(), expected));
        auto element = json::read<E>(v[i]);
        if (!element) return std::unexpected(std::move(element.error()));
        out[i] = std::move(*element);
    }
    if (v.size() > N) return std::unexpected(invalid_length(v.size(), "fewer elements in array"));
    return out;
}

// Identifiers are bare unsigned integers.
template <class Tag>
struct Codec<Id<Tag>> {
    static Result<Id<Tag>> read(const Value& v) {
        auto number = Codec<std::uint64_t>::read(v);
        if (!number) return std::unexpected(std::move(number.error()));
        return Id<Tag>(*number);
    }
    static void write(Writer& w, Id<Tag> id) { w.unsigned_integer(id.value()); }
};

// ---------------------------------------------------------------- records

// A field given .read_with(fn) (kOwnReader) reads only with fn and never
// looks for a codec of T, so T needs none.
template <class Record, class T, bool kOwnReader = false>
struct Field {
    using value_type = T;

    std::string_view name;
    T Record::*member;
    std::string_view alias_name{};
    std::optional<T> fallback{};
    bool (*skip)(const T&) = nullptr;
    Result<T> (*reader)(const Value&) = nullptr;
    void (*writer)(Writer&, const T&) = nullptr;
    bool keyed = false;

    // Absent (keyed) or past the end of the array (positional): T{}.
    Field or_default() const { return or_default(T{}); }
    Field or_default(T value) const {
        Field f = *this;
        f.fallback = std::move(value);
        return f;
    }
    Field alias(std::string_view other) const {
        Field f = *this;
        f.alias_name = other;
        return f;
    }
    // Left out when writing while `predicate` holds.
    Field skip_if(bool (*predicate)(const T&)) const {
        Field f = *this;
        f.skip = predicate;
        return f;
    }
    // Only in the keyed form; the positional form takes the default. Needs a
    // default.
    Field keyed_only() const {
        Field f = *this;
        f.keyed = true;
        return f;
    }
    Field skip_if_empty() const {
        if constexpr (is_optional_v<T>)
            return skip_if([](const T& v) { return !v.has_value(); });
        else
            return skip_if([](const T& v) { return v.empty(); });
    }
    Field<Record, T, true> read_with(Result<T> (*fn)(const Value&)) const {
        return Field<Record, T, true>{name, member, alias_name, fallback, skip, fn, writer, keyed};
    }
    Field write_with(void (*fn)(Writer&, const T&)) const {
        Field f = *this;
        f.writer = fn;
        return f;
    }

    bool matches(std::string_view key) const { return key == name || (!alias_name.empty() && key == alias_name); }

    Result<void> read_into(Record& record, const Value& v) const {
        Result<T> value = std::unexpected(JsonError{fmt::format("no reader for field `{}`", name)});
        if constexpr (kOwnReader)
            value = reader(v);
        else if constexpr (HasCodecReader<T>)
            value = json::read<T>(v);
        if (!value) return std::unexpected(std::move(value.error()));
        record.*member = std::move(*value);
        return {};
    }

    // Fills an absent field; false when it is required. An absent optional
    // member is empty in the keyed form only.
    bool apply_default(Record& record, bool keyed) const {
        if (fallback) {
            record.*member = *fallback;
            return true;
        }
        if constexpr (is_optional_v<T>) {
            if (keyed) {
                record.*member = T{};
                return true;
            }
        }
        return false;
    }

    void write_from(Writer& w, const Record& record) const {
        const T& value = record.*member;
        if (skip && skip(value)) return;
        w.key(name);
        if (writer)
            writer(w, value);
        else if constexpr (HasCodecWriter<T>)
            json::write(w, value);
        else
            w.fail(fmt::format("no writer for field `{}`", name));
    }
};

template <class Record, class T>
Field<Record, T> field(std::string_view name, T Record::*member) {
    return Field<Record, T>{name, member};
}

// "struct Rational with 2 elements" / "struct Marker with 1 element"
std::string struct_with_elements(std::string_view record, std::size_t count);

// What a record is in messages: a record of its own ("struct Name"), or the
// named fields of an enumeration variant that also reads from an array after
// its tag ("struct variant Name", leftover elements counted as a sequence).
enum class RecordKind { Struct, Variant };

template <class Record, class... Fields>
class RecordDesc {
public:
    static constexpr std::size_t kFieldCount = sizeof...(Fields);

    RecordDesc(RecordKind kind, std::string_view name, Fields... fields)
        : name_(name),
          expecting_((kind == RecordKind::Struct ? "struct " : "struct variant ") + std::string(name)),
          positional_count_((static_cast<std::size_t>(!fields.keyed) + ... + 0)),
          short_expecting_(
              fmt::format("{} with {} element{}", expecting_, positional_count_, positional_count_ == 1 ? "" : "s")),
          long_expecting_(kind == RecordKind::Struct ? std::string("fewer elements in array")
                                                     : fmt::format("{} element{} in sequence", positional_count_,
                                                                   positional_count_ == 1 ? "" : "s")),
          fields_(std::move(fields)...) {}

    std::string_view name() const { return name_; }

    // Keyed form from an object, positional form from an array.
    Result<Record> read(const Value& v) const {
        if (v.is_object()) return read_keyed(v);
        if (v.is_array()) return read_positional(v);
        if (v.is_null())
            return std::unexpected(invalid_type_text(current_read_options().phrasing.null_record, expecting_));
        return std::unexpected(invalid_type(v, expecting_));
    }

    // Members in ascending byte order of their names (the tree's order); the
    // first absent required field in declaration order is reported last.
    Result<Record> read_keyed(const Value& object) const {
        Record out{};
        std::array<bool, kFieldCount> seen{};
        for (auto it = object.begin(); it != object.end(); ++it) {
            const std::string& key = it.key();
            const Value& member = it.value();
            std::optional<JsonError> error;
            visit([&](const auto& f, std::size_t i) {
                if (!f.matches(key)) return false;
                if (seen[i])
                    error = duplicate_field(f.name);
                else if (auto r = f.read_into(out, member); !r)
                    error = std::move(r.error());
                else
                    seen[i] = true;
                return true;
            });
            if (error) return std::unexpected(std::move(*error));
        }
        std::optional<JsonError> error;
        visit([&](const auto& f, std::size_t i) {
            if (seen[i] || f.apply_default(out, true)) return false;
            error = missing_field(f.name);
            return true;
        });
        if (error) return std::unexpected(std::move(*error));
        return out;
    }

    // Fields in declaration order from element `first` on (a variant's
    // fields follow its tag); a short array fills defaults, a long one is
    // refused after its fields were read. Lengths count from `first`.
    Result<Record> read_positional(const Value& array, std::size_t first = 0) const {
        Record out{};
        const std::size_t length = array.size() > first ? array.size() - first : 0;
        std::optional<JsonError> error;
        std::size_t position = 0;
        visit([&](const auto& f, std::size_t) {
            if (f.keyed) {
                f.apply_default(out, true);
                return false;
            }
            const std::size_t i = position++;
            if (i < length) {
                if (auto r = f.read_into(out, array[first + i]); !r) error = std::move(r.error());
            } else if (!f.apply_default(out, false)) {
                error = invalid_length(i, short_expecting_);
            }
            return error.has_value();
        });
        if (error) return std::unexpected(std::move(*error));
        if (length > positional_count_) return std::unexpected(invalid_length(length, long_expecting_));
        return out;
    }

    void write(Writer& w, const Record& record) const {
        w.begin_object();
        std::apply([&](const auto&... f) { (f.write_from(w, record), ...); }, fields_);
        w.end_object();
    }

private:
    // Calls fn(field, index) in declaration order until it returns true.
    template <class Fn>
    void visit(Fn&& fn) const {
        std::apply(
            [&](const auto&... f) {
                std::size_t i = 0;
                (fn(f, i++) || ...);
            },
            fields_);
    }

    std::string_view name_;
    std::string expecting_;
    std::size_t positional_count_;
    std::string short_expecting_;
    std::string long_expecting_;
    std::tuple<Fields...> fields_;
};

template <class Record, class... Fields>
requires(std::default_initializable<Record>) RecordDesc<Record, Fields...> record(std::string_view name,
                                                                                  Fields... fields) {
    return RecordDesc<Record, Fields...>(RecordKind::Struct, name, std::move(fields)...);
}

template <class Record, class... Fields>
requires(std::default_initializable<Record>) RecordDesc<Record, Fields...> variant_record(std::string_view name,
                                                                                          Fields... fields) {
    return RecordDesc<Record, Fields...>(RecordKind::Variant, name, std::move(fields)...);
}

// ---------------------------------------------------------------- enumerations

// Reads an enumeration given as a variant name string or as an object with one
// member naming the variant. `on_variant(index, content)` reads the variant's
// value: `content` is null when the variant was given as a bare string, else
// the member's value. Refuses other objects with "map with a single key",
// other values with "string or map" and unknown names with the list `names`.
template <class T, class Fn>
Result<T> read_enum(const Value& v, std::span<const std::string_view> names, Fn&& on_variant) {
    const std::string* name = nullptr;
    const Value* content = nullptr;
    if (v.is_string()) {
        name = &v.get_ref<const std::string&>();
    } else if (v.is_object()) {
        if (v.size() != 1) return std::unexpected(invalid_value("map", "map with a single key"));
        auto it = v.begin();
        name = &it.key();
        content = &it.value();
    } else {
        return std::unexpected(invalid_type(v, "string or map"));
    }
    for (std::size_t i = 0; i < names.size(); ++i)
        if (names[i] == *name) return on_variant(i, content);
    return std::unexpected(unknown_variant(*name, names));
}

// A variant without data: a bare string or a null value; anything else is
// refused with the expectation "null" (Phrasing::unit_variant).
Result<void> unit_content(const Value* content);

// A variant with one value: the value's own form.
template <class T>
Result<T> newtype_content(const Value* content) {
    if (!content) return std::unexpected(invalid_type_text("unit variant", "newtype variant"));
    return json::read<T>(*content);
}

// A variant with named fields: an object in the keyed form only.
template <class T>
requires HasRecord<T> Result<T> struct_content(const Value* content) {
    if (!content) return std::unexpected(invalid_type_text("unit variant", "struct variant"));
    if (!content->is_object()) return std::unexpected(invalid_type(*content, "struct variant"));
    return Codec<T>::record.read_keyed(*content);
}

// {"Name": value}: a variant with one value or with named fields.
template <class T>
void write_variant(Writer& w, std::string_view name, const T& value) {
    w.begin_object();
    w.key(name);
    json::write(w, value);
    w.end_object();
}

// An enumeration whose variants carry no data: written as the name, read from
// the name or {"Name": null}.
template <class E>
class UnitEnum {
public:
    UnitEnum(std::initializer_list<std::pair<std::string_view, E>> variants)
        : UnitEnum(std::span<const std::pair<std::string_view, E>>(variants.begin(), variants.size())) {}
    explicit UnitEnum(std::span<const std::pair<std::string_view, E>> variants) {
        for (const auto& [name, value] : variants) {
            names_.push_back(name);
            values_.push_back(value);
        }
    }

    Result<E> read(const Value& v) const {
        return read_enum<E>(v, names_, [&](std::size_t i, const Value* content) -> Result<E> {
            if (auto unit = unit_content(content); !unit) return std::unexpected(std::move(unit.error()));
            return values_[i];
        });
    }

    void write(Writer& w, E value) const {
        for (std::size_t i = 0; i < values_.size(); ++i)
            if (values_[i] == value) return w.string(names_[i]);
        w.fail("enumeration value without a name");
    }

    std::span<const std::string_view> names() const { return names_; }

private:
    std::vector<std::string_view> names_;
    std::vector<E> values_;
};

template <class E>
UnitEnum<E> unit_enum(std::initializer_list<std::pair<std::string_view, E>> variants) {
    return UnitEnum<E>(variants);
}

// ---------------------------------------------------------------- base values

template <>
struct Codec<Rational> {
    static inline const auto record =
        json::record<Rational>("Rational", field("num", &Rational::num), field("den", &Rational::den));
};

template <>
struct Codec<RationalTime> {
    static inline const auto record = json::record<RationalTime>("RationalTime", field("value", &RationalTime::value),
                                                                 field("rate", &RationalTime::rate));
};

template <>
struct Codec<TimeRange> {
    static inline const auto record = json::record<TimeRange>("TimeRange", field("start", &TimeRange::start),
                                                              field("duration", &TimeRange::duration));
};

template <>
struct Codec<TrackKind> {
    static inline const auto enumeration = unit_enum<TrackKind>({
        {"Video", TrackKind::Video},
        {"Audio", TrackKind::Audio},
        {"Text", TrackKind::Text},
        {"Sticker", TrackKind::Sticker},
        {"Effect", TrackKind::Effect},
        {"Filter", TrackKind::Filter},
        {"Adjustment", TrackKind::Adjustment},
    });
};

// The schema record: "extensions" is left out when empty. Its reader here is
// the plain record (keyed, or positional with two or three elements); the
// project file's schema member adds a bare-number form on top of it.
template <>
struct Codec<ProjectSchema> {
    static inline const auto record = json::record<ProjectSchema>(
        "ProjectSchema", field("version", &ProjectSchema::version), field("kind", &ProjectSchema::kind),
        field("extensions", &ProjectSchema::extensions).or_default().skip_if_empty());
};

}  // namespace morvane::models::json
