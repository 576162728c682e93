/*
 * Checks how a filter string is turned into a level for a module path, and how an event is laid
 * out as one line of text.
 */
#include "morvane/support/log.hpp"

#include <gtest/gtest.h>

using morvane::support::log::Filter;
using morvane::support::log::Level;

TEST(LogFilter, DirectivesSelectLevelsByModulePath) {
    struct Case {
        const char* directives;
        const char* target;
        Level expected;
    };
    // A directive covers its module and what follows after "::", so morvane_decoder does not cover
    // morvane_decoderx. The longest matching path wins whatever the order of the directives;
    // otherwise the bare level applies, or Info without one. Spaces and letter case are ignored,
    // and unknown levels are skipped.
    const Case cases[] = {
        {"", "morvane_decoder", Level::Info},
        {"debug", "anything", Level::Debug},
        {"warn,morvane_decoder=trace", "morvane_decoder::video::hwaccel", Level::Trace},
        {"warn,morvane_decoder=trace", "morvane_decoderx", Level::Warn},
        {"morvane_decoder=debug,morvane_decoder::video=error", "morvane_decoder::video::scale", Level::Error},
        {"morvane_decoder::video=error,morvane_decoder=debug", "morvane_decoder::audio", Level::Debug},
        {" info , morvane_cache = TRACE ", "morvane_cache::diskcache", Level::Trace},
        {"bogus,morvane_cache=loud", "morvane_cache", Level::Info},
        {"off", "x", Level::Off},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(Filter(c.directives).level_for(c.target), c.expected) << c.directives << " / " << c.target;
    }
}

TEST(LogFilter, OffDisablesEverything) {
    // "quiet=off" also silences quiet::inner, even for errors, while other targets keep the bare
    // level "error".
    Filter filter("error,quiet=off");
    EXPECT_TRUE(filter.enabled(Level::Error, "loud"));
    EXPECT_FALSE(filter.enabled(Level::Warn, "loud"));
    EXPECT_FALSE(filter.enabled(Level::Error, "quiet::inner"));
}

TEST(LogFormat, EventLineHasTargetMessageAndFields) {
    using morvane::support::log::field;
    EXPECT_EQ(
        morvane::support::log::format_event("morvane_engine", "imported media",
                                            {field("width", 1920), field("has_audio", true), field("codec", "h264")}),
        "morvane_engine: imported media width=1920 has_audio=true codec=h264");
    // A value with spaces or quotes is put in quotes with its inner quotes escaped, so it still
    // reads as one field.
    EXPECT_EQ(morvane::support::log::format_event("t", "m", {field("path", "/a b/\"c\"")}),
              "t: m path=\"/a b/\\\"c\\\"\"");
}
