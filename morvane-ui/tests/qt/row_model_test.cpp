// The id-keyed row model: a later publish changes rows in place, moves,
// inserts and removes, and never resets, so views keep their delegates.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <QVariantMap>
#include <map>
#include <string>
#include <vector>

#include "morvane/ui/qt/row_model.hpp"
#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {
namespace {

// Only the id and the name are set, so all other fields are equal between two such rows and a
// different name is what makes a row count as changed.
QVariant track(const std::string& id, const std::string& name) {
    return QVariant::fromValue(TrackRow(morvane::ui::Track{.id = id, .name = name}));
}

QStringList names(const RowListModel& model) {
    QStringList out;
    for (int i = 0; i < model.count(); ++i) out.push_back(model.get(i).value<TrackRow>().name());
    return out;
}

// The spies count from their construction on, so a Signals made after the first publish holds only
// what the second one sent.
struct Signals {
    explicit Signals(RowListModel& model)
        : reset(&model, &QAbstractItemModel::modelReset),
          changed(&model, &QAbstractItemModel::dataChanged),
          inserted(&model, &QAbstractItemModel::rowsInserted),
          removed(&model, &QAbstractItemModel::rowsRemoved),
          moved(&model, &QAbstractItemModel::rowsMoved),
          rows(&model, &RowListModel::rows_changed) {}
    QSignalSpy reset, changed, inserted, removed, moved, rows;
};

// The changed, inserted and moved fields are numbers of signals, while removed is a number of
// rows, because one removal signal can cover several rows.
struct PublishCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> next;
    QStringList names;
    int changed, inserted, removed, moved;
};

TEST(RowListModel, ASecondPublishUpdatesRowsInPlace) {
    // The moves are the fewest that reach the new order. From 1 2 3, "first to last" takes one
    // move of row 1 instead of two moves of the others, and "reversed" takes two: 3 1 2, then 3 2
    // 1. "all replaced" shares no id with the first publish, so nothing is kept: two inserts and
    // three removed rows.
    const std::vector<PublishCase> cases{
        {"equal rows", {{"1", "V1"}, {"2", "V2"}, {"3", "A1"}}, {"V1", "V2", "A1"}, 0, 0, 0, 0},
        {"one renamed", {{"1", "V1"}, {"2", "Titles"}, {"3", "A1"}}, {"V1", "Titles", "A1"}, 1, 0, 0, 0},
        {"one added", {{"1", "V1"}, {"4", "V3"}, {"2", "V2"}, {"3", "A1"}}, {"V1", "V3", "V2", "A1"}, 0, 1, 0, 0},
        {"one removed", {{"1", "V1"}, {"3", "A1"}}, {"V1", "A1"}, 0, 0, 1, 0},
        {"two swapped", {{"2", "V2"}, {"1", "V1"}, {"3", "A1"}}, {"V2", "V1", "A1"}, 0, 0, 0, 1},
        {"first to last", {{"2", "V2"}, {"3", "A1"}, {"1", "V1"}}, {"V2", "A1", "V1"}, 0, 0, 0, 1},
        {"reversed", {{"3", "A1"}, {"2", "V2"}, {"1", "V1"}}, {"A1", "V2", "V1"}, 0, 0, 0, 2},
        {"moved and renamed", {{"3", "A2"}, {"1", "V1"}, {"2", "V2"}}, {"A2", "V1", "V2"}, 1, 0, 0, 1},
        {"all replaced", {{"7", "X"}, {"8", "Y"}}, {"X", "Y"}, 0, 2, 3, 0},
        {"emptied", {}, {}, 0, 0, 3, 0},
    };
    for (const PublishCase& c : cases) {
        SCOPED_TRACE(c.name);
        RowListModel model;
        // Attached before the first publish, so it follows both. It checks the model's signals
        // against its contents; in Warning mode a broken rule is logged, and the EXPECT lines
        // decide the result.
        QAbstractItemModelTester tester(&model, QAbstractItemModelTester::FailureReportingMode::Warning);
        model.publish({track("1", "V1"), track("2", "V2"), track("3", "A1")});
        Signals spy(model);
        QVariantList next;
        for (const auto& [id, name] : c.next) next.push_back(track(id, name));
        model.publish(next);
        EXPECT_EQ(names(model), c.names);
        EXPECT_EQ(spy.reset.count(), 0);
        EXPECT_EQ(spy.changed.count(), c.changed);
        EXPECT_EQ(spy.inserted.count(), c.inserted);
        EXPECT_EQ(spy.moved.count(), c.moved);
        // rows_changed comes once for a publish that changed anything, however many steps that
        // took, and not at all for equal rows: "moved and renamed" has 1 + 1 steps and still one
        // signal.
        EXPECT_EQ(spy.rows.count(), c.changed + c.inserted + c.removed + c.moved > 0 ? 1 : 0);
        // Removals come in contiguous runs, so count removed rows.
        int removed_rows = 0;
        // The arguments are parent, first and last, with last included: a run from 0 to 2 is 2 - 0
        // + 1 = 3 rows.
        for (const auto& args : spy.removed) removed_rows += args.at(2).toInt() - args.at(1).toInt() + 1;
        EXPECT_EQ(removed_rows, c.removed);
    }
}

// A view of the model as a repeater keeps it: one delegate per row, made on
// insert, dropped on remove, carried along on move, all remade on reset.
// Each delegate has a serial number, so a kept row shows whether its
// delegate survived.
class Follower {
public:
    // Takes the present rows first, then follows the signals. The connections capture this and
    // have no context object, so the model must not publish once the follower is gone; the test
    // below declares the follower after the model, which destroys it first.
    explicit Follower(RowListModel& model) : model_(model) {
        rebuild();
        QObject::connect(&model, &QAbstractItemModel::rowsInserted, [this](const QModelIndex&, int first, int last) {
            // Going upwards keeps begin() + i within the vector, since the places before i are
            // already filled. make(i) can read the row because rowsInserted is sent after the
            // model has taken it in.
            for (int i = first; i <= last; ++i) delegates_.insert(delegates_.begin() + i, make(i));
        });
        QObject::connect(&model, &QAbstractItemModel::rowsRemoved, [this](const QModelIndex&, int first, int last) {
            delegates_.erase(delegates_.begin() + first, delegates_.begin() + last + 1);
        });
        QObject::connect(&model, &QAbstractItemModel::rowsMoved,
                         [this](const QModelIndex&, int first, int last, const QModelIndex&, int to) {
                             std::vector<Delegate> moved(delegates_.begin() + first, delegates_.begin() + last + 1);
                             delegates_.erase(delegates_.begin() + first, delegates_.begin() + last + 1);
                             // Qt gives the target in row numbers from before the move. Once the
                             // block is erased, a target behind it is too high by the block's
                             // length: row 0 moved to the end of six rows arrives as to = 6 and
                             // goes in at 5. A move upwards needs no correction.
                             if (to > last) to -= last - first + 1;
                             delegates_.insert(delegates_.begin() + to, moved.begin(), moved.end());
                             ++moves;
                         });
        QObject::connect(&model, &QAbstractItemModel::dataChanged,
                         [this](const QModelIndex& from, const QModelIndex& to) {
                             // Only the value is read again. The serial number stays, as a changed
                             // row keeps its delegate.
                             for (int i = from.row(); i <= to.row(); ++i) delegates_[i].value = value_at(i);
                         });
        QObject::connect(&model, &QAbstractItemModel::modelReset, [this] { rebuild(); });
    }

    struct Delegate {
        QString key;
        QString value;
        int serial = 0;
    };

    const std::vector<Delegate>& delegates() const { return delegates_; }
    int moves = 0;

private:
    QString value_at(int row) const { return model_.get(row).toMap().value("v").toString(); }
    Delegate make(int row) {
        // The serial number rises on each call and rebuild() does not set it back, so a delegate
        // made again for the same key cannot pass for the old one.
        return {model_.data(model_.index(row), RowListModel::KeyRole).toString(), value_at(row), ++serials_};
    }
    void rebuild() {
        delegates_.clear();
        for (int i = 0; i < model_.count(); ++i) delegates_.push_back(make(i));
    }

    RowListModel& model_;
    std::vector<Delegate> delegates_;
    int serials_ = 0;
};

// Rows from a compact spelling: "a b2 c" is rows a, b and c, b with value 2.
QVariantList spelled(const QString& text) {
    // The first character is the id and the rest is the value, which is empty for a plain "a".
    // Empty parts are skipped, so "" gives no rows instead of one with an empty id.
    QVariantList rows;
    for (const QString& word : text.split(' ', Qt::SkipEmptyParts))
        rows.push_back(QVariantMap{{"id", word.left(1)}, {"v", word.mid(1)}});
    return rows;
}

TEST(RowListModel, AViewFollowsEveryPublishKeepingTheDelegatesOfKeptRows) {
    struct Case {
        const char* before;
        const char* after;
        int moves;
    };
    // The fewest moves are the kept rows less the longest series of them still in their old
    // relative order. For "a x c b f e" the kept rows are a c b f e, with at most three in the old
    // order, such as a c f, hence 5 - 3 = 2. The full reversal has a series of one and moves five.
    const std::vector<Case> cases{
        {"a b c d e f", "a b c d e f", 0},
        {"a b c d e f", "a b c2 d e f", 0},
        {"a b c d e f", "b c d e f a", 1},
        {"a b c d e f", "f a b c d e", 1},
        {"a b c d e f", "a e b c d f", 1},
        {"a b c d e f", "f e d c b a", 5},
        {"a b c d e f", "b a d c f e", 3},
        {"a b c d e f", "a x c b f e", 2},
        {"a b c d e f", "x y z", 0},
        {"a b c d e f", "f2 y a2", 1},
        {"", "a b c", 0},
        {"a b c", "", 0},
        {"a b c d e f g h", "h g a b c d e f", 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.before) + " -> " + c.after);
        RowListModel model;
        model.publish(spelled(QString::fromLatin1(c.before)));
        Follower view(model);
        std::map<QString, int> serials;
        // Serial numbers from before the second publish. A key that publish adds is not found
        // here, so its delegate is not compared.
        for (const auto& d : view.delegates()) serials[d.key] = d.serial;
        QSignalSpy reset(&model, &QAbstractItemModel::modelReset);

        const QVariantList after = spelled(QString::fromLatin1(c.after));
        model.publish(after);

        EXPECT_EQ(reset.count(), 0);
        EXPECT_EQ(view.moves, c.moves);
        ASSERT_EQ(view.delegates().size(), static_cast<std::size_t>(after.size()));
        for (int i = 0; i < after.size(); ++i) {
            const QVariantMap row = after.at(i).toMap();
            const auto& d = view.delegates()[static_cast<std::size_t>(i)];
            EXPECT_EQ(d.key, row.value("id").toString()) << "at " << i;
            EXPECT_EQ(d.value, row.value("v").toString()) << "at " << i;
            EXPECT_EQ(model.get(i), after.at(i));
            // A row that stayed keeps the delegate it had.
            if (const auto kept = serials.find(d.key); kept != serials.end()) {
                EXPECT_EQ(d.serial, kept->second) << d.key.toStdString();
            }
        }
    }
}

TEST(RowListModel, DataChangedNamesOnlyTheChangedRow) {
    RowListModel model;
    model.publish({track("1", "V1"), track("2", "V2"), track("3", "A1")});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    model.publish({track("1", "V1"), track("2", "V2"), track("3", "Music")});
    ASSERT_EQ(changed.count(), 1);
    EXPECT_EQ(changed.at(0).at(0).toModelIndex().row(), 2);
    EXPECT_EQ(model.data(model.index(2), RowListModel::RowRole).value<TrackRow>().name(), QStringLiteral("Music"));
    EXPECT_EQ(model.data(model.index(2), RowListModel::KeyRole).toString(), QStringLiteral("3"));
}

TEST(RowListModel, RowsWithoutKeyFieldMatchByPosition) {
    // Transcript rows have no id: a streamed answer grows its last row.
    RowListModel model(QString(), nullptr);
    QVariantMap first{{"kind", "user"}, {"text", "hi"}};
    QVariantMap answer{{"kind", "assistant"}, {"text", "He"}};
    model.publish({first, answer});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    answer["text"] = "Hello";
    // Row 0 is equal, row 1 differs in its text and row 2 has no counterpart, which makes one
    // change and one insert. The first list held its own copy of answer, so editing the map did
    // not touch the published row.
    model.publish({first, answer, QVariantMap{{"kind", "status"}, {"text", "done"}}});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(inserted.count(), 1);
    EXPECT_EQ(model.get(1).toMap().value("text").toString(), QStringLiteral("Hello"));
}

TEST(RowListModel, DuplicateKeysStillMatchOneToOne) {
    RowListModel model;
    model.publish({track("1", "a"), track("1", "b")});
    QSignalSpy changed(&model, &QAbstractItemModel::dataChanged);
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    // Each old row is taken by one new row: a pairs with a, and b with c, which leaves a single
    // change.
    model.publish({track("1", "a"), track("1", "c")});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(names(model), (QStringList{"a", "c"}));
}

}  // namespace
}  // namespace morvane::ui::qt
