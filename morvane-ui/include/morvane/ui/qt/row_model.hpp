#pragma once
// A list of rows keyed by id, for every list the interface shows in a view.
// A publish brings the model to the new rows with the fewest changes: rows
// whose key stays are updated in place (dataChanged) or moved, the others
// inserted or removed. The model is never reset, so delegates keep their own
// state across publishes and a long timeline stays smooth.
//
// A row is a record value (a Q_GADGET such as ClipRow) or a JavaScript
// object; its key is its `key` field, by default "id". With an empty key
// field rows are matched by position. Delegates read the row through the
// `row` role (`required property var row`, then `row.name`).

#include <QtQmlIntegration/qqmlintegration.h>
#include <QAbstractListModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVariantList>

#include "morvane/ui/qt/callback.hpp"

namespace morvane::ui::qt {

class RowListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString key READ key WRITE set_key NOTIFY key_changed)
    Q_PROPERTY(QVariantList rows READ rows WRITE publish NOTIFY rows_changed)
    Q_PROPERTY(int count READ count NOTIFY count_changed)

public:
    enum Role { RowRole = Qt::UserRole + 1, KeyRole };

    explicit RowListModel(QObject* parent = nullptr);
    RowListModel(QString key, QObject* parent);

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    QString key() const { return key_; }
    // Changing the key field re-keys the rows already held without
    // touching them; the next publish matches by the new key.
    void set_key(const QString& key);

    int count() const { return static_cast<int>(rows_.size()); }
    QVariantList rows() const { return rows_; }
    // Brings the model to these rows; publishing equal rows signals nothing.
    void publish(const QVariantList& rows);

    template <typename T>
    void publish_records(const QList<T>& records) {
        publish(to_variant_list(records));
    }

    // The row at index, or an invalid value outside the list.
    Q_INVOKABLE QVariant get(int index) const;

signals:
    void key_changed();
    void rows_changed();
    void count_changed();

private:
    QStringList keys_of(const QVariantList& rows) const;

    QString key_ = QStringLiteral("id");
    QVariantList rows_;
    QStringList keys_;
};

}  // namespace morvane::ui::qt
