#pragma once

#include <QAbstractListModel>
#include <QVariantList>
#include <QtQml/qqml.h>

// The chip row's chips as a list that keeps each chip's identity across
// changes of the reading: `sync` removes the chips that went, moves the ones
// that stayed and inserts the new ones, so that a view animates exactly
// those. A chip is known by its facet, its value and, for a keyword the
// reading holds twice, which one it is.
class ChipListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the search model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { KeyRole = Qt::UserRole + 1, ChipRole };

    explicit ChipListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    // Makes the list the given chips (maps with "facet" and "value"), in their order.
    Q_INVOKABLE void sync(const QVariantList& chips);
    QStringList keys() const;
    int count() const { return int(entries_.size()); }

signals:
    void countChanged();

private:
    struct Entry {
        QString key;
        QVariantMap chip;
    };
    QList<Entry> entries_;
};
