#pragma once
// A project with media in its pool, named clips on an audio track, the main
// track and an overlay track, and the checks the placement tests share: the
// layout of a track as text, the undo steps and publishes of one request,
// and the timeline's invariants.

#include "fixture.hpp"
#include "placement_handlers.hpp"

#include <algorithm>
#include <cctype>
#include <map>
#include <set>
#include <sstream>
#include <string>

namespace morvane::worker::testing {

class TimelineTest : public WorkerTest {
protected:
    void SetUp() override {
        WorkerTest::SetUp();
        names_.clear();
        models::Project project("placement test", kRate);
        models::MediaSource media;
        media.id = models::MediaId::next();
        media.path = files_->path() / "take.mp4";
        media.width = 640;
        media.height = 360;
        media.frame_rate = kRate;
        media.duration = {1000, kRate};
        media.has_audio = true;
        media_ = project.add_media(media);
        models::MediaSource voice = media;
        voice.id = models::MediaId::next();
        voice.path = files_->path() / "voice.wav";
        voice.width = 0;
        voice.height = 0;
        voice.duration = {48, kRate};
        voice_ = project.add_media(voice);
        engine().reset_project(std::move(project));
        audio_ = add_track(models::TrackKind::Audio);
        main_ = add_track(models::TrackKind::Video);
        overlay_ = add_track(models::TrackKind::Video);
        ctx_->magnet = false;
        ctx_->linkage = false;
    }

    static constexpr models::Rational kRate{24, 1};

    // A new engine project and context, for one row of a table.
    void fresh() {
        TearDown();
        SetUp();
    }

    // The layout without the "@" marks of clips that were placed showing a
    // later part of the source (100, 200, ...), so only head cuts show.
    static std::string without_sources(std::string text) {
        for (std::size_t at = text.find('@'); at != std::string::npos; at = text.find('@', at)) {
            std::size_t end = at + 1;
            while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end]))) ++end;
            const std::string shown = text.substr(at + 1, end - at - 1);
            if (shown.size() == 3 && shown.ends_with("00")) {
                text.erase(at, end - at);
            } else {
                at = end;
            }
        }
        return text;
    }

    // A media clip of `length` ticks showing the source from `source_start`.
    models::ClipId media_clip(models::TrackId track, std::int64_t start, std::int64_t length, std::string name,
                              std::int64_t source_start = 0) {
        auto applied = engine().apply(
            commands::EditCommand::AddClip{track, media_, {{source_start, kRate}, {length, kRate}}, {start, kRate}});
        EXPECT_TRUE(applied.has_value()) << (applied ? "" : applied.error().message());
        if (!applied) return models::ClipId{};
        const auto id =
            applied->get_if<engine::ApplyOutcome::Edited>()->change.get_if<engine::EditChange::Created>()->id;
        names_[id] = std::move(name);
        return id;
    }

    models::ClipId sticker(models::TrackId track, std::int64_t start, std::int64_t length, std::string name) {
        const auto id = add_generated(track, solid(10, 20, 30), start, length);
        names_[id] = std::move(name);
        return id;
    }

    void link(std::vector<models::ClipId> clips) {
        ASSERT_TRUE(engine().apply(commands::EditCommand::LinkClips{std::move(clips)}).has_value());
    }

    static std::string id(models::ClipId clip) { return std::to_string(clip.value()); }
    static std::string id(models::TrackId track) { return std::to_string(track.value()); }

    // "A0-10 B10-20": each clip's name (a new clip is "+"), start and end in
    // timeline order; a media clip showing its source from past 0 adds
    // "@<source start>", a retimed one "x<num>/<den>".
    std::string layout(models::TrackId track_id) {
        const models::Track* track = project().timeline.track(track_id);
        if (track == nullptr) return "(no track)";
        std::ostringstream text;
        for (const models::Clip* clip : track->clips_ordered()) {
            if (text.tellp() > 0) text << ' ';
            const auto named = names_.find(clip->id);
            text << (named == names_.end() ? "+" : named->second) << clip->timeline.start.value << '-'
                 << clip->timeline.start.value + clip->timeline.duration.value;
            if (const auto* media = clip->content.as_media(); media && media->source.start.value != 0)
                text << '@' << media->source.start.value;
            if (clip->speed != models::Rational{1, 1}) text << 'x' << clip->speed.num << '/' << clip->speed.den;
        }
        return text.str();
    }

    // What one request did besides its layout.
    struct Effect {
        std::ptrdiff_t undo_steps = 0;
        bool published = false;
    };

    // Serves the request as the loop's dispatch does (without the preview
    // render), then checks that undo restores the project exactly and redo
    // the result, when a step was recorded.
    Effect serve(WorkerMsg message) {
        const std::string before = project_text(project());
        const std::size_t depth = undo_depth(engine());
        const std::size_t posts = sink_->projections().size();
        dispatch(*ctx_, std::move(message));
        Effect effect{static_cast<std::ptrdiff_t>(undo_depth(engine())) - static_cast<std::ptrdiff_t>(depth),
                      sink_->projections().size() > posts};
        check_invariants();
        if (effect.undo_steps == 1) {
            const std::string after = project_text(project());
            EXPECT_TRUE(engine().undo());
            EXPECT_EQ(project_text(project()), before) << "undo";
            EXPECT_TRUE(engine().redo());
            EXPECT_EQ(project_text(project()), after) << "redo";
        } else if (effect.undo_steps == 0) {
            EXPECT_EQ(project_text(project()), before) << "a request without an undo step changed the project";
        }
        return effect;
    }

    // No overlaps, every clip indexed under its track, every track once in
    // the order with the audio tracks first, starts and lengths in range.
    void check_invariants() {
        const models::Timeline& timeline = project().timeline;
        std::size_t clips = 0;
        for (const auto& [track_id, track] : timeline.tracks) {
            std::int64_t end = 0;
            for (const models::Clip* clip : track.clips_ordered()) {
                ++clips;
                EXPECT_EQ(timeline.track_of(clip->id), track_id);
                EXPECT_GE(clip->timeline.start.value, end) << "overlap on " << track.name;
                EXPECT_GE(clip->timeline.duration.value, 1);
                end = clip->timeline.start.value + clip->timeline.duration.value;
            }
        }
        EXPECT_EQ(timeline.clip_index.size(), clips);
        EXPECT_EQ(timeline.order.size(), timeline.tracks.size());
        EXPECT_EQ(std::set(timeline.order.begin(), timeline.order.end()).size(), timeline.order.size());
        bool past_audio = false;
        for (const models::TrackId track : timeline.order) {
            ASSERT_NE(timeline.track(track), nullptr);
            const bool audio = timeline.track(track)->kind == models::TrackKind::Audio;
            EXPECT_FALSE(audio && past_audio) << "audio track above a non-audio track";
            past_audio = past_audio || !audio;
        }
    }

    const models::Clip& clip(models::ClipId id) {
        const models::Clip* found = project().clip(id);
        EXPECT_NE(found, nullptr);
        static const models::Clip none;
        return found != nullptr ? *found : none;
    }

    // The clip of the track at `start`.
    const models::Clip* clip_at(models::TrackId track, std::int64_t start) {
        const models::Track* on = project().timeline.track(track);
        if (on == nullptr) return nullptr;
        for (const models::Clip* clip : on->clips_ordered())
            if (clip->timeline.start.value == start) return clip;
        return nullptr;
    }

    models::MediaId media_;
    models::MediaId voice_;  // audio only
    models::TrackId audio_;
    models::TrackId main_;
    models::TrackId overlay_;
    std::map<models::ClipId, std::string> names_;
};

}  // namespace morvane::worker::testing
