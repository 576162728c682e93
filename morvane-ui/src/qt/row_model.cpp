#include "morvane/ui/qt/row_model.hpp"

#include <QMetaObject>
#include <QMetaProperty>
#include <QVariantMap>
#include <algorithm>
#include <utility>
#include <vector>

namespace morvane::ui::qt {
namespace {

// The key field of a record value or a JavaScript object, as text.
QString field_text(const QVariant& row, const QString& field) {
    if (row.metaType().id() == QMetaType::QVariantMap) return row.toMap().value(field).toString();
    const QMetaObject* meta = row.metaType().metaObject();
    if (meta == nullptr) return {};
    const int property = meta->indexOfProperty(field.toUtf8().constData());
    if (property < 0) return {};
    return meta->property(property).readOnGadget(row.constData()).toString();
}

// The kept rows that move: all but a longest run of them already in their
// new order, so a row dragged past many others moves alone instead of every
// row it passed. `order` holds each kept row's new index, in current order.
std::vector<bool> rows_to_move(const std::vector<int>& order) {
    // Patience sorting: tails[k] is the smallest end of a rising run of
    // length k + 1, back[i] the row before i in the longest run ending at i.
    std::vector<int> tails;
    std::vector<int> back(order.size(), -1);
    for (int i = 0; i < static_cast<int>(order.size()); ++i) {
        const auto at = std::lower_bound(tails.begin(), tails.end(), i,
                                         [&](int row, int value) { return order[row] < order[value]; });
        if (at != tails.begin()) back[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(i);
        else
            *at = i;
    }
    std::vector<bool> moves(order.size(), true);
    for (int i = tails.empty() ? -1 : tails.back(); i >= 0; i = back[i]) moves[i] = false;
    return moves;
}

}  // namespace

RowListModel::RowListModel(QObject* parent) : QAbstractListModel(parent) {}

RowListModel::RowListModel(QString key, QObject* parent) : QAbstractListModel(parent), key_(std::move(key)) {}

int RowListModel::rowCount(const QModelIndex& parent) const { return parent.isValid() ? 0 : count(); }

QVariant RowListModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= count()) return {};
    if (role == RowRole) return rows_.at(index.row());
    if (role == KeyRole) return keys_.at(index.row());
    return {};
}

QHash<int, QByteArray> RowListModel::roleNames() const { return {{RowRole, "row"}, {KeyRole, "key"}}; }

QVariant RowListModel::get(int index) const {
    if (index < 0 || index >= count()) return {};
    return rows_.at(index);
}

void RowListModel::set_key(const QString& key) {
    if (!assign(key_, key)) return;
    keys_ = keys_of(rows_);
    emit key_changed();
}

// Keys are made unique by their occurrence, so rows sharing a key (or
// lacking one) still match one to one in order.
QStringList RowListModel::keys_of(const QVariantList& rows) const {
    QStringList keys;
    keys.reserve(rows.size());
    QHash<QString, int> seen;
    for (qsizetype i = 0; i < rows.size(); ++i) {
        QString key = key_.isEmpty() ? QString() : field_text(rows.at(i), key_);
        const int occurrence = seen[key]++;
        if (occurrence > 0 || key_.isEmpty()) key += QChar(0x1f) + QString::number(occurrence);
        keys.push_back(std::move(key));
    }
    return keys;
}

void RowListModel::publish(const QVariantList& rows) {
    const QStringList keys = keys_of(rows);
    const int old_count = count();
    bool changed = false;

    QHash<QString, int> wanted;
    wanted.reserve(keys.size());
    for (int i = 0; i < keys.size(); ++i) wanted.insert(keys.at(i), i);

    // Rows whose key is gone leave first, in contiguous runs from the end.
    for (int last = count() - 1; last >= 0;) {
        if (wanted.contains(keys_.at(last))) {
            --last;
            continue;
        }
        int first = last;
        while (first > 0 && !wanted.contains(keys_.at(first - 1))) --first;
        beginRemoveRows(QModelIndex(), first, last);
        rows_.remove(first, last - first + 1);
        keys_.remove(first, last - first + 1);
        endRemoveRows();
        changed = true;
        last = first - 1;
    }

    // Every remaining row is wanted. The ones out of order move, in their
    // new order, each right after the kept row that comes before it there;
    // the rows before it in the new order are already in place by then.
    std::vector<int> order(static_cast<std::size_t>(count()));
    for (int i = 0; i < count(); ++i) order[static_cast<std::size_t>(i)] = wanted.value(keys_.at(i));
    const std::vector<bool> moves = rows_to_move(order);
    QStringList movers;
    for (std::size_t i = 0; i < moves.size(); ++i)
        if (moves[i]) movers.push_back(keys_.at(static_cast<int>(i)));
    std::sort(movers.begin(), movers.end(),
              [&](const QString& a, const QString& b) { return wanted.value(a) < wanted.value(b); });
    for (const QString& key : movers) {
        const int from = static_cast<int>(keys_.indexOf(key));
        // The nearest kept row before it in the new order, if any.
        int after = -1;
        for (int k = wanted.value(key) - 1; k >= 0 && after < 0; --k)
            after = static_cast<int>(keys_.indexOf(keys.at(k)));
        const int to = after < from ? after + 1 : after;
        if (to == from) continue;
        // Qt names the destination as the row the moved one goes before,
        // counted before the move.
        beginMoveRows(QModelIndex(), from, from, QModelIndex(), to > from ? to + 1 : to);
        rows_.move(from, to);
        keys_.move(from, to);
        endMoveRows();
        changed = true;
    }

    // The kept rows are in order now: insert the new ones between them and
    // update the values that differ.
    for (int i = 0; i < keys.size(); ++i) {
        if (i >= count() || keys_.at(i) != keys.at(i)) {
            beginInsertRows(QModelIndex(), i, i);
            rows_.insert(i, rows.at(i));
            keys_.insert(i, keys.at(i));
            endInsertRows();
            changed = true;
            continue;
        }
        if (rows_.at(i) != rows.at(i)) {
            rows_[i] = rows.at(i);
            const QModelIndex at = index(i);
            emit dataChanged(at, at, {RowRole});
            changed = true;
        }
    }

    if (changed) emit rows_changed();
    if (count() != old_count) emit count_changed();
}

}  // namespace morvane::ui::qt
