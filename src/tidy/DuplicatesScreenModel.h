#pragma once

#include "DuplicateGroup.h"
#include "DuplicatesModel.h"
#include "views/KeyedListModel.h"
#include "TidyHost.h"

#include <QDateTime>
#include <QHash>
#include <QObject>
#include <QString>
#include <QTimer>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <cstdint>
#include <functional>
#include <optional>

// What the Duplicates screen shows of the duplicates model: the header's
// texts, the two modes with their counts, one row per group of the shown
// mode with its tiles, and the trash bar. Every choice goes straight to the
// model; the screen keeps nothing but whether its confirmation is open.
// Main thread; the root model keeps one.
class DuplicatesScreenModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("Tidy.duplicatesScreen")
    Q_PROPERTY(DuplicatesModel* model READ model CONSTANT)
    // One row per group of the shown mode: groupID, kind, title, reclaimableText,
    // skipped, keeperID and files (tiles: fileID, file, name, folder, date,
    // names, help, badge, ticked, tickable; the date as of the last tick of
    // the screen's clock).
    Q_PROPERTY(KeyedListModel* groups READ groups CONSTANT)
    Q_PROPERTY(bool scanning READ scanning NOTIFY phaseChanged)
    Q_PROPERTY(bool hasScanned READ hasScanned NOTIFY scannedChanged)
    Q_PROPERTY(QString subtitle READ subtitle NOTIFY subtitleChanged)
    Q_PROPERTY(QString scanTitle READ scanTitle NOTIFY scannedChanged)
    Q_PROPERTY(QStringList modeLabels READ modeLabels NOTIFY modeLabelsChanged)
    Q_PROPERTY(int modeIndex READ modeIndex WRITE setModeIndex NOTIFY modeChanged)
    Q_PROPERTY(QString selectedText READ selectedText NOTIFY selectionChanged)
    Q_PROPERTY(QString freesText READ freesText NOTIFY selectionChanged)
    Q_PROPERTY(bool canTrash READ canTrash NOTIFY selectionChanged)
    Q_PROPERTY(QString confirmTitle READ confirmTitle NOTIFY selectionChanged)

public:
    DuplicatesScreenModel(const TidyHost& host, QObject* parent = nullptr);

    // MARK: Texts
    // "Identical files and similar photos" before a scan ended, then what the
    // screen offers to free, each kind named: "<size> in copies · <size> in
    // similar photos · scanned <when>", a kind with nothing left unsaid (the
    // copies' "0 bytes" when neither has any).
    static QString subtitle(const std::optional<QDateTime>& lastScan, int64_t copies, int64_t similar,
                            const QDateTime& now = QDateTime::currentDateTimeUtc());
    static QString scanTitle(bool scanned);
    // "Identical files (3)".
    static QString modeLabel(DuplicatesModel::Mode mode, int64_t groups);
    // "1 file selected", "2 files selected".
    static QString selectedText(int64_t files);
    static QString freesText(int64_t bytes);
    // "Move 1 file to the Trash?".
    static QString confirmTitle(int64_t files);
    // "3 identical copies", "2 similar photos".
    static QString groupTitle(DuplicateGroup::Kind kind, int64_t files);
    static QString reclaimableText(int64_t bytes);
    // The date under a tile: the one every list of files shows, the later of
    // its modification and addition (FileRecord::recencyDate).
    static QString tileDate(const FileRecord& file, const QDateTime& now = QDateTime::currentDateTime());
    // The line under a tile whose file has other names (hard links):
    // "Also named “b.bin”", "Also named “b.bin” and 2 more", "Has 1 more
    // name outside the library", "Also named “b.bin”; 1 more outside the
    // library"; empty when it has none.
    static QString namesText(const DuplicateGroup::Names& names);
    // The hover help of a tile: the click's effect, then every other name of
    // its file in full and what a name outside the library means; of a
    // member that only looks alike, why it stays and how to move it all
    // the same.
    static QString tileHelp(const DuplicateGroup::Names& names, const QString& home, bool onlyAlike = false);
    // The badge of a tile: "Keep", "Trash", or "Looks alike" on a member
    // that stays although it is no keeper (it only looks alike).
    static QString badgeText(bool keeper, bool ticked);
    // The count at an end of a row of tiles of the tiles out of view there: "3 more".
    static QString hiddenTiles(int64_t count);
    // The toast when `left` files stayed because they were no longer copies,
    // after `toast`, the root model's own when `moved` files went.
    static QString leftInPlaceToast(int64_t moved, int64_t left, const QString& toast);

    // What "now" is for the relative dates shown (tests fix it); setting it
    // redraws them.
    using Clock = std::function<QDateTime()>;
    void setClock(Clock clock);

    // MARK: State
    DuplicatesModel* model() const { return &host_.duplicates; }
    KeyedListModel* groups() { return &groups_; }
    bool scanning() const;
    bool hasScanned() const { return host_.duplicates.lastScan().has_value(); }
    QString subtitle() const;
    QString scanTitle() const { return scanTitle(hasScanned()); }
    QStringList modeLabels() const;
    int modeIndex() const { return int(DuplicatesModel::allModes().indexOf(host_.duplicates.mode())); }
    void setModeIndex(int index);
    QString selectedText() const { return selectedText(host_.duplicates.filesToTrash().size()); }
    QString freesText() const { return freesText(host_.duplicates.selectedBytes()); }
    bool canTrash() const { return !host_.duplicates.trashing() && !host_.duplicates.filesToTrash().isEmpty(); }
    QString confirmTitle() const { return confirmTitle(host_.duplicates.filesToTrash().size()); }

    Q_INVOKABLE void scan() { host_.duplicates.scan(); }
    Q_INVOKABLE void setKeeper(const QString& groupID, double fileID);
    Q_INVOKABLE void setSkipped(const QString& groupID, bool skipped);
    // Ticks for the Trash, or unticks, a member that is no confirmed copy
    // of the one kept.
    Q_INVOKABLE void setTicked(const QString& groupID, double fileID, bool ticked);
    // The confirmed action: the files marked Trash, checked once more, to the
    // Trash; then they leave the groups.
    Q_INVOKABLE void moveSelectionToTrash();
    // Quick Look on a tile's file, paging through its group.
    Q_INVOKABLE void preview(const QString& groupID, double fileID);
    // A group's files (FileItem values), for a context menu.
    Q_INVOKABLE QVariantList groupFiles(const QString& groupID) const;
    Q_INVOKABLE QString hiddenTilesText(int count) const { return hiddenTiles(count); }

signals:
    void phaseChanged();
    void scannedChanged();
    void subtitleChanged();
    void modeLabelsChanged();
    void modeChanged();
    void selectionChanged();

private:
    const DuplicateGroup* group(const QString& id) const;
    QVariantList tiles(const DuplicateGroup& group, const QDateTime& now) const;
    void rebuildGroups();
    void trashFinished(int moved, int leftInPlace);

    TidyHost host_;
    KeyedListModel groups_;
    QString home_;
    // The relative times of the subtitle and the tiles move on while the
    // screen is shown; a tile's date turns from "Today" to "Yesterday" at
    // midnight.
    QTimer clock_;
    Clock now_ = [] { return QDateTime::currentDateTime(); };
    // The local day the tiles' dates were written for.
    QDate tilesDay_;
};
