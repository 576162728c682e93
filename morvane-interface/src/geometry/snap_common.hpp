#pragma once
// Tick arithmetic and the snap candidate search shared by clip drags, trims
// and group drags.
//
// Row ticks are 32-bit; sums and differences saturate at that range so a
// clip near the end of the tick range never wraps to a negative position.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "morvane/interface/geometry/sampling.hpp"
#include "morvane/interface/rows/records.hpp"

namespace morvane::ui::geometry::detail {

inline constexpr std::int64_t kTickMax = std::numeric_limits<std::int32_t>::max();

inline std::int32_t start_of(const Clip& clip) { return clip.timeline.start.value; }
inline std::int32_t duration_of(const Clip& clip) { return clip.timeline.duration.value; }

// [a, a_end) and [b, b_end) share a tick; touching edges do not.
inline bool overlaps(std::int32_t a, std::int32_t a_end, std::int32_t b, std::int32_t b_end) {
    return a < b_end && b < a_end;
}

// Which edge of the dragged item a snap candidate pairs with a target.
enum class Edge { Start, End };

// The nearest target within reach. Candidates are offered in a fixed order
// and one replaces the current pick only when strictly closer, so earlier
// candidates win ties. Distances are exact 64-bit values: a saturated
// distance could turn two different distances into a tie.
class SnapSearch {
public:
    SnapSearch(std::int32_t start, std::int32_t end, std::int32_t distance)
        : start_(start), end_(end), limit_(distance) {}

    void offer(Edge edge, std::int32_t target) {
        const std::int64_t from = edge == Edge::Start ? start_ : end_;
        const std::int64_t d = from > target ? from - target : target - from;
        if (d > limit_ || (taken_ && d >= best_)) return;
        taken_ = true;
        best_ = d;
        edge_ = edge;
        target_ = target;
    }

    // Both edges against one target, start edge first.
    void offer_both(std::int32_t target) {
        offer(Edge::Start, target);
        offer(Edge::End, target);
    }

    bool taken() const { return taken_; }
    Edge edge() const { return edge_; }
    std::int32_t target() const { return target_; }
    // How far the item moves to sit on the target.
    std::int32_t shift() const { return saturating_sub(target_, edge_ == Edge::Start ? start_ : end_); }

private:
    std::int32_t start_;
    std::int32_t end_;
    std::int64_t limit_;
    bool taken_ = false;
    std::int64_t best_ = 0;
    Edge edge_ = Edge::Start;
    std::int32_t target_ = 0;
};

}  // namespace morvane::ui::geometry::detail
