/*
 * Checks the transition lookup: eight known ids each give their own entry with a matching id and
 * name, and near misses give null.
 */
#include "morvane/models/transition.hpp"

#include <gtest/gtest.h>

#include <set>

using namespace morvane::models;

TEST(TransitionRegistry, EachIdentifierYieldsItsOwnEntry) {
    const std::pair<const char*, const char*> table[] = {
        {"crossfade", "Cross Fade"},      {"dip_to_black", "Dip to Black"},
        {"dip_to_white", "Dip to White"}, {"wipe_left", "Wipe Left"},
        {"wipe_right", "Wipe Right"},     {"wipe_up", "Wipe Up"},
        {"wipe_down", "Wipe Down"},       {"slide", "Slide"},
    };
    std::set<const TransitionSpec*> seen;
    for (const auto& [id, name] : table) {
        const TransitionSpec* spec = transition_spec(id);
        // Stops the test on null, because the next lines dereference spec.
        ASSERT_NE(spec, nullptr) << id;
        EXPECT_EQ(spec->id, id);
        EXPECT_EQ(spec->name, name);
        seen.insert(spec);
    }
    // The set holds addresses, so two ids sharing one entry would leave fewer than 8.
    EXPECT_EQ(seen.size(), 8u);
}

TEST(TransitionRegistry, LookupIsExact) {
    for (const char* id : {"Crossfade", "cross_fade", "fade", "", "crossfade ", "CROSSFADE"})
        EXPECT_EQ(transition_spec(id), nullptr) << id;
}
