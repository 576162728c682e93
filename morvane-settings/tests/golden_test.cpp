// Saving edits the user's file in place. Each case starts from a hand-written
// file, changes the record read from it and saves; the result must match the
// golden file byte for byte, read back to the same record, satisfy an
// independent TOML reader (python3's tomllib) and keep every key the
// program does not know.

#include <cstdio>
#include <functional>
#include <set>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include "morvane/settings/settings.hpp"
#include "morvane/settings/utf8.hpp"
#include "morvane/support/test/files.hpp"

namespace morvane::settings {
namespace {

using json = nlohmann::json;
using support::test::permission_bits;
using support::test::read_bytes;
using support::test::write_bytes;

const std::filesystem::path golden_dir = MORVANE_SETTINGS_GOLDEN_DIR;

// The name picks the case's files and becomes part of the test's name, so it may hold just
// letters, digits and underscores. The change runs on the record loaded from the before file, or
// on the defaults when there is none.
struct GoldenCase {
    std::string name;
    std::function<void(Settings&)> change;
    // Tables whose earlier content is not a standard table and is dropped.
    std::set<std::string> replaced = {};
};

std::ostream& operator<<(std::ostream& os, const GoldenCase& c) { return os << c.name; }

// The keys save may add, change or remove. A new setting must be listed here too, or
// expect_unknown_keys_kept reports it as a new key once it turns up in a saved file.
const std::map<std::string, std::set<std::string>> known_keys = {
    {"ai", {"base_url", "model", "api_key", "api_key_env"}},
    {"appearance", {"theme"}},
    {"general", {"autosave_enabled", "autosave_interval_secs"}},
    {"cache", {"budget_mb", "dir"}},
};

// The documents as python's tomllib reads them, in order; null when it
// refuses any of them.
json read_with_tomllib(const std::vector<std::filesystem::path>& files) {
    // popen hands the line to a shell, so each path is quoted to stay one argument; a path must
    // not hold a single quote itself.
    std::string command = std::string("'") + MORVANE_PYTHON3 + "' '" + MORVANE_SETTINGS_TOMLLIB_DUMP + "'";
    for (const auto& file : files) command += " '" + file.string() + "'";
    FILE* pipe = ::popen(command.c_str(), "r");
    if (!pipe) return nullptr;
    std::string out;
    char buffer[4096];
    while (std::size_t n = std::fread(buffer, 1, sizeof buffer, pipe)) out.append(buffer, n);
    // pclose waits for the script and returns its exit status. Output of a failed run is dropped,
    // and the null fails the caller's is_array check.
    if (::pclose(pipe) != 0) return nullptr;
    return json::parse(out, nullptr, false);
}

// The [appearance], [general] and [cache] tables must be there with their keys even when the
// record holds defaults, as at() throws on a missing key and so fails the test. [ai], and dir in
// [cache], may be missing.
void expect_record_in(const json& doc, const Settings& s) {
    ASSERT_TRUE(doc.is_object());
    // Blank values are left out, and with them an [ai] table that would be empty.
    const json ai = doc.value("ai", json::object());
    for (const auto& [key, value] : {std::pair{"base_url", s.ai.base_url}, std::pair{"model", s.ai.model}}) {
        // Presence is checked both ways: a model of "qwen" must be there, and a blank one must be
        // absent rather than written as blanks.
        EXPECT_EQ(ai.contains(key), !is_blank(value)) << key;
        if (!is_blank(value)) {
            EXPECT_EQ(ai.at(key), value) << key;
        }
    }
    // For the two optional keys has_value alone decides; their text is not tested for blanks.
    EXPECT_EQ(ai.contains("api_key"), s.ai.api_key.has_value());
    if (s.ai.api_key) {
        EXPECT_EQ(ai.at("api_key"), *s.ai.api_key);
    }
    EXPECT_EQ(ai.contains("api_key_env"), s.ai.api_key_env.has_value());
    if (s.ai.api_key_env) {
        EXPECT_EQ(ai.at("api_key_env"), *s.ai.api_key_env);
    }
    EXPECT_EQ(doc.at("appearance").at("theme"), std::string(theme_text(s.theme)));
    const json& general = doc.at("general");
    EXPECT_TRUE(general.at("autosave_enabled").is_boolean());
    EXPECT_EQ(general.at("autosave_enabled"), s.autosave_enabled);
    // The type needs its own check, because the JSON library compares numbers by value and 45.0
    // would equal 45.
    EXPECT_TRUE(general.at("autosave_interval_secs").is_number_integer());
    EXPECT_EQ(general.at("autosave_interval_secs"), s.autosave_interval_secs);
    const json& cache = doc.at("cache");
    EXPECT_TRUE(cache.at("budget_mb").is_number_integer());
    EXPECT_EQ(cache.at("budget_mb"), s.cache_budget_mb);
    EXPECT_EQ(cache.contains("dir"), s.cache_dir.has_value());
    if (s.cache_dir) {
        EXPECT_EQ(cache.at("dir"), s.cache_dir->string());
    }
}

// Everything that is not one of the program's keys reads the same before
// and after, and nothing else appeared.
void expect_unknown_keys_kept(const json& before, const json& after, const std::set<std::string>& replaced) {
    for (const auto& [key, value] : before.items()) {
        if (known_keys.contains(key)) continue;
        ASSERT_TRUE(after.contains(key)) << key;
        EXPECT_EQ(after.at(key), value) << key;
    }
    for (const auto& [key, value] : after.items()) {
        EXPECT_TRUE(known_keys.contains(key) || before.contains(key)) << "new top-level key " << key;
    }
    for (const auto& [table, keys] : known_keys) {
        // JSON shows an inline table as an object just like a standard one, so is_object cannot
        // tell them apart and the case has to name such a table in replaced. With kept false,
        // nothing from the old table is demanded, and the new one may hold known keys alone.
        const bool kept = !replaced.contains(table) && before.contains(table) && before.at(table).is_object();
        const json& old_table = kept ? before.at(table) : json::object();
        for (const auto& [key, value] : old_table.items()) {
            if (keys.contains(key)) continue;
            ASSERT_TRUE(after.at(table).contains(key)) << table << "." << key;
            EXPECT_EQ(after.at(table).at(key), value) << table << "." << key;
        }
        // A table that save left out, such as an [ai] with nothing in it, counts as empty here.
        const json new_table = after.value(table, json::object());
        for (const auto& [key, value] : new_table.items()) {
            EXPECT_TRUE(keys.contains(key) || old_table.contains(key)) << "new key " << table << "." << key;
        }
    }
}

class GoldenSave : public support::test::TempDirTest, public ::testing::WithParamInterface<GoldenCase> {};

TEST_P(GoldenSave, EditsInPlace) {
    const GoldenCase& c = GetParam();
    const auto before_file = golden_dir / (c.name + ".before.toml");
    const auto after_file = golden_dir / (c.name + ".after.toml");
    const auto config = dir() / "config.toml";
    // Without a before file config does not exist yet, so load gives the defaults and save creates
    // the file.
    const bool has_before = std::filesystem::exists(before_file);
    if (has_before) std::filesystem::copy_file(before_file, config);

    auto loaded = load(config);
    ASSERT_TRUE(loaded) << loaded.error().message;
    Settings s = *loaded;
    c.change(s);
    auto saved = save(config, s);
    ASSERT_TRUE(saved) << saved.error().message;

    const std::string result = read_bytes(config);
    // Setting this variable rewrites the golden file from the result, so the byte comparison below
    // then sets the result against itself; the later checks still count.
    if (std::getenv("MORVANE_UPDATE_GOLDEN")) write_bytes(after_file, result);
    ASSERT_TRUE(std::filesystem::exists(after_file)) << after_file;
    EXPECT_EQ(result, read_bytes(after_file));
    EXPECT_EQ(permission_bits(config), 0600u);

    auto reread = load(config);
    ASSERT_TRUE(reread) << reread.error().message;
    // This asks that a case's values survive reading: an interval of 2, say, would come back as 5.
    EXPECT_EQ(*reread, s);

    // The order matters: docs[0] is the saved file and docs[1] the original.
    std::vector<std::filesystem::path> files{config};
    if (has_before) files.push_back(before_file);
    const json docs = read_with_tomllib(files);
    ASSERT_TRUE(docs.is_array()) << "tomllib could not read the files";
    expect_record_in(docs[0], s);
    if (has_before) expect_unknown_keys_kept(docs[1], docs[0], c.replaced);

    // A second save of the same record is a no-op on the text.
    ASSERT_TRUE(save(config, s));
    EXPECT_EQ(read_bytes(config), result);
}

const GoldenCase golden_cases[] = {
    {"defaults", [](Settings&) {}},
    {"commented",
     [](Settings& s) {
         s.ai.model = "llama3.1:8b";
         s.theme = ThemeChoice::Ember;
     }},
    {"inline_ai",
     [](Settings& s) {
         s.ai.base_url = "http://localhost:8080/v1";
         s.ai.model = "qwen";
     },
     {"ai"}},
    {"dotted",
     [](Settings& s) {
         s.ai.model = "gpt-4o-mini";
         s.ai.api_key = "sk-dotted";
         s.autosave_enabled = false;
     }},
    {"multiline", [](Settings& s) { s.ai.base_url = "http://single.example/v1"; }},
    {"crlf_bom",
     [](Settings& s) {
         s.autosave_interval_secs = 60;
         s.ai.api_key_env = "MORVANE_API_KEY";
         s.cache_dir = "/srv/cache";
     }},
    {"legacy_theme", [](Settings&) {}},
    {"out_of_range", [](Settings&) {}},
    {"float_interval", [](Settings&) {}},
    {"remove_key",
     [](Settings& s) {
         s.ai.api_key.reset();
         s.cache_dir.reset();
     }},
    {"array_tables", [](Settings& s) { s.ai.model = "from-array"; }, {"ai"}},
    {"implicit", [](Settings& s) { s.ai.base_url = "http://implicit.example/v1"; }},
    {"indented",
     [](Settings& s) {
         s.ai.model = "m2";
         s.ai.api_key = "sk-indented";
     }},
    {"escapes",
     [](Settings& s) {
         // The quote, the backslash and the control characters other than tab cannot stand as they
         // are in a one-line basic string. In C++ the space after \x07 matters: a hex escape runs
         // on through hex digits and would swallow the d and e of delete.
         s.ai.model = "quote \" backslash \\ tab \t newline \n bell \x07 delete \x7F é";
         // A one-line TOML literal string cannot hold a single quote, so this path needs another
         // form.
         s.cache_dir = std::filesystem::path("/tmp/with 'single' quotes");
     }},
};

INSTANTIATE_TEST_SUITE_P(Files, GoldenSave, ::testing::ValuesIn(golden_cases),
                         [](const auto& info) { return info.param.name; });

// Files that hold exactly what the program would write keep every byte
// when what was read is saved again.
class UnchangedSave : public support::test::TempDirTest, public ::testing::WithParamInterface<std::string> {};

TEST_P(UnchangedSave, ChangesNoByte) {
    const auto config = dir() / "config.toml";
    std::filesystem::copy_file(golden_dir / GetParam(), config);
    const std::string before = read_bytes(config);
    auto loaded = load(config);
    ASSERT_TRUE(loaded) << loaded.error().message;
    ASSERT_TRUE(save(config, *loaded));
    EXPECT_EQ(read_bytes(config), before);
}

INSTANTIATE_TEST_SUITE_P(Files, UnchangedSave,
                         ::testing::Values("commented.before.toml", "multiline.before.toml", "remove_key.before.toml",
                                           "indented.before.toml", "crlf_bom.before.toml", "defaults.after.toml"),
                         [](const auto& info) {
                             // Test names cannot hold dots, so commented.before.toml becomes
                             // commented. Two files with the same first part would get the same
                             // name, which GoogleTest rejects.
                             std::string name = info.param.substr(0, info.param.find('.'));
                             return name;
                         });

}  // namespace
}  // namespace morvane::settings
