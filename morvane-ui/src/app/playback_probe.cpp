#include "playback_probe.hpp"

#include "morvane/ui/qt/preview_frame.hpp"
#include "morvane/ui/qt/stores.hpp"
#include "morvane/ui/qt/timeline_actions.hpp"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QPointer>
#include <QQuickWindow>
#include <QTimer>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <vector>

namespace morvane::ui::app {

namespace {

struct Probe {
    qt::Globals globals;
    QPointer<QQuickWindow> window;
    int seconds = 0;
    bool running = false;
    QElapsedTimer clock;
    int start_tick = 0;
    std::vector<int> delivered;  // per second
    std::vector<int> presented;  // window frames per second
    std::vector<int> shown;      // delivered frames the window uploaded, per second
    // Milliseconds from pressing play to the first frame the worker
    // delivered, the window uploaded, and the window then put on screen.
    qint64 first_delivered_ms = -1;
    qint64 first_uploaded_ms = -1;
    qint64 first_shown_ms = -1;
    // Before playing: time since the window last drew, and since the
    // project's first frame was there.
    QElapsedTimer since_swap;
    QElapsedTimer since_frame;
    std::vector<QMetaObject::Connection> connections;

    int second_now() const { return static_cast<int>(clock.elapsed() / 1000); }

    void start() {
        running = true;
        delivered.assign(static_cast<std::size_t>(seconds), 0);
        presented.assign(static_cast<std::size_t>(seconds), 0);
        shown.assign(static_cast<std::size_t>(seconds), 0);
        globals.timeline_store->set_playhead(0);
        start_tick = 0;
        clock.start();
        globals.timeline_actions->toggle_play();
    }

    void count(std::vector<int>& per_second) const {
        const int second = second_now();
        if (running && second < seconds) ++per_second[static_cast<std::size_t>(second)];
    }

    static void note_first(bool running, const QElapsedTimer& clock, qint64& at_ms) {
        if (running && at_ms < 0) at_ms = clock.elapsed();
    }
    void delivered_one() {
        note_first(running, clock, first_delivered_ms);
        count(delivered);
    }
    void uploaded_one() {
        // Only an upload of a frame delivered since play counts as the first.
        if (first_delivered_ms >= 0) note_first(running, clock, first_uploaded_ms);
        count(shown);
    }
    void presented_one() {
        if (!running) since_swap.start();
        // The swap after the first upload puts that frame on screen.
        if (first_uploaded_ms >= 0) note_first(running, clock, first_shown_ms);
        count(presented);
    }

    void finish() {
        running = false;
        const double elapsed_s = static_cast<double>(clock.elapsed()) / 1000.0;
        const int end_tick = globals.timeline_store->playhead();
        globals.timeline_actions->pause();
        int total = 0;
        int total_shown = 0;
        for (int s = 0; s < seconds; ++s) {
            const auto at = static_cast<std::size_t>(s);
            std::printf("second %2d: %3d frames delivered, %3d shown, %3d window frames\n", s + 1, delivered[at],
                        shown[at], presented[at]);
            total += delivered[at];
            total_shown += shown[at];
        }
        const int due = end_tick - start_tick;
        const int dropped = std::max(0, due - total);
        std::printf("delivered %d frames in %.2f s: %.2f fps\n", total, elapsed_s, total / elapsed_s);
        // A frame replaced before the window drew again never reached the screen.
        std::printf("shown %d frames: %.2f fps\n", total_shown, total_shown / elapsed_s);
        std::printf("timeline stepped %d frames; dropped %d (%.2f %%)\n", due, dropped,
                    due > 0 ? 100.0 * dropped / due : 0.0);
        std::printf("first frame of playback: delivered at %lld ms, uploaded at %lld ms, shown at %lld ms\n",
                    static_cast<long long>(first_delivered_ms), static_cast<long long>(first_uploaded_ms),
                    static_cast<long long>(first_shown_ms));
        std::fflush(stdout);
        QCoreApplication::exit(0);
    }
};

// The frame items in the visual tree: loaded items are children of their
// visual parent, not always of its QObject.
std::vector<qt::PreviewFrameItem*> frame_items(QQuickItem* root) {
    std::vector<qt::PreviewFrameItem*> found;
    std::vector<QQuickItem*> pending{root};
    while (!pending.empty()) {
        QQuickItem* item = pending.back();
        pending.pop_back();
        if (auto* frame = qobject_cast<qt::PreviewFrameItem*>(item)) found.push_back(frame);
        const QList<QQuickItem*> children = item->childItems();
        pending.insert(pending.end(), children.begin(), children.end());
    }
    return found;
}

}  // namespace

void start_playback_probe(const qt::Globals& globals, QQuickWindow* window, int seconds) {
    auto probe = std::make_shared<Probe>();
    probe->globals = globals;
    probe->window = window;
    probe->seconds = std::max(1, seconds);
    QObject::connect(globals.preview_store, &qt::PreviewStore::frame_changed, globals.preview_store,
                     [probe] { probe->delivered_one(); });
    QObject::connect(window, &QQuickWindow::frameSwapped, window, [probe] { probe->presented_one(); });
    // Waits for the worker to open the project and show its first frame, then
    // for the window to settle as it does before anyone presses play: no
    // drawing for 300 ms (the first frames compile the renderer's shaders),
    // or 5 s at most.
    probe->since_swap.start();
    auto* waiting = new QTimer(window);
    waiting->setInterval(50);
    QObject::connect(waiting, &QTimer::timeout, window, [probe, waiting] {
        if (probe->globals.timeline_actions->sequence_end_tick() <= 0 || probe->globals.preview_store->frame().isNull())
            return;
        if (!probe->since_frame.isValid()) probe->since_frame.start();
        if (probe->since_swap.elapsed() < 300 && probe->since_frame.elapsed() < 5000) return;
        waiting->stop();
        waiting->deleteLater();
        // The preview panel exists once a project is shown.
        for (qt::PreviewFrameItem* item : frame_items(probe->window->contentItem())) {
            QObject::connect(item, &qt::PreviewFrameItem::uploads_changed, item, [probe] { probe->uploaded_one(); });
        }
        probe->start();
        QTimer::singleShot(probe->seconds * 1000, Qt::PreciseTimer, probe->window.data(), [probe] { probe->finish(); });
    });
    waiting->start();
}

}  // namespace morvane::ui::app
