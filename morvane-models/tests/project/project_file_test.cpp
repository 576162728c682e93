/*
 * Checks how projects are written to and read from their JSON file: round trips, exact layout,
 * accepted and refused schema forms, the older wrapper, damaged records, number limits and
 * failures of the file system. The text suites build a document from string fragments, pass it to
 * load_project_text and compare the outcome, while the fixture's tests save and load real files in
 * a temporary directory of their own. Refusals are mostly compared by their full message, so
 * rewording an error in the loader shows up here. Many tables put a single fault into an otherwise
 * loadable document, so the expected message names that fault.
 */
#include "../fuzz/load_roundtrip.hpp"
#include "builders.hpp"
#include "sample_project.hpp"

#include "morvane/models/project.hpp"
#include "morvane/models/project_file.hpp"
#include "morvane/models/project_json.hpp"
#include "morvane/support/test/temp_dir.hpp"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cfloat>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <sstream>

using namespace morvane::models;
using namespace morvane::models::testing;
namespace json = morvane::models::json;
namespace fs = std::filesystem;

namespace {

// Reads in binary so that byte comparisons see the file as it is on disk. A file that cannot be
// opened gives an empty string, not an error, so the comparison that follows is what fails.
std::string slurp(const fs::path& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

// Replaces whatever the file held. The stream closes on return, so the bytes are in the file
// before the caller's next step reads or saves over it.
void spit(const fs::path& path, std::string_view text) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << text;
}

class ProjectFile : public ::testing::Test {
protected:
    // Counts what lies directly in the directory, links included; the empty braces become the end
    // iterator. The saving tests use the count to notice a temporary file left beside the project.
    std::size_t entries() const { return static_cast<std::size_t>(std::distance(fs::directory_iterator(dir), {})); }

    // Must stay declared before dir: members are initialised in the order of declaration, and dir
    // takes its value from temp.path().
    morvane::support::test::TempDir temp{"morvane-project-file"};
    const fs::path dir = temp.path();
};

// Everything but the schema of a small valid project.
constexpr std::string_view kBody =
    R"("id": 9, "name": "n", "metadata": {}, "media": [],
       "timeline": {"frame_rate": [24, 1], "tracks": [], "order": [], "clip_index": []})";

// Puts the given text in front of kBody with a comma between, so "schema": 1 gives {"schema": 1,
// "id": 9, ...}. The text must hold at least one complete member, and may hold several, which the
// duplicate cases below rely on.
std::string with_schema(std::string_view schema_member) {
    return "{" + std::string(schema_member) + ", " + std::string(kBody) + "}";
}

// Folds success and failure into one string, so a table can list "loaded" next to error messages
// and a single comparison covers both.
std::string loaded_message(std::string_view text) {
    auto r = load_project_text(text);
    return r ? std::string("loaded") : r.error().message();
}

// ---------------------------------------------------------------- round trip

TEST_F(ProjectFile, EveryRecordSavesLoadsEqualAndSavesIdentically) {
    const Project original = rich_project();
    const fs::path first = dir / "rich.morvane";
    ASSERT_TRUE(original.save_to_file(first).has_value());
    auto loaded = Project::load_from_file(first);
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    // Equality of the projects shows that no compared value was lost. The second save further down
    // adds that the loaded project is also written in the same order and form, byte for byte.
    EXPECT_EQ(*loaded, original);

    const fs::path second = dir / "again.morvane";
    ASSERT_TRUE(loaded->save_to_file(second).has_value());
    const std::string text = slurp(first);
    EXPECT_EQ(slurp(second), text);
    // Together with the next check this asks for exactly one newline at the end of the file.
    EXPECT_TRUE(text.ends_with("}\n"));
    EXPECT_FALSE(text.ends_with("\n\n"));
    // This schema has extensions, so the list is written after the kind with one entry per line.
    // ExactTextLayout covers the other case, where an empty list leaves the member out altogether.
    EXPECT_TRUE(
        text.starts_with("{\n  \"schema\": {\n    \"version\": 2,\n    \"kind\": \"morvane.project\",\n"
                         "    \"extensions\": [\n      \"beta\",\n      \"x.y\"\n    ]\n  },\n  \"id\": "))
        << text.substr(0, 200);
    // Spot checks of forms inside: floats, escapes, sorted pairs.
    EXPECT_NE(text.find("\"height\": 1e+13"), std::string::npos);
    // A negative exponent is written without padding, as e-7 and not e-07 as printf would, while
    // the positive one above carries its plus sign.
    EXPECT_NE(text.find("2.5e-7"), std::string::npos);
    EXPECT_NE(text.find(R"("name": "Rich \"project\"\n")"), std::string::npos);
    EXPECT_NE(text.find(R"(Hello\tworld \u0001)"), std::string::npos);
    EXPECT_LT(text.find("\"intensity\""), text.find("\"threshold\""));
}

// Pins the whole file for a small project, down to indentation and order of members. Rates are
// written as objects with num and den, although the loader also takes the short form [24, 1] used
// in the other tests.
TEST_F(ProjectFile, ExactTextLayout) {
    Project p("Demo", fps(24));
    // The id is set by hand so that the expected text can contain it.
    p.id = ProjectId(42);
    p.add_media(MediaSource{MediaId(3), "/m/a.mp4", 2, 1, fps(25), RationalTime{10, fps(25)}, false, false});
    ASSERT_TRUE(p.save_to_file(dir / "demo.morvane"));
    // A media source is written as a pair of key and record, so its id 3 appears twice. Empty maps
    // and lists stay on one line as {} and [].
    EXPECT_EQ(slurp(dir / "demo.morvane"), R"({
  "schema": {
    "version": 2,
    "kind": "morvane.project"
  },
  "id": 42,
  "name": "Demo",
  "metadata": {},
  "media": [
    [
      3,
      {
        "id": 3,
        "path": "/m/a.mp4",
        "width": 2,
        "height": 1,
        "frame_rate": {
          "num": 25,
          "den": 1
        },
        "duration": {
          "value": 10,
          "rate": {
            "num": 25,
            "den": 1
          }
        },
        "has_audio": false,
        "reading": "AsShown"
      }
    ]
  ],
  "timeline": {
    "frame_rate": {
      "num": 24,
      "den": 1
    },
    "tracks": [],
    "order": [],
    "clip_index": []
  }
}
)");
}

TEST_F(ProjectFile, SavingDoesNotChangeTheProjectAndWritesTheCurrentVersion) {
    auto v1 = load_project_text(with_schema(R"("schema": 1)"));
    ASSERT_TRUE(v1.has_value());
    // A bare integer gives only the version; the kind and an empty extension list are filled in.
    EXPECT_EQ(v1->schema, (ProjectSchema{1, "morvane.project", {}}));
    ASSERT_TRUE(v1->save_to_file(dir / "v1.morvane"));
    // The version in memory is still 1 after saving, while the file just written says 2, as the
    // reread below shows. Saving must therefore not update the project it is given.
    EXPECT_EQ(v1->schema.version, 1u);
    auto reread = Project::load_from_file(dir / "v1.morvane");
    ASSERT_TRUE(reread.has_value());
    EXPECT_EQ(reread->schema, ProjectSchema::current());
}

// ---------------------------------------------------------------- schema forms

TEST(ProjectFileSchema, AcceptedForms) {
    // One spelling of the schema member and the schema the project must carry after loading.
    struct Case {
        std::string member;
        ProjectSchema schema;
    };
    // The rows show the rules: unknown members are ignored, an empty kind becomes the normal one,
    // the last of two versions wins, and a list is read as version, kind and optional extensions.
    // A bare integer is a version alone, and schema_version is accepted as another name for the
    // member. An old version 1 is kept as read, not raised to 2.
    const std::vector<Case> table = {
        {R"("schema": {"version": 2, "kind": "morvane.project"})", {2, "morvane.project", {}}},
        {R"("schema": {"version": 1, "kind": "morvane.project", "extensions": ["a"], "other": 0})",
         {1, "morvane.project", {"a"}}},
        {R"("schema": {"version": 2, "kind": ""})", {2, "morvane.project", {}}},
        {R"("schema": {"version": 1, "version": 2, "kind": "morvane.project"})", {2, "morvane.project", {}}},
        {R"("schema": [2, "morvane.project"])", {2, "morvane.project", {}}},
        {R"("schema": [1, "morvane.project", ["e"]])", {1, "morvane.project", {"e"}}},
        {R"("schema": 1)", {1, "morvane.project", {}}},
        {R"("schema_version": 2)", {2, "morvane.project", {}}},
        {R"("schema_version": {"version": 1, "kind": "morvane.project"})", {1, "morvane.project", {}}},
    };
    for (const Case& c : table) {
        auto p = load_project_text(with_schema(c.member));
        ASSERT_TRUE(p.has_value()) << c.member << ": " << p.error().message();
        EXPECT_EQ(p->schema, c.schema) << c.member;
    }
}

// Separates three kinds of refusal: a schema whose shape is not understood, one that is understood
// but not supported, and one that is missing or given twice.
TEST(ProjectFileSchema, RefusedForms) {
    const std::string no_form =
        "invalid project file: invalid schema: data did not match any variant of untagged enum Repr";
    // Builds the message around the found schema, which the caller passes already written out in
    // full; the expected part is the same for every row.
    auto unsupported = [](std::string found) {
        return "invalid project file: unsupported project schema (found " + found +
               ", expected ProjectSchema { version: 2, kind: \"morvane.project\", extensions: [] })";
    };
    // ModelError::UnsupportedSchema is not InvalidProjectFile: its message has
    // no "invalid project file" prefix.
    auto strip = [](std::string s) { return s.substr(std::string("invalid project file: ").size()); };
    // 4294967296 is 2^32, one more than an unsigned 32-bit version can hold, so it fails as a
    // shape and not as an unsupported version. An object needs its kind, even though an empty one
    // is accepted above. With schema 3 next to schema_version 2 the unsupported version is
    // reported, and only when both are 2 does the duplicate come to light: the schema is judged
    // before the rest of the record.
    const std::vector<std::pair<std::string, std::string>> table = {
        {R"("schema": "2")", no_form},
        {R"("schema": 2.0)", no_form},
        {R"("schema": -1)", no_form},
        {R"("schema": null)", no_form},
        {R"("schema": 4294967296)", no_form},
        {R"("schema": {"version": 2})", no_form},
        {R"("schema": {"version": "2", "kind": "morvane.project"})", no_form},
        {R"("schema": [2])", no_form},
        {R"("schema": [2, "morvane.project", [], 1])", no_form},
        {R"("schema": {"version": 3, "kind": "morvane.project"})",
         strip(unsupported(R"(ProjectSchema { version: 3, kind: "morvane.project", extensions: [] })"))},
        {R"("schema": {"version": 2, "kind": "other", "extensions": ["q"]})",
         strip(unsupported(R"(ProjectSchema { version: 2, kind: "other", extensions: ["q"] })"))},
        {R"("schema": 0)",
         strip(unsupported(R"(ProjectSchema { version: 0, kind: "morvane.project", extensions: [] })"))},
        {R"("schema": 3, "schema_version": 2)",
         strip(unsupported(R"(ProjectSchema { version: 3, kind: "morvane.project", extensions: [] })"))},
        {R"("schema": 2, "schema_version": 2)", "invalid project file: duplicate field `schema`"},
        {R"("other": 2)", "invalid project file: missing schema"},
    };
    for (const auto& [member, message] : table) EXPECT_EQ(loaded_message(with_schema(member)), message) << member;
    auto v3 = load_project_text(with_schema(R"("schema": 3)"));
    ASSERT_FALSE(v3.has_value());
    // Compares the error value too, since the table above sees only its text: the found and the
    // expected schema must both be carried in it.
    EXPECT_EQ(v3.error(), ModelError::unsupported_schema({3, "morvane.project", {}}, ProjectSchema::current()));
}

TEST(ProjectFileSchema, DocumentsWithoutSchemaOrSyntax) {
    // A document that is valid JSON but no object has nowhere to hold a schema, so it gets the
    // same message as an empty object.
    EXPECT_EQ(loaded_message("[]"), "invalid project file: missing schema");
    EXPECT_EQ(loaded_message("3"), "invalid project file: missing schema");
    EXPECT_EQ(loaded_message("null"), "invalid project file: missing schema");
    EXPECT_EQ(loaded_message("{}"), "invalid project file: missing schema");
    const std::string empty = loaded_message("");
    EXPECT_TRUE(empty.starts_with("invalid project file: parse error at line 1, column 1")) << empty;
    const std::string trailing = loaded_message(with_schema(R"("schema": 2)") + " {}");
    EXPECT_TRUE(trailing.starts_with("invalid project file: parse error at line 2")) << trailing;
    EXPECT_EQ(loaded_message(with_schema(R"("schema": 2)") + "\n\n  \r\n"), "loaded");
    EXPECT_EQ(loaded_message(R"({"schema": 2, "id": 9, "name": "n", "metadata": {}, "media": []})"),
              "invalid project file: missing field `timeline`");
    // The metadata is missing here as well, but the wrong type of the timeline is reported, since
    // it is met while members are still being read. With a sound timeline, as in the next check,
    // the missing field is what remains to report.
    EXPECT_EQ(loaded_message(R"({"schema": 2, "id": 9, "name": "n", "media": [], "timeline": 0})"),
              "invalid project file: invalid type: integer `0`, expected struct Timeline");
    EXPECT_EQ(
        loaded_message(
            R"({"schema": 2, "id": 9, "name": "n", "media": [], "timeline": {"frame_rate": [24, 1], "tracks": [], "order": [], "clip_index": []}})"),
        "invalid project file: missing field `metadata`");
    // This document also lacks its media and timeline, yet the bad byte is what gets reported.
    // 0xff cannot occur anywhere in UTF-8.
    EXPECT_EQ(loaded_message(std::string(R"({"schema": 2, "id": 9, "name": "n)") + "\xff" + R"(", "metadata": {}})"),
              "invalid project file: stream did not contain valid UTF-8");
    EXPECT_EQ(loaded_message(std::string(R"([2, 9, "n", {}, [], [[24, 1], [], [], []]])")),
              "invalid project file: missing schema");
}

TEST(ProjectFileSchema, PositionalProjectRecordBehindASchemaMember) {
    // The schema must be found as a member, but the record reader also
    // accepts the positional form where a project is expected.
    auto project = json::from_text<Project>(R"([2, 9, "n", {}, [], [[24, 1], [], [], []]])");
    ASSERT_TRUE(project.has_value()) << project.error().message;
    EXPECT_EQ(project->id, ProjectId(9));
    // The elements stand for schema, id, name, metadata, media and timeline in that order; the
    // timeline is left out here, which makes five instead of six.
    EXPECT_EQ(json::from_text<Project>(R"([2, 9, "n", {}, []])").error().message,
              "invalid length 5, expected struct Project with 6 elements");
    EXPECT_EQ(json::from_text<Project>("true").error().message,
              "invalid type: boolean `true`, expected struct Project");
}

// ---------------------------------------------------------------- older wrapper

TEST(ProjectFileLegacy, WrapperTable) {
    const std::string inner = std::string(kBody);
    // A wrapped document with its expected outcome. The schema is compared only when the document
    // loads, so rows that are refused leave it empty.
    struct Case {
        std::string document;
        std::string outcome;  // "loaded" or the message
        ProjectSchema schema;
    };
    // The outer version becomes the schema when the inner project has none. An inner schema object
    // with version 0 is replaced as well, and its kind "x" and extension "e" go with it, but an
    // inner version 1 wins over an outer 2. A bare inner 0 is not replaced and is refused as
    // unsupported. An outer version that is a string, negative or a floating point number does not
    // make a wrapper, so the document simply has no schema. 99999999999 does count as one, and is
    // refused later because it does not fit the schema's version.
    const std::vector<Case> table = {
        {R"({"project": {)" + inner + R"(}, "version": 1})", "loaded", {1, "morvane.project", {}}},
        {R"({"project": {)" + inner + R"(, "schema": {"version": 0, "kind": "x", "extensions": ["e"]}}, "version": 2})",
         "loaded",
         {2, "morvane.project", {}}},
        {R"({"project": {)" + inner + R"(, "schema": {"version": 1, "kind": "morvane.project"}}, "version": 2})",
         "loaded",
         {1, "morvane.project", {}}},
        {R"({"project": {)" + inner + R"(, "schema": 0}, "version": 2})",
         "unsupported project schema (found ProjectSchema { version: 0, kind: \"morvane.project\", extensions: [] }, "
         "expected ProjectSchema { version: 2, kind: \"morvane.project\", extensions: [] })",
         {}},
        {R"({"project": {)" + inner + R"(, "schema_version": 1}, "version": 2})", "loaded", {1, "morvane.project", {}}},
        {R"({"project": {)" + inner + R"(}, "version": "1"})", "invalid project file: missing schema", {}},
        {R"({"project": {)" + inner + R"(}, "version": -1})", "invalid project file: missing schema", {}},
        {R"({"project": {)" + inner + R"(}, "version": 1.0})", "invalid project file: missing schema", {}},
        {R"({"project": {)" + inner + R"(}, "version": 7})",
         "unsupported project schema (found ProjectSchema { version: 7, kind: \"morvane.project\", extensions: [] }, "
         "expected ProjectSchema { version: 2, kind: \"morvane.project\", extensions: [] })",
         {}},
        {R"({"project": {)" + inner + R"(}, "version": 99999999999})",
         "invalid project file: invalid schema: data did not match any variant of untagged enum Repr",
         {}},
        {R"({"project": [1], "version": 1})", "invalid project file: missing schema", {}},
        // Not a wrapper: a schema beside it, or no outer version.
        {R"({"project": {)" + inner + R"(}, "version": 1, "schema": 2})",
         "invalid project file: missing field `id`",
         {}},
        {R"({"project": {)" + inner + R"(}})", "invalid project file: missing schema", {}},
    };
    for (const Case& c : table) {
        // Goes through the same entry point as current files, so unwrapping has to happen before
        // the schema is looked for.
        auto p = load_project_text(c.document);
        const std::string outcome = p ? std::string("loaded") : p.error().message();
        EXPECT_EQ(outcome, c.outcome) << c.document;
        if (p) {
            EXPECT_EQ(p->schema, c.schema) << c.document;
        }
    }
}

// Unwrapping works in place on the parsed document, so anything that is not a wrapper is compared
// with a copy taken beforehand. In these texts the project is absent or no object, the version is
// absent, or a schema_version stands beside them.
TEST(ProjectFileLegacy, UnwrapLeavesOtherDocumentsAlone) {
    for (const char* text : {"{}", "[]", "null", R"({"project": 1})", R"({"version": 1})",
                             R"({"project": {}, "version": 1, "schema_version": 1})"}) {
        json::Value document = *json::parse(text);
        const json::Value before = document;
        unwrap_legacy_envelope(document);
        EXPECT_EQ(document, before) << text;
    }
    json::Value wrapped = *json::parse(R"({"project": {"a": 1}, "version": 2, "extra": true})");
    unwrap_legacy_envelope(wrapped);
    // The inner object takes the place of the whole document and the outer version 2 moves into it
    // as its schema. Other outer members, here extra, are dropped.
    EXPECT_EQ(wrapped, *json::parse(R"({"a": 1, "schema": 2})"));
}

// ---------------------------------------------------------------- damaged files

TEST(ProjectFileDamaged, RefusedBeforeTheyCanMisbehave) {
    // A time range is written as start and duration, each a value with its rate, so this clip
    // covers ticks 0 to 9 of the timeline. The next one covers 5 to 14 and shares ticks 5 to 9
    // with it.
    const std::string clip = R"({"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                 "timeline": [[0, [24, 1]], [10, [24, 1]]]})";
    const std::string clip6 = R"({"id": 6, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                  "timeline": [[5, [24, 1]], [10, [24, 1]]]})";
    // Wraps the fragments in a complete version 2 document; extra is an entry for the media list.
    // The order names track 1 even when no track is given, and the rows without tracks still
    // expect the message about their rate.
    auto project = [](std::string rate, std::string tracks, std::string index, std::string extra = "") {
        return R"({"schema": 2, "id": 1, "name": "d", "metadata": {}, "media": [)" + extra +
               R"(], "timeline": {"frame_rate": )" + rate + R"(, "tracks": [)" + tracks +
               R"(], "order": [1], "clip_index": [)" + index + "]}}";
    };
    // Wraps clip entries, each a pair of id and record, in track 1. The rows that need a clip in
    // the index refer to this number.
    auto track = [](std::string clips) {
        return R"([1, {"id": 1, "kind": "Video", "name": "", "enabled": true, "muted": false, "clips": [)" + clips +
               "]}]";
    };
    const std::string speed0 = R"({"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                   "timeline": [[0, [24, 1]], [10, [24, 1]]], "speed": [1, 0]})";
    const std::string no_keyframes =
        R"({"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                         "timeline": [[0, [24, 1]], [10, [24, 1]]], "volume": {"kf": []}})";
    const std::string huge_scale =
        R"({"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                       "timeline": [[0, [24, 1]], [10, [24, 1]]], "transform": {"scale": 1e39}})";
    const std::string huge_crop =
        R"({"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                      "timeline": [[0, [24, 1]], [10, [24, 1]]], "crop": [0, 0, 1e39, 1]})";
    // The end does not fit a signed 64-bit tick: 9223372036854775800 + 10 is 3 more than the
    // largest value, 9223372036854775807. The start and the duration are each valid on their own.
    const std::string beyond = R"({"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                   "timeline": [[9223372036854775800, [24, 1]], [10, [24, 1]]]})";
    // Only the frame rate has a zero denominator; the rate of the duration is valid, so the
    // message can only be about the former.
    const std::string zero_rate_media =
        R"([1, {"id": 1, "path": "/a", "width": 1, "height": 1, "frame_rate": [25, 0], "duration": [1, [25, 1]], "has_audio": false}])";

    // An index entry is a pair of clip and track, so [5, 2] names a track that is not there and
    // [7, 1] a clip the track lacks. The number 1e39 is too large for a float in both rows that
    // use it, but the messages differ: scale may take several forms and reports that none matched,
    // while crop takes plain floats and names the number.
    const std::vector<std::pair<std::string, std::string>> table = {
        {project("[24, 0]", "", ""), "the frame rate of the timeline has a zero denominator"},
        {project("[24, 1]", "", "", zero_rate_media), "the frame rate of media MediaId#1 has a zero denominator"},
        {project("[24, 1]", track("[5, " + speed0 + "]"), "[5, 1]"), "speed of clip 5 has a zero denominator"},
        {project("[24, 1]", track("[5, " + no_keyframes + "]"), "[5, 1]"), "keyframed param with no keyframes"},
        {project("[24, 1]", track("[5, " + huge_scale + "]"), "[5, 1]"),
         "data did not match any variant of untagged enum Param"},
        {project("[24, 1]", track("[5, " + huge_crop + "]"), "[5, 1]"),
         "invalid value: floating point `1e+39`, expected a finite 32-bit float"},
        {project("[24, 1]", track("[5, " + clip + "]"), "[5, 2]"),
         "the clip index puts ClipId#5 on TrackId#2, which does not hold it"},
        {project("[24, 1]", track("[5, " + clip + "]"), "[7, 1]"),
         "the clip index puts ClipId#7 on TrackId#1, which does not hold it"},
        {project("[24, 1]", track("[5, " + clip + "], [6, " + clip6 + "]"), "[5, 1], [6, 1]"),
         "clips ClipId#5 and ClipId#6 overlap on TrackId#1"},
        {project("[24, 1]", track("[5, " + beyond + "]"), "[5, 1]"), "clip ClipId#5 ends outside the tick range"},
    };
    for (const auto& [text, detail] : table) {
        auto p = load_project_text(text);
        ASSERT_FALSE(p.has_value()) << text;
        // Damage must come back as an ordinary error of this kind, with the detail behind the
        // common prefix.
        EXPECT_EQ(p.error().kind(), ModelError::Kind::InvalidProjectFile) << text;
        EXPECT_EQ(p.error().message(), "invalid project file: " + detail);
    }
    // The same project without the fault loads; touching clips are fine.
    const std::string clip15 = R"({"id": 6, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                                   "timeline": [[10, [24, 1]], [10, [24, 1]]]})";
    // Clip 5 ends at tick 10 and clip 6 starts there. The end of a range is not part of it, so the
    // two do not overlap.
    EXPECT_EQ(loaded_message(project("[24, 1]", track("[5, " + clip + "], [6, " + clip15 + "]"), "[5, 1], [6, 1]")),
              "loaded");
}

// ---------------------------------------------------------------- numbers

// A project with one media clip on one track, `clip_members` added to the
// clip's record.
std::string one_clip_project(std::string_view clip_members) {
    // A comma stands before the added text, so clip_members must hold at least one complete
    // member, such as "speed": [6, 4].
    return R"({"schema": 2, "id": 1, "name": "n", "metadata": {}, "media": [],
               "timeline": {"frame_rate": [24, 1], "order": [1], "clip_index": [[5, 1]],
               "tracks": [[1, {"id": 1, "kind": "Video", "name": "", "enabled": true, "muted": false, "clips": [
                 [5, {"id": 5, "content": {"Media": {"media": 1, "source": [[0, [24, 1]], [10, [24, 1]]]}},
                      "timeline": [[0, [24, 1]], [10, [24, 1]]], )" +
           std::string(clip_members) + "}]]}]]}}";
}

// The project must have a track, and its first track a clip, or there is nothing to refer to. The
// result points into the project, which has to outlive it.
const Clip& only_clip(const Project& project) { return project.timeline.tracks.begin()->second.clips.begin()->second; }

TEST(ProjectFileNumbers, FloatsAreTheNearestToTheirText) {
    struct Case {
        const char* text;
        std::optional<float> width;  // nothing: refused
    };
    // Most rows fail if the text is first rounded to a double and then to a float.
    // 16777217.000000001 would become 16777217 as a double, which lies halfway between two floats
    // and would go down to 16777216, though the text is nearer to 16777218. In the same way
    // 18014399583223809 is one above a halfway point, and a double drops that one.
    const Case cases[] = {
        // Just above and below the point halfway between 1 and the next
        // float, and the point itself (a tie goes to the even float).
        {"1.0000000596046447753906251", 0x1.000002p+0f},
        {"1.0000000596046447753906249", 1.0f},
        {"1.000000059604644775390625", 1.0f},
        {"16777217.000000001", 16777218.0f},
        {"16777216.999999999", 16777216.0f},
        // An integer beyond a double's 53 bits, and one beyond 64 bits.
        {"18014399583223809", 18014400656965632.0f},
        {"18446744073709551616", 0x1p64f},
        // The end of the float range: just below it is the largest float,
        // past it the number is infinite as a float and refused.
        {"3.4028235677973366e38", FLT_MAX},
        {"3.40282356779733661637539395458142568448e38", std::nullopt},
        {"1e39", std::nullopt},
        {"-1e39", std::nullopt},
    };
    for (const Case& c : cases) {
        // The number is pasted in as text, so the loader sees every digit; formatting it from a
        // float or double would round it before the test begins. It is the third value of the
        // crop, its width.
        auto project = load_project_text(one_clip_project(fmt::format(R"("crop": [0, 0, {}, 1])", c.text)));
        if (!c.width) {
            ASSERT_FALSE(project.has_value()) << c.text;
            EXPECT_EQ(project.error().kind(), ModelError::Kind::InvalidProjectFile) << c.text;
            continue;
        }
        ASSERT_TRUE(project.has_value()) << c.text << ": " << project.error().message();
        // Compares exactly, since the neighbouring float is just the wrong answer these cases look
        // for.
        EXPECT_EQ(only_clip(*project).crop.w, *c.width) << c.text;
    }
}

TEST(ProjectFileNumbers, IntegersBeyondTheirTypeAreOutOfRange) {
    const std::string body = R"("name": "n", "metadata": {}, "media": [],
                                "timeline": {"frame_rate": [24, 1], "tracks": [], "order": [], "clip_index": []})";
    // 18446744073709551615 is 2^64 - 1, the largest id, and loads; one more is out of range. The
    // wording tells two faults apart: "invalid value" means an integer that its field cannot hold,
    // "invalid type" a number of the wrong sort, such as an integer of any size given as a name.
    const std::vector<std::pair<std::string, std::string>> table = {
        {R"({"schema": 2, "id": 18446744073709551615, )" + body + "}", "loaded"},
        {R"({"schema": 2, "id": 18446744073709551616, )" + body + "}",
         "invalid value: integer `18446744073709551616`, expected u64"},
        {R"({"schema": 2, "id": -18446744073709551616, )" + body + "}",
         "invalid value: integer `-18446744073709551616`, expected u64"},
        // Written with an exponent it is a floating point number.
        {R"({"schema": 2, "id": 1.8446744073709552e19, )" + body + "}",
         "invalid type: floating point `18446744073709551616.0`, expected u64"},
        {R"({"schema": 2, "id": 1, "name": 100000000000000000000, "metadata": {}, "media": [],
             "timeline": {"frame_rate": [24, 1], "tracks": [], "order": [], "clip_index": []}})",
         "invalid type: integer `100000000000000000000`, expected a string"},
        {R"({"schema": 2, "id": 1, "name": "n", "metadata": {}, "media": [],
             "timeline": {"frame_rate": [24, 99999999999999999999], "tracks": [], "order": [], "clip_index": []}})",
         "invalid value: integer `99999999999999999999`, expected i32"},
    };
    for (const auto& [text, outcome] : table) {
        auto project = load_project_text(text);
        if (outcome == "loaded") {
            EXPECT_TRUE(project.has_value()) << text;
            continue;
        }
        ASSERT_FALSE(project.has_value()) << text;
        EXPECT_EQ(project.error().message(), "invalid project file: " + outcome) << text;
    }
}

// The file writes a speed of n/n as no speed, so it loads back as 1/1: the
// round trip keeps what the file keeps, and saving again gives the same bytes.
TEST(ProjectFileNumbers, SpeedsOfFactorOneLoadBackAsTheDefault) {
    // A speed as written in the document and as it stands after a load, a save and a second load.
    struct Case {
        const char* speed;
        Rational reloaded;
    };
    // 3/3 and -2/-2 both have the factor one and come back as 1/1. 6/4 is kept as it is and not
    // reduced to 3/2.
    const Case cases[] = {
        {"[3, 3]", {1, 1}}, {"[-2, -2]", {1, 1}}, {"[1, 1]", {1, 1}}, {"[6, 4]", {6, 4}}, {"[2, 1]", {2, 1}},
    };
    for (const Case& c : cases) {
        const std::string text = one_clip_project(fmt::format(R"("speed": {})", c.speed));
        const auto failure = fuzzing::check_load_roundtrip(text);
        // The message is put together only when the expectation fails, and that is when failure
        // holds a value to read.
        EXPECT_FALSE(failure.has_value()) << c.speed << ": " << *failure;

        // Repeats the trip by hand, because the check above tells only whether it holds, not which
        // speed came out of it.
        auto loaded = load_project_text(text);
        ASSERT_TRUE(loaded.has_value()) << c.speed << ": " << loaded.error().message();
        auto saved = project_file_text(*loaded);
        ASSERT_TRUE(saved.has_value()) << c.speed;
        auto reloaded = load_project_text(*saved);
        ASSERT_TRUE(reloaded.has_value()) << c.speed;
        EXPECT_EQ(only_clip(*reloaded).speed, c.reloaded) << c.speed;
    }
}

// ---------------------------------------------------------------- identifiers

TEST_F(ProjectFile, LoadingMovesEveryCounterPastTheLoadedIds) {
    // Ids far above anything this process has drawn so far.
    const Project original = rich_project(5'000'000);
    ASSERT_TRUE(original.save_to_file(dir / "ids.morvane"));
    auto loaded = Project::load_from_file(dir / "ids.morvane");
    ASSERT_TRUE(loaded.has_value()) << loaded.error().message();
    // The counters belong to the process, not to a project, so a new id drawn after loading must
    // not match one in the file. The limits are the base of 5'000'000 plus fixed offsets and have
    // to be kept in step with the ids that rich_project hands out.
    EXPECT_GT(ClipId::next(), ClipId(5'000'109));
    EXPECT_GT(TrackId::next(), TrackId(5'000'016));
    EXPECT_GT(MediaId::next(), MediaId(5'000'002));
    EXPECT_GT(MarkerId::next(), MarkerId(5'000'201));
    EXPECT_GT(LinkId::next(), LinkId(5'000'500));
    EXPECT_GT(ProjectId::next(), loaded->id);
}

// ---------------------------------------------------------------- saving

TEST_F(ProjectFile, ReadingErrorsCarryTheSystemMessage) {
    auto missing = Project::load_from_file(dir / "missing.morvane");
    ASSERT_FALSE(missing.has_value());
    EXPECT_EQ(missing.error().message(), "invalid project file: No such file or directory");
    // On Linux a directory can be opened for reading and only the read itself fails, so checking
    // the open alone would not be enough to get this message.
    auto directory = Project::load_from_file(dir);
    ASSERT_FALSE(directory.has_value());
    EXPECT_EQ(directory.error().message(), "invalid project file: Is a directory");
}

TEST_F(ProjectFile, SavingIntoAMissingDirectoryCreatesNothing) {
    auto r = Project("P", fps(24)).save_to_file(dir / "nope" / "p.morvane");
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, IoError::Kind::System);
    EXPECT_EQ(r.error().code, std::errc::no_such_file_or_directory);
    // The missing parent directory must not be created as a side effect of the failed save.
    EXPECT_FALSE(fs::exists(dir / "nope"));
}

TEST_F(ProjectFile, UnwritableDocumentLeavesTheOldFileUntouched) {
    const fs::path path = dir / "p.morvane";
    spit(path, "old content");
    Project p("P", fps(24));
    // The path is not valid UTF-8: 0xc3 announces a two-byte character, but 0x28 cannot be its
    // second byte. The document therefore cannot be written as JSON, and the error is of kind
    // Other because no system call has failed.
    p.add_media(
        MediaSource{MediaId(1), fs::path(std::string("/m/\xc3\x28.mp4")), 1, 1, fps(25), {1, fps(25)}, false, false});
    auto r = p.save_to_file(path);
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, IoError::Kind::Other);
    EXPECT_EQ(r.error().message(), "path contains invalid UTF-8 characters");
    // The project must be turned into text before the old file is touched. The count after it
    // shows that no temporary file is left either.
    EXPECT_EQ(slurp(path), "old content");
    EXPECT_EQ(entries(), 1u);
}

TEST_F(ProjectFile, FailedWriteLeavesTheOldFileIntact) {
    const fs::path path = dir / "p.morvane";
    ASSERT_TRUE(rich_project().save_to_file(path));
    const std::string before = slurp(path);

    // A file-size limit below the document's size makes the write itself
    // fail part-way, as a full disk would.
    Project big = rich_project();
    // Two hundred more sources make the document far larger than the old file plus the 100 bytes
    // that the limit allows.
    for (int i = 0; i < 200; ++i)
        big.add_media(
            MediaSource{MediaId(10'000 + i), "/m/" + std::to_string(i), 1, 1, fps(25), {1, fps(25)}, false, false});
    struct rlimit old_limit {};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &old_limit), 0);
    // Exceeding the limit raises SIGXFSZ, which ends the process by default. With the signal
    // ignored the write fails with an error code that the save can report.
    auto old_handler = std::signal(SIGXFSZ, SIG_IGN);
    struct rlimit small = old_limit;
    // Lowers only the soft limit; with the hard limit unchanged, the old value can be set again
    // without special rights.
    small.rlim_cur = before.size() + 100;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
    // No assertion stands between the save and the two restoring calls: a failed one would leave
    // the test at once, with the small limit still in force for the tests after it.
    auto r = big.save_to_file(path);
    ::setrlimit(RLIMIT_FSIZE, &old_limit);
    std::signal(SIGXFSZ, old_handler);

    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().kind, IoError::Kind::System);
    EXPECT_EQ(r.error().code, std::errc::file_too_large);
    // The old content can survive a write that stops part-way only if the new text goes to another
    // file first and replaces the old one once complete.
    EXPECT_EQ(slurp(path), before);
    EXPECT_EQ(entries(), 1u) << "the temporary file is removed";
}

TEST_F(ProjectFile, ReplacingKeepsPermissionsAndLinks) {
    const fs::path real = dir / "real.morvane";
    const fs::path link = dir / "link.morvane";
    spit(real, "old");
    ::chmod(real.c_str(), 0640);
    // The save below is given the link, so it has to find the file behind it. Replacing the link
    // itself would leave a plain file here and the old text in the real one.
    fs::create_symlink(real, link);
    ASSERT_TRUE(Project("P", fps(24)).save_to_file(link));
    EXPECT_TRUE(fs::is_symlink(link));
    struct stat st {};
    ASSERT_EQ(::stat(real.c_str(), &st), 0);
    // The mask drops the file type and keeps the permission bits. 0640 differs from the 0600 that
    // mkstemp gives a new file, so the mode must have been carried over.
    EXPECT_EQ(st.st_mode & 07777, 0640u);
    EXPECT_TRUE(Project::load_from_file(link).has_value());
    // The link and the real file, with no temporary file beside them.
    EXPECT_EQ(entries(), 2u);
}

}  // namespace
