/*
 * Serves the requests that place clips on the timeline: adding, moving, trimming, splitting and
 * fitting them, with removal, paste and the like handed on to their own functions. A request is
 * checked and its ids parsed before an undo group is opened; the edits then run inside that group,
 * which is committed as one step or rolled back as a whole. After a commit the new projection is
 * published to the sinks. The magnet and linkage flags come from the worker context and decide
 * whether gaps close and whether linked clips follow. The placement helpers at the end answer
 * which track is the main one, where a clip fits and which clips are linked.
 */
#include "placement_handlers.hpp"

#include "engine_access.hpp"
#include "morvane/engine/composite.hpp"
#include "morvane/models/edit.hpp"
#include "morvane/support/log.hpp"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

namespace morvane::worker {
namespace {

namespace log = support::log;
using C = commands::EditCommand;
using Result = std::expected<void, std::string>;

using placement::ticks;
using placement::timeline_of;

using placement::saturating_add;

models::TrackKind kind_of(const models::Generator& generator) {
    // The case numbers are positions in the generator variant, so reordering its alternatives
    // would send generators to lanes of another kind without a compile error.
    switch (generator.value.index()) {
        case 0: return models::TrackKind::Text;
        case 4: return models::TrackKind::Effect;
        case 5: return models::TrackKind::Filter;
        case 6: return models::TrackKind::Adjustment;
        default: return models::TrackKind::Sticker;  // solid colour, shape, sticker
    }
}

// The media's length at the timeline rate, rounded half away from zero and
// at least one tick; a rate with a part below 1 counts as no length.
std::int64_t media_ticks(const models::RationalTime& duration, const models::Rational& timeline_rate) {
    // With equal rates the tick count is taken over as it stands, with no scaling or rounding.
    if (duration.rate == timeline_rate) return std::max<std::int64_t>(duration.value, 1);
    const models::Rational& media_rate = duration.rate;
    if (media_rate.num < 1 || media_rate.den < 1 || timeline_rate.num < 1 || timeline_rate.den < 1) return 1;
    __extension__ typedef __int128 i128;
    // Ticks times two rate parts can go past 64 bits, hence the wide type. The result in timeline
    // ticks is value * (media den * timeline num) / (media num * timeline den).
    const i128 numerator = static_cast<i128>(duration.value) * media_rate.den * timeline_rate.num;
    const i128 denominator = static_cast<i128>(media_rate.num) * timeline_rate.den;
    const i128 magnitude = numerator < 0 ? -numerator : numerator;
    // Adding half the denominator to the magnitude rounds halves away from zero. 5 ticks at 50/1
    // on a 25/1 timeline give 125 over 50, which is 2.5, and (125 + 25) / 50 makes it 3.
    const i128 rounded = (magnitude + denominator / 2) / denominator;
    // The upper bound is applied while the value is still wide, since narrowing first could wrap a
    // huge length.
    const i128 value = std::min<i128>(numerator < 0 ? -rounded : rounded, std::numeric_limits<std::int64_t>::max());
    return std::max<std::int64_t>(static_cast<std::int64_t>(value), 1);
}

// The track the id text names when it exists and holds `kind`.
std::optional<models::TrackId> lane_of_kind(const engine::Engine& engine, const std::string& track_text,
                                            models::TrackKind kind) {
    // An id that does not parse, a track that is gone and a track of another kind all give
    // nullopt. land_drop answers each of them with a new track, so a drop over the wrong lane is
    // not an error.
    const auto id = parse_typed_id<models::TrackId>(track_text);
    if (!id) return std::nullopt;
    const models::Track* track = timeline_of(engine).track(*id);
    if (track == nullptr || track->kind != kind) return std::nullopt;
    return id;
}

// Where a drop lands: the hovered lane when it holds the kind, at its first
// free slot from the desired tick, else a new track of the kind at the row,
// at the desired tick. Runs inside the caller's open group.
struct Landing {
    models::TrackId track;
    std::int64_t start = 0;
};
std::expected<Landing, std::string> land_drop(engine::Engine& engine, const std::string& track_text,
                                              models::TrackKind kind, std::int64_t row, std::int64_t desired,
                                              std::int64_t duration) {
    if (const auto lane = lane_of_kind(engine, track_text, kind)) {
        return Landing{*lane, placement::free_slot(*timeline_of(engine).track(*lane), desired, duration)};
    }
    // A track just made holds no clips, so the desired tick is free as it is and no slot is
    // searched. On failure the caller has to roll its group back.
    auto created = create_track(engine, kind, row);
    if (!created) return std::unexpected(std::move(created.error()));
    return Landing{*created, desired};
}

// The new clip's id when the outcome is an edit that created one, else nullopt. The callers take
// nullopt as a failure and roll back, because without the id they cannot log or link the clip.
std::optional<models::ClipId> created_clip(const engine::ApplyOutcome& outcome) {
    if (const auto* edited = outcome.get_if<engine::ApplyOutcome::Edited>()) {
        if (const auto* created = edited->change.get_if<engine::EditChange::Created>()) return created->id;
    }
    return std::nullopt;
}

// True only for an edit that reports an update. A move is expected to report that, and the caller
// rolls back on anything else.
bool is_updated(const engine::ApplyOutcome& outcome) {
    const auto* edited = outcome.get_if<engine::ApplyOutcome::Edited>();
    return edited != nullptr && edited->change.get_if<engine::EditChange::Updated>() != nullptr;
}

// ---------------------------------------------------------------- add

void add_clip_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const msg::AddClip& m) {
    const auto media_id = parse_typed_id<models::MediaId>(m.media_id);
    if (!media_id) {
        log::error(kLogTarget, "drop ignored: unparsable media id", {log::field("media", m.media_id)});
        return;
    }
    const models::MediaSource* media = project_of(engine).media(*media_id);
    if (media == nullptr) {
        log::error(kLogTarget, "drop ignored: media not in pool", {log::field("media_id", media_id->value())});
        return;
    }
    // Width 0 alone is not enough for the audio lane: the media must also have sound. Media with a
    // width goes to a video lane whether or not it has sound.
    const models::TrackKind kind =
        media->width == 0 && media->has_audio ? models::TrackKind::Audio : models::TrackKind::Video;
    // The length in timeline ticks serves the search for a free slot, while the source range below
    // stays in the media's own rate. Both are read from the pool entry before the first edit.
    const std::int64_t duration = media_ticks(media->duration, timeline_of(engine).frame_rate);
    const models::TimeRange source{{0, media->duration.rate}, media->duration};
    const std::int64_t desired = std::max<std::int64_t>(m.start_tick, 0);

    // Ripple insertion needs video and an existing video lane. When the named track is no such
    // lane, the request goes on to the plain drop below. The insert happens at the desired tick
    // itself, with no search for a free slot.
    if (m.ripple && kind == models::TrackKind::Video) {
        if (const auto lane = lane_of_kind(engine, m.track_id, models::TrackKind::Video)) {
            engine.begin_group();
            auto applied = engine.apply(C::RippleInsert{*lane, *media_id, source, ticks(engine, desired)});
            if (!applied) {
                log::error(kLogTarget, fmt::format("ripple insert failed: {}", applied.error().message()),
                           {log::field("media_id", media_id->value()), log::field("lane", lane->value()),
                            log::field("start_tick", desired)});
                engine.rollback_group();
            } else if (const auto clip = created_clip(*applied)) {
                engine.commit_group();
                log::info(kLogTarget, "ripple-inserted clip from library drop",
                          {log::field("clip", clip->value()), log::field("lane", lane->value()),
                           log::field("media_id", media_id->value()), log::field("at", desired)});
            } else {
                log::error(kLogTarget, fmt::format("unexpected ripple-insert outcome: {}", engine::debug(*applied)),
                           {log::field("media_id", media_id->value())});
                engine.rollback_group();
            }
            publish_projection(engine, sinks);
            return;
        }
    }

    // The group opens before the landing is worked out, since that may create a track. Track and
    // clip then form one undo step, and a failed add takes the new track away again.
    engine.begin_group();
    const auto landing = land_drop(engine, m.track_id, kind, m.row, desired, duration);
    if (!landing) {
        log::error(kLogTarget, fmt::format("drop failed creating {} track: {}", models::name(kind), landing.error()),
                   {log::field("media_id", media_id->value())});
        // Nothing was placed and the group is undone, so this path returns without publishing.
        engine.rollback_group();
        return;
    }
    const models::TrackId track = landing->track;
    const std::int64_t start = landing->start;
    auto applied = engine.apply(C::AddClip{track, *media_id, source, ticks(engine, start)});
    if (!applied) {
        log::error(kLogTarget, fmt::format("add clip failed: {}", applied.error().message()),
                   {log::field("media_id", media_id->value()), log::field("track_id", track.value()),
                    log::field("start_tick", start)});
        engine.rollback_group();
    } else if (const auto clip = created_clip(*applied)) {
        engine.commit_group();
        log::info(kLogTarget, "added clip from library drop",
                  {log::field("clip", clip->value()), log::field("track_id", track.value()),
                   log::field("media_id", media_id->value()), log::field("start_tick", start),
                   log::field("desired", desired)});
    } else {
        log::error(kLogTarget, fmt::format("unexpected add-clip outcome: {}", engine::debug(*applied)),
                   {log::field("media_id", media_id->value())});
        engine.rollback_group();
    }
    publish_projection(engine, sinks);
}

void add_generated_and_publish(engine::Engine& engine, const WorkerSinks& sinks, msg::AddGenerated m) {
    // Kind and name are read from the generator here, because it is moved into the clip further
    // down and must not be read after that.
    const models::TrackKind kind = kind_of(m.generator);
    const std::int64_t duration = std::max<std::int64_t>(m.duration_ticks, 1);
    const std::int64_t desired = std::max<std::int64_t>(m.start_tick, 0);
    const std::string generator_name(models::kGeneratorVariantNames[m.generator.value.index()]);

    engine.begin_group();
    // The same landing rule as for library media: the hovered lane's first free slot if the lane
    // holds this kind, else a new track at the row. The clamped duration makes the slot at least
    // one tick long.
    const auto landing = land_drop(engine, m.track_id, kind, m.row, desired, duration);
    if (!landing) {
        log::error(kLogTarget,
                   fmt::format("generated drop failed creating {} track: {}", models::name(kind), landing.error()),
                   {log::field("generator", generator_name)});
        engine.rollback_group();
        return;
    }
    const models::TrackId track = landing->track;
    const std::int64_t start = landing->start;
    auto clip = add_clip_content(engine, track, models::ClipSource::generated(std::move(m.generator)), duration, start);
    if (clip) {
        engine.commit_group();
        log::info(kLogTarget, "added generated clip from drop",
                  {log::field("clip", clip->value()), log::field("track_id", track.value()),
                   log::field("start_tick", start)});
    } else {
        log::error(kLogTarget, fmt::format("add generated clip failed: {}", clip.error()),
                   {log::field("track_id", track.value()), log::field("start_tick", start)});
        engine.rollback_group();
    }
    publish_projection(engine, sinks);
}

// ---------------------------------------------------------------- fit

void fit_clip(WorkerContext& ctx, const msg::FitClip& m) {
    // Centres a clip and scales it to fit or fill the canvas. It edits nothing itself: it builds a
    // SetTransform and serves that, which the placement group does not take, so it goes on to the
    // session group and cannot come back here.
    const auto clip_id = parse_typed_id<models::ClipId>(m.clip_id);
    if (!clip_id) {
        log::error(kLogTarget, "fit/fill ignored: unparsable clip id", {log::field("clip", m.clip_id)});
        return;
    }
    const models::Project& project = project_of(ctx.engine);
    const models::Clip* clip = project.clip(*clip_id);
    const auto [canvas_w, canvas_h] = engine::composite::composite_canvas_size(project);
    // The uncropped size: the source's pixels for media, the canvas size for any other content. It
    // stays empty when the clip or its pool entry is missing, and the check below then refuses the
    // request.
    std::optional<std::pair<float, float>> content;
    if (clip != nullptr) {
        if (const auto* media = clip->content.as_media()) {
            if (const models::MediaSource* source = project.media(media->media)) {
                content.emplace(static_cast<float>(source->width), static_cast<float>(source->height));
            }
        } else {
            content.emplace(static_cast<float>(canvas_w), static_cast<float>(canvas_h));
        }
    }
    // The crop's width and height are fractions of the content. Half the width of a 1920 wide
    // source gives 960.
    const float cw = content ? clip->crop.w * content->first : 0.0f;
    const float ch = content ? clip->crop.h * content->second : 0.0f;
    // Written as !(cw > 0) so that NaN is refused together with zero and negative sizes. This also
    // keeps the divisions below from dividing by zero.
    if (!content || !(cw > 0.0f) || !(ch > 0.0f) || canvas_w == 0 || canvas_h == 0) {
        log::error(kLogTarget, "fit/fill ignored: unknown clip or degenerate content",
                   {log::field("clip_id", clip_id->value())});
        return;
    }
    float scale = 1.0f;
    // Scale 1 stands for the fit, where the tighter side touches the canvas. Filling needs the
    // larger ratio instead, so the scale is larger over smaller. A 1080 by 1080 clip on a 1920 by
    // 1080 canvas has the ratios 1.78 and 1, so it is scaled by about 1.78.
    if (m.fill) {
        const float sx = static_cast<float>(canvas_w) / cw;
        const float sy = static_cast<float>(canvas_h) / ch;
        scale = std::max(sx, sy) / std::min(sx, sy);
    }
    // Starts from the transform as it stands at the requested tick, so on an animated clip
    // whatever is not position or scale keeps its value at that moment.
    const models::ClipTransform sampled =
        clip->transform.sample_at(clip->animation_tick_f(static_cast<double>(m.tick)));
    models::ClipTransform fitted = sampled;
    fitted.position = {0.0f, 0.0f};
    fitted.scale = scale;
    // The transform handler commits it as its own undo step and publishes.
    serve_pending_handler(ctx, WorkerMsg(msg::SetTransform{m.clip_id, m.tick, fitted}));
}

// ---------------------------------------------------------------- move

Result insert_move(engine::Engine& engine, models::ClipId clip_id, models::TrackId source, models::TrackId target,
                   std::int64_t old_start, std::int64_t length, std::int64_t at) {
    if (target != source) {
        // On another track, room of the clip's length is opened at the target before the clip
        // moves in; the other way round it would land on the clips still there. The source track
        // goes last, once the clip has left it.
        if (auto shifted = apply_edit(engine, C::ShiftClips{target, ticks(engine, at), ticks(engine, length)});
            !shifted)
            return shifted;
        if (timeline_of(engine).clip(clip_id) == nullptr)
            return std::unexpected(std::string("clip not on the timeline"));
        if (auto moved = apply_edit(engine, C::MoveClip{clip_id, target, ticks(engine, at)}); !moved) return moved;
        remove_track_if_empty(engine, source);
        return {};
    }
    // Park the clip behind the track's content, close the hole it left, open
    // one of its length at the target and put it there: the target is read
    // in the track's positions without the clip.
    const models::Track* track = timeline_of(engine).track(target);
    if (track == nullptr) return std::unexpected(std::string("main lane missing"));
    // The content end counts the clip itself, so the parking place lies behind everything on the
    // track. With A 0 to 10, B 10 to 30 and C 30 to 40, moving A to 20 parks it at 40.
    if (auto parked = apply_edit(engine, C::MoveClip{clip_id, target, ticks(engine, track->content_end())}); !parked)
        return parked;
    // The old start and length are the caller's, read before parking changed the clip's position.
    // In the example B goes to 0, C to 20 and the parked A to 30.
    if (auto closed = apply_edit(engine, C::ShiftClips{target, ticks(engine, old_start), ticks(engine, -length)});
        !closed)
        return closed;
    // Opening 10 ticks at 20 then sends C to 30 and A to 40, and the last move sets A at 20. The
    // track ends up as B, A, C with no gap.
    if (auto opened = apply_edit(engine, C::ShiftClips{target, ticks(engine, at), ticks(engine, length)}); !opened)
        return opened;
    if (timeline_of(engine).clip(clip_id) == nullptr) return std::unexpected(std::string("clip not on the timeline"));
    return apply_edit(engine, C::MoveClip{clip_id, target, ticks(engine, at)});
}

void move_clip_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const msg::MoveClip& m, bool magnet) {
    const auto clip_id = parse_typed_id<models::ClipId>(m.clip_id);
    if (!clip_id) {
        log::error(kLogTarget, "move ignored: unparsable clip id", {log::field("clip", m.clip_id)});
        return;
    }
    const models::Timeline& timeline = timeline_of(engine);
    const auto source = timeline.track_of(*clip_id);
    const models::Clip* clip = timeline.clip(*clip_id);
    if (!source || clip == nullptr || timeline.track(*source) == nullptr) {
        log::error(kLogTarget, "move ignored: clip not on the timeline", {log::field("clip_id", clip_id->value())});
        return;
    }
    const models::TrackKind kind = timeline.track(*source)->kind;
    // Start, length and lane kind are copied before any edit, as the gap is closed later with the
    // values from before the move.
    const std::int64_t old_start = clip->timeline.start.value;
    const std::int64_t length = clip->timeline.duration.value;
    // Asked before the edits: the main track is the first video track in order, and a track
    // created for this move could change which one that is.
    const bool close_gap = magnet && placement::main_track(timeline) == source;
    const std::int64_t start = std::max<std::int64_t>(m.start_tick, 0);

    // An insert needs a named track and never creates one. The plain move below takes an id that
    // does not parse as a wish for a new track.
    if (m.insert) {
        const auto target = parse_typed_id<models::TrackId>(m.track_id);
        if (!target) {
            log::error(kLogTarget, "insert-move ignored: unparsable track id",
                       {log::field("clip_id", clip_id->value()), log::field("track", m.track_id)});
            return;
        }
        engine.begin_group();
        auto done = insert_move(engine, *clip_id, *source, *target, old_start, length, start);
        const std::vector<log::Field> fields{log::field("clip_id", clip_id->value()),
                                             log::field("to_track", target->value()), log::field("start_tick", start)};
        if (done) {
            engine.commit_group();
            log::info(kLogTarget, "ripple-inserted moved clip", fields);
        } else {
            log::error(kLogTarget, fmt::format("insert move failed: {}", done.error()), fields);
            engine.rollback_group();
        }
        publish_projection(engine, sinks);
        return;
    }

    // Opened before a track may be created, so that undo takes back the new track, the move, the
    // closed gap and the removed source track in one step.
    engine.begin_group();
    auto target = parse_typed_id<models::TrackId>(m.track_id);
    if (!target) {
        // No track named: the clip asks for a new one of its own kind.
        auto created = create_track(engine, kind, m.row);
        if (!created) {
            log::error(kLogTarget,
                       fmt::format("move failed creating {} track: {}", models::name(kind), created.error()),
                       {log::field("clip_id", clip_id->value())});
            engine.rollback_group();
            return;
        }
        target = *created;
    }
    const std::vector<log::Field> fields{log::field("clip_id", clip_id->value()),
                                         log::field("to_track", target->value()), log::field("start_tick", start)};
    // The clip goes to the requested tick exactly; unlike a drop from the library, a move does not
    // look for a free slot.
    auto moved = engine.apply(C::MoveClip{*clip_id, *target, ticks(engine, start)});
    if (!moved) {
        log::error(kLogTarget, fmt::format("move clip failed: {}", moved.error().message()), fields);
        engine.rollback_group();
        publish_projection(engine, sinks);
        return;
    }
    if (!is_updated(*moved)) {
        log::error(kLogTarget, fmt::format("unexpected move-clip outcome: {}", engine::debug(*moved)),
                   {log::field("clip_id", clip_id->value())});
        engine.rollback_group();
        publish_projection(engine, sinks);
        return;
    }
    // Moving within one track leaves the gap alone even with the magnet on. When the clip leaves
    // the main track, the clips behind it close up: for one of 40 ticks at 100, everything from
    // 100 on shifts by -40, and a neighbour at 140 lands at 100.
    if (*target != *source) {
        if (close_gap) {
            auto closed = apply_edit(engine, C::ShiftClips{*source, ticks(engine, old_start), ticks(engine, -length)});
            if (!closed) {
                log::error(kLogTarget, fmt::format("move failed closing main-lane gap: {}", closed.error()),
                           {log::field("clip_id", clip_id->value())});
                engine.rollback_group();
                publish_projection(engine, sinks);
                return;
            }
        }
        // Comes after the gap is closed, because that shift still names the source track.
        remove_track_if_empty(engine, *source);
    }
    engine.commit_group();
    log::info(kLogTarget, "moved clip", fields);
    publish_projection(engine, sinks);
}

void move_group_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const msg::MoveGroup& m) {
    // One checked member of the group. The source is noted before anything moves, since afterwards
    // the clip's track is already the target.
    struct Item {
        models::ClipId clip;
        models::TrackId target;
        models::TrackId source;
        std::int64_t start = 0;
    };
    std::vector<Item> items;
    // All members are checked before the group opens, so one bad id or missing clip refuses the
    // whole request with nothing to roll back.
    for (const GroupMove& move : m.moves) {
        const auto clip = parse_typed_id<models::ClipId>(move.clip_id);
        if (!clip) {
            log::error(kLogTarget, "group move ignored: unparsable clip id", {log::field("clip", move.clip_id)});
            return;
        }
        const auto target = parse_typed_id<models::TrackId>(move.track_id);
        if (!target) {
            log::error(kLogTarget, "group move ignored: unparsable track id", {log::field("track", move.track_id)});
            return;
        }
        const auto source = timeline_of(engine).track_of(*clip);
        if (!source) {
            log::error(kLogTarget, "group move ignored: clip not on the timeline",
                       {log::field("clip_id", clip->value())});
            return;
        }
        items.push_back({*clip, *target, *source, std::max<std::int64_t>(move.start_tick, 0)});
    }

    // Every member waits behind all content and behind every landing place
    // first, so no landing meets a member that has not landed yet: parked
    // just behind the content, a group dragged past the end would collide
    // with its own waiting members.
    std::int64_t parking = 0;
    for (const models::Track* track : timeline_of(engine).tracks_ordered())
        parking = std::max(parking, track->content_end());
    // Say the content ends at 500 and two members of 50 and 30 ticks are to land at 600 and 650.
    // Their ends are 650 and 680, so parking begins at 680: the first waits there, the second at
    // 730.
    for (const Item& item : items) {
        if (const models::Clip* clip = timeline_of(engine).clip(item.clip))
            parking = std::max(parking, saturating_add(item.start, clip->timeline.duration.value));
    }

    engine.begin_group();
    // The one way out for a failed step once the group is open. It undoes the members already
    // moved too, then publishes; the caller must return right after it.
    const auto fail = [&](std::string_view what, const std::string& error, std::vector<log::Field> fields) {
        log::error(kLogTarget, fmt::format("{}: {}", what, error), std::move(fields));
        engine.rollback_group();
        publish_projection(engine, sinks);
    };
    for (const Item& item : items) {
        // Parking already puts the clip on its target track, so the second pass only moves clips
        // along their own tracks.
        if (auto parked = apply_edit(engine, C::MoveClip{item.clip, item.target, ticks(engine, parking)}); !parked) {
            fail("group move failed parking", parked.error(),
                 {log::field("clip_id", item.clip.value()), log::field("to_track", item.target.value())});
            return;
        }
        // The clip is looked up again after the edit. Stepping on by its length keeps the waiting
        // members from overlapping.
        const models::Clip* clip = timeline_of(engine).clip(item.clip);
        parking = saturating_add(parking, clip != nullptr ? clip->timeline.duration.value : 1);
    }
    for (const Item& item : items) {
        if (auto landed = apply_edit(engine, C::MoveClip{item.clip, item.target, ticks(engine, item.start)}); !landed) {
            fail("group move failed landing", landed.error(),
                 {log::field("clip_id", item.clip.value()), log::field("to_track", item.target.value()),
                  log::field("start_tick", item.start)});
            return;
        }
    }
    std::vector<models::TrackId> sources;
    for (const Item& item : items) sources.push_back(item.source);
    // Several members may have left the same track. Sorting brings equal ids together so that
    // unique can drop the repeats, and each source is then tried for removal once.
    std::ranges::sort(sources);
    sources.erase(std::unique(sources.begin(), sources.end()), sources.end());
    for (const models::TrackId source : sources) remove_track_if_empty(engine, source);
    engine.commit_group();
    log::info(kLogTarget, "moved clip group", {log::field("count", m.moves.size())});
    publish_projection(engine, sinks);
}

// ---------------------------------------------------------------- trim

struct TrimEntry {
    models::ClipId clip;
    std::int64_t start = 0;
    std::int64_t duration = 0;
};

// The trim of one entry that keeps the clip's start and lets the clips
// behind it on its track close up or make room by the change in length.
Result ripple_trim(engine::Engine& engine, const TrimEntry& entry) {
    const models::Clip* clip = timeline_of(engine).clip(entry.clip);
    if (clip == nullptr) return std::unexpected(std::string("clip is not on the timeline"));
    const auto track = timeline_of(engine).track_of(entry.clip);
    if (!track) return std::unexpected(std::string("clip has no track"));
    const std::int64_t old_start = clip->timeline.start.value;
    const std::int64_t old_length = clip->timeline.duration.value;
    // Negative when the clip gets shorter. Start and length are read up front because the steps
    // below change them.
    const std::int64_t change = entry.duration - old_length;
    const auto trim = [&](std::int64_t start) {
        return apply_edit(engine, C::TrimClip{entry.clip, {ticks(engine, start), ticks(engine, entry.duration)}});
    };
    const auto shift = [&](std::int64_t from, std::int64_t delta) {
        return apply_edit(engine, C::ShiftClips{*track, ticks(engine, from), ticks(engine, delta)});
    };
    // An unchanged start means the tail was dragged. Shrinking trims first and then pulls the rest
    // up; growing pushes the rest away first, since the longer clip needs the room. A clip from
    // 100 to 150 cut to 30 ticks ends at 130, and the neighbour at 150 shifts by -20 to meet it.
    if (entry.start == old_start) {  // the tail edge
        if (change < 0) {
            if (auto trimmed = trim(entry.start); !trimmed) return trimmed;
            return shift(old_start + old_length, change);
        }
        if (change > 0) {
            if (auto shifted = shift(old_start + old_length, change); !shifted) return shifted;
        }
        return trim(entry.start);
    }
    // The head moved in. Dragging the head of a clip at 100 to 150 to 120 leaves 120 to 150; the
    // shift from 120 by -20 then takes the clip back to 100 and a neighbour from 150 to 130.
    if (change <= 0) {  // the head edge
        if (auto trimmed = trim(entry.start); !trimmed) return trimmed;
        return shift(entry.start, old_start - entry.start);
    }
    // The head moved out. For a start of 80 and 70 ticks, the change is 20: the clip first shifts
    // from 100 to 120, then its head is drawn back to 100. It covers 100 to 170 and never reaches
    // into the clip before it.
    if (auto shifted = shift(old_start, change); !shifted) return shifted;
    return trim(old_start);
}

void trim_clip_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const msg::TrimClip& m, bool linkage,
                           bool magnet) {
    const auto clip_id = parse_typed_id<models::ClipId>(m.clip_id);
    if (!clip_id) {
        log::error(kLogTarget, "trim ignored: unparsable clip id", {log::field("clip", m.clip_id)});
        return;
    }
    const models::Timeline& timeline = timeline_of(engine);
    const models::Clip* clip = timeline.clip(*clip_id);
    if (clip == nullptr) {
        log::error(kLogTarget, "trim ignored: clip not on the timeline", {log::field("clip_id", clip_id->value())});
        return;
    }
    // The dragged clip always comes first. Linked ones join only if they are found on the
    // timeline, which is why the loops below use them without a null check.
    std::vector<models::ClipId> members{*clip_id};
    if (linkage) {
        for (const models::ClipId member : placement::link_group_ids(engine, *clip_id))
            if (member != *clip_id && timeline.clip(member) != nullptr) members.push_back(member);
    }
    const auto main = placement::main_track(timeline);
    // One member on the main track is enough to make the trim ripple, and then it does so for all
    // members, each on its own track.
    const bool ripple = magnet && main && std::ranges::any_of(members, [&](models::ClipId member) {
                            return timeline.track_of(member) == main;
                        });

    // An edge dragged out past its footage stops at the footage's edge, the
    // nearest any clip trimmed along allows, which gives back the whole
    // source; a rippled start keeps its place, so only a plain one stops at
    // the timeline's start.
    const std::int64_t old_start = clip->timeline.start.value;
    const std::int64_t old_end = saturating_add(old_start, clip->timeline.duration.value);
    std::int64_t start = m.start_tick;
    // Both edges are worked out as absolute ticks so that each can be limited by itself. A
    // duration below one tick counts as one.
    std::int64_t end = saturating_add(m.start_tick, std::max<std::int64_t>(m.duration_ticks, 1));
    for (const models::ClipId member : members) {
        // Take a clip at 100 to 150 with 10 ticks of room at the head and 25 at the tail, asked
        // for a start of 80 and 100 ticks. The start is held at 90 and the end at 175, so the
        // length is 85. A member without a limit on a side does not hold that side back.
        const auto room = models::trim_room(project_of(engine), *timeline.clip(member));
        if (!room) continue;
        if (room->head_ticks) start = std::max(start, saturating_add(old_start, -*room->head_ticks));
        if (room->tail_ticks) end = std::min(end, saturating_add(old_end, *room->tail_ticks));
    }
    if (!ripple) start = std::max<std::int64_t>(start, 0);
    // The limits can bring the edges together or past each other; one tick is then left.
    const std::int64_t length = std::max<std::int64_t>(end - start, 1);
    std::vector<TrimEntry> entries{{*clip_id, start, length}};
    // Linked clips move their start and change their length by the same
    // amounts.
    const std::int64_t moved_by = start - old_start;
    const std::int64_t grown_by = length - clip->timeline.duration.value;
    for (const models::ClipId member : members) {
        const models::Clip* linked = timeline.clip(member);
        if (member == *clip_id) continue;
        entries.push_back({member, saturating_add(linked->timeline.start.value, moved_by),
                           std::max<std::int64_t>(saturating_add(linked->timeline.duration.value, grown_by), 1)});
    }

    // All entries were computed from the timeline before the first edit, so a shift made for one
    // does not falsify the numbers of the next.
    engine.begin_group();
    // Starts out as success; the first entry that fails replaces it and ends the loop, and the
    // trims already made are rolled back with it.
    Result done;
    for (const TrimEntry& entry : entries) {
        done = ripple ? ripple_trim(engine, entry)
                      : apply_edit(engine, C::TrimClip{entry.clip,
                                                       {ticks(engine, entry.start), ticks(engine, entry.duration)}});
        if (!done) {
            done = std::unexpected(fmt::format("clip {}: {}", entry.clip, done.error()));
            break;
        }
    }
    if (done) {
        engine.commit_group();
        log::info(kLogTarget, "trimmed clip",
                  {log::field("clip_id", clip_id->value()), log::field("start_tick", m.start_tick),
                   log::field("duration_ticks", m.duration_ticks), log::field("linkage", linkage),
                   log::field("ripple", ripple)});
    } else {
        engine.rollback_group();
        log::error(kLogTarget, fmt::format("trim clip failed: {}", done.error()),
                   {log::field("clip_id", clip_id->value())});
    }
    publish_projection(engine, sinks);
}

// ---------------------------------------------------------------- split

void split_clip_and_publish(engine::Engine& engine, const WorkerSinks& sinks, const msg::SplitClip& m, bool linkage) {
    const auto clip_id = parse_typed_id<models::ClipId>(m.clip_id);
    if (!clip_id) {
        log::error(kLogTarget, "split ignored: unparsable clip id", {log::field("clip", m.clip_id)});
        return;
    }
    // Without linkage only the named clip is split, and whether the tick lies inside it is left to
    // the engine.
    std::vector<models::ClipId> members{*clip_id};
    if (linkage) {
        members.clear();
        for (const models::ClipId member : placement::link_group_ids(engine, *clip_id)) {
            const models::Clip* clip = timeline_of(engine).clip(member);
            if (clip == nullptr) continue;
            const std::int64_t begin = clip->timeline.start.value;
            // Both bounds are strict, as a cut at an edge would leave an empty part: a clip from
            // 100 to 150 can be cut at 101 to 149. Linked clips the tick misses stay whole, and
            // the named clip may itself be one of them.
            if (begin < m.at_tick && m.at_tick < begin + clip->timeline.duration.value) members.push_back(member);
        }
        if (members.empty()) {
            log::error(kLogTarget, "split ignored: tick outside the clip",
                       {log::field("clip_id", clip_id->value()), log::field("at_tick", m.at_tick)});
            return;
        }
    }

    // A rolled-back split is not published: the project equals the one
    // already shown.
    engine.begin_group();
    std::vector<models::ClipId> tails;
    for (const models::ClipId member : members) {
        auto split = engine.apply(C::SplitClip{member, ticks(engine, m.at_tick)});
        if (!split) {
            log::error(kLogTarget, fmt::format("split clip failed: {}", split.error().message()),
                       {log::field("member", member.value()), log::field("at_tick", m.at_tick)});
            engine.rollback_group();
            return;
        }
        // The clip a split creates is the part behind the cut. Its id is needed below, so an
        // outcome without one counts as a failure.
        const auto tail = created_clip(*split);
        if (!tail) {
            log::error(kLogTarget, fmt::format("unexpected split-clip outcome: {}", engine::debug(*split)),
                       {log::field("member", member.value())});
            engine.rollback_group();
            return;
        }
        tails.push_back(*tail);
    }
    // The parts behind the cut are linked with one another, inside the same group, so undo takes
    // back cuts and link together. A single tail has no partner to link with.
    if (tails.size() >= 2) {
        if (auto linked = apply_edit(engine, C::LinkClips{tails}); !linked) {
            log::error(kLogTarget, fmt::format("split failed linking tails: {}", linked.error()),
                       {log::field("clip_id", clip_id->value())});
            engine.rollback_group();
            return;
        }
    }
    engine.commit_group();
    log::info(
        kLogTarget, "split clip",
        {log::field("clip_id", clip_id->value()), log::field("tails", tails.size()), log::field("at_tick", m.at_tick)});
    publish_projection(engine, sinks);
}

}  // namespace

namespace placement {

// The first video track in the timeline's order, or nullopt when there is none. It is worked out
// anew at each call, so adding or removing a track can change the answer.
std::optional<models::TrackId> main_track(const models::Timeline& timeline) {
    for (const models::Track* track : timeline.tracks_ordered()) {
        if (track->kind == models::TrackKind::Video) return track->id;
    }
    return std::nullopt;
}

std::int64_t free_slot(const models::Track& track, std::int64_t start_tick, std::int64_t duration_ticks,
                       std::optional<models::ClipId> ignored) {
    // Walks the clips in order and jumps behind each one in the way. Looking for 20 ticks from 40
    // among clips at 0 to 50 and 60 to 100: the first pushes the start to 50, the gap up to 60 is
    // too short, and the second pushes it to 100.
    std::int64_t start = std::max<std::int64_t>(start_tick, 0);
    for (const models::Clip* clip : track.clips_ordered()) {
        if (clip->id == ignored) continue;
        // This clip begins at or after the end of the wanted span, so the span is free. Stopping
        // here relies on the clips coming sorted by start.
        if (clip->timeline.start.value >= saturating_add(start, duration_ticks)) break;
        start = std::max(start, clip->timeline.start.value + clip->timeline.duration.value);
    }
    return start;
}

std::vector<models::ClipId> link_group_ids(const engine::Engine& engine, models::ClipId clip_id) {
    const models::Timeline& timeline = timeline_of(engine);
    const models::Clip* clip = timeline.clip(clip_id);
    // An unknown clip or one without a link stands alone, so the result is never empty, but the id
    // in it need not be on the timeline. Callers look each one up.
    if (clip == nullptr || !clip->link) return {clip_id};
    std::vector<models::ClipId> members;
    for (const models::Track* track : timeline.tracks_ordered()) {
        for (const models::Clip* member : track->clips_ordered()) {
            if (member->link == clip->link) members.push_back(member->id);
        }
    }
    return members;
}

}  // namespace placement

// Returns true when the message belongs to this group, even if its handler refused or failed; the
// caller must not offer it again. On false the message is unchanged and can go to the next group.
bool serve_placement_handler(WorkerContext& ctx, WorkerMsg& message) {
    engine::Engine& engine = ctx.engine;
    const WorkerSinks& sinks = ctx.sinks;
    if (auto* m = std::get_if<msg::AddClip>(&message.value)) {
        add_clip_and_publish(engine, sinks, *m);
    } else if (auto* m = std::get_if<msg::AddGenerated>(&message.value)) {
        // The generator is moved out of the message, which is therefore spent after this call.
        add_generated_and_publish(engine, sinks, std::move(*m));
    } else if (auto* m = std::get_if<msg::FitClip>(&message.value)) {
        fit_clip(ctx, *m);
    } else if (auto* m = std::get_if<msg::MoveClip>(&message.value)) {
        move_clip_and_publish(engine, sinks, *m, ctx.magnet);
    } else if (auto* m = std::get_if<msg::MoveGroup>(&message.value)) {
        move_group_and_publish(engine, sinks, *m);
    } else if (auto* m = std::get_if<msg::TrimClip>(&message.value)) {
        trim_clip_and_publish(engine, sinks, *m, ctx.linkage, ctx.magnet);
    } else if (auto* m = std::get_if<msg::SplitClip>(&message.value)) {
        split_clip_and_publish(engine, sinks, *m, ctx.linkage);
    } else if (auto* m = std::get_if<msg::RemoveClips>(&message.value)) {
        remove_clips_and_publish(engine, sinks, m->clip_ids, ctx.magnet);
    } else if (auto* m = std::get_if<msg::DuplicateClips>(&message.value)) {
        duplicate_clips_and_publish(engine, sinks, m->clip_ids, ctx.magnet);
    } else if (auto* m = std::get_if<msg::Paste>(&message.value)) {
        // The loop answers an empty clipboard itself.
        if (ctx.clipboard && !ctx.clipboard->empty())
            paste_and_publish(engine, sinks, *ctx.clipboard, m->tick, ctx.magnet);
    } else if (auto* m = std::get_if<msg::UnlinkClips>(&message.value)) {
        unlink_clips_and_publish(engine, sinks, m->clip_ids);
    } else if (auto* m = std::get_if<msg::SetMainTrackMagnet>(&message.value)) {
        // The loop stores the flag and hands on only a switch to on.
        if (m->enabled) pack_main_track_and_publish(engine, sinks);
    } else {
        return false;
    }
    return true;
}

}  // namespace morvane::worker
