// The id-keyed row model: a later publish changes rows in place, moves,
// inserts and removes, and never resets, so views keep their delegates.

#include <gtest/gtest.h>

#include <QAbstractItemModelTester>
#include <QSignalSpy>
#include <string>
#include <vector>

#include "morvane/ui/qt/row_model.hpp"
#include "morvane/ui/qt/rows.hpp"

namespace morvane::ui::qt {
namespace {

QVariant track(const std::string& id, const std::string& name) {
    return QVariant::fromValue(TrackRow(morvane::ui::Track{.id = id, .name = name}));
}

QStringList names(const RowListModel& model) {
    QStringList out;
    for (int i = 0; i < model.count(); ++i) out.push_back(model.get(i).value<TrackRow>().name());
    return out;
}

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

struct PublishCase {
    const char* name;
    std::vector<std::pair<std::string, std::string>> next;
    QStringList names;
    int changed, inserted, removed, moved;
};

TEST(RowListModel, ASecondPublishUpdatesRowsInPlace) {
    const std::vector<PublishCase> cases{
        {"equal rows", {{"1", "V1"}, {"2", "V2"}, {"3", "A1"}}, {"V1", "V2", "A1"}, 0, 0, 0, 0},
        {"one renamed", {{"1", "V1"}, {"2", "Titles"}, {"3", "A1"}}, {"V1", "Titles", "A1"}, 1, 0, 0, 0},
        {"one added", {{"1", "V1"}, {"4", "V3"}, {"2", "V2"}, {"3", "A1"}}, {"V1", "V3", "V2", "A1"}, 0, 1, 0, 0},
        {"one removed", {{"1", "V1"}, {"3", "A1"}}, {"V1", "A1"}, 0, 0, 1, 0},
        {"two swapped", {{"2", "V2"}, {"1", "V1"}, {"3", "A1"}}, {"V2", "V1", "A1"}, 0, 0, 0, 1},
        {"all replaced", {{"7", "X"}, {"8", "Y"}}, {"X", "Y"}, 0, 2, 3, 0},
        {"emptied", {}, {}, 0, 0, 3, 0},
    };
    for (const PublishCase& c : cases) {
        SCOPED_TRACE(c.name);
        RowListModel model;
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
        EXPECT_EQ(spy.rows.count(), c.changed + c.inserted + c.removed + c.moved > 0 ? 1 : 0);
        // Removals come in contiguous runs, so count removed rows.
        int removed_rows = 0;
        for (const auto& args : spy.removed) removed_rows += args.at(2).toInt() - args.at(1).toInt() + 1;
        EXPECT_EQ(removed_rows, c.removed);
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
    model.publish({track("1", "a"), track("1", "c")});
    EXPECT_EQ(changed.count(), 1);
    EXPECT_EQ(reset.count(), 0);
    EXPECT_EQ(names(model), (QStringList{"a", "c"}));
}

}  // namespace
}  // namespace morvane::ui::qt
