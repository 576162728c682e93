#include "morvane/ui/qt/row_model.hpp"

#include <QMetaObject>
#include <QMetaProperty>
#include <QSet>
#include <QVariantMap>
#include <utility>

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

    // Rows whose key is gone leave first, in contiguous runs from the end.
    const QSet<QString> wanted(keys.begin(), keys.end());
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

    // Every remaining row is wanted: walk the new order, moving rows that
    // stay, inserting new ones, and updating the values that differ.
    for (int i = 0; i < keys.size(); ++i) {
        if (i >= count() || keys_.at(i) != keys.at(i)) {
            const qsizetype found = keys_.indexOf(keys.at(i), i);
            if (found >= 0) {
                beginMoveRows(QModelIndex(), static_cast<int>(found), static_cast<int>(found), QModelIndex(), i);
                rows_.move(found, i);
                keys_.move(found, i);
                endMoveRows();
            } else {
                beginInsertRows(QModelIndex(), i, i);
                rows_.insert(i, rows.at(i));
                keys_.insert(i, keys.at(i));
                endInsertRows();
                changed = true;
                continue;
            }
            changed = true;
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
