#pragma once

#include "app/AppModel.h"
#include "app/FolderChooser.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <QWindow>

// The state and actions of the settings window's General tab: the folders
// to index with their selection, the index and library status lines, and
// adding, removing and rescanning folders. Every change goes straight into
// the preferences. One per tab view, over the root model it is given.
// Main thread.
class GeneralSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString selection READ selection WRITE setSelection NOTIFY selectionChanged)
    Q_PROPERTY(QString libraryText READ libraryText NOTIFY libraryTextChanged)
    Q_PROPERTY(bool choosing READ choosing NOTIFY choosingChanged)
    // Whether the folders indexed were given at launch ("OndrelIndexRoots"),
    // in place of the saved list, and which (as `displayPath` shows them).
    Q_PROPERTY(bool foldersGivenAtLaunch READ foldersGivenAtLaunch NOTIFY appChanged)
    Q_PROPERTY(QStringList launchFolders READ launchFolders NOTIFY appChanged)

public:
    explicit GeneralSettingsModel(QObject* parent = nullptr);

    AppModel* app() const { return app_; }
    void setApp(AppModel* app);
    // The path selected in the folder list; empty for none.
    const QString& selection() const { return selection_; }
    void setSelection(const QString& path);
    // "<count> items · <size>" of the library ("1 item · 86 bytes").
    QString libraryText() const;
    static QString libraryText(qint64 count, qint64 bytes);
    bool foldersGivenAtLaunch() const;
    QStringList launchFolders() const;
    // Whether the folder chooser is open.
    bool choosing() const { return chooser_.busy(); }

    // A path as the list shows it: the home folder (and what is inside it) as "~".
    Q_INVOKABLE static QString displayPath(const QString& path, const QString& home = QString());

    // "Add Folder…": opens the folder chooser over `window`; confirmed
    // folders go to `addFolders`, a cancel changes nothing.
    Q_INVOKABLE void addFolder(QWindow* window = nullptr);
    // Appends the chosen folders not listed yet (each once, none inside a
    // listed one) to the indexed folders, then starts indexing again, also
    // when nothing was new.
    Q_INVOKABLE void addFolders(const QStringList& folders);
    // "Remove": takes the selected path out of the indexed folders and its
    // files out of the library (a failure there is dropped), then tells the
    // listings to reload. The indexer keeps its roots until its next start.
    Q_INVOKABLE void removeSelectedFolder();
    // Moves the selection `by` rows up (negative) or down, staying in the
    // list; with none it selects the first. Returns the selected row (-1 for none).
    Q_INVOKABLE int moveSelection(int by);
    // "Rescan Now".
    Q_INVOKABLE void rescan();

    FolderChooser& chooser() { return chooser_; }

signals:
    void appChanged();
    void selectionChanged();
    void libraryTextChanged();
    void choosingChanged();

private:
    QPointer<AppModel> app_;
    QString selection_;
    FolderChooser chooser_;
};
