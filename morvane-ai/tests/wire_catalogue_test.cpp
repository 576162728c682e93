// The tool catalogue: the reviewed golden copy, and the schema rules that a
// mistake in the generator would break.

#include "morvane/ai/wire/catalogue.hpp"
#include "wire/schema.hpp"

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <fstream>
#include <sstream>
#include <string>

namespace morvane::ai::wire {
namespace {

using json = nlohmann::json;

// Compares the generated tool list with a stored JSON file, then picks out single tools whose
// parameter schemas each show a few generator rules. The last test feeds small fragments straight
// to the function that makes a schema accept null. Lookups by tool name return references into the
// caller's vector, so a test must keep its list in a local while it reads from it. An unknown name
// records a failure and yields a static null value, on which a following at() throws and ends that
// test.
const json& schema_of(const std::vector<ToolSpec>& specs, const std::string& tool) {
    for (const ToolSpec& spec : specs) {
        if (spec.name == tool) {
            return spec.parameters;
        }
    }
    static const json none;
    ADD_FAILURE() << "no tool " << tool;
    return none;
}

// True when `needle` occurs as a key anywhere in `value`.
bool has_key(const json& value, const std::string& needle) {
    // A key is compared before its value is searched, at whatever depth it sits. Scalars fall
    // through to false, so a string value equal to the needle does not count: {"enum": ["$ref"]}
    // has no key "$ref".
    if (value.is_object()) {
        for (const auto& [key, inner] : value.items()) {
            if (key == needle || has_key(inner, needle)) {
                return true;
            }
        }
    } else if (value.is_array()) {
        for (const json& inner : value) {
            if (has_key(inner, needle)) {
                return true;
            }
        }
    }
    return false;
}

// Compares text rather than parsed JSON, so indentation, key order and the final newline count as
// well as the content.
TEST(WireCatalogue, MatchesTheReviewedGoldenFile) {
    // Written exactly as the catalogue program writes it (regenerate with the
    // morvane_ai_regenerate_catalogue target and review the diff).
    json tools = json::array();
    auto specs = tool_specs();
    // tool_specs() holds the edit tools alone, so describe_project is appended here and comes last
    // in the file.
    specs.push_back(describe_project_spec());
    for (const ToolSpec& spec : specs) {
        tools.push_back({{"name", spec.name}, {"description", spec.description}, {"parameters", spec.parameters}});
    }
    // Binary mode keeps line endings as they are stored; in text mode Windows would turn "\r\n"
    // into "\n" and hide a difference.
    std::ifstream in(std::string(MORVANE_AI_TEST_DATA) + "/golden/tool_catalogue.json", std::ios::binary);
    // Stops the test here, since going on would compare the catalogue with an empty string and
    // bury the cause under a huge diff.
    ASSERT_TRUE(in) << "golden catalogue missing";
    std::stringstream golden;
    golden << in.rdbuf();
    // dump(2) ends at the closing bracket, so the newline that ends the file is added by hand.
    EXPECT_EQ(tools.dump(2) + "\n", golden.str());
}

TEST(WireCatalogue, ThirtyEightEditToolsThenDescribeProject) {
    const auto specs = tool_specs();
    // Must be an assertion that ends the test: front(), back() and specs[0] below are undefined on
    // an empty vector.
    ASSERT_EQ(specs.size(), 38u);
    EXPECT_EQ(specs.front().name, "add_track");
    EXPECT_EQ(specs.back().name, "set_canvas");
    for (const ToolSpec& spec : specs) {
        EXPECT_NE(spec.name, "describe_project");
        // A schema has to stand on its own, with shared types written out in place. The search is
        // recursive because a reference could sit deep inside a property.
        EXPECT_FALSE(has_key(spec.parameters, "$ref")) << spec.name;
        EXPECT_FALSE(has_key(spec.parameters, "$defs")) << spec.name;
        EXPECT_EQ(spec.parameters.at("$schema"), "https://json-schema.org/draft/2020-12/schema") << spec.name;
        EXPECT_EQ(spec.parameters.at("type"), "object") << spec.name;
        // Unknown keys are neither forbidden nor described at any level of the schemas.
        EXPECT_FALSE(has_key(spec.parameters, "additionalProperties")) << spec.name;
    }
    // The tool's text and the schema's text are two separate strings: here only the tool's has the
    // part in parentheses.
    EXPECT_EQ(specs[0].description, "Add a track to the timeline stack (video, audio, text, or sticker overlay lane).");
    EXPECT_EQ(specs[0].parameters.at("description"), "Add a track to the timeline stack.");
    EXPECT_EQ(specs[0].parameters.at("title"), "AddTrack");
    EXPECT_EQ(schema_of(specs, "ripple_insert").at("title"), "RippleInsert");
    // Compares by value, so a generator that kept state between calls or changed its order would
    // show up here.
    EXPECT_EQ(specs, tool_specs()) << "two calls give equal lists";

    const ToolSpec describe = describe_project_spec();
    EXPECT_EQ(describe.name, "describe_project");
    // Whole-value equality also proves absence: unlike the edit tools, this schema carries no
    // "$schema" or "title".
    EXPECT_EQ(describe.parameters, (json{{"type", "object"}, {"properties", json::object()}}));
    EXPECT_EQ(describe.parameters.dump(), R"({"properties":{},"type":"object"})");
}

TEST(WireCatalogue, RemoveClipWorkedExampleAndKeyOrder) {
    const auto specs = tool_specs();
    // Pins the exact bytes. Keys print in sorted order, and "$schema" leads because '$' sorts
    // before the letters.
    EXPECT_EQ(schema_of(specs, "remove_clip").dump(),
              R"({"$schema":"https://json-schema.org/draft/2020-12/schema",)"
              R"("description":"Remove a clip, leaving a gap where it sat.",)"
              R"("properties":{"clip":{"format":"uint64","minimum":0,"type":"integer"}},)"
              R"("required":["clip"],"title":"RemoveClip","type":"object"})");
    // Properties come sorted; "required" keeps declaration order.
    const json& add_clip = schema_of(specs, "add_clip");
    std::vector<std::string> properties;
    for (const auto& [key, value] : add_clip.at("properties").items()) {
        properties.push_back(key);
    }
    // Sorted, "media" comes first; in the "required" list checked next, "track" does. The two
    // orders must not be derived from each other.
    EXPECT_EQ(properties, (std::vector<std::string>{"media", "source_duration", "source_start", "start", "track"}));
    EXPECT_EQ(add_clip.at("required"), (json{"track", "media", "source_start", "source_duration", "start"}));
    // With no required fields the key is left out altogether instead of holding an empty list.
    EXPECT_FALSE(schema_of(specs, "set_canvas").contains("required"));
    // Spelled with json::array() because compilers differ on whether a brace list of one string
    // makes an array or just the string.
    EXPECT_EQ(schema_of(specs, "link_clips").at("required"), json::array({"clips"}));
}

TEST(WireCatalogue, EnumerationAndOptionalFieldFragments) {
    const auto specs = tool_specs();

    // A required enumeration without a field text: the type's "oneOf" with the
    // type's own text, blank line included.
    const json& kind = schema_of(specs, "add_track").at("properties").at("kind");
    // Guards the [3] below, since indexing a const array past its end is undefined.
    ASSERT_EQ(kind.at("oneOf").size(), 4u);
    EXPECT_EQ(kind.at("oneOf")[3], (json{{"type", "string"},
                                         {"const", "sticker"},
                                         {"description", "Graphic overlays: solid colors and shapes."}}));
    // The searched text spans the blank line, so it is found only if both paragraphs survive with
    // exactly two newlines between them.
    EXPECT_NE(kind.at("description").get<std::string>().find("target.\n\nThe engine"), std::string::npos);

    const json& color = schema_of(specs, "add_marker").at("properties").at("color");
    EXPECT_EQ(color.at("type"), (json{"string", "null"}));
    // Null has to be added to "enum" as well as to "type": a value must satisfy both keywords, so
    // null in "type" alone would still be rejected.
    EXPECT_EQ(color.at("enum"), (json{"teal", "blue", "purple", "pink", "red", "orange", "yellow", "green", nullptr}));
    EXPECT_EQ(color.at("description"), "Flag color. Omit to cycle the palette automatically.");

    const json& easing = schema_of(specs, "set_param_keyframe").at("properties").at("easing");
    // Comparing the whole fragment also shows that nothing else, such as a "default" key, was
    // added to it.
    EXPECT_EQ(easing, (json{{"type", {"string", "null"}},
                            {"enum", {"linear", "ease_in", "ease_out", "ease_in_out", nullptr}},
                            {"description", "Interpolation toward the next keyframe. Defaults to linear."}}));
    const json& param = schema_of(specs, "set_param_keyframe").at("properties").at("param");
    EXPECT_EQ(param.at("oneOf").size(), 5u);
    EXPECT_EQ(param.at("description"), "An animatable clip property the keyframe commands can address.");

    // A fragment with "oneOf" admits null through an "anyOf" wrapper, which
    // carries the field's text; the inner fragment keeps the type's text.
    const json& aspect = schema_of(specs, "set_canvas").at("properties").at("aspect");
    // Index 0 is the original fragment and index 1 the null branch; the size is asserted first
    // because both are read below.
    ASSERT_EQ(aspect.at("anyOf").size(), 2u);
    EXPECT_EQ(aspect.at("anyOf")[1], (json{{"type", "null"}}));
    const json& presets = aspect.at("anyOf")[0];
    EXPECT_EQ(presets.at("description"), "Canvas aspect-ratio presets the agent may pick.");
    // Six words are accepted in all: five ratios share one "enum" entry, while "auto" stands apart
    // as a "const" in the second entry.
    EXPECT_EQ(presets.at("oneOf")[0], (json{{"type", "string"}, {"enum", {"16:9", "9:16", "1:1", "4:5", "21:9"}}}));
    EXPECT_EQ(presets.at("oneOf")[1].at("const"), "auto");
    EXPECT_TRUE(aspect.at("description").get<std::string>().starts_with("Canvas aspect preset:"));

    const json& background = schema_of(specs, "set_canvas").at("properties").at("background");
    EXPECT_EQ(background.at("type"), (json{"array", "null"}));
    // The bounds belong to the items, the counts below to the array. So [255, 0, 128] passes,
    // [256, 0, 0] fails on its first item and [0, 0] on its length. Null passes too, because item
    // and length keywords apply to arrays only.
    EXPECT_EQ(background.at("items"),
              (json{{"type", "integer"}, {"format", "uint8"}, {"minimum", 0}, {"maximum", 255}}));
    EXPECT_EQ(background.at("minItems"), 3);
    EXPECT_EQ(background.at("maxItems"), 3);

    const json& position = schema_of(specs, "set_param_constant").at("properties").at("position");
    EXPECT_EQ(position.at("type"), (json{"array", "null"}));
    EXPECT_EQ(position.at("items"), (json{{"type", "number"}, {"format", "double"}}));
    EXPECT_EQ(position.at("minItems"), 2);
    EXPECT_EQ(position.at("maxItems"), 2);

    const json& index = schema_of(specs, "add_track").at("properties").at("index");
    // Making the field nullable widens "type" and leaves the other keywords, such as "format", in
    // place.
    EXPECT_EQ(index.at("type"), (json{"integer", "null"}));
    EXPECT_EQ(index.at("format"), "uint32");

    // Lists of ids carry no length bounds, whatever their texts ask for.
    const json& voice = schema_of(specs, "duck").at("properties").at("voice");
    EXPECT_EQ(voice.at("type"), "array");
    EXPECT_FALSE(voice.contains("minItems"));
    EXPECT_EQ(schema_of(specs, "duck").at("required"), (json{"voice", "music"}));
}

TEST(WireCatalogue, GeneratorFragmentIsInlinedForBothTools) {
    const auto specs = tool_specs();
    const json& added = schema_of(specs, "add_generated").at("properties").at("generator");
    const json& replaced = schema_of(specs, "set_generator").at("properties").at("generator");
    // The variants must be identical for both tools, while the descriptions must differ because
    // each field brings its own text.
    EXPECT_EQ(added.at("oneOf"), replaced.at("oneOf"));
    EXPECT_NE(added.at("description"), replaced.at("description"));

    const json& variants = added.at("oneOf");
    // Ends the test before variants[2] could be read past the end.
    ASSERT_EQ(variants.size(), 3u);
    // The tag is an ordinary property with a fixed value, and it is listed as required, so
    // {"content": "Hello"} without "type" matches no variant.
    EXPECT_EQ(variants[0].at("properties").at("type"), (json{{"type", "string"}, {"const", "text"}}));
    EXPECT_EQ(variants[0].at("required"), (json{"type", "content"}));
    EXPECT_EQ(variants[1].at("required"), (json{"type", "rgba"}));
    const json& shape = variants[2];
    EXPECT_EQ(shape.at("required"), (json{"type", "shape", "rgba"}));
    // Width and height accept null and are also absent from the "required" list above, so a shape
    // may omit them or send null.
    EXPECT_EQ(shape.at("properties").at("width").at("type"), (json{"number", "null"}));
    EXPECT_EQ(shape.at("properties").at("height").at("format"), "float");
    EXPECT_EQ(shape.at("properties").at("shape"), (json{{"type", "string"},
                                                        {"enum", {"rectangle", "ellipse"}},
                                                        {"description", "Geometry of a generated shape clip."}}));
    EXPECT_EQ(shape.at("properties").at("rgba").at("minItems"), 4);
}

// Both columns are parsed before comparison, so spacing and key order in the table do not matter,
// but the order of array elements does.
TEST(WireSchema, AdmittingNull) {
    struct Case {
        const char* fragment;
        const char* admitted;
    };
    // The rows fall into four groups. Fragments that already accept null, such as true, {} or a
    // "type" list with "null", come back unchanged. False accepts nothing, so it becomes the null
    // type. Plain types gain "null", and a "const" turns into an "enum" of two: "a" becomes ["a",
    // null]. Fragments with "oneOf", "$ref", "if" or an "anyOf" without null are wrapped in a new
    // "anyOf", so a string-only "anyOf" ends up nested rather than extended.
    const Case cases[] = {
        {"true", "true"},
        {"false", R"({"type": "null"})"},
        {"{}", "{}"},
        {R"({"anyOf": [{"type": "string"}, {"type": "null"}]})",
         R"({"anyOf": [{"type": "string"}, {"type": "null"}]})"},
        {R"({"anyOf": [{"type": ["string", "null"]}]})", R"({"anyOf": [{"type": ["string", "null"]}]})"},
        {R"({"anyOf": [{"type": "string"}]})", R"({"anyOf": [{"anyOf": [{"type": "string"}]}, {"type": "null"}]})"},
        {R"({"oneOf": [{"const": 1}], "description": "d"})",
         R"({"anyOf": [{"oneOf": [{"const": 1}], "description": "d"}, {"type": "null"}]})"},
        {R"({"$ref": "#/x"})", R"({"anyOf": [{"$ref": "#/x"}, {"type": "null"}]})"},
        {R"({"if": {}, "type": "string"})", R"({"anyOf": [{"if": {}, "type": "string"}, {"type": "null"}]})"},
        {R"({"type": "string", "const": "a"})", R"({"type": ["string", "null"], "enum": ["a", null]})"},
        {R"({"type": "string", "enum": ["a", "b"]})", R"({"type": ["string", "null"], "enum": ["a", "b", null]})"},
        {R"({"type": ["integer", "string"]})", R"({"type": ["integer", "string", "null"]})"},
        {R"({"type": ["integer", "null"]})", R"({"type": ["integer", "null"]})"},
        {R"({"type": "null"})", R"({"type": "null"})"},
        {R"({"enum": ["a", null]})", R"({"enum": ["a", null]})"},
        {R"({"type": "number", "format": "float"})", R"({"type": ["number", "null"], "format": "float"})"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(schema::admit_null(json::parse(c.fragment)), json::parse(c.admitted)) << c.fragment;
    }
}

}  // namespace
}  // namespace morvane::ai::wire
