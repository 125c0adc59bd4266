#pragma once

#include "InspectorModel.h"
#include "LibraryBrowserModel.h"
#include "SourceFilesModel.h"
#include "index/FileFilter.h"
#include "index/FileRecord.h"

#include <QObject>
#include <QString>
#include <QVariant>
#include <QtQml/qqml.h>

#include <functional>
#include <optional>

class AppSettings;
class FileActions;
class IndexStore;
class IndexingStatus;
class LibraryModel;
class QJSEngine;
class QQmlEngine;

// What the library screens (the QML module Ondrel.Library) read from the
// application, as the singleton `Library`: the browser of a destination,
// the inspector, the download sources and their files, the layout
// preferences and the interface state they share with the rest of the
// window. The root model makes it and keeps it; it owns no store.
class LibraryScreens : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(Library)
    QML_SINGLETON
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(double thumbnailSize READ thumbnailSize WRITE setThumbnailSize NOTIFY thumbnailSizeChanged)
    Q_PROPERTY(bool scanning READ scanning NOTIFY scanningChanged)
    Q_PROPERTY(double revision READ revisionNumber NOTIFY revisionChanged)
    Q_PROPERTY(bool showInspector READ showInspector WRITE setShowInspector NOTIFY showInspectorChanged)
    Q_PROPERTY(
        QString selectedSource READ selectedSource WRITE setSelectedSource NOTIFY selectedSourceChanged)
    Q_PROPERTY(InspectorModel* inspector READ inspector CONSTANT)
    Q_PROPERTY(SourceFilesModel* sourceFiles READ sourceFiles CONSTANT)
    Q_PROPERTY(QVariantList sourceTiles READ sourceTiles NOTIFY sourcesChanged)

public:
    // The parts of the root model the screens reach.
    struct Host {
        IndexStore& store;
        IndexingStatus& indexing;
        AppSettings& settings;
        LibraryModel& library;
        FileActions& actions;
        // The file filter of a sidebar destination's id (none for other screens).
        std::function<std::optional<FileFilter>(const QString& itemID)> filterOf;
        std::function<bool()> showInspector;
        std::function<void(bool)> setShowInspector;
        std::function<std::optional<QString>()> selectedSource;
        std::function<void(const std::optional<QString>&)> setSelectedSource;
        std::function<void(const FileRecord&)> inspect;
    };

    explicit LibraryScreens(Host host, QObject* parent = nullptr);
    ~LibraryScreens() override;

    static LibraryScreens* create(QQmlEngine* engine, QJSEngine*);

    QString viewMode() const;
    void setViewMode(const QString& mode);
    double thumbnailSize() const;
    void setThumbnailSize(double size);
    bool scanning() const;
    qint64 revision() const;
    double revisionNumber() const { return double(revision()); }
    bool showInspector() const { return host_.showInspector(); }
    void setShowInspector(bool value) { host_.setShowInspector(value); }
    QString selectedSource() const { return host_.selectedSource().value_or(QString()); }
    void setSelectedSource(const QString& id);
    InspectorModel* inspector() { return &inspector_; }
    SourceFilesModel* sourceFiles() { return &sourceFiles_; }
    // One entry per download source, most files first: its id, title and count line.
    QVariantList sourceTiles() const;

    // A new browser of the destination `itemID`, owned by QML, following
    // the index and showing its selection in the inspector.
    Q_INVOKABLE LibraryBrowserModel* browser(const QString& itemID);
    // Lists the chosen source's files again (on a change of source or revision).
    Q_INVOKABLE void loadSourceFiles();
    // A click on a row of the source's files: highlights it and inspects it.
    Q_INVOKABLE void selectSourceFile(int row);
    // Up and Down on the source's files: the row `step` rows on from the
    // highlighted one (the first going down, the last going up, when none
    // listed is highlighted), highlighted and inspected; its row, or -1
    // when the list is empty. The ends hold.
    Q_INVOKABLE int stepSourceFile(int step);
    // Space on the source's files: Quick Look on the highlighted one, paging
    // through the list; false, leaving the key to others, when none is.
    Q_INVOKABLE bool previewSourceFile();
    // The highlighted one of the source's files, as the views take a file
    // (Return opens it, as a double click does); null when none is.
    Q_INVOKABLE QVariant highlightedSourceFile() const;
    Q_INVOKABLE QString sourceTitle(const QString& id) const { return InspectorModel::titleOfSource(id); }
    Q_INVOKABLE QString countLine(double count, double bytes) const
    {
        return SourceFilesModel::countLine(int64_t(count), int64_t(bytes));
    }
    // Quick Look on the inspected file alone; the inspected file's text to the clipboard.
    Q_INVOKABLE void previewInspected();
    Q_INVOKABLE void copyInspectedText();
    Q_INVOKABLE void revealInspected();

    // The root model tells of changes in the state it holds.
    void notifyShowInspector() { emit showInspectorChanged(); }
    void notifySelectedSource() { emit selectedSourceChanged(); }

signals:
    void viewModeChanged();
    void thumbnailSizeChanged();
    void scanningChanged();
    void revisionChanged();
    void showInspectorChanged();
    void selectedSourceChanged();
    void sourcesChanged();
    // Quick Look paged from one file to another: the browsers move their selection along.
    void previewPaged(const QString& fromPath, const QString& toPath);

private:
    Host host_;
    InspectorModel inspector_;
    SourceFilesModel sourceFiles_;
};
