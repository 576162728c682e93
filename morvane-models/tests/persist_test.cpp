/*
 * Checks the JSON layer of the project file from both sides: what values are written as, and what
 * texts are read as or refused with. Small record and enumeration types come first, with Codec
 * specializations that tie their fields and variants to JSON; the tests then send them, numbers,
 * strings and the library's own time, id, track and schema types through to_text and from_text, or
 * drive a Writer or the parser directly. Most expectations are exact strings, so a changed
 * message, digit or separator shows up as a failure. Many tests are tables in which a null message
 * marks a text that must be accepted.
 */
#include "morvane/models/persist.hpp"
#include "morvane/models/pair_map.hpp"

#include <gtest/gtest.h>

#include "json_test_support.hpp"

#include <cfloat>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <map>
#include <unordered_map>

using namespace morvane::models;
namespace json = morvane::models::json;

namespace {

// A record exercising every field option: required, defaulted, optional,
// aliased and omitted-when-empty fields.
struct Sample {
    std::int64_t length_ticks = 0;
    // The 0.0 here is not what a reader fills in: the codec supplies 1.5 when the text has no
    // gain, so {"length_ticks": 4, "enabled": false} reads with gain 1.5.
    float gain = 0.0f;
    // In the keyed form an absent member and null both read as empty. An empty value is written as
    // null and not left out, unlike empty tags.
    std::optional<ClipId> target;
    // An empty list is left out of the text and an absent member reads as an empty list, so the
    // two rules must stay together for the value to survive a round trip.
    std::vector<std::string> tags;
    // Written as "enabled" but also read from "on". A text holding both names is refused as a
    // duplicate; neither one wins.
    bool enabled = false;

    // Memberwise equality lets the tests compare a whole value that was read with the expected
    // one, so a field added later is compared too.
    friend bool operator==(const Sample&, const Sample&) = default;
};

// A record with one field, which brings out the singular "1 element" wording in length messages.
// It also serves as the value type of the pair maps.
struct Single {
    std::uint32_t count = 0;
    friend bool operator==(const Single&, const Single&) = default;
};

// An enumeration with data: a unit variant, a newtype variant and a struct
// variant.
struct Shift {
    std::int32_t by = 0;
    // Defaulted in the codec, so {"Shift": {"by": 1}} is accepted, while a Shift without "by" is
    // refused.
    bool snap = false;
    friend bool operator==(const Shift&, const Shift&) = default;
};
// The kind tells which payload counts. The reader leaves the other payload at its initial value,
// so two actions of the same kind and payload compare equal.
struct Action {
    // The order must match kNames in Codec<Action>, because the reader casts a position in that
    // list straight to this enumeration.
    enum class Kind { Stop, Seek, Shift } kind = Kind::Stop;
    std::int64_t seek_ticks = 0;
    Shift shift;
    friend bool operator==(const Action&, const Action&) = default;
};

}  // namespace

// A specialization has to be declared in a namespace that encloses the template, which is why the
// unnamed namespace is closed before this point and reopened after the codecs. It must also come
// before the first use that would instantiate the codec.
template <>
struct json::Codec<Sample> {
    // The order of the fields is part of the format: it is the order in which members are written
    // and the order of elements in the positional form, as in [4, 2.5, 7, ["t"], true]. The name
    // "Sample" appears in the length messages.
    static inline const auto record = json::record<Sample>(
        "Sample", json::field("length_ticks", &Sample::length_ticks),
        json::field("gain", &Sample::gain).or_default(1.5f), json::field("target", &Sample::target),
        json::field("tags", &Sample::tags).or_default().skip_if_empty(),
        json::field("enabled", &Sample::enabled).alias("on"));
};

template <>
struct json::Codec<Single> {
    static inline const auto record = json::record<Single>("Single", json::field("count", &Single::count));
};

template <>
struct json::Codec<Shift> {
    static inline const auto record =
        json::record<Shift>("Shift", json::field("by", &Shift::by), json::field("snap", &Shift::snap).or_default());
};

// Written by hand, with a read and a write function in place of a field table, since the shape of
// the content depends on the variant. A new variant needs an entry in kNames and a case in both
// functions.
template <>
struct json::Codec<Action> {
    // Positions matter twice: the index found here becomes the Kind, and the unknown variant
    // message lists the names in this order.
    static constexpr std::array<std::string_view, 3> kNames = {"Stop", "Seek", "Shift"};
    static json::Result<Action> read(const json::Value& v) {
        // The helper matches the variant name, given either as a bare string or as the single key
        // of a map, and hands its index and content to the lambda. The lambda then checks that the
        // content suits that variant.
        return json::read_enum<Action>(v, kNames,
                                       [](std::size_t i, const json::Value* content) -> json::Result<Action> {
                                           Action out;
                                           // The cast is valid because the index comes from
                                           // kNames, whose three entries stand in the order of
                                           // Kind.
                                           out.kind = static_cast<Action::Kind>(i);
                                           switch (out.kind) {
                                               case Action::Kind::Stop: {
                                                   // Accepts {"Stop": null} as well as the bare string.
                                                   // Other content is an error, so {"Stop": {}} fails
                                                   // with "expected null".
                                                   auto unit = json::unit_content(content);
                                                   if (!unit) return std::unexpected(unit.error());
                                                   return out;
                                               }
                                               case Action::Kind::Seek: {
                                                   // The payload follows the ordinary i64 rules, so 4.5
                                                   // is refused here. A bare "Seek" carries no content
                                                   // and is refused as a unit variant.
                                                   auto ticks = json::newtype_content<std::int64_t>(content);
                                                   if (!ticks) return std::unexpected(ticks.error());
                                                   out.seek_ticks = *ticks;
                                                   return out;
                                               }
                                               case Action::Kind::Shift: {
                                                   // The content is read through Codec<Shift>, so a
                                                   // missing "by" is reported in the same words as for
                                                   // a record at the top of a document.
                                                   auto shift = json::struct_content<Shift>(content);
                                                   if (!shift) return std::unexpected(shift.error());
                                                   out.shift = *shift;
                                                   return out;
                                               }
                                           }
                                           // The three cases above all return; this line gives the
                                           // lambda a result on the path past the switch.
                                           return out;
                                       });
    }
    static void write(json::Writer& w, const Action& a) {
        // A variant without data is written as a bare string, and one with data as a map with a
        // single key. The reader takes {"Stop": null} too, but that form is not written back.
        switch (a.kind) {
            case Action::Kind::Stop: w.string("Stop"); break;
            case Action::Kind::Seek: json::write_variant(w, "Seek", a.seek_ticks); break;
            case Action::Kind::Shift: json::write_variant(w, "Shift", a.shift); break;
        }
    }
};

namespace {

using morvane::models::test::compact;
using morvane::models::test::read_error;

// Builds empty arrays inside each other: depth 2 gives "[[]]". The depth must not be negative,
// since it is converted to an unsigned size.
std::string nested_arrays(int depth) {
    return std::string(static_cast<std::size_t>(depth), '[') + std::string(static_cast<std::size_t>(depth), ']');
}

// ---------------------------------------------------------------- numbers

TEST(FloatNotation, ShortestDigitsWithExponentBoundaries) {
    struct Case {
        float value;
        const char* text;
    };
    // E is the decimal exponent of the first significant digit. 0.0000015 is 1.5e-6, so E = -6 and
    // it stays plain; 1.5e13 has E = 13 and turns scientific. Plain whole numbers keep a ".0",
    // which marks them as floats when read, and positive exponents carry a plus sign.
    const Case cases[] = {
        {1.0f, "1.0"},
        {0.1f, "0.1"},
        {0.5f, "0.5"},
        {-2.25f, "-2.25"},
        {0.025f, "0.025"},
        {1500.0f, "1500.0"},
        {1000000.0f, "1000000.0"},
        {16777216.0f, "16777216.0"},
        {0.0f, "0.0"},
        {-0.0f, "-0.0"},
        // E = -6 is the last plain exponent, E = -7 the first scientific.
        {0.000001f, "0.000001"},
        {0.0000015f, "0.0000015"},
        {1e-7f, "1e-7"},
        {2.5e-7f, "2.5e-7"},
        {-1.25e-7f, "-1.25e-7"},
        // E = 12 is the last plain exponent, E = 13 the first scientific.
        {1e12f, "1000000000000.0"},
        {4e12f, "4000000000000.0"},
        {1e13f, "1e+13"},
        {1.5e13f, "1.5e+13"},
        {FLT_MAX, "3.4028235e+38"},
        {-FLT_MAX, "-3.4028235e+38"},
        {1e-45f, "1e-45"},
        {FLT_MIN, "1.1754944e-38"},
    };
    for (const Case& c : cases) {
        // Comparing exact text catches surplus digits that would still read back as the same
        // float.
        EXPECT_EQ(json::format_f32(c.value), c.text) << c.text;
        // What we write reads back as the same float.
        EXPECT_EQ(std::strtof(c.text, nullptr), c.value) << c.text;
        auto back = json::from_text<float>(c.text);
        ASSERT_TRUE(back.has_value()) << c.text;
        // Zero and negative zero compare equal, so the value check below could not notice a lost
        // sign. The sign bit is compared separately for the -0.0 case.
        EXPECT_EQ(std::signbit(*back), std::signbit(c.value)) << c.text;
        EXPECT_EQ(*back, c.value) << c.text;
    }
}

// The step 0x00731f3b is a little smaller than 0x00800000, the distance between two exponents, so
// no exponent is skipped while the fraction bits keep shifting. The loop starts at the smallest
// subnormal and stops before 0x7f800000, the pattern of infinity, so it covers finite positive
// values.
TEST(FloatNotation, EveryWrittenFloatReadsBackExactly) {
    // A spread of bit patterns across all exponents.
    for (std::uint32_t bits = 0x00000001; bits < 0x7f800000; bits += 0x00731f3b) {
        float value;
        // Copying the bytes reinterprets the pattern as a float without breaking the aliasing
        // rules.
        std::memcpy(&value, &bits, sizeof value);
        const std::string text = json::format_f32(value);
        auto back = json::from_text<float>(text);
        ASSERT_TRUE(back.has_value()) << text;
        ASSERT_EQ(*back, value) << text;
    }
}

// JSON has no notation for infinity or NaN. A null in their place would be refused by a float
// field on the next load, so the write itself has to fail.
TEST(Writer, RefusesNonFiniteFloatsInsteadOfWritingNull) {
    for (float bad : {std::numeric_limits<float>::infinity(), -std::numeric_limits<float>::infinity(),
                      std::numeric_limits<float>::quiet_NaN()}) {
        auto text = json::to_text(bad);
        ASSERT_FALSE(text.has_value());
        EXPECT_NE(text.error().message.find("non-finite"), std::string::npos);
    }
    Sample sample;
    sample.gain = std::numeric_limits<float>::infinity();
    auto text = json::to_text(sample);
    ASSERT_FALSE(text.has_value());
    // A failure inside a record names the member it happened in, which leads from the message to
    // the field.
    EXPECT_EQ(text.error().message, "cannot write the non-finite number inf in member `gain`");
}

// The notation decides the type and then the range is checked: 2.0 and 2e0 are whole but count as
// floating point, while 2147483648 is an integer that does not fit. The two failures are worded
// "invalid type" and "invalid value".
TEST(Integers, WidthSignAndFractionChecks) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: accepted
    };
    const Case i32_cases[] = {
        {"2147483647", nullptr},
        {"-2147483648", nullptr},
        {"2147483648", "invalid value: integer `2147483648`, expected i32"},
        {"-2147483649", "invalid value: integer `-2147483649`, expected i32"},
        {"2.0", "invalid type: floating point `2.0`, expected i32"},
        {"2e0", "invalid type: floating point `2.0`, expected i32"},
        {"1.5", "invalid type: floating point `1.5`, expected i32"},
        {"\"5\"", "invalid type: string \"5\", expected i32"},
        {"null", "invalid type: null, expected i32"},
        {"true", "invalid type: boolean `true`, expected i32"},
    };
    for (const Case& c : i32_cases)
        EXPECT_EQ(read_error<std::int32_t>(c.text), c.message ? c.message : "<accepted>") << c.text;

    // The lowest i64 has no positive counterpart in 64 bits, so this fails if the digits are read
    // as a signed value and negated afterwards.
    EXPECT_EQ(*json::from_text<std::int64_t>("-9223372036854775808"), std::numeric_limits<std::int64_t>::min());
    EXPECT_EQ(read_error<std::int64_t>("9223372036854775808"),
              "invalid value: integer `9223372036854775808`, expected i64");
    // This value lies above the i64 range, so it would be lost if integers passed through a signed
    // type on the way.
    EXPECT_EQ(*json::from_text<std::uint64_t>("18446744073709551615"), std::numeric_limits<std::uint64_t>::max());
    // A negative number for an unsigned field is an integer out of range, not a wrong type, and it
    // does not wrap round.
    EXPECT_EQ(read_error<std::uint32_t>("-1"), "invalid value: integer `-1`, expected u32");
    EXPECT_EQ(read_error<std::uint32_t>("4294967296"), "invalid value: integer `4294967296`, expected u32");

    // Beyond 64 bits an integer is still an integer out of range.
    const Case wide_cases[] = {
        {"18446744073709551615", nullptr},
        {"18446744073709551616", "invalid value: integer `18446744073709551616`, expected u64"},
        {"-18446744073709551616", "invalid value: integer `-18446744073709551616`, expected u64"},
        {"99999999999999999999999", "invalid value: integer `99999999999999999999999`, expected u64"},
        // Written with an exponent it is a float, as any number is.
        {"1.8446744073709552e19", "invalid type: floating point `18446744073709551616.0`, expected u64"},
    };
    for (const Case& c : wide_cases)
        EXPECT_EQ(read_error<std::uint64_t>(c.text), c.message ? c.message : "<accepted>") << c.text;
    EXPECT_EQ(read_error<std::int64_t>("-9223372036854775809"),
              "invalid value: integer `-9223372036854775809`, expected i64");
}

TEST(Floats, AnyNumberAndTheNonFiniteOption) {
    // A float field also takes integer notation, though an integer field does not take a float's.
    EXPECT_EQ(*json::from_text<float>("2"), 2.0f);
    EXPECT_EQ(*json::from_text<float>("-7"), -7.0f);
    EXPECT_EQ(*json::from_text<float>("0.1"), 0.1f);
    EXPECT_EQ(read_error<float>("null"), "invalid type: null, expected f32");
    EXPECT_EQ(read_error<float>("\"1\""), "invalid type: string \"1\", expected f32");

    // A number past the float range: refused by default (a project holding it
    // could not be saved again), infinity when asked for.
    EXPECT_EQ(read_error<float>("1e39"), "invalid value: floating point `1e+39`, expected a finite 32-bit float");
    // 1e39 fits a double but lies past the largest float, about 3.4e38. The text therefore parses,
    // and the decision falls when the number is narrowed to a float field.
    const json::ReadOptions accept{json::NonFiniteFloats::Accept};
    auto inf = json::from_text<float>("1e39", accept);
    ASSERT_TRUE(inf.has_value());
    EXPECT_EQ(*inf, std::numeric_limits<float>::infinity());
    EXPECT_EQ(*json::from_text<float>("-1e39", accept), -std::numeric_limits<float>::infinity());
    // Deep inside a record the option still holds, and it ends with the read.
    EXPECT_EQ(read_error<Sample>(R"({"length_ticks": 1, "gain": 1e39, "enabled": true})"),
              "invalid value: floating point `1e+39`, expected a finite 32-bit float");
    EXPECT_EQ(read_error<Sample>(R"({"length_ticks": 1, "gain": 1e39, "enabled": true})", accept), "<accepted>");
    // The options in force can be asked for without naming a read, so a read that left Accept
    // behind would change how later reads behave.
    EXPECT_EQ(json::current_read_options().non_finite_floats, json::NonFiniteFloats::Refuse);
}

// Numbers a double cannot stand for are kept as written: an integer beyond
// 64 bits stays an integer in messages, and a number the double would round
// to exactly halfway between two floats reads as the float nearest its text.
// Other messages name them as before.
TEST(Numbers, KeptAsWrittenWhereADoubleWouldLoseThem) {
    struct Case {
        const char* text;
        float value;         // as a float field reads it
        const char* as_i32;  // the message of an i32 field
    };
    // Floats next to 1 are 2^-23 apart, so 1 + 2^-24 is a halfway point. The first text lies just
    // above it, but a double rounds it onto that point, and rounding again to an even float would
    // give 1.0 and not 0x1.000002p+0. In the same way 16777217.000000001 must give 16777218, not
    // 16777216.
    const Case cases[] = {
        {"1.0000000596046447753906251", 0x1.000002p+0f,
         "invalid type: floating point `1.0000000596046448`, expected i32"},
        {"-1.0000000596046447753906251", -0x1.000002p+0f,
         "invalid type: floating point `-1.0000000596046448`, expected i32"},
        {"16777217.000000001", 16777218.0f, "invalid type: floating point `16777217.0`, expected i32"},
        // Just below the float range's end, where the double rounds to it.
        {"3.4028235677973366e38", FLT_MAX, "invalid type: floating point `3.4028235677973366e+38`, expected i32"},
        {"7.0064923216240854e-46", 0x1p-149f, "invalid type: floating point `7.006492321624085e-46`, expected i32"},
        {"18446744073709551616", 0x1p64f, "invalid value: integer `18446744073709551616`, expected i32"},
        {"-18446744073709551617", -0x1p64f, "invalid value: integer `-18446744073709551617`, expected i32"},
    };
    // A text is tried three ways: alone as a float, inside a list, and as an i32, whose message
    // shows how the number is named when it is refused.
    for (const Case& c : cases) {
        auto value = json::from_text<float>(c.text);
        ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().message;
        EXPECT_EQ(*value, c.value) << c.text;
        // Inside containers as at the top of the document.
        auto listed = json::from_text<std::vector<float>>(fmt::format("[0.5, {}]", c.text));
        ASSERT_TRUE(listed.has_value()) << c.text;
        // The number sits second in the list, after a plain 0.5, so its kept text has to be
        // matched to the right element.
        EXPECT_EQ(listed->at(1), c.value) << c.text;
        EXPECT_EQ(read_error<std::int32_t>(c.text), c.as_i32);
    }
    EXPECT_EQ(read_error<std::string>("18446744073709551616"),
              "invalid type: integer `18446744073709551616`, expected a string");
    // Doubles near 2^64 are 4096 apart, so 2^64 + 1 reads as 2^64. A float or double field accepts
    // an integer beyond 64 bits and rounds it.
    EXPECT_EQ(*json::from_text<double>("18446744073709551617"), 0x1p64);
}

// ---------------------------------------------------------------- strings

TEST(Writer, EscapesStringsExactly) {
    struct Case {
        std::string text;
        std::string json;
    };
    const Case cases[] = {
        {"say \"hi\"", R"("say \"hi\"")"},
        {"back\\slash", R"("back\\slash")"},
        {"a\nb", R"("a\nb")"},
        {"\b\t\n\f\r", R"("\b\t\n\f\r")"},
        {std::string("\x01", 1), R"("\u0001")"},
        {std::string("\0", 1), R"("\u0000")"},
        {"\x1f", R"("\u001f")"},
        {"\x0b", R"("\u000b")"},
        {"a/b", R"("a/b")"},
        {"\x7f", "\"\x7f\""},
        {"\xc3\xa9", "\"\xc3\xa9\""},
        {"\xf0\x9f\x8e\xac", "\"\xf0\x9f\x8e\xac\""},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(compact(c.text), c.json);
        auto back = json::from_text<std::string>(c.json);
        ASSERT_TRUE(back.has_value()) << c.json;
        EXPECT_EQ(*back, c.text);
    }
}

TEST(Writer, RefusesTextThatIsNotUtf8) {
    // In order: a byte that cannot occur in UTF-8, a two-byte sequence cut short, an overlong form
    // of the slash, an encoded surrogate (U+D800) and a code point above U+10FFFF.
    for (std::string bad : {"\xff", "a\xc3", "\xc0\xaf", "\xed\xa0\x80", "\xf4\x90\x80\x80"}) {
        auto text = json::to_text(bad);
        ASSERT_FALSE(text.has_value()) << bad;
        EXPECT_EQ(text.error().message, "text is not valid UTF-8");
    }
}

// ---------------------------------------------------------------- layout

TEST(Writer, PrettyAndCompactLayout) {
    // A writer made without a style uses the pretty layout. The calls follow the order of the
    // text, with key before the value it names.
    json::Writer w;
    w.begin_object();
    w.key("name");
    w.string("x");
    w.key("list");
    w.begin_array();
    w.integer(-1);
    // Empty containers stay on one line as [] and {}, even in the pretty layout.
    w.begin_array();
    w.end_array();
    w.begin_object();
    w.end_object();
    w.end_array();
    w.key("empty");
    w.begin_object();
    w.end_object();
    w.key("none");
    w.null();
    w.end_object();
    // Finishing takes the writer as an rvalue and ends its use. The text has no newline after the
    // last brace.
    EXPECT_EQ(*std::move(w).finish(),
              "{\n"
              "  \"name\": \"x\",\n"
              "  \"list\": [\n"
              "    -1,\n"
              "    [],\n"
              "    {}\n"
              "  ],\n"
              "  \"empty\": {},\n"
              "  \"none\": null\n"
              "}");

    Sample sample{5, 0.5f, ClipId(3), {"a"}, true};
    EXPECT_EQ(compact(sample), R"({"length_ticks":5,"gain":0.5,"target":3,"tags":["a"],"enabled":true})");
    // Without a style to_text is pretty as well, and a list with a single element is still broken
    // over lines.
    EXPECT_EQ(*json::to_text(sample),
              "{\n  \"length_ticks\": 5,\n  \"gain\": 0.5,\n  \"target\": 3,\n  \"tags\": [\n    \"a\"\n  ],\n"
              "  \"enabled\": true\n}");
}

// The calls that write return no error themselves; a mistake is held by the writer and comes out
// of finish, so callers need to check that one result.
TEST(Writer, MisuseIsAnErrorNotACrash) {
    json::Writer unclosed;
    unclosed.begin_array();
    EXPECT_FALSE(std::move(unclosed).finish().has_value());
    json::Writer stray;
    stray.begin_array();
    stray.key("a");
    stray.end_object();
    // Two calls are wrong here, a key inside an array and an end_object that closes an array. The
    // message is that of the first, which the later one does not replace.
    EXPECT_EQ(std::move(stray).finish().error().message, "member name outside an object");
    json::Writer dangling;
    dangling.begin_object();
    dangling.key("a");
    dangling.end_object();
    // A member name without a value would give malformed JSON, so closing the object after it is
    // an error.
    EXPECT_FALSE(std::move(dangling).finish().has_value());
}

// ---------------------------------------------------------------- parsing

TEST(Parse, DepthLimitTrailingContentAndRepeatedMembers) {
    // 127 levels is the deepest document accepted. The limit bounds the depth a nested document
    // can reach, whatever its length.
    EXPECT_TRUE(json::parse(nested_arrays(127)).has_value());
    auto deep = json::parse(nested_arrays(128));
    ASSERT_FALSE(deep.has_value());
    // The error points at the first bracket past the limit, which is the 128th character of the
    // line.
    EXPECT_EQ(deep.error().message, "nesting deeper than 127 levels at line 1, column 128");
    std::string objects;
    for (int i = 0; i < 127; ++i) objects += "{\"a\":";
    objects += "1" + std::string(127, '}');
    // Objects count towards the same limit as arrays: 127 nested objects pass.
    EXPECT_TRUE(json::parse(objects).has_value());
    // One array round the 127 objects makes 128 levels, which shows that both kinds of container
    // share one count.
    EXPECT_FALSE(json::parse("[" + objects + "]").has_value());

    // Whitespace may follow the document, but a second value or other text may not.
    EXPECT_TRUE(json::parse("{}\n\n \t\r\n").has_value());
    EXPECT_FALSE(json::parse("{} {}").has_value());
    EXPECT_FALSE(json::parse("{} x").has_value());
    EXPECT_FALSE(json::parse("").has_value());

    auto malformed = json::parse("[1,\n 2,,\n 3]");
    ASSERT_FALSE(malformed.has_value());
    // The second line is a space, a 2 and two commas, so the comma that does not belong there
    // stands in column 4.
    EXPECT_NE(malformed.error().message.find("line 2, column 4"), std::string::npos) << malformed.error().message;
    // The JSON library puts its own exception tag in front of its messages; the parser's message
    // must come without it.
    EXPECT_EQ(malformed.error().message.find("[json.exception"), std::string::npos);

    // 1e400 is past the range of a double, so it already fails in the parser, unlike 1e39, which
    // fails at a float field.
    EXPECT_FALSE(json::parse("1e400").has_value());

    auto repeated = json::parse(R"({"b": 1, "a": [1], "b": {"c": 2}})");
    ASSERT_TRUE(repeated.has_value());
    EXPECT_EQ(repeated->size(), 2u);
    // The last of two members with the same name wins and replaces the first completely, even with
    // a value of another type. The object then has two members, not three.
    EXPECT_EQ((*repeated)["b"]["c"], 2);
}

// ---------------------------------------------------------------- records

TEST(Rational, ReadsKeyedAndPositionalForms) {
    struct Case {
        const char* text;
        const char* message;  // nullptr: reads as 30/1 or 25/1 (see `value`)
        Rational value;
    };
    // Both forms lead to the same record. In the positional form elements are read before surplus
    // ones are noticed, so ["a", 1, 0] reports the string and not the length. A zero or negative
    // denominator is accepted, as [0, -1] shows.
    const Case cases[] = {
        {R"({"num": 30, "den": 1, "extra": true})", nullptr, {30, 1}},
        {R"({"num": 30, "num": 25, "den": 1})", nullptr, {25, 1}},
        {"[30000, 1001]", nullptr, {30000, 1001}},
        {"[0, -1]", nullptr, {0, -1}},
        {R"({"num": 30})", "missing field `den`", {}},
        {R"({"den": 1})", "missing field `num`", {}},
        {"{}", "missing field `num`", {}},
        {R"({"num": 3000000000, "den": 1})", "invalid value: integer `3000000000`, expected i32", {}},
        {R"({"den": 1, "num": "x"})", "invalid type: string \"x\", expected i32", {}},
        // Present members are checked before absent ones are reported.
        {R"({"num": "x"})", "invalid type: string \"x\", expected i32", {}},
        // Members are visited in byte order of their names: "den" before "num".
        {R"({"num": "x", "den": 1.5})", "invalid type: floating point `1.5`, expected i32", {}},
        {"[30]", "invalid length 1, expected struct Rational with 2 elements", {}},
        {"[]", "invalid length 0, expected struct Rational with 2 elements", {}},
        {"[30, 1, 0]", "invalid length 3, expected fewer elements in array", {}},
        {"[\"a\", 1, 0]", "invalid type: string \"a\", expected i32", {}},
        {"\"30/1\"", "invalid type: string \"30/1\", expected struct Rational", {}},
        {"30", "invalid type: integer `30`, expected struct Rational", {}},
        {"null", "invalid type: null, expected struct Rational", {}},
    };
    for (const Case& c : cases) {
        auto value = json::from_text<Rational>(c.text);
        if (c.message) {
            // The assertion has to stop the test here, because asking for the error of a result
            // that holds a value is undefined. The other branch guards the value in the same way.
            ASSERT_FALSE(value.has_value()) << c.text;
            EXPECT_EQ(value.error().message, c.message) << c.text;
        } else {
            ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().message;
            EXPECT_EQ(*value, c.value) << c.text;
        }
    }
}

TEST(RationalTime, NestedRecordsUseEitherFormIndependently) {
    const RationalTime expected{120, {30, 1}};
    for (const char* text : {R"({"value": 120, "rate": {"num": 30, "den": 1}})", R"([120, [30, 1]])",
                             R"({"value": 120, "rate": [30, 1]})", R"([120, {"den": 1, "num": 30}])"}) {
        // The four texts mix the keyed and positional forms at both levels, and must all give 120
        // at rate 30/1.
        auto value = json::from_text<RationalTime>(text);
        ASSERT_TRUE(value.has_value()) << text;
        EXPECT_EQ(*value, expected) << text;
    }
    EXPECT_EQ(read_error<RationalTime>(R"({"value": 1.5, "rate": [30, 1]})"),
              "invalid type: floating point `1.5`, expected i64");
    // The bad nested rate is reported although "value" is missing too: members that are present
    // are read first, also when they are records.
    EXPECT_EQ(read_error<RationalTime>(R"({"rate": [30]})"),
              "invalid length 1, expected struct Rational with 2 elements");
    EXPECT_EQ(read_error<RationalTime>(R"({"value": 1})"), "missing field `rate`");
    EXPECT_EQ(read_error<RationalTime>("[1]"), "invalid length 1, expected struct RationalTime with 2 elements");
    EXPECT_EQ(read_error<TimeRange>("[[0, [30, 1]]]"), "invalid length 1, expected struct TimeRange with 2 elements");
    EXPECT_EQ(read_error<TimeRange>(R"({"duration": [1, [30, 1]]})"), "missing field `start`");
    EXPECT_EQ(read_error<TimeRange>("true"), "invalid type: boolean `true`, expected struct TimeRange");

    // Shapes only: negative values and zero rates stand as stored.
    auto odd = json::from_text<TimeRange>(R"([[-5, [0, 0]], {"value": -1, "rate": [-30, 1]}])");
    ASSERT_TRUE(odd.has_value());
    // The reader checks shape and integer range, not meaning, so code that divides by a rate has
    // to deal with zero itself.
    EXPECT_EQ(*odd, (TimeRange{{-5, {0, 0}}, {-1, {-30, 1}}}));
}

TEST(BaseValues, WrittenFormsRoundTrip) {
    EXPECT_EQ(compact(Rational{30000, 1001}), R"({"num":30000,"den":1001})");
    EXPECT_EQ(compact(RationalTime{120, {30, 1}}), R"({"value":120,"rate":{"num":30,"den":1}})");
    const TimeRange range{{-3, {24, 1}}, {48, {24, 1}}};
    EXPECT_EQ(compact(range),
              R"({"start":{"value":-3,"rate":{"num":24,"den":1}},"duration":{"value":48,"rate":{"num":24,"den":1}}})");
    // This trip goes through the pretty layout, the default of to_text, while the comparisons
    // above use the compact one.
    EXPECT_EQ(*json::from_text<TimeRange>(*json::to_text(range)), range);

    // An id is written as a bare number, with no object round it, and is read by the rules of u64.
    EXPECT_EQ(compact(ClipId(7)), "7");
    // The largest id must keep all its digits. Passing it through a double would round it up to
    // 18446744073709551616, which no longer fits.
    EXPECT_EQ(compact(MediaId(std::numeric_limits<std::uint64_t>::max())), "18446744073709551615");
    EXPECT_EQ(*json::from_text<ClipId>("7"), ClipId(7));
    EXPECT_EQ(read_error<ClipId>("-1"), "invalid value: integer `-1`, expected u64");
    EXPECT_EQ(read_error<ClipId>("7.0"), "invalid type: floating point `7.0`, expected u64");
    EXPECT_EQ(read_error<ClipId>("\"7\""), "invalid type: string \"7\", expected u64");
}

TEST(Records, DefaultsOptionalsAndAliases) {
    struct Case {
        const char* text;
        const char* message;
        Sample value;
    };
    // In "[4]" length_ticks takes the 4, gain at index 1 falls back to 1.5, and target at index 2
    // cannot be filled, so the message says length 2 although the array holds one element. In "[4,
    // 2.5, 7]" tags has a default and enabled at index 4 does not, which gives length 4.
    const Case cases[] = {
        // Absent defaulted members take their defaults; an absent optional is empty.
        {R"({"length_ticks": 4, "enabled": false})", nullptr, {4, 1.5f, std::nullopt, {}, false}},
        {R"({"length_ticks": 4, "target": null, "on": true, "unknown": [1, 2]})",
         nullptr,
         {4, 1.5f, std::nullopt, {}, true}},
        {R"({"enabled": true, "target": 9, "tags": ["x", "y"], "gain": 2, "length_ticks": 1})",
         nullptr,
         {1, 2.0f, ClipId(9), {"x", "y"}, true}},
        {R"({"length_ticks": 4})", "missing field `enabled`", {}},
        {R"({"enabled": true, "on": true, "length_ticks": 4})", "duplicate field `enabled`", {}},
        {R"({"enabled": true, "tags": "x", "length_ticks": 4})", "invalid type: string \"x\", expected a sequence", {}},
        {R"({"enabled": 1, "length_ticks": 4})", "invalid type: integer `1`, expected a boolean", {}},
        {R"({"enabled": true, "length_ticks": 4, "target": -2})", "invalid value: integer `-2`, expected u64", {}},
        // Positional: fields in declaration order; defaults fill a short array,
        // but an optional has no default there.
        {"[4, 2.5, 7, [\"t\"], true]", nullptr, {4, 2.5f, ClipId(7), {"t"}, true}},
        {"[4, 2.5, null, [], false]", nullptr, {4, 2.5f, std::nullopt, {}, false}},
        // The length reported is the position of the first field that cannot
        // be filled ("gain" has a default, "target" none).
        {"[4]", "invalid length 2, expected struct Sample with 5 elements", {}},
        {"[4, 2.5, 7]", "invalid length 4, expected struct Sample with 5 elements", {}},
        {"[4, 2.5, 7, [], true, 0]", "invalid length 6, expected fewer elements in array", {}},
    };
    for (const Case& c : cases) {
        auto value = json::from_text<Sample>(c.text);
        if (c.message) {
            ASSERT_FALSE(value.has_value()) << c.text;
            EXPECT_EQ(value.error().message, c.message) << c.text;
        } else {
            ASSERT_TRUE(value.has_value()) << c.text << ": " << value.error().message;
            EXPECT_EQ(*value, c.value) << c.text;
        }
    }
    // Omittable members are left out; defaults are written like any value.
    EXPECT_EQ(compact(Sample{1, 1.5f, std::nullopt, {}, false}),
              R"({"length_ticks":1,"gain":1.5,"target":null,"enabled":false})");
    // The count in the message takes the singular for a record with one field.
    EXPECT_EQ(read_error<Single>("[]"), "invalid length 0, expected struct Single with 1 element");
    // Elements of one list may use different forms. The first two are accepted, and the error
    // comes from the surplus element of the third.
    EXPECT_EQ(read_error<std::vector<Single>>(R"([[1], {"count": 2}, [3, 4]])"),
              "invalid length 2, expected fewer elements in array");
}

// ---------------------------------------------------------------- enumerations

TEST(Enumerations, TrackKindForms) {
    for (TrackKind kind : kAllTrackKinds) {
        // The text of name(kind) is also the stored form, so renaming a track kind changes the
        // file format.
        EXPECT_EQ(compact(kind), fmt::format("\"{}\"", name(kind)));
        EXPECT_EQ(*json::from_text<TrackKind>(compact(kind)), kind);
    }
    // The map form with null content is read as well, though the writer uses the bare string.
    EXPECT_EQ(*json::from_text<TrackKind>(R"({"Video": null})"), TrackKind::Video);
    EXPECT_EQ(*json::from_text<TrackKind>(R"({"Adjustment": null})"), TrackKind::Adjustment);

    const std::string all = "`Video`, `Audio`, `Text`, `Sticker`, `Effect`, `Filter`, `Adjustment`";
    // Variant names are matched exactly, with regard to case.
    EXPECT_EQ(read_error<TrackKind>("\"video\""), "unknown variant `video`, expected one of " + all);
    EXPECT_EQ(read_error<TrackKind>(R"({"Clip": null})"), "unknown variant `Clip`, expected one of " + all);
    EXPECT_EQ(read_error<TrackKind>("3"), "invalid type: integer `3`, expected string or map");
    EXPECT_EQ(read_error<TrackKind>("[\"Video\"]"), "invalid type: sequence, expected string or map");
    // No key and two keys get the same message, since a map must name exactly one variant.
    EXPECT_EQ(read_error<TrackKind>("{}"), "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error<TrackKind>(R"({"Video": null, "Audio": null})"),
              "invalid value: map, expected map with a single key");
    EXPECT_EQ(read_error<TrackKind>(R"({"Video": 1})"), "invalid type: integer `1`, expected null");
}

TEST(Enumerations, VariantsWithData) {
    EXPECT_EQ(compact(Action{}), "\"Stop\"");
    EXPECT_EQ(compact(Action{Action::Kind::Seek, 42, {}}), R"({"Seek":42})");
    EXPECT_EQ(compact(Action{Action::Kind::Shift, 0, {-3, true}}), R"({"Shift":{"by":-3,"snap":true}})");

    struct Case {
        const char* text;
        const char* message;
    };
    // Besides the content of the variants, the table checks the order of the tests: a map with two
    // keys is refused as such even though both names are known.
    const Case cases[] = {
        {R"({"Stop": null})", nullptr},
        {R"({"Seek": 42})", nullptr},
        {R"({"Shift": {"by": 1}})", nullptr},
        {R"({"Seek": 4.5})", "invalid type: floating point `4.5`, expected i64"},
        {R"("Seek")", "invalid type: unit variant, expected newtype variant"},
        {R"("Shift")", "invalid type: unit variant, expected struct variant"},
        // A struct variant takes the keyed form only.
        {R"({"Shift": [1, true]})", "invalid type: sequence, expected struct variant"},
        {R"({"Shift": {}})", "missing field `by`"},
        {R"({"Stop": {}})", "invalid type: map, expected null"},
        {R"("Pause")", "unknown variant `Pause`, expected one of `Stop`, `Seek`, `Shift`"},
        {R"({"Seek": 1, "Stop": null})", "invalid value: map, expected map with a single key"},
        {"null", "invalid type: null, expected string or map"},
    };
    for (const Case& c : cases) EXPECT_EQ(read_error<Action>(c.text), c.message ? c.message : "<accepted>") << c.text;
}

// The list of names has a form for none, one and two; the three names of Action and the seven
// track kinds show the "one of" form for longer lists.
TEST(Messages, UnknownVariantListShapes) {
    const std::array<std::string_view, 2> two = {"A", "B"};
    const std::array<std::string_view, 1> one = {"A"};
    EXPECT_EQ(json::unknown_variant("x", two).message, "unknown variant `x`, expected `A` or `B`");
    EXPECT_EQ(json::unknown_variant("x", one).message, "unknown variant `x`, expected `A`");
    EXPECT_EQ(json::unknown_variant("x", {}).message, "unknown variant `x`, there are no variants");
}

// ---------------------------------------------------------------- pair maps

TEST(PairMap, WritesSortedByKey) {
    // An unordered map has no fixed iteration order, so sorting is what makes the same map give
    // the same bytes. Ids sort as numbers: 2 comes before 10, which sorting as text would reverse.
    std::unordered_map<TrackId, Single> tracks{{TrackId(10), {1}}, {TrackId(2), {2}}, {TrackId(33), {3}}};
    EXPECT_EQ(compact(tracks), R"([[2,{"count":2}],[10,{"count":1}],[33,{"count":3}]])");

    std::unordered_map<std::string, float> params{{"threshold", 0.5f}, {"intensity", 1.0f}, {"in", 2.0f}};
    // A key that is the beginning of another comes first, so "in" stands before "intensity".
    EXPECT_EQ(compact(params), R"([["in",2.0],["intensity",1.0],["threshold",0.5]])");

    // Byte order, not locale order: "Z" (0x5a) before "a", "é" after "z".
    std::unordered_map<std::string, float> bytes{{"z", 1.0f}, {"\xc3\xa9", 2.0f}, {"Z", 3.0f}};
    // The bytes must be compared as unsigned. As a signed char 0xc3 would be negative, and "é"
    // would move in front of "Z".
    EXPECT_EQ(compact(bytes), "[[\"Z\",3.0],[\"z\",1.0],[\"\xc3\xa9\",2.0]]");

    EXPECT_EQ(compact(std::unordered_map<ClipId, Single>{}), "[]");
    EXPECT_EQ(*json::to_text(std::unordered_map<ClipId, Single>{}), "[]");

    json::Writer w;
    // Here the map is written into a writer supplied by the caller, which is how it can stand
    // inside a larger document. Sorting holds on this path too.
    pair_map::serialize(std::unordered_map<ClipId, Single>{{ClipId(12), {1}}, {ClipId(3), {2}}}, w);
    EXPECT_EQ(*std::move(w).finish(),
              "[\n  [\n    3,\n    {\n      \"count\": 2\n    }\n  ],\n  [\n    12,\n    {\n      \"count\": 1\n"
              "    }\n  ]\n]");
}

TEST(PairMap, Reads) {
    using Map = std::unordered_map<ClipId, Single>;
    auto empty = json::from_text<Map>("[]");
    ASSERT_TRUE(empty.has_value());
    EXPECT_TRUE(empty->empty());

    auto repeated = json::from_text<Map>("[[5, [1]], [5, [2]]]");
    ASSERT_TRUE(repeated.has_value());
    // A repeated key is no error: the later pair replaces the earlier one, so 5 maps to 2.
    EXPECT_EQ(*repeated, (Map{{ClipId(5), {2}}}));

    // Sorted order is a rule for writing alone; pairs are read in any order, and their values may
    // use either record form.
    auto unsorted = json::from_text<Map>(R"([[7, {"count": 1}], [2, [9]]])");
    ASSERT_TRUE(unsorted.has_value());
    EXPECT_EQ(*unsorted, (Map{{ClipId(7), {1}}, {ClipId(2), {9}}}));

    struct Case {
        const char* text;
        const char* message;
    };
    // A map is a list of pairs, so a JSON object is refused even when its keys look like ids. The
    // key is read before the length is checked: [["5"]] reports the string, while [[5]] has a good
    // key and reports the length.
    const Case cases[] = {
        {R"({"5": [1]})", "invalid type: map, expected a sequence"},
        {"null", "invalid type: null, expected a sequence"},
        {"[5]", "invalid type: integer `5`, expected a tuple of size 2"},
        {"[[5]]", "invalid length 1, expected a tuple of size 2"},
        {"[[]]", "invalid length 0, expected a tuple of size 2"},
        {"[[5, [1], [2]]]", "invalid length 3, expected fewer elements in array"},
        {"[[-5, [1]]]", "invalid value: integer `-5`, expected u64"},
        {"[[\"5\"]]", "invalid type: string \"5\", expected u64"},
        {"[[5, \"x\"]]", "invalid type: string \"x\", expected struct Single"},
    };
    // No text in this table is accepted, so the message needs no null check.
    for (const Case& c : cases) EXPECT_EQ(read_error<Map>(c.text), c.message) << c.text;

    json::Value tree = *json::parse(R"([["b", 1.0], ["a", 2]])");
    // Reads from a tree that has already been parsed, without going through text again. The value
    // of "a" is the integer 2, which a float accepts.
    auto texts = pair_map::deserialize<std::unordered_map<std::string, float>>(tree);
    ASSERT_TRUE(texts.has_value());
    EXPECT_EQ(texts->at("a"), 2.0f);
    EXPECT_EQ(texts->at("b"), 1.0f);
}

// ---------------------------------------------------------------- schema

TEST(ProjectSchema, WrittenFormLeavesOutEmptyExtensions) {
    // The empty extensions list does not appear at all, and the version is written before the
    // kind.
    EXPECT_EQ(*json::to_text(ProjectSchema::current()), "{\n  \"version\": 2,\n  \"kind\": \"morvane.project\"\n}");
    ProjectSchema tagged{2, "morvane.project", {"beta"}};
    EXPECT_EQ(compact(tagged), R"({"version":2,"kind":"morvane.project","extensions":["beta"]})");
    EXPECT_EQ(*json::from_text<ProjectSchema>(compact(tagged)), tagged);
    // The codec takes version 1 as readily as 2; it does not judge whether a version is supported.
    // The short array is enough because extensions has a default.
    EXPECT_EQ(*json::from_text<ProjectSchema>(R"([1, "morvane.project"])"), (ProjectSchema{1, "morvane.project", {}}));
    EXPECT_EQ(read_error<ProjectSchema>(R"({"version": 2})"), "missing field `kind`");
    // The version is held to the u32 range, so a negative number is refused before it could wrap
    // to a large version.
    EXPECT_EQ(read_error<ProjectSchema>(R"({"version": -1, "kind": ""})"), "invalid value: integer `-1`, expected u32");
}

}  // namespace
