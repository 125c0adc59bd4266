#pragma once

#include "index/QueryTypes.h"

#include <QAbstractListModel>
#include <QList>
#include <QSet>
#include <QVariant>
#include <QtQml/qqml.h>

// One list of search hits the Search screen shows, a row per hit: all the
// results, Claude's best matches or the results Claude left unranked. A new
// list keeps the rows of the hits it shares with the old one, so the rows
// that stay are neither remade nor lose their place: only the hits that came
// or went, moved or changed are told. A list sharing no hit with the old one
// (a new search) replaces it whole. A hit is known by its file id and, for a
// file Claude named twice, which one it is.
class SearchResultListModel : public QAbstractListModel {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Made by the search model")
    Q_PROPERTY(int count READ count NOTIFY countChanged)

public:
    enum Role { HitRole = Qt::UserRole + 1, FileRole, FileIDRole };

    explicit SearchResultListModel(QObject* parent = nullptr);

    int rowCount(const QModelIndex& parent = {}) const override;
    QVariant data(const QModelIndex& index, int role) const override;
    QHash<int, QByteArray> roleNames() const override;

    int count() const { return int(hits_.size()); }
    const QList<FileHit>& hits() const { return hits_; }
    void setHits(const QList<FileHit>& hits);

    // The listed files as FileItems, in order: the list a menu or Quick Look pages through.
    Q_INVOKABLE QVariantList files() const;

signals:
    void countChanged();
    // A row is shown whose hit waits for its snippet (FileHit::snippetSource);
    // told once for each, from inside the read: whoever listens takes it
    // queued, so that a list being drawn is not changed under it.
    void snippetWanted(qint64 fileID);

private:
    // Tells the change row by row; false when the lists share no hit.
    bool syncRows(const QList<FileHit>& hits);

    QList<FileHit> hits_;
    // The hits whose snippets were asked for, by file id and match.
    mutable QSet<QString> askedSnippets_;
};
