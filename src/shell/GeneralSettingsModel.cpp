#include "GeneralSettingsModel.h"

#include "platform/SetIfChanged.h"
#include "settings/IndexedFolders.h"

#include "views/Formatters.h"

#include <QDir>

#include <algorithm>

GeneralSettingsModel::GeneralSettingsModel(QObject* parent) : QObject(parent)
{
    connect(&chooser_, &FolderChooser::chosen, this, &GeneralSettingsModel::addFolders);
    connect(&chooser_, &FolderChooser::busyChanged, this, &GeneralSettingsModel::choosingChanged);
}

void GeneralSettingsModel::setApp(AppModel* app)
{
    if (app_ == app)
        return;
    if (app_)
        disconnect(&app_->library(), nullptr, this, nullptr);
    app_ = app;
    if (app_) {
        connect(&app_->library(), &LibraryModel::totalCountChanged, this,
                &GeneralSettingsModel::libraryTextChanged);
        connect(&app_->library(), &LibraryModel::totalBytesChanged, this,
                &GeneralSettingsModel::libraryTextChanged);
    }
    emit appChanged();
    emit libraryTextChanged();
}

void GeneralSettingsModel::setSelection(const QString& path)
{
    setIfChanged(this, selection_, path, &GeneralSettingsModel::selectionChanged);
}

QString GeneralSettingsModel::libraryText(qint64 count, qint64 bytes)
{
    return Formatters::counted(count, QStringLiteral("item"), QStringLiteral("items")) + QStringLiteral(" \u00b7 ") +
           Formatters::fileSize(bytes);
}

QString GeneralSettingsModel::libraryText() const
{
    if (!app_)
        return libraryText(0, 0);
    return libraryText(app_->library().totalCount(), app_->library().totalBytes());
}

bool GeneralSettingsModel::foldersGivenAtLaunch() const
{
    return app_ && app_->settings().launchIndexRoots().has_value();
}

QStringList GeneralSettingsModel::launchFolders() const
{
    QStringList folders;
    if (app_)
        for (const QString& folder : app_->settings().launchIndexRoots().value_or(QStringList()))
            folders.append(displayPath(folder));
    return folders;
}

QString GeneralSettingsModel::displayPath(const QString& path, const QString& home)
{
    const QString base = QDir::cleanPath(home.isEmpty() ? QDir::homePath() : home);
    if (base == QLatin1String("/"))
        return path;
    if (path == base)
        return QStringLiteral("~");
    if (path.startsWith(base + QLatin1Char('/')))
        return QLatin1Char('~') + path.mid(base.size());
    return path;
}

void GeneralSettingsModel::addFolder(QWindow* window)
{
    chooser_.choose(window);
}

void GeneralSettingsModel::addFolders(const QStringList& folders)
{
    if (!app_)
        return;
    AppSettings& settings = app_->settings();
    if (!IndexedFolders::added(settings.indexedFolders(), folders).isEmpty())
        settings.setIndexedFolders(IndexedFolders::adding(settings.indexedFolders(), folders));
    app_->startIndexing();
}

void GeneralSettingsModel::removeSelectedFolder()
{
    if (!app_ || selection_.isEmpty())
        return;
    const QString path = selection_;
    QStringList folders = app_->settings().indexedFolders();
    folders.removeAll(path);
    app_->settings().setIndexedFolders(folders);
    app_->removeRoot(path);
}

int GeneralSettingsModel::moveSelection(int by)
{
    if (!app_ || app_->settings().indexedFolders().isEmpty())
        return -1;
    const QStringList& folders = app_->settings().indexedFolders();
    const qsizetype at = folders.indexOf(selection_);
    const qsizetype next = at < 0 ? 0 : std::clamp<qsizetype>(at + by, 0, folders.size() - 1);
    setSelection(folders.at(next));
    return int(next);
}

void GeneralSettingsModel::rescan()
{
    if (app_)
        app_->startIndexing();
}
