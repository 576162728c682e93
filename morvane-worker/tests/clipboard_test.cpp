// The handlers that remove, duplicate, copy and paste, unlink and pack
// clips, on a real engine; and a random mix of every placement handler that
// must keep the timeline sound and undo back to the start exactly.

#include "timeline_fixture.hpp"

#include <random>

namespace morvane::worker::testing {
namespace {

using ClipboardTest = TimelineTest;

// A ends at 10, B runs 10-20 and C runs 20-30, all touching, so a ripple shows as a shift of B.
// The ids are checked before anything is removed, which is why the first request leaves A in place
// although its own id is valid.
TEST_F(ClipboardTest, RemovalRipplesOnTheMainTrackLatestFirst) {
    const auto a = media_clip(main_, 0, 10, "A");
    media_clip(main_, 10, 10, "B", 100);
    const auto c = media_clip(main_, 20, 10, "C", 200);
    const auto o = media_clip(overlay_, 0, 10, "O");
    ctx_->magnet = true;

    // A stale id cancels the whole deletion.
    auto effect = serve(msg::RemoveClips{{id(a), "424242"}});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_FALSE(effect.published);

    // Taking out A closes 10 ticks and moves B from 10-20 to 0-10. C lay behind B, so its removal
    // moves nothing that stays. Both removals share one undo step.
    effect = serve(msg::RemoveClips{{id(a), id(c)}});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_TRUE(effect.published);
    // In a layout string a clip reads as name, start-end, then "x" with a speed other than normal
    // and "@" with a source start other than 0. without_sources drops the "@" part, so B's source
    // start of 100 does not show here. A "+" marks a clip that a handler made.
    EXPECT_EQ(without_sources(layout(main_)), "B0-10");

    // The only clip of an overlay track takes its track along, in one step.
    effect = serve(msg::RemoveClips{{id(o)}});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(project().timeline.track(overlay_), nullptr);
}

// S always covers 0-10, so its copy needs 10 free ticks from tick 10. Where they are missing, the
// copy goes behind N; with the magnet on and S on the main track, it goes in at 10 and pushes N
// back instead.
TEST_F(ClipboardTest, DuplicateLandsBehindTheClipWhereItFits) {
    const struct {
        std::string name;
        bool magnet;
        bool on_main;
        // Start of N, which sets the gap behind S: 15 leaves 5 ticks, too few for the 10-tick
        // copy, and 20 leaves exactly 10, which is enough.
        std::int64_t next_start;
        std::string expected;
    } cases[] = {
        {"gap too short: behind the next clip", false, false, 15, "S0-10 N15-25 +25-35"},
        {"gap long enough", false, false, 20, "S0-10 +10-20 N20-30"},
        {"magnet off on the main track", false, true, 15, "S0-10 N15-25 +25-35"},
        {"magnet on: inserted, later clips move", true, true, 15, "S0-10 +10-20 N25-35"},
        {"magnet on, not the main track", true, false, 15, "S0-10 N15-25 +25-35"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The expected strings list whole tracks, so the clips of the case before must be gone
        // first. The track is chosen after this call so that it is one of the current project.
        fresh();
        const models::TrackId track = c.on_main ? main_ : overlay_;
        const auto s = media_clip(track, 0, 10, "S");
        media_clip(track, c.next_start, 10, "N", 100);
        ctx_->magnet = c.magnet;
        const auto effect = serve(msg::DuplicateClips{{id(s)}});
        EXPECT_EQ(effect.undo_steps, 1);
        EXPECT_TRUE(effect.published);
        EXPECT_EQ(without_sources(layout(track)), c.expected);
    }
    fresh();
    // "x" does not parse as an id, while "777777" parses but names no clip. Both end the same way:
    // no undo step and nothing published.
    for (const std::string bad : {"x", "777777"}) {
        const auto effect = serve(msg::DuplicateClips{{bad}});
        EXPECT_EQ(effect.undo_steps, 0);
        EXPECT_FALSE(effect.published);
    }
}

TEST_F(ClipboardTest, DuplicateAndPasteKeepTheSpeedAndRealLengthOfTheClip) {
    // S plays 20 source ticks at speed 2 over 10 ticks; N leaves it a 10-tick
    // gap. A copy made at normal speed would be 20 ticks long and collide.
    const auto s = media_clip(overlay_, 0, 20, "S");
    // The last field sets whether the clip plays in reverse. At speed 2 the 20 ticks of S shrink
    // to 10, so S ends at 10.
    ASSERT_TRUE(engine().apply(commands::EditCommand::SetClipSpeed{s, {2, 1}, false}).has_value());
    media_clip(overlay_, 20, 10, "N", 100);
    // Stops the test if the setup is off, since the results below depend on a gap of exactly 10
    // ticks between S and N.
    ASSERT_EQ(layout(overlay_), "S0-10x2/1 N20-30@100");

    auto effect = serve(msg::DuplicateClips{{id(s)}});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(without_sources(layout(overlay_)), "S0-10x2/1 +10-20x2/1 N20-30");
    const models::Clip* copy = clip_at(overlay_, 10);
    ASSERT_NE(copy, nullptr);
    // The layout shows place, speed and name marker but not which media the copy plays, so the
    // content is compared as well.
    EXPECT_EQ(copy->content, clip(s).content);

    // On the main track with the magnet the later clips move by the copy's
    // real length.
    fresh();
    const auto m = media_clip(main_, 0, 20, "M");
    ASSERT_TRUE(engine().apply(commands::EditCommand::SetClipSpeed{m, {2, 1}, true}).has_value());
    // N can go to tick 10 only after the speed change, because M covered 0-20 until then.
    media_clip(main_, 10, 10, "N", 100);
    ctx_->magnet = true;
    effect = serve(msg::DuplicateClips{{id(m)}});
    EXPECT_EQ(effect.undo_steps, 1);
    // N moves from 10 to 20, that is by the 10 ticks the copy takes up on the timeline and not by
    // the 20 source ticks it plays.
    EXPECT_EQ(without_sources(layout(main_)), "M0-10x2/1 +10-20x2/1 N20-30");
    EXPECT_TRUE(clip_at(main_, 10)->reversed);

    // Pasted into a 10-tick gap.
    dispatch(*ctx_, msg::CopyClips{{id(m)}});
    // With the magnet off the paste lands at the requested tick. On this track a magnet would
    // insert it at a clip boundary and push P back.
    ctx_->magnet = false;
    media_clip(main_, 40, 10, "P", 200);
    effect = serve(msg::Paste{30});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(without_sources(layout(main_)), "M0-10x2/1 +10-20x2/1 N20-30 +30-40x2/1 P40-50");
}

// Sets many properties on one clip and then compares whole clips, so a property that a copy drops
// makes the test fail without being named in a check of its own.
TEST_F(ClipboardTest, DuplicateAndPasteCarryEveryPropertyOfTheClip) {
    using C = commands::EditCommand;
    const auto s = media_clip(overlay_, 0, 40, "S");
    const auto at = [](std::int64_t tick) { return models::RationalTime{tick, kRate}; };
    models::ClipTransform half;
    half.scale = 0.5f;
    const C edits[] = {
        C::SetClipTransform{s, half, std::nullopt},
        C::SetParamKeyframe{s, models::ClipParam::Opacity, at(0), models::ParamValue::scalar(0.0f),
                            models::Easing::ease_in()},
        C::SetParamKeyframe{s, models::ClipParam::Opacity, at(20), models::ParamValue::scalar(1.0f), {}},
        C::SetParamKeyframe{s, models::ClipParam::Volume, at(5), models::ParamValue::scalar(0.3f), {}},
        C::SetParamKeyframe{s, models::ClipParam::Volume, at(30), models::ParamValue::scalar(1.2f), {}},
        C::SetClipAudio{s, std::nullopt, at(4), at(6)},
        C::SetDenoise{s, true},
        C::SetClipPitch{s, false},
        C::SetClipCrop{s, models::CropRect{0.1f, 0.1f, 0.8f, 0.8f}, true, false},
        C::AddEffect{s, "vignette"},
        C::SetSpeedCurve{s, *models::speed_preset("ramp_up")},
    };
    for (const C& edit : edits) ASSERT_TRUE(engine().apply(edit).has_value());
    // A group of one gives the original a link. Without it, the check that the copy has no link
    // could pass even if links were copied along.
    link({s});
    // Taken by value after the last edit, so later requests to the engine cannot change what the
    // copies are compared with.
    const models::Clip original = clip(s);
    // The copy is the original under a new id, without its link, elsewhere.
    const auto expect_copy_of_original = [&](const models::Clip* copy) {
        ASSERT_NE(copy, nullptr);
        EXPECT_NE(copy->id, s);
        EXPECT_FALSE(copy->link.has_value());
        // The id, link and start may differ, so they are overwritten with the original's values
        // before the comparison. What still differs then is something the copy should have kept.
        models::Clip same = *copy;
        same.id = original.id;
        same.link = original.link;
        same.timeline.start = original.timeline.start;
        EXPECT_EQ(same, original);
    };

    // Read back from the edited clip instead of assuming 40 ticks, so the test does not depend on
    // what the speed curve does to the length.
    const std::int64_t length = original.timeline.duration.value;
    EXPECT_EQ(serve(msg::DuplicateClips{{id(s)}}).undo_steps, 1);
    expect_copy_of_original(clip_at(overlay_, length));

    dispatch(*ctx_, msg::CopyClips{{id(s)}});
    ctx_->magnet = false;
    // The original fills 0 to length and the duplicate ends at 2 * length, so 3 * length is free
    // and the pasted clip needs no shift.
    EXPECT_EQ(serve(msg::Paste{3 * length}).undo_steps, 1);
    expect_copy_of_original(clip_at(overlay_, 3 * length));
}

// The two clips together span 0 to 25, so the copies move by 25: A from 0 to 25 and B from 5 to
// 30. B still starts 5 ticks after A, and the main track keeps a gap at 10-25.
TEST_F(ClipboardTest, BlockDuplicateKeepsOffsetsAndRelinks) {
    const auto a = media_clip(main_, 0, 10, "A");
    const auto b = media_clip(overlay_, 5, 20, "B", 100);
    link({a, b});
    ctx_->magnet = true;  // plays no part in a block duplicate
    // The id that does not parse is left out and the other two are still copied. The order of the
    // ids, B before A, does not affect the result.
    const auto effect = serve(msg::DuplicateClips{{id(b), id(a), "junk"}});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(without_sources(layout(main_)), "A0-10 +25-35");
    EXPECT_EQ(without_sources(layout(overlay_)), "B5-25 +30-50");
    const auto* copy_a = clip_at(main_, 25);
    const auto* copy_b = clip_at(overlay_, 30);
    ASSERT_TRUE(copy_a && copy_b && copy_a->link);
    // The copies share a link with each other, but it is a new one. With the old link they would
    // belong to the same group as A and B.
    EXPECT_EQ(copy_a->link, copy_b->link);
    EXPECT_NE(copy_a->link, clip(a).link);

    const auto none = serve(msg::DuplicateClips{{}});
    EXPECT_EQ(none.undo_steps, 0);
    EXPECT_FALSE(none.published);
}

// The boundaries are the clip starts 0, 40 and 100 and the content end 150. Tick 98 is 2 away from
// 100, tick 140 is 10 away from 150, and -20 is nearest to 0. Clips from the chosen boundary on
// move by the 10 ticks of the pasted clip, so at 100 C goes from 100-150 to 110-160 while A and B
// stay.
TEST_F(ClipboardTest, SingleClipPasteWithTheMagnetInsertsAtTheNearestBoundary) {
    const struct {
        std::int64_t tick;
        std::string expected;
    } cases[] = {
        {98, "A0-40 B40-100 +100-110 C110-160"},
        {140, "A0-40 B40-100 C100-150 +150-160"},
        {-20, "+0-10 A10-50 B50-110 C110-160"},
        // Equally far from 100 and the content end 150: the clip start.
        {125, "A0-40 B40-100 +100-110 C110-160"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.tick);
        fresh();
        media_clip(main_, 0, 40, "A");
        media_clip(main_, 40, 60, "B", 100);
        media_clip(main_, 100, 50, "C", 200);
        const auto o = media_clip(overlay_, 0, 10, "O", 300);
        dispatch(*ctx_, msg::CopyClips{{id(o)}});
        // The copied clip came from the overlay; paste it onto the main track.
        (*ctx_->clipboard)[0].track = main_;
        ctx_->magnet = true;
        const auto effect = serve(msg::Paste{c.tick});
        EXPECT_EQ(effect.undo_steps, 1);
        EXPECT_TRUE(effect.published);
        EXPECT_EQ(without_sources(layout(main_)), c.expected);
    }
}

TEST_F(ClipboardTest, CopyDeletePasteRecreatesTracksAndLinksOnlyTheCopies) {
    const auto a = media_clip(main_, 10, 10, "A");
    const auto b = media_clip(overlay_, 14, 10, "B", 100);
    link({a, b});
    dispatch(*ctx_, msg::CopyClips{{id(a), id(b)}});
    ASSERT_TRUE(ctx_->clipboard.has_value());

    // Pasted while the originals exist: linked to each other, not to them.
    ctx_->magnet = false;
    // The earliest copied clip goes to the requested tick and the others keep their distance to
    // it: A moves from 10 to 40, and B from 14 to 44.
    auto effect = serve(msg::Paste{40});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(without_sources(layout(main_)), "A10-20 +40-50");
    EXPECT_EQ(without_sources(layout(overlay_)), "B14-24 +44-54");
    EXPECT_EQ(clip_at(main_, 40)->link, clip_at(overlay_, 44)->link);
    EXPECT_NE(clip_at(main_, 40)->link, clip(a).link);

    // Both tracks gone: the paste makes tracks of the same kinds.
    fresh();
    // This track keeps its clip throughout, so it outlives the removal, and its id later serves to
    // tell it from the tracks that the paste makes.
    const auto v = add_track(models::TrackKind::Video);
    media_clip(v, 0, 10, "V");
    const auto x = media_clip(main_, 10, 10, "X");
    const auto y = media_clip(overlay_, 14, 10, "Y");
    dispatch(*ctx_, msg::CopyClips{{id(x), id(y)}});
    ASSERT_EQ(ctx_->clipboard->size(), 2u);
    serve(msg::RemoveClips{{id(x), id(y)}});
    // The main track goes too once its last clip is removed. The paste can then no longer use the
    // track ids stored with the copied clips.
    ASSERT_EQ(project().timeline.track(main_), nullptr);
    const std::size_t tracks = project().timeline.tracks.size();
    // A start before 0 is raised to 0. X therefore lands at 0 and Y, 4 ticks later in the
    // original, at 4.
    effect = serve(msg::Paste{-3});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_EQ(project().timeline.tracks.size(), tracks + 2);
    // The ids of the new tracks are not known here, so they are found by leaving out V's track and
    // the empty ones. Sorting the layouts keeps the check independent of the order in which the
    // tracks were made.
    std::vector<std::string> placed;
    for (const models::Track* track : project().timeline.tracks_ordered()) {
        if (track->id == v || track->clips.empty()) continue;
        EXPECT_EQ(track->kind, models::TrackKind::Video);
        placed.push_back(without_sources(layout(track->id)));
    }
    std::ranges::sort(placed);
    EXPECT_EQ(placed, (std::vector<std::string>{"+0-10", "+4-14"}));
}

TEST_F(ClipboardTest, UnlinkDissolvesEveryGroupOfTheSelection) {
    const auto a = media_clip(main_, 0, 10, "A");
    const auto b = media_clip(overlay_, 0, 10, "B");
    const auto c = media_clip(audio_, 0, 10, "C");
    link({a, b, c});
    // Naming one member is enough to split its whole group, including the clips that were not
    // selected.
    auto effect = serve(msg::UnlinkClips{{id(b)}});
    EXPECT_EQ(effect.undo_steps, 1);
    std::set<models::LinkId> links;
    for (const auto clip_id : {a, b, c}) {
        ASSERT_TRUE(clip(clip_id).link.has_value());
        links.insert(*clip(clip_id).link);
    }
    // Unlinked clips do not lose their link field: each of the three gets a link of its own, so
    // the set holds three different ids.
    EXPECT_EQ(links.size(), 3u);

    // D was never linked and "zz" is no id, so there is no group to dissolve and nothing is
    // recorded.
    const auto d = media_clip(main_, 20, 10, "D");
    effect = serve(msg::UnlinkClips{{id(d), "zz"}});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_FALSE(effect.published);
}

TEST_F(ClipboardTest, SwitchingTheMagnetOnPacksTheMainTrackOnce) {
    media_clip(main_, 5, 5, "A");
    media_clip(main_, 20, 10, "B", 100);
    media_clip(main_, 50, 10, "C", 200);
    media_clip(overlay_, 5, 5, "O");

    auto effect = serve(msg::SetMainTrackMagnet{true});
    EXPECT_EQ(effect.undo_steps, 1);
    EXPECT_TRUE(effect.published);
    // Packing keeps the order and the lengths: A moves from 5 to 0, B from 20 to 5 and C from 50
    // to 15. The overlay clip at 5 is left alone.
    EXPECT_EQ(without_sources(layout(main_)), "A0-5 B5-15 C15-25");
    EXPECT_EQ(layout(overlay_), "O5-10");

    // The track is already packed, so there is no step to record, yet the request still publishes.
    // Switching off below does neither.
    effect = serve(msg::SetMainTrackMagnet{true});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_TRUE(effect.published);

    effect = serve(msg::SetMainTrackMagnet{false});
    EXPECT_EQ(effect.undo_steps, 0);
    EXPECT_FALSE(effect.published);
    EXPECT_FALSE(ctx_->magnet);
}

TEST_F(ClipboardTest, TheLoopRoutesClipboardRequestsToTheirHandlers) {
    const auto a = media_clip(main_, 0, 10, "A");
    ctx_->magnet = false;
    // The setup may have added steps of its own, so the count is taken relative to this depth. Of
    // the three requests, paste and packing add one step each and the copy adds none.
    const std::size_t depth = undo_depth(engine());
    serve_all({msg::CopyClips{{id(a)}}, msg::Paste{30}, msg::SetMainTrackMagnet{true}});
    // Pasted at 30, then packed against A.
    EXPECT_EQ(layout(main_), "A0-10 +10-20");
    EXPECT_EQ(undo_depth(engine()), depth + 2);
    EXPECT_TRUE(ctx_->magnet);
}

// Random requests of every placement handler over a few tracks: each keeps
// the timeline sound and records at most one step, and undoing them all
// gives back the start exactly.
TEST_F(ClipboardTest, RandomRequestsKeepTheTimelineSoundAndUndoToTheStart) {
    // Fixed seeds make a failing run repeatable, and the trace names the seed that failed.
    for (const unsigned seed : {1u, 7u, 42u, 2024u}) {
        SCOPED_TRACE(seed);
        fresh();
        const auto stickers = add_track(models::TrackKind::Sticker);
        // The main clips are 5 ticks apart, the audio clips 2 and the stickers 12, so requests
        // meet gaps of different sizes.
        for (int i = 0; i < 4; ++i) {
            media_clip(main_, i * 15, 10, "M", static_cast<std::int64_t>(i) * 100);
            media_clip(audio_, i * 12, 10, "A", static_cast<std::int64_t>(i) * 100);
            sticker(stickers, i * 20, 8, "S");
        }
        link({clip_at(main_, 0)->id, clip_at(audio_, 0)->id});
        // Text and depth are taken after the setup, so the undo loop at the end stops here and
        // does not take the starting clips away.
        const std::string start = project_text(project());
        const std::size_t base_depth = undo_depth(engine());

        std::mt19937 random(seed);
        const auto pick = [&](int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        const auto any_clip = [&]() -> std::string {
            std::vector<models::ClipId> ids;
            // The ids are sorted below because the order of the index is not something to rely on;
            // otherwise one seed could pick different clips. With no clips left a fixed id is
            // returned, since pick(0) would ask for the invalid range 0 to -1.
            for (const auto& [clip, track] : project().timeline.clip_index) ids.push_back(clip);
            if (ids.empty()) return "1";
            std::ranges::sort(ids);
            return id(ids[static_cast<std::size_t>(pick(static_cast<int>(ids.size())))]);
        };
        const auto any_track = [&]() -> std::string {
            const auto& order = project().timeline.order;
            // An empty order is tested first, so pick is never called with 0. Otherwise about one
            // request in eight names no track.
            if (order.empty() || pick(8) == 0) return "";
            return id(order[static_cast<std::size_t>(pick(static_cast<int>(order.size())))]);
        };
        // Gives -5 to 84, so some requests ask for a place before the start of the timeline.
        const auto tick = [&] { return static_cast<std::int64_t>(pick(90)) - 5; };

        std::size_t steps = 0;
        for (int round = 0; round < 60; ++round) {
            // Set directly and not by a request, so the main track is not packed at this point and
            // the handlers also meet the magnet with gaps on the track.
            ctx_->magnet = pick(2) == 0;
            ctx_->linkage = pick(2) == 0;
            WorkerMsg message = [&]() -> WorkerMsg {
                // The braces of each message evaluate their arguments from left to right, so the
                // random draws happen in a fixed order and a seed gives the same requests again.
                switch (pick(11)) {
                    case 0: return msg::MoveClip{any_clip(), any_track(), 0, tick(), pick(2) == 0};
                    case 1:
                        return msg::MoveGroup{{{any_clip(), any_track(), tick()}, {any_clip(), any_track(), tick()}}};
                    case 2: return msg::TrimClip{any_clip(), tick(), pick(30)};
                    case 3: return msg::SplitClip{any_clip(), tick()};
                    case 4: return msg::RemoveClips{{any_clip()}};
                    case 5: return msg::DuplicateClips{{any_clip()}};
                    // Both draws can return the same clip, so the handlers also get duplicate ids
                    // here, as they do for MoveGroup and CopyClips.
                    case 6: return msg::DuplicateClips{{any_clip(), any_clip()}};
                    case 7: return msg::CopyClips{{any_clip(), any_clip()}};
                    case 8: return msg::Paste{tick()};
                    case 9: return msg::UnlinkClips{{any_clip()}};
                    default: return msg::SetMainTrackMagnet{pick(2) == 0};
                }
            }();
            // Taken before the dispatch, which moves the message away.
            const std::string name(variant_name(message));
            const std::size_t depth = undo_depth(engine());
            dispatch(*ctx_, std::move(message));
            check_invariants();
            ASSERT_LE(undo_depth(engine()), depth + 1) << name;
            // The subtraction is unsigned and relies on no request lowering the depth, so an Undo
            // message does not belong among the cases above.
            steps += undo_depth(engine()) - depth;
            ASSERT_FALSE(engine().group_open()) << name;
        }
        // Guards against a run in which nearly all requests were refused, where the checks above
        // would pass without testing much.
        EXPECT_GT(steps, 10u);
        while (undo_depth(engine()) > base_depth) ASSERT_TRUE(engine().undo());
        EXPECT_EQ(project_text(project()), start);
    }
}

}  // namespace
}  // namespace morvane::worker::testing
