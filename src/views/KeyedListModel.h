#pragma once

#include <QAbstractListModel>
#include <QByteArray>
#include <QHash>
#include <QList>
#include <QVariant>
#include <QVariantMap>
#include <QtQml/qqmlregistration.h>

// A list of rows for QML, each a map from role name to value, one role
// naming the row. Giving it new rows changes only what changed: rows whose
// key went are removed, new keys inserted in place and rows whose values
// differ updated, so delegates, their state and the scroll position stay.
class KeyedListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the screens' models")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    KeyedListModel(const QList<QByteArray>& roles, QByteArray key, QObject* parent = nullptr);

    void setRows(const QList<QVariantMap>& rows);
    const QList<QVariantMap>& rows() const { return rows_; }
    int count() const { return int(rows_.size()); }
    // The row whose key is `key`, or -1.
    Q_INVOKABLE int indexOfKey(const QVariant& key) const;
    Q_INVOKABLE QVariantMap get(int row) const { return row >= 0 && row < rows_.size() ? rows_.at(row) : QVariantMap(); }

    int rowCount(const QModelIndex& parent = {}) const override { return parent.isValid() ? 0 : count(); }
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override { return roleNames_; }

signals:
    void countChanged();

private:
    QVariant keyOf(const QVariantMap& row) const { return row.value(key_); }
    QList<int> changedRoles(const QVariantMap& before, const QVariantMap& after) const;

    QHash<int, QByteArray> roleNames_;
    QHash<int, QString> roleKeys_;
    QString key_;
    QList<QVariantMap> rows_;
};
