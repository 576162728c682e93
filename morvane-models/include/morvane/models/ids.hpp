#pragma once
// Identifiers of the edit model. Each type wraps one unsigned 64-bit number,
// does not convert into the others, and is allocated from a process-wide
// counter of its own that starts at 1.

#include <fmt/format.h>

#include <atomic>
#include <compare>
#include <cstdint>
#include <functional>
#include <string>

namespace morvane::models {

template <class Tag>
class Id {
public:
    constexpr Id() = default;
    constexpr explicit Id(std::uint64_t value) : value_(value) {}

    constexpr std::uint64_t value() const { return value_; }

    // A fresh identifier: atomically takes the counter's value and increments
    // it. Only uniqueness matters, so relaxed ordering is enough.
    static Id next() { return Id(counter().fetch_add(1, std::memory_order_relaxed)); }

    // Moves the counter past `used` so identifiers loaded from a file are never
    // handed out again.
    static void reserve_through(Id used) {
        auto& c = counter();
        std::uint64_t want = used.value_ + 1;
        std::uint64_t current = c.load(std::memory_order_relaxed);
        while (current < want && !c.compare_exchange_weak(current, want, std::memory_order_relaxed)) {
        }
    }

    friend constexpr auto operator<=>(Id, Id) = default;

private:
    static std::atomic<std::uint64_t>& counter() {
        static std::atomic<std::uint64_t> value{1};
        return value;
    }
    std::uint64_t value_ = 0;
};

struct ClipIdTag {
    static constexpr const char* name = "ClipId";
};
struct MediaIdTag {
    static constexpr const char* name = "MediaId";
};
struct TrackIdTag {
    static constexpr const char* name = "TrackId";
};
struct MarkerIdTag {
    static constexpr const char* name = "MarkerId";
};
struct LinkIdTag {
    static constexpr const char* name = nullptr;
};
struct ProjectIdTag {
    static constexpr const char* name = nullptr;
};

using ClipId = Id<ClipIdTag>;
using MediaId = Id<MediaIdTag>;
using TrackId = Id<TrackIdTag>;
using MarkerId = Id<MarkerIdTag>;
using LinkId = Id<LinkIdTag>;
using ProjectId = Id<ProjectIdTag>;

// "ClipId#7": the form used in messages, logs and the user interface.
template <class Tag>
requires(Tag::name != nullptr) std::string display(Id<Tag> id) { return fmt::format("{}#{}", Tag::name, id.value()); }

// "ClipId(7)": the diagnostic form.
template <class Tag>
requires(Tag::name != nullptr) std::string debug(Id<Tag> id) { return fmt::format("{}({})", Tag::name, id.value()); }

}  // namespace morvane::models

template <class Tag>
struct std::hash<morvane::models::Id<Tag>> {
    std::size_t operator()(morvane::models::Id<Tag> id) const noexcept {
        return std::hash<std::uint64_t>{}(id.value());
    }
};

// fmt prints displayable identifiers in their display form.
template <class Tag>
requires(Tag::name != nullptr) struct fmt::formatter<morvane::models::Id<Tag>> : fmt::formatter<std::string> {
    auto format(morvane::models::Id<Tag> id, fmt::format_context& ctx) const {
        return fmt::formatter<std::string>::format(morvane::models::display(id), ctx);
    }
};
