#pragma once
// Helpers for the tests of the project file's readers and writers.

#include "morvane/models/persist.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>

namespace morvane::models::test {

// The value's compact text; a failed write fails the test.
template <class T>
std::string compact(const T& value) {
    auto text = json::to_text(value, json::Style::Compact);
    EXPECT_TRUE(text.has_value()) << (text ? "" : text.error().message);
    return text ? *text : "<write failed: " + text.error().message + ">";
}

// The reader's message for the text, or "<accepted>".
template <class T>
std::string read_error(std::string_view text, json::ReadOptions options = {}) {
    auto value = json::from_text<T>(text, options);
    return value ? std::string("<accepted>") : value.error().message;
}

// The value the text reads as; a refused text fails the test.
template <class T>
T read_ok(std::string_view text) {
    auto value = json::from_text<T>(text);
    EXPECT_TRUE(value) << text << ": " << (value ? "" : value.error().message);
    return value ? *value : T{};
}

// Written, read back and written again: equal values, identical bytes, in
// both layouts.
template <class T>
void expect_round_trip(const T& value, std::string_view name = "") {
    for (json::Style style : {json::Style::Compact, json::Style::Pretty}) {
        auto text = json::to_text(value, style);
        ASSERT_TRUE(text) << name << ": " << text.error().message;
        auto back = json::from_text<T>(*text);
        ASSERT_TRUE(back) << name << ": " << back.error().message << "\n" << *text;
        EXPECT_EQ(*back, value) << name << "\n" << *text;
        auto again = json::to_text(*back, style);
        ASSERT_TRUE(again);
        EXPECT_EQ(*again, *text) << name;
    }
}

}  // namespace morvane::models::test
