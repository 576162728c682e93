// The edit worker's requests reach the strip and thumbnail workers' queues
// and the interface's thumbnail cache.

#include "morvane/worker/media_adapter.hpp"

#include <gtest/gtest.h>

#include <variant>
#include <vector>

namespace morvane::worker {
namespace {

// Keeps only the forgotten ids, since no thumbnail is made in this test. It needs no lock, as the
// calls come from the test's own thread.
class ForgetRecorder final : public tiles::ThumbnailSink {
public:
    tiles::PostResult post_thumbnail(tiles::ThumbnailDelivery) override { return {}; }
    tiles::PostResult post_forget(std::uint64_t media_id) override {
        forgotten.push_back(media_id);
        return {};
    }
    std::vector<std::uint64_t> forgotten;
};

TEST(MediaWorkerHandles, ForwardsToTheMediaWorkers) {
    // The test holds the receiving ends itself and no worker runs, so each request stays in its
    // queue until it is read below.
    auto [strip_tx, strip_rx] = support::unbounded<tiles::StripMsg>();
    auto [thumb_tx, thumb_rx] = support::unbounded<tiles::ThumbRequest>();
    auto sink = std::make_shared<ForgetRecorder>();
    MediaWorkerHandles handles(tiles::StripHandle(std::move(strip_tx)),
                               tiles::ThumbnailHandle(std::move(thumb_tx), sink));
    // The calls go through the base interface, so the overrides are what is tested.
    MediaWorkers& workers = handles;

    workers.register_strips(models::MediaId(4), "/media/a.mp4");
    workers.request_thumbnail("/media/a.mp4", models::MediaId(4), ThumbKind::Video);
    workers.request_thumbnail("/media/b.wav", models::MediaId(5), ThumbKind::Audio);
    workers.request_thumbnail("/media/c.png", models::MediaId(6), ThumbKind::Image);
    workers.forget_thumbnail(models::MediaId(5));

    // A read that does not wait is enough, because the calls above have already queued their
    // messages.
    auto registered = strip_rx.try_recv();
    ASSERT_TRUE(registered.has_value());
    const auto& registration = std::get<tiles::RegisterMedia>(*registered);
    EXPECT_EQ(registration.media_id, 4u);
    EXPECT_EQ(registration.path, "/media/a.mp4");

    // The requests must come out in the order they were made, each with its own kind.
    const std::pair<std::uint64_t, tiles::ThumbKind> expected[] = {
        {4, tiles::ThumbKind::Video}, {5, tiles::ThumbKind::Audio}, {6, tiles::ThumbKind::Image}};
    for (const auto& [id, kind] : expected) {
        auto request = thumb_rx.try_recv();
        ASSERT_TRUE(request.has_value());
        EXPECT_EQ(request->media_id, id);
        EXPECT_EQ(request->kind, kind);
    }
    // The forget request reaches the sink during the call itself, without anyone reading the
    // thumbnail queue.
    EXPECT_EQ(sink->forgotten, std::vector<std::uint64_t>{5});
}

}  // namespace
}  // namespace morvane::worker
