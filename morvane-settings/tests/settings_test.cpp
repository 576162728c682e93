/*
 * Runs load and save on real files in the test's temporary directory. Some suites write a text,
 * load it and compare the record with the defaults plus the changes a case names; others save a
 * record and look at the text, the permissions and what a second load gives. The failure tests
 * rest on save reading the existing file first: a file it cannot read or parse makes it return the
 * same error code as load, and a malformed text keeps its bytes. When the write itself fails, the
 * old file must survive with no temporary file beside it.
 */
#include "morvane/settings/settings.hpp"

#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <limits>

#include <gtest/gtest.h>

#include "morvane/settings/utf8.hpp"
#include "morvane/support/test/files.hpp"

namespace morvane::settings {
namespace {

using support::test::permission_bits;
using support::test::read_bytes;
using support::test::write_bytes;

class SettingsFile : public support::test::TempDirTest {
protected:
    std::filesystem::path config() const { return dir() / "config.toml"; }
};

struct ReadCase {
    std::string name;
    std::string toml;
    std::function<void(Settings&)> expected;  // applied to the defaults
};

std::ostream& operator<<(std::ostream& os, const ReadCase& c) { return os << c.name; }

class ReadRules : public SettingsFile, public ::testing::WithParamInterface<ReadCase> {};

// Each case applies its change to default Settings, so an empty lambda says the text's value is
// ignored while load still succeeds. Comparing whole records also catches a key that alters some
// other field.
TEST_P(ReadRules, TakesOnlyWellTypedKeysOfStandardTables) {
    write_bytes(config(), GetParam().toml);
    auto loaded = load(config());
    ASSERT_TRUE(loaded) << loaded.error().message;
    Settings expected;
    GetParam().expected(expected);
    EXPECT_EQ(*loaded, expected);
}

// The rules pinned down here: a value of the wrong type, an unknown theme or a blank dir leaves
// the default, while an integer below its range is pulled up to the lower bound, so intervals of 2
// and -7 both read as 5 and a budget of -1 as 0. Tables written inline or as an array are not
// read.
const ReadCase read_cases[] = {
    {"empty_file", "", [](Settings&) {}},
    {"interval_below_minimum", "[general]\nautosave_interval_secs = 2\n",
     [](Settings& s) { s.autosave_interval_secs = 5; }},
    {"negative_interval", "[general]\nautosave_interval_secs = -7\n",
     [](Settings& s) { s.autosave_interval_secs = 5; }},
    {"interval_as_float_ignored", "[general]\nautosave_interval_secs = 45.0\n", [](Settings&) {}},
    {"interval_kept", "[general]\nautosave_interval_secs = 6\nautosave_enabled = false\n",
     [](Settings& s) {
         s.autosave_interval_secs = 6;
         s.autosave_enabled = false;
     }},
    {"negative_budget", "[cache]\nbudget_mb = -1\n", [](Settings& s) { s.cache_budget_mb = 0; }},
    {"theme_ember", "[appearance]\ntheme = \"ember\"\n", [](Settings& s) { s.theme = ThemeChoice::Ember; }},
    {"theme_default", "[appearance]\ntheme = \"default\"\n", [](Settings& s) { s.theme = ThemeChoice::Default; }},
    {"theme_is_case_sensitive", "[appearance]\ntheme = \"Ember\"\n", [](Settings&) {}},
    {"theme_legacy_spelling", "[appearance]\ntheme = \"dark_blue\"\n", [](Settings&) {}},
    {"theme_unknown", "[appearance]\ntheme = \"solarized\"\n", [](Settings&) {}},
    {"dir_of_spaces_is_absent", "[cache]\ndir = \"   \"\n", [](Settings&) {}},
    {"dir_of_no_break_space_is_absent", "[cache]\ndir = \"\u00A0\"\n", [](Settings&) {}},
    {"dir_kept_untrimmed", "[cache]\ndir = \" /a b \"\n", [](Settings& s) { s.cache_dir = " /a b "; }},
    {"inline_ai_not_read", "ai = { base_url = \"http://x\", model = \"m\" }\n", [](Settings&) {}},
    {"array_of_ai_tables_not_read", "[[ai]]\nbase_url = \"http://x\"\n", [](Settings&) {}},
    {"dotted_ai_read", "ai.base_url = \"http://x\"\nai.model = \" m \"\n",
     [](Settings& s) {
         // Dotted keys at the root make a standard table, so they count, unlike the inline form.
         // The blanks around m stay, as reading does not trim.
         s.ai.base_url = "http://x";
         s.ai.model = " m ";
     }},
    {"keys_present_even_empty", "[ai]\napi_key = \"\"\napi_key_env = \"KEY\"\n",
     [](Settings& s) {
         s.ai.api_key = "";
         s.ai.api_key_env = "KEY";
     }},
    {"mistyped_values_ignored",
     "[ai]\nbase_url = 5\nmodel = [\"m\"]\n[general]\nautosave_enabled = \"no\"\n[cache]\nbudget_mb = \"10\"\ndir = 1\n",
     [](Settings&) {}},
    {"inline_general_not_read", "general = { autosave_enabled = false }\n", [](Settings&) {}},
};

INSTANTIATE_TEST_SUITE_P(Cases, ReadRules, ::testing::ValuesIn(read_cases),
                         [](const auto& info) { return info.param.name; });

// A blank endpoint, model or key is never written as an empty string, and
// an [ai] table is only started for something to put in it: a user who
// changes one setting in a fresh home and then adds the [ai] table by hand
// must get a file that still parses.
struct BlankCase {
    std::string name;
    std::string before;
    std::function<void(Settings&)> change;  // applied to what was read
    bool has_ai_table;
};

std::ostream& operator<<(std::ostream& os, const BlankCase& c) { return os << c.name; }

class BlankAiValues : public SettingsFile, public ::testing::WithParamInterface<BlankCase> {};

TEST_P(BlankAiValues, AreLeftOutOfTheFile) {
    const BlankCase& c = GetParam();
    if (!c.before.empty()) write_bytes(config(), c.before);
    auto loaded = load(config());
    ASSERT_TRUE(loaded) << loaded.error().message;
    Settings s = *loaded;
    c.change(s);
    ASSERT_TRUE(save(config(), s));

    const std::string text = read_bytes(config());
    // Two quotes side by side would be an empty string value, so no case may lead to one anywhere
    // in the file.
    EXPECT_EQ(text.find("\"\""), std::string::npos) << text;
    EXPECT_EQ(text.find("[ai]") != std::string::npos, c.has_ai_table) << text;
    const std::pair<const char*, bool> keys[] = {
        {"base_url", !is_blank(s.ai.base_url)},
        {"model", !is_blank(s.ai.model)},
        {"api_key", s.ai.api_key.has_value()},
        {"api_key_env", s.ai.api_key_env.has_value()},
    };
    for (const auto& [key, kept] : keys) {
        // The blank and equals sign after the key keep api_key from matching the line of
        // api_key_env.
        EXPECT_EQ(text.find(std::string(key) + " =") != std::string::npos, kept) << key << " in\n" << text;
    }
    auto reread = load(config());
    ASSERT_TRUE(reread) << reread.error().message;
    // Whole records cannot be compared here: a blank model such as a tab is left out of the file
    // and does not come back as a tab.
    EXPECT_EQ(reread->ai.is_configured(), s.ai.is_configured());
    EXPECT_EQ(reread->autosave_interval_secs, s.autosave_interval_secs);

    // TOML refuses a second [ai] header, so the text below can parse just because save wrote none.
    if (!c.has_ai_table) {
        // The table as the README and the assistant's hint show it.
        write_bytes(config(), text + "\n[ai]\nbase_url = \"http://localhost:11434/v1\"\nmodel = \"qwen3:14b\"\n");
        auto added = load(config());
        ASSERT_TRUE(added) << added.error().message;
        EXPECT_TRUE(added->ai.is_configured());
        EXPECT_EQ(added->autosave_interval_secs, s.autosave_interval_secs);
    }
}

const BlankCase blank_cases[] = {
    {"blank_base_url", "",
     [](Settings& s) {
         s.ai.base_url = " \u00A0";
         s.ai.model = "m";
     },
     true},
    {"blank_model", "",
     [](Settings& s) {
         s.ai.base_url = "http://x";
         s.ai.model = "\t";
     },
     true},
    {"blank_key", "",
     [](Settings& s) {
         s.ai.base_url = "http://x";
         s.ai.model = "m";
         s.ai.api_key.reset();
     },
     true},
    {"all_blank_in_a_fresh_home", "", [](Settings& s) { s.autosave_interval_secs = 60; }, false},
    {"all_cleared_in_a_file_without_ai", "[general]\nautosave_interval_secs = 45\n",
     [](Settings& s) { s.autosave_interval_secs = 60; }, false},
    {"endpoint_and_model_cleared", "[ai]\nbase_url = \"http://x\"\nmodel = \"m\"\napi_key_env = \"KEY\"\n",
     [](Settings& s) {
         // api_key_env is still set, so the [ai] table stays although the endpoint and model lines
         // go.
         s.ai.base_url.clear();
         s.ai.model = "  ";
     },
     true},
};

INSTANTIATE_TEST_SUITE_P(Cases, BlankAiValues, ::testing::ValuesIn(blank_cases),
                         [](const auto& info) { return info.param.name; });

TEST_F(SettingsFile, MissingFileReadsAsDefaultsAndIsNotCreated) {
    auto loaded = load(config());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(*loaded, Settings{});
    EXPECT_FALSE(std::filesystem::exists(config()));
}

TEST(AiSettings, IsConfiguredNeedsNonBlankUrlAndModel) {
    struct Case {
        std::string base_url, model;
        bool configured;
    };
    // Blank means white space throughout, so " m " counts as filled in while U+00A0 or U+2003
    // alone does not. The byte \xFF is not valid UTF-8, which is content and not a blank, so the
    // last case is configured.
    const Case cases[] = {
        {"http://x", "m", true},
        {" http://x ", " m ", true},
        {"", "m", false},
        {"   ", "m", false},
        {"\u00A0", "m", false},
        {"http://x", "", false},
        {"http://x", "\u2003\t", false},
        {"\xFF", "m", true},
    };
    for (const auto& c : cases) {
        AiSettings ai;
        ai.base_url = c.base_url;
        ai.model = c.model;
        EXPECT_EQ(ai.is_configured(), c.configured) << "'" << c.base_url << "' '" << c.model << "'";
    }
}

TEST(ConfigPath, LivesInDotMorvaneOfTheHomeDirectory) {
    EXPECT_EQ(config_path_in(std::filesystem::path("/home/ana")), "/home/ana/.morvane/config.toml");
    EXPECT_EQ(config_path_in(std::nullopt), std::filesystem::temp_directory_path() / ".morvane" / "config.toml");
    EXPECT_EQ(default_config_path().filename(), "config.toml");
}

TEST_F(SettingsFile, UnparsableFileIsReportedAndNeverOverwritten) {
    // model has no value, which breaks the parse one line below the key; a message that quoted the
    // text around the error could show the key.
    const std::string broken = "[ai]\napi_key = \"sk-very-secret\"\nmodel = \n";
    write_bytes(config(), broken);

    auto loaded = load(config());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::ParseFailed);
    EXPECT_TRUE(loaded.error().message.starts_with("could not parse " + config().string() + ": "))
        << loaded.error().message;
    EXPECT_EQ(loaded.error().message.find('\n'), std::string::npos);

    // save must read the old text to edit it, so a text it cannot parse stops it before anything
    // is written.
    auto saved = save(config(), Settings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, ErrorCode::ParseFailed);
    EXPECT_EQ(read_bytes(config()), broken);
    EXPECT_EQ(saved.error().message.find("sk-very-secret"), std::string::npos);
}

// Texts on which the TOML library reaches undefined behaviour or fails an
// assertion when it sees them; refused before it does, they are ordinary
// parse errors.
struct MalformedCase {
    std::string name;
    std::string text;
};

std::ostream& operator<<(std::ostream& os, const MalformedCase& c) { return os << c.name; }

class MalformedFile : public SettingsFile, public ::testing::WithParamInterface<MalformedCase> {};

TEST_P(MalformedFile, IsAParseErrorAndStaysAsItWas) {
    const std::string& text = GetParam().text;
    write_bytes(config(), text);
    auto loaded = load(config());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::ParseFailed);
    EXPECT_TRUE(loaded.error().message.starts_with("could not parse " + config().string() + ": "))
        << loaded.error().message;
    EXPECT_EQ(loaded.error().message.find('\n'), std::string::npos);
    auto saved = save(config(), Settings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, ErrorCode::ParseFailed);
    EXPECT_EQ(read_bytes(config()), text);
}

// Several texts are near misses: a space or a t after a date may start a time, but 0# and : are no
// time, and the } in the array has no { to close. The nested arrays must be refused without
// following them all the way down, as a call per bracket could use up the stack.
const MalformedCase malformed_cases[] = {
    {"inverted_exclamation_mark", "\xC2\xA1"},
    {"header_without_a_key", "[="},
    {"non_ascii_after_a_number", "[general]\nautosave_interval_secs = 1\xC2\xA1\n"},
    {"non_ascii_key", "\xE3\x80\x81 = 1\n"},
    {"non_ascii_value", "a = \xEF\xAD\x90\n"},
    {"non_ascii_escape", "a = \"\"\"\\\xC2\xA1\"\"\"\n"},
    {"non_ascii_after_a_backslash_and_a_space", "a = \"\"\"\\ \xC2\xA1\n\"\"\"\n"},
    {"brace_closing_an_array", "a = [1,}]\n"},
    {"date_and_a_lone_digit", "a = 1979-05-27 0#\n"},
    {"date_and_a_letter_t", "a = 1979-05-27t:\n"},
    {"arrays_nested_a_hundred_thousand_deep", "a = " + std::string(100000, '[')},
};

INSTANTIATE_TEST_SUITE_P(Cases, MalformedFile, ::testing::ValuesIn(malformed_cases),
                         [](const auto& info) { return info.param.name; });

// The library mishandles a non-ASCII character right after the white space
// that a line-ending backslash drops; such valid files still read and save.
TEST_F(SettingsFile, NonAsciiTextInStringsCommentsAndKeysStillWorks) {
    // In model the backslash drops the line break and the four spaces after it, so the value
    // starts with é. In api_key it drops two spaces and two CRLF line breaks, so the emoji is the
    // whole value. Both put a non-ASCII character right after dropped white space.
    const std::string text =
        "# caf\xC3\xA9 \xC2\xA1\n"
        "[ai]\n"
        "model = \"\"\"\\\n    \xC3\xA9t\xC3\xA9 \xC2\xA1\"\"\"\n"
        "api_key = \"\"\"\\  \r\n\r\n\xF0\x9F\x98\x80\"\"\"\n"
        "base_url = 'http://h\xC3\xB6st' # \xE3\x80\x81\n"
        "\"cl\xC3\xA9\" = \"\xEF\xAD\x90\"\n";
    write_bytes(config(), text);
    auto loaded = load(config());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->ai.model, "\xC3\xA9t\xC3\xA9 \xC2\xA1");
    EXPECT_EQ(loaded->ai.api_key, "\xF0\x9F\x98\x80");
    EXPECT_EQ(loaded->ai.base_url, "http://h\xC3\xB6st");

    ASSERT_TRUE(save(config(), *loaded));
    const std::string saved = read_bytes(config());
    // The text has no [appearance], [general] or [cache] table, so save adds them; they must come
    // after it, with the user's bytes unchanged in front.
    EXPECT_TRUE(saved.starts_with(text)) << saved;
    EXPECT_EQ(load(config()), *loaded);
}

// 99999999999999999999 is above 9223372036854775807, the largest signed 64-bit integer. Unlike a
// negative budget, it is not pulled into range.
TEST_F(SettingsFile, IntegerBeyondSixtyFourBitsIsAParseError) {
    // Other readers accept it, but it cannot be kept exactly; the file stays as the user wrote it.
    const std::string text = "[cache]\nbudget_mb = 99999999999999999999\n";
    write_bytes(config(), text);
    auto loaded = load(config());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::ParseFailed);
    auto saved = save(config(), Settings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(read_bytes(config()), text);
}

TEST_F(SettingsFile, UnreadableFileIsAnErrorNotDefaults) {
    // A directory in the file's place fails to read even for root, whom file permissions would not
    // stop.
    std::filesystem::create_directory(config());
    auto loaded = load(config());
    ASSERT_FALSE(loaded);
    EXPECT_EQ(loaded.error().code, ErrorCode::ReadFailed);
    EXPECT_TRUE(loaded.error().message.starts_with("could not read " + config().string() + ": "));
    auto saved = save(config(), Settings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, ErrorCode::ReadFailed);
}

TEST_F(SettingsFile, SaveCreatesMissingDirectories) {
    const auto nested = dir() / "home" / ".morvane" / "config.toml";
    ASSERT_TRUE(save(nested, Settings{}));
    EXPECT_TRUE(std::filesystem::is_regular_file(nested));
}

TEST_F(SettingsFile, DirectoryThatCannotBeCreatedIsReported) {
    // A dangling link: the file reads as missing, but its directory cannot be made.
    std::filesystem::create_symlink(dir() / "nowhere" / "target", dir() / "blocker");
    // The link's target lies in a directory that does not exist, so sub cannot be made below it.
    // Reading comes first and finds nothing, which is why the error is about the directory and not
    // the read.
    const auto file = dir() / "blocker" / "sub" / "config.toml";
    auto saved = save(file, Settings{});
    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, ErrorCode::CreateDirFailed);
    EXPECT_TRUE(saved.error().message.starts_with("could not create " + (dir() / "blocker" / "sub").string() + ": "))
        << saved.error().message;
}

TEST_F(SettingsFile, FailedWriteLeavesThePreviousFile) {
    const std::string old = "[ai]\nmodel = \"old\"\n";
    write_bytes(config(), old);
    Settings s;
    s.ai.model = "new";
    // A file-size limit makes the write fail part-way, as a full disk would.
    rlimit saved_limit{};
    ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved_limit), 0);
    // Going over the limit raises SIGXFSZ, whose default action ends the process; when it is
    // ignored, the write fails with an error instead.
    const auto saved_handler = std::signal(SIGXFSZ, SIG_IGN);
    rlimit tight = saved_limit;
    // 16 bytes is less than the new text needs. The hard limit stays, so the soft one can be
    // raised again without privileges.
    tight.rlim_cur = 16;
    ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &tight), 0);
    // The result is kept and checked after the limit and handler are back, since test output sent
    // to a file would meet the limit too.
    auto saved = save(config(), s);
    ::setrlimit(RLIMIT_FSIZE, &saved_limit);
    std::signal(SIGXFSZ, saved_handler);

    ASSERT_FALSE(saved);
    EXPECT_EQ(saved.error().code, ErrorCode::WriteFailed);
    EXPECT_TRUE(saved.error().message.starts_with("could not write " + config().string() + ": "))
        << saved.error().message;
    // The old text is 19 bytes and must be whole, so the new one cannot have been written over it
    // in place.
    EXPECT_EQ(read_bytes(config()), old);
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(SettingsFile, SavedFileIsPrivateWhateverItWasBefore) {
    write_bytes(config(), "[ai]\nmodel = \"m\"\n");
    ::chmod(config().c_str(), 0664);
    Settings s;
    s.ai.model = "m";
    s.ai.api_key = "sk-private";
    ASSERT_TRUE(save(config(), s));
    EXPECT_EQ(permission_bits(config()), 0600u);

    // An unchanged save still tightens the permissions.
    ::chmod(config().c_str(), 0644);
    ASSERT_TRUE(save(config(), s));
    EXPECT_EQ(permission_bits(config()), 0600u);

    // No temporary file is left beside it.
    std::size_t files = 0;
    for ([[maybe_unused]] const auto& entry : std::filesystem::directory_iterator(dir())) ++files;
    EXPECT_EQ(files, 1u);
}

TEST_F(SettingsFile, IntervalIsWrittenAsGivenAndHugeCountsAreClamped) {
    Settings s;
    s.autosave_interval_secs = 1;  // below the minimum: written as is, raised when read
    // The largest unsigned 64-bit count is 18446744073709551615, but TOML integers are signed, so
    // save writes 9223372036854775807 instead.
    s.cache_budget_mb = std::numeric_limits<std::uint64_t>::max();
    ASSERT_TRUE(save(config(), s));
    const std::string text = read_bytes(config());
    // The line break in the search keeps 1 from matching 10 or 15.
    EXPECT_NE(text.find("autosave_interval_secs = 1\n"), std::string::npos) << text;
    EXPECT_NE(text.find("budget_mb = 9223372036854775807\n"), std::string::npos) << text;
    auto loaded = load(config());
    ASSERT_TRUE(loaded);
    EXPECT_EQ(loaded->autosave_interval_secs, 5u);
    EXPECT_EQ(loaded->cache_budget_mb, 9223372036854775807u);
}

TEST_F(SettingsFile, CacheDirThatIsNotUtf8IsWrittenWithReplacementCharacters) {
    Settings s;
    // 0xFF cannot occur in UTF-8, which TOML text must be. The byte becomes one U+FFFD, so the
    // path read back differs from the one saved.
    s.cache_dir = std::filesystem::path("/tmp/bad-\xFF-name");
    ASSERT_TRUE(save(config(), s));
    auto loaded = load(config());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(loaded->cache_dir, std::filesystem::path("/tmp/bad-\uFFFD-name"));
}

TEST_F(SettingsFile, KeyHoldingATableBecomesAValue) {
    // Here base_url and dir are tables, one by a header and one by a dotted key. TOML does not let
    // a key be both a table and a value, so the old [ai.base_url] lines and dir.sub have to go for
    // the strings to take their place.
    write_bytes(config(), "[ai]\nmodel = \"m\"\n\n[ai.base_url]\nhost = \"x\"\n\n[cache]\ndir.sub = \"y\"\n");
    Settings s;
    s.ai.model = "m";
    s.ai.base_url = "http://x";
    s.cache_dir = "/c";
    ASSERT_TRUE(save(config(), s));
    auto loaded = load(config());
    ASSERT_TRUE(loaded) << loaded.error().message;
    EXPECT_EQ(*loaded, s);
}

}  // namespace
}  // namespace morvane::settings
