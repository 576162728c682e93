/*
 * Drives a Qt Quick window through a parsed list of steps, one at a time, on the event loop.
 * ScriptRunner::load parses the file, start queues the leading answers and arms the first step,
 * and run_next hands each step to run with a callback that schedules the next one; fail reports
 * the first failure and exits with code 3. Steps name their targets as text paths, which resolve
 * walks through the object tree and then through properties. ScriptDialogs holds the answers that
 * Answer steps queue and reports back to fail when a panel cannot be answered. Waiting is done
 * with timers, never by blocking, so the window keeps working meanwhile.
 */
#include "script_runner.hpp"

#include <QtTest/qtestkeyboard.h>
#include <QtTest/qtestmouse.h>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QKeySequence>
#include <QMetaProperty>
#include <QQmlEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTimer>
#include <QWheelEvent>
#include <algorithm>
#include <cstdio>
#include <filesystem>

#include "morvane/ui/qt/globals.hpp"
#include "morvane/ui/qt/stores.hpp"

namespace morvane::ui::app {
namespace {

QString text_of(const std::string& text) { return QString::fromStdString(text); }

// Tests each bit of the script's modifier mask on its own, so combinations add up: ctrl and shift
// set together give ControlModifier | ShiftModifier, and a mask with none of the three bits gives
// no modifiers.
Qt::KeyboardModifiers modifiers_of(unsigned bits) {
    Qt::KeyboardModifiers modifiers;
    if ((bits & static_cast<unsigned>(script::Modifier::ctrl)) != 0) modifiers |= Qt::ControlModifier;
    if ((bits & static_cast<unsigned>(script::Modifier::shift)) != 0) modifiers |= Qt::ShiftModifier;
    if ((bits & static_cast<unsigned>(script::Modifier::alt)) != 0) modifiers |= Qt::AltModifier;
    return modifiers;
}

// A name with an optional index: `name` or `name[N]`.
struct Indexed {
    QString name;
    // -1 means that no index was written. indexed_of rejects negative indexes, so a parsed one
    // can't be mistaken for this marker.
    int index = -1;
};

// Splits at the first '['. For `tile[3]` the bracket is at 4 and the size is 7, so mid(5, 1)
// yields "3" and the name is cut to `tile`. An unclosed bracket, an empty one, a non-number or a
// negative number is an error.
std::expected<Indexed, QString> indexed_of(QString text) {
    Indexed indexed;
    if (const qsizetype open = text.indexOf(QLatin1Char('[')); open >= 0) {
        bool ok = false;
        if (text.endsWith(QLatin1Char(']'))) indexed.index = text.mid(open + 1, text.size() - open - 2).toInt(&ok);
        if (!ok || indexed.index < 0) return std::unexpected(QStringLiteral("bad index in ") + text);
        text.truncate(open);
    }
    indexed.name = text;
    return indexed;
}

// One segment of a target: `name[N].a.b[M]`.
struct Segment {
    Indexed head;
    QList<Indexed> properties;
};

// Splits at the dots first and reads the brackets of each part afterwards. `list[2].a.b[1]` gives
// the head `list` with index 2, then the properties `a` with index -1 and `b` with index 1. One
// bad part fails the whole segment.
std::expected<Segment, QString> segment_of(const QString& text) {
    const QStringList parts = text.split(QLatin1Char('.'));
    Segment segment;
    for (qsizetype i = 0; i < parts.size(); ++i) {
        auto part = indexed_of(parts[i]);
        if (!part) return std::unexpected(part.error());
        if (i == 0) {
            segment.head = *part;
        } else {
            segment.properties.push_back(*part);
        }
    }
    return segment;
}

// Everything below `root`, visual children and plain object children alike,
// depth first in their order; each once.
void collect(QObject* root, const QString& name, QList<QObject*>& found, QSet<QObject*>& seen) {
    // A copy of the child list, because visual children are appended to it below. An item's visual
    // children need not be its QObject children, so both lists are needed to reach everything.
    QList<QObject*> children = root->children();
    if (auto* item = qobject_cast<QQuickItem*>(root)) {
        for (QQuickItem* child : item->childItems()) {
            if (!children.contains(child)) children.push_back(child);
        }
    }
    for (QObject* child : children) {
        // An object can be reached both as a QObject child and as a visual child of someone else.
        // Skipping the ones already seen keeps a match from being counted twice, which would shift
        // the indexes resolve uses, and also ends any loop between the two trees.
        if (seen.contains(child)) continue;
        seen.insert(child);
        if (child->objectName() == name) found.push_back(child);
        // The search goes on below a match too, so same-named objects nested in each other are all
        // found, the outer one first.
        collect(child, name, found, seen);
    }
}

// Objects that are not items have no visibility of their own and count as shown, so resolve can
// still pick them.
bool shown(QObject* object) {
    auto* item = qobject_cast<QQuickItem*>(object);
    return item == nullptr || item->isVisible();
}

// Gives null both for a value that is not an object pointer and for a pointer that is null.
// Callers that must tell the two apart check the metatype flag themselves, as read_property does.
QObject* object_of(const QVariant& value) {
    return value.metaType().flags().testFlag(QMetaType::PointerToQObject)
               ? *static_cast<QObject* const*>(value.constData())
               : nullptr;
}

// Tries three kinds of value in turn: an object pointer, a list (just its `length`), and a gadget,
// meaning a value type with a meta-object. Anything else is an error that names the type.
std::expected<QVariant, QString> read_property(const QVariant& value, const QString& name) {
    const QByteArray key = name.toUtf8();
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        QObject* object = object_of(value);
        if (object == nullptr) return std::unexpected(QStringLiteral("null object before .") + name);
        // QObject::property returns an invalid value for an unknown name, which would look like an
        // empty result. Checking the declared and the dynamic properties first turns a misspelt
        // name into a clear error.
        if (object->metaObject()->indexOfProperty(key.constData()) < 0 && !object->dynamicPropertyNames().contains(key))
            return std::unexpected(QStringLiteral("%1 has no property %2")
                                       .arg(QString::fromLatin1(object->metaObject()->className()), name));
        return object->property(key.constData());
    }
    // Values with a meta-object are left to the gadget branch, so a `length` property of their own
    // is read there instead of a list size.
    if (value.canConvert<QVariantList>() && !value.metaType().metaObject() && name == QLatin1String("length")) {
        return QVariant(static_cast<int>(value.value<QVariantList>().size()));
    }
    if (const QMetaObject* meta = value.metaType().metaObject()) {
        const int index = meta->indexOfProperty(key.constData());
        if (index < 0)
            return std::unexpected(
                QStringLiteral("%1 has no property %2").arg(QString::fromLatin1(meta->className()), name));
        return meta->property(index).readOnGadget(value.constData());
    }
    return std::unexpected(QStringLiteral("cannot read .%1 of a %2").arg(name, QString::fromLatin1(value.typeName())));
}

// The N-th delegate of a Repeater (or anything with `itemAt(int)`).
QObject* item_at(QObject* owner, int index) {
    // invokeMethod finds the method by name at run time, so its presence is checked first. A null
    // result therefore means either that the owner has no such method or that it has no item at
    // this index.
    if (owner == nullptr || owner->metaObject()->indexOfMethod("itemAt(int)") < 0) return nullptr;
    QQuickItem* item = nullptr;
    QMetaObject::invokeMethod(owner, "itemAt", Q_RETURN_ARG(QQuickItem*, item), Q_ARG(int, index));
    return item;
}

// Picks one entry of a value that was just read: through `itemAt` for an object, by position for a
// list. The index must not be negative, since only the upper bound is checked here; resolve calls
// this only when an index was written.
std::expected<QVariant, QString> element(const QVariant& value, const Indexed& part) {
    if (QObject* owner = object_of(value)) {
        if (QObject* item = item_at(owner, part.index)) return QVariant::fromValue(item);
        return std::unexpected(QStringLiteral("no item %1 of %2").arg(part.index).arg(part.name));
    }
    if (value.canConvert<QVariantList>()) {
        const QVariantList list = value.value<QVariantList>();
        if (part.index < list.size()) return list[part.index];
    }
    return std::unexpected(QStringLiteral("no element %1 of %2").arg(part.index).arg(part.name));
}

// The text that a Wait step compares and shows in its failure message. An object pointer becomes
// `Class(objectName)` or `null`, so a script can wait for either. Types that QVariant can't turn
// into a string give an empty text.
QString display(const QVariant& value) {
    if (value.metaType().flags().testFlag(QMetaType::PointerToQObject)) {
        QObject* object = *static_cast<QObject* const*>(value.constData());
        return object == nullptr ? QStringLiteral("null")
                                 : QStringLiteral("%1(%2)").arg(QString::fromLatin1(object->metaObject()->className()),
                                                                object->objectName());
    }
    return value.toString();
}

}  // namespace

// The file panels answer what the script queued, a moment later as a real
// panel would; a panel with nothing queued fails the script, since the
// session would otherwise hang waiting for a user.
class ScriptDialogs final : public shell::FileDialogs {
public:
    // Answers wait here in script order, one queue per kind of panel, and each is used up by one
    // panel. An answer for one kind never serves another.
    std::deque<std::string> opens;
    std::deque<std::string> saves;
    std::deque<std::string> asks;
    // Questions asked so far, answered or not.
    int asked = 0;
    // Called when a panel can't be answered. It must be set before the first panel opens, as
    // calling an empty std::function throws; the ScriptRunner constructor does so.
    std::function<void(QString)> unanswered;

    shell::DialogStart open_file(std::vector<shell::FileFilter>, shell::PathChoice done) override {
        return answer_path(opens, QStringLiteral("open"), std::move(done));
    }
    shell::DialogStart save_file(std::vector<shell::FileFilter>, std::optional<std::filesystem::path>, std::string,
                                 shell::PathChoice done) override {
        return answer_path(saves, QStringLiteral("save"), std::move(done));
    }
    shell::DialogStart choose_folder(shell::PathChoice) override {
        unanswered(QStringLiteral("a folder panel opened; scripts cannot answer one"));
        return {};
    }
    shell::DialogStart ask(std::string title, std::string text, std::vector<std::string> buttons,
                           shell::ButtonChoice done) override {
        std::fprintf(stderr, "script: asked \"%s\": %s\n", title.c_str(), text.c_str());
        // Counted before the answer is looked up, so that WaitAsked also sees a question whose
        // answer is missing or wrong.
        ++asked;
        if (asks.empty()) {
            unanswered(QStringLiteral("the question \"%1\" opened with no answer-ask queued").arg(text_of(title)));
            return {};
        }
        std::string button = std::move(asks.front());
        asks.pop_front();
        // An empty queued answer stands for closing the question without choosing: the caller
        // receives nullopt instead of a button name.
        if (button.empty()) {
            QTimer::singleShot(0, QCoreApplication::instance(), [done = std::move(done)] { done(std::nullopt); });
            return {};
        }
        // The queued name has to match an offered button exactly. The failure lists the buttons on
        // offer, so the script can be corrected from the message alone. The answer has already
        // left the queue by then.
        if (std::find(buttons.begin(), buttons.end(), button) == buttons.end()) {
            QStringList offered;
            for (const auto& offer : buttons) offered.push_back(text_of(offer));
            unanswered(QStringLiteral("the question \"%1\" has no button \"%2\" (it offers: %3)")
                           .arg(text_of(title), text_of(button), offered.join(QStringLiteral(", "))));
            return {};
        }
        // The zero timer delivers the choice from the event loop after this call has returned, so
        // the caller's callback never runs inside its own call to ask.
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [done = std::move(done), button = std::move(button)] { done(button); });
        return {};
    }

private:
    // Shared by open_file and save_file. `kind` serves the failure message alone; the path is
    // passed on as the script gave it, without regard to the panel's filters or suggested name.
    shell::DialogStart answer_path(std::deque<std::string>& queue, const QString& kind, shell::PathChoice done) {
        if (queue.empty()) {
            unanswered(QStringLiteral("a %1 panel opened with no answer-%1 queued").arg(kind));
            return {};
        }
        std::filesystem::path path = queue.front();
        queue.pop_front();
        QTimer::singleShot(0, QCoreApplication::instance(),
                           [done = std::move(done), path = std::move(path)] { done(path); });
        return {};
    }
};

// Parses everything before any step runs, so a malformed line near the end fails at once and not
// halfway through a session.
std::expected<std::unique_ptr<ScriptRunner>, QString> ScriptRunner::load(const QString& file) {
    QFile input(file);
    if (!input.open(QIODevice::ReadOnly)) return std::unexpected(QStringLiteral("cannot read ") + file);
    const QByteArray text = input.readAll();
    auto steps = script::parse(std::string_view(text.constData(), static_cast<std::size_t>(text.size())));
    if (!steps) return std::unexpected(file + QStringLiteral(", ") + text_of(steps.error()));
    return std::unique_ptr<ScriptRunner>(new ScriptRunner(std::move(*steps)));
}

ScriptRunner::ScriptRunner(std::vector<script::Step> steps)
    : steps_(std::move(steps)), dialogs_(std::make_shared<ScriptDialogs>()) {
    // Started here so that elapsed() already has a valid base when the first Wheel step stamps its
    // event.
    clock_.start();
    // This captures the bare `this`, although the dialogs are shared and may outlive the runner.
    // The destructor replaces the callback for that reason.
    dialogs_->unanswered = [this](const QString& why) { fail(why); };
}

ScriptRunner::~ScriptRunner() {
    // Another holder may still keep the dialogs alive. From here on an unanswerable panel is
    // ignored and does not call into a destroyed runner.
    dialogs_->unanswered = [](const QString&) {};
}

std::shared_ptr<shell::FileDialogs> ScriptRunner::dialogs() const { return dialogs_; }

// Looks through the whole list and not just the steps played so far, so the choice of panels can
// be made before the script starts and the step may stand anywhere in it.
bool ScriptRunner::desktop_panels() const {
    return std::any_of(steps_.begin(), steps_.end(), [](const script::Step& step) {
        return std::holds_alternative<script::DesktopPanels>(step.action);
    });
}

void ScriptRunner::start(QQuickWindow* window, QQmlEngine* engine) {
    window_ = window;
    engine_ = engine;
    // Answers at the top of the script are queued at once: a question the
    // program asks at start-up (the autosave offer) may come before the
    // first frame.
    while (next_ < steps_.size() && std::holds_alternative<script::Answer>(steps_[next_].action)) {
        // next_ moves past each answer queued here, so run_next later begins at the first step
        // that is something else. Answer steps finish inside run, which is why an empty callback
        // is enough.
        run(steps_[next_++].action, [] {});
    }
    // With the threaded render loop frameSwapped is emitted on the render thread; giving `this` as
    // context moves the call to the runner's own thread. The single-shot connection matters
    // because the signal comes with every frame, and each one would otherwise start another chain
    // of steps.
    QObject::connect(
        window, &QQuickWindow::frameSwapped, this, [this] { QTimer::singleShot(0, this, [this] { run_next(); }); },
        Qt::SingleShotConnection);
}

void ScriptRunner::fail(const QString& why) {
    // The first failure wins. Timers of the failing step may still fire and fail again, and this
    // keeps them from printing a second, misleading reason.
    if (stopped_) return;
    stopped_ = true;
    // next_ has already moved past the running step, so that step is at next_ - 1. While next_ is
    // 0 no step has been taken, as when a panel opens before the first frame, and the message
    // carries no line.
    const script::Step* step = next_ > 0 && next_ <= steps_.size() ? &steps_[next_ - 1] : nullptr;
    if (step != nullptr) {
        std::fprintf(stderr, "script: line %d: %s: %s\n", step->line, step->text.c_str(), qPrintable(why));
    } else {
        std::fprintf(stderr, "script: %s\n", qPrintable(why));
    }
    std::fflush(stderr);
    QCoreApplication::exit(3);
}

// Takes one step off the list. It is called again only through the callback given to run, so a
// step that neither finishes nor fails would stall the script.
void ScriptRunner::run_next() {
    if (stopped_) return;
    if (window_.isNull()) return fail(QStringLiteral("the window is gone"));
    if (next_ == steps_.size()) {
        std::fprintf(stderr, "script: all %zu steps done\n", steps_.size());
        // A script that ends by closing the window leaves the ending to the
        // program; any other ends here.
        if (!steps_.empty() && std::holds_alternative<script::Quit>(steps_.back().action)) {
            // stopped_ stays false here so that fail can still report when the time is up. If the
            // program ends first, the timer goes with it.
            QTimer::singleShot(30000, this, [this] { fail(QStringLiteral("the program did not quit within 30 s")); });
            return;
        }
        stopped_ = true;
        QCoreApplication::exit(0);
        return;
    }
    // Advanced before the step runs, since fail counts on next_ - 1 being the current step.
    const script::Step& step = steps_[next_++];
    std::fprintf(stderr, "script: line %d: %s\n", step.line, step.text.c_str());
    std::fflush(stderr);
    // Going back through the event loop lets the events a step caused be handled before the next
    // step begins, and keeps a long script from nesting one call in another.
    run(step.action, [this] { QTimer::singleShot(0, this, [this] { run_next(); }); });
}

namespace {

// Follows a target from the window (or a singleton) to its value.
std::expected<QVariant, QString> resolve(QQuickWindow* window, QQmlEngine* engine, const std::string& target) {
    const QStringList texts = text_of(target).split(QLatin1Char('/'));
    QVariant current;
    for (qsizetype i = 0; i < texts.size(); ++i) {
        auto segment = segment_of(texts[i]);
        if (!segment) return std::unexpected(segment.error());
        const QString& name = segment->head.name;
        const int index = segment->head.index;
        QObject* found = nullptr;
        // A capital first letter in the first segment selects a QML singleton of the Morvane
        // module, so an object name starting with a capital can't be found from there. An index
        // written on a singleton is not used.
        if (i == 0 && !name.isEmpty() && name.front().isUpper()) {
            const int type = qmlTypeId("Morvane", 1, 0, name.toUtf8().constData());
            found = type < 0 ? nullptr : engine->singletonInstance<QObject*>(type);
            if (found == nullptr) return std::unexpected(QStringLiteral("no singleton ") + name);
        } else {
            // object_of gives null when the previous segment ended in a number, a string or a null
            // pointer, none of which can be searched.
            QObject* root = i == 0 ? window->contentItem() : object_of(current);
            if (root == nullptr) return std::unexpected(QStringLiteral("%1 is not an object").arg(texts[i - 1]));
            QList<QObject*> matches;
            QSet<QObject*> seen;
            collect(root, name, matches, seen);
            QList<QObject*> visible;
            // Hidden matches are left out of the numbering: with three matches of which the first
            // is hidden, index 0 is the second and index 1 the third.
            for (QObject* match : matches) {
                if (shown(match)) visible.push_back(match);
            }
            if (matches.isEmpty()) return std::unexpected(QStringLiteral("nothing named ") + name);
            if (index < 0) {
                // Without an index the first shown match is taken, or a hidden one if none is
                // shown. A Wait step can thus read the `visible` of something that is still
                // hidden, while aim rejects such an item itself.
                found = visible.isEmpty() ? matches.front() : visible.front();
            } else if (!visible.isEmpty() && visible.front()->metaObject()->indexOfMethod("itemAt(int)") >= 0) {
                // An owner with `itemAt` interprets the index itself, so the number means its N-th
                // delegate and not the N-th object of that name.
                found = item_at(visible.front(), index);
            } else if (index < visible.size()) {
                found = visible[index];
            }
            if (found == nullptr)
                return std::unexpected(
                    QStringLiteral("no item %1 of %2 (%3 shown)").arg(index).arg(name).arg(visible.size()));
        }
        current = QVariant::fromValue(found);
        for (const Indexed& property : segment->properties) {
            auto value = read_property(current, property.name);
            if (!value) return std::unexpected(value.error());
            current = *value;
            // The index applies to the value just read: `items[2].name` reads `items`, picks entry
            // 2 and then reads `name` from that entry.
            if (property.index >= 0) {
                auto picked = element(current, property);
                if (!picked) return std::unexpected(picked.error());
                current = *picked;
            }
        }
    }
    return current;
}

}  // namespace

// Returns at once; the outcome arrives later through `done` or fail. The first check comes after
// one interval, not immediately.
void ScriptRunner::poll(int timeout_ms, std::function<std::optional<QString>()> unmet,
                        const std::function<void()>& done) {
    auto timer = new QTimer(this);
    // The timeout is noticed at a tick, so it is rounded up to the next one: with 110 ms the
    // checks fall near 25, 50, 75 and 100 ms, and the failure near 125 ms.
    timer->setInterval(25);
    auto waited = std::make_shared<QElapsedTimer>();
    waited->start();
    const auto check = [this, timer, waited, timeout_ms, unmet = std::move(unmet), done] {
        if (window_.isNull()) {
            timer->deleteLater();
            return fail(QStringLiteral("the window is gone"));
        }
        const std::optional<QString> why = unmet();
        // The condition is evaluated before the clock, so one that has come true by the last check
        // still passes even though the time is up.
        if (why && waited->elapsed() < timeout_ms) return;
        // Stopped at once because deleteLater takes effect only later. Another tick in between
        // would call `done` a second time and start a second chain of steps.
        timer->stop();
        timer->deleteLater();
        if (why) return fail(*why);
        done();
    };
    QObject::connect(timer, &QTimer::timeout, this, check);
    timer->start();
}

// Each branch handles one kind of action and ends by calling `done`, calling fail, or leaving a
// timer that does one of the two. Both arguments are references that may be gone once this
// returns, so whatever runs later has to hold copies.
void ScriptRunner::run(const script::Action& action, const std::function<void()>& done) {
    QQuickWindow* window = window_.data();
    // A point on the window, where a user would aim at the target.
    const auto aim = [this, window](const script::Point& point) -> std::expected<QPoint, QString> {
        auto value = resolve(window, engine_, point.target);
        if (!value) return std::unexpected(value.error());
        auto* item = qobject_cast<QQuickItem*>(value->value<QObject*>());
        if (item == nullptr) return std::unexpected(text_of(point.target) + QStringLiteral(" is not an item"));
        if (!item->isVisible()) return std::unexpected(text_of(point.target) + QStringLiteral(" is not shown"));
        // The middle of the item unless the script gives a point, which is counted from the item's
        // own top left corner. An item 80 by 20 is aimed at 40,10.
        const QPointF local =
            point.at ? QPointF(point.at->first, point.at->second) : QPointF(item->width() / 2, item->height() / 2);
        const QPoint scene = item->mapToScene(local).toPoint();
        // A user cannot reach what a clipping parent hides (a scrolled-away
        // tile, a cut-off tab): the press would land on something else.
        for (QQuickItem* parent = item; parent != nullptr; parent = parent->parentItem()) {
            if (parent->clip() && !parent->mapRectToScene(parent->boundingRect()).contains(QPointF(scene)))
                return std::unexpected(QStringLiteral("%1 is clipped out of view at %2,%3")
                                           .arg(text_of(point.target))
                                           .arg(scene.x())
                                           .arg(scene.y()));
        }
        // The right and bottom edges are exclusive: in a window 800 by 600, x = 799 is inside and
        // x = 800 is not.
        if (!QRect(QPoint(0, 0), window->size()).contains(scene))
            return std::unexpected(QStringLiteral("%1 is outside the window at %2,%3")
                                       .arg(text_of(point.target))
                                       .arg(scene.x())
                                       .arg(scene.y()));
        return scene;
    };

    // A pointer step waits a while for its target the way a user waits for
    // the window to settle: on a busy machine a panel can still be laying
    // out, or the window still taking its size, when the step comes up.
    const auto wait_for_target = [this, &action, &done](const QString& why, int limit_ms = kSettleMs) {
        // aiming_ is started by the first miss and kept over the retries, so the limit covers the
        // whole wait. With 5000 ms and a retry every 50 ms that is about a hundred attempts. It
        // has to be invalidated on success as well, or the next pointer step would begin with its
        // time partly spent.
        if (!aiming_.isValid()) aiming_.start();
        if (aiming_.elapsed() >= limit_ms) {
            aiming_.invalidate();
            return fail(why);
        }
        // Runs the whole step again, so the target is looked up afresh and may have been created
        // or moved since.
        QTimer::singleShot(50, this, [this, action, done] {
            if (window_.isNull()) return fail(QStringLiteral("the window is gone"));
            run(action, done);
        });
    };

    if (const auto* click = std::get_if<script::Click>(&action)) {
        auto at = aim(click->point);
        if (!at) return wait_for_target(at.error());
        aiming_.invalidate();
        const Qt::MouseButton button = click->button == script::Button::right ? Qt::RightButton : Qt::LeftButton;
        const Qt::KeyboardModifiers modifiers = modifiers_of(click->modifiers);
        // Moves the pointer there before pressing, so hover reacts as it would to a hand.
        QTest::mouseMove(window, *at);
        if (click->count == 2) {
            QTest::mouseDClick(window, button, modifiers, *at);
        } else {
            QTest::mouseClick(window, button, modifiers, *at);
        }
        return done();
    }
    if (const auto* drag = std::get_if<script::Drag>(&action)) {
        auto from = aim(drag->from);
        if (!from) return wait_for_target(from.error());
        // Both ends are found before the button goes down. A missing end therefore never leaves a
        // drag half done, and waiting for the two shares one time limit.
        auto to = aim(drag->to);
        if (!to) return wait_for_target(to.error());
        aiming_.invalidate();
        QTest::mouseMove(window, *from);
        QTest::mousePress(window, Qt::LeftButton, {}, *from);
        // The moves arrive a frame apart, so what follows the pointer (ghosts,
        // auto-scroll, hover) sees them as a hand's drag.
        auto move = std::make_shared<int>(0);
        auto timer = new QTimer(this);
        timer->setInterval(16);
        // The end points and the move count are copied in, since the action may no longer exist
        // when the timer fires. The window is read from window_ at each tick because a drag can
        // cause it to be destroyed.
        QObject::connect(timer, &QTimer::timeout, this,
                         [this, timer, move, from = *from, to = *to, moves = drag->moves, done] {
                             if (window_.isNull()) {
                                 timer->deleteLater();
                                 return fail(QStringLiteral("the window is gone"));
                             }
                             ++*move;
                             // Multiplies before dividing, so rounding does not add up and the
                             // last move lands exactly on the target: from x 10 to 110 in 4 moves
                             // gives 35, 60, 85 and 110.
                             const QPoint at = from + (to - from) * *move / moves;
                             QTest::mouseMove(window_.data(), at);
                             if (*move < moves) return;
                             timer->stop();
                             timer->deleteLater();
                             QTest::mouseRelease(window_.data(), Qt::LeftButton, {}, to);
                             done();
                         });
        timer->start();
        return;
    }
    if (const auto* wheel = std::get_if<script::Wheel>(&action)) {
        auto at = aim(wheel->point);
        if (!at) return wait_for_target(at.error());
        aiming_.invalidate();
        QTest::mouseMove(window, *at);
        QWheelEvent event(QPointF(*at), window->mapToGlobal(QPointF(*at)), QPoint(), QPoint(0, wheel->delta_y),
                          Qt::NoButton, modifiers_of(wheel->modifiers), Qt::NoScrollPhase, false);
        // A Flickable turns wheel steps into speed over the time between
        // them and ignores a step that comes no later than the one before,
        // so each step carries the time it was sent, as the window system's
        // do.
        event.setTimestamp(static_cast<ulong>(clock_.elapsed()) + 1);
        QCoreApplication::sendEvent(window, &event);
        return done();
    }
    if (const auto* key = std::get_if<script::Key>(&action)) {
        const QKeySequence sequence(text_of(key->sequence));
        // A sequence that parses to nothing and one whose first key is unknown are both refused,
        // so a typing mistake in the script does not pass as a key press without effect.
        if (sequence.isEmpty() || sequence[0].key() == Qt::Key_unknown)
            return fail(QStringLiteral("bad key sequence ") + text_of(key->sequence));
        QTest::keySequence(window, sequence);
        return done();
    }
    if (const auto* type = std::get_if<script::Type>(&action)) {
        for (const QChar c : text_of(type->text)) {
            // Characters beyond ASCII have no key code here and are sent as Key_unknown; the text
            // carried by the event is what a text field inserts. For the same reason capitals need
            // no Shift modifier.
            const Qt::Key code =
                c.unicode() < 128 ? QTest::asciiToKey(static_cast<char>(c.unicode())) : Qt::Key_unknown;
            QTest::sendKeyEvent(QTest::Click, window, code, QString(c), Qt::NoModifier);
        }
        return done();
    }
    if (const auto* wait = std::get_if<script::Wait>(&action)) {
        return poll(
            wait->timeout_ms,
            [this, wait = *wait]() -> std::optional<QString> {
                // The target is resolved anew at each check, so it may appear, vanish or be
                // replaced during the wait. A target that can't be found yet counts as unmet and
                // becomes an error only at the timeout.
                auto value = resolve(window_.data(), engine_, wait.target);
                const QString actual = value ? display(*value) : QString();
                if (value && script::compare(actual.toStdString(), wait.op, wait.value)) return std::nullopt;
                return value ? QStringLiteral("still %1 after %2 ms").arg(actual).arg(wait.timeout_ms)
                             : QStringLiteral("%1 (after %2 ms)").arg(value.error()).arg(wait.timeout_ms);
            },
            done);
    }
    if (const auto* wait = std::get_if<script::WaitAsked>(&action)) {
        return poll(
            wait->timeout_ms,
            [dialogs = dialogs_, wait = *wait]() -> std::optional<QString> {
                // Compares with the total since the runner was created, not since this step:
                // waiting for 2 passes at the first check if two questions have already been
                // asked.
                if (dialogs->asked >= wait.count) return std::nullopt;
                return QStringLiteral("%1 of %2 questions asked after %3 ms")
                    .arg(dialogs->asked)
                    .arg(wait.count)
                    .arg(wait.timeout_ms);
            },
            done);
    }
    if (const auto* wait = std::get_if<script::WaitFile>(&action)) {
        return poll(
            wait->timeout_ms,
            [wait = *wait]() -> std::optional<QString> {
                std::error_code ec;
                // The error_code overload does not throw, so a path that can't be examined counts
                // as not there yet and the wait goes on.
                if (std::filesystem::exists(wait.file, ec)) return std::nullopt;
                return QStringLiteral("no file %1 after %2 ms").arg(text_of(wait.file)).arg(wait.timeout_ms);
            },
            done);
    }
    if (const auto* wait = std::get_if<script::WaitPreview>(&action)) {
        const qt::Globals globals = qt::globals_of(*engine_);
        if (globals.preview_store == nullptr || globals.timeline_store == nullptr || globals.editor_store == nullptr)
            return fail(QStringLiteral("the preview's stores are missing"));
        // The stores live as long as the engine, which outlives the script
        // and so this step's timer.
        return poll(
            wait->timeout_ms,
            [globals, timeout_ms = wait->timeout_ms]() -> std::optional<QString> {
                // Stays empty until a frame has been rendered, which lets preview_lag tell that
                // apart from a frame for an older position or revision.
                std::optional<script::PreviewFrame> shown;
                if (const auto rendered = globals.preview_store->frame_rendered_for())
                    shown = script::PreviewFrame{rendered->tick, rendered->history_revision};
                // The playhead and revision are read at each check, so the preview is measured
                // against the state of that moment and not the one at the start of the step.
                const auto behind = script::preview_lag(
                    shown,
                    script::PreviewFrame{globals.timeline_store->playhead(), globals.editor_store->history_revision()});
                if (!behind) return std::nullopt;
                return QStringLiteral("%1 after %2 ms").arg(text_of(*behind)).arg(timeout_ms);
            },
            done);
    }
    if (const auto* shot = std::get_if<script::Shot>(&action)) {
        const QImage image = window->grabWindow();
        if (image.isNull() || !image.save(text_of(shot->file), "PNG"))
            return fail(QStringLiteral("cannot write ") + text_of(shot->file));
        return done();
    }
    if (const auto* save = std::get_if<script::Save>(&action)) {
        auto value = resolve(window, engine_, save->target);
        if (!value) return fail(value.error());
        // Requires exactly a QImage. A value that could merely be converted to one is refused.
        if (value->metaType() != QMetaType::fromType<QImage>())
            return fail(text_of(save->target) + QStringLiteral(" is not a picture"));
        const QImage image = value->value<QImage>();
        if (image.isNull() || !image.save(text_of(save->file), "PNG"))
            return fail(QStringLiteral("cannot write ") + text_of(save->file));
        return done();
    }
    if (const auto* sleep = std::get_if<script::Sleep>(&action)) {
        // The runner is the timer's context, so `done` is dropped if the runner is destroyed
        // during the pause.
        QTimer::singleShot(sleep->duration_ms, this, done);
        return;
    }
    // Does not end the script by itself: steps after it still run. When it is the last one,
    // run_next waits for the program to exit.
    if (std::holds_alternative<script::Quit>(action)) {
        // The user's close request: from the editor it leads back to the
        // launch screen, from there it ends the program.
        window->close();
        return done();
    }
    if (const auto* locate = std::get_if<script::Locate>(&action)) {
        auto at = aim(locate->point);
        if (!at) return wait_for_target(at.error(), locate->timeout_ms);
        aiming_.invalidate();
        // Printed in screen coordinates for use outside the program: with the window's content at
        // 100,50, a target at 20,30 is reported as 120 80. This goes to stdout while progress goes
        // to stderr, so the two can be read apart.
        const QPoint global = window->mapToGlobal(*at);
        std::fprintf(stdout, "script: locate %s %d %d\n", locate->point.target.c_str(), global.x(), global.y());
        // stdout is usually buffered when it is a pipe or a file; without the flush a waiting
        // reader might see the line only much later.
        std::fflush(stdout);
        return done();
    }
    // Nothing to do when its turn comes, since desktop_panels reads this step from the list.
    if (std::holds_alternative<script::DesktopPanels>(action)) return done();
    // Only adds to a queue, so an answer has to come before the step that opens its panel. Several
    // answers for one kind of panel are used in the order written.
    if (const auto* answer = std::get_if<script::Answer>(&action)) {
        switch (answer->panel) {
            case script::Panel::open: dialogs_->opens.push_back(answer->value); break;
            case script::Panel::save: dialogs_->saves.push_back(answer->value); break;
            case script::Panel::ask: dialogs_->asks.push_back(answer->value); break;
        }
        return done();
    }
}

}  // namespace morvane::ui::app
