#pragma once

#include "FileActions.h"
#include "index/FileRecord.h"

#include <QList>
#include <QObject>
#include <QString>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

#include <optional>

// The one context menu of indexed files, the same on every screen: Quick
// Look, Open, Show in Files, Copy, Copy Path, Copy Text, Pin Folder and Move
// to Trash. Its entries follow from the files it is made for; choosing one
// runs it through the root model's file actions, except Open, which the menu
// does itself. FileContextMenu.qml draws it. Main thread.
class FileContextMenu : public QObject {
    Q_OBJECT
    QML_NAMED_ELEMENT(FileContextMenuModel)
    QML_UNCREATABLE("Made by Views.contextMenu")
    // Each entry a map of its kind (an item or a divider), action, title,
    // symbol name and whether it is destructive.
    Q_PROPERTY(QVariantList entries READ entryMaps CONSTANT)
    Q_PROPERTY(bool isEmpty READ isEmpty CONSTANT)

public:
    enum class Action { QuickLook, Open, ShowInFiles, Copy, CopyPath, CopyText, PinFolder, MoveToTrash };

    struct Entry {
        Action action = Action::QuickLook;
        QString title;
        QString symbol;
        // A divider stands before this entry.
        bool dividerBefore = false;
        bool destructive = false;
        bool operator==(const Entry& other) const = default;
    };

    FileContextMenu(FileActions& actions, QList<FileRecord> files, QList<FileRecord> context,
                    QObject* parent = nullptr);

    // The entries for `files`, top to bottom; none at all for no files.
    // "Copy Text" only for exactly one file that has a text excerpt.
    static QList<Entry> entries(const QList<FileRecord>& files);
    // The folder "Pin Folder" pins: the first file's path without its last component.
    static QString folderToPin(const FileRecord& file);

    const QList<FileRecord>& files() const { return files_; }
    const QList<FileRecord>& context() const { return context_; }
    bool isEmpty() const { return files_.isEmpty(); }
    QVariantList entryMaps() const;

    // Runs an entry's action. An action the menu does not offer for its
    // files (Copy Text for two files, anything for none) does nothing.
    void trigger(Action action);
    Q_INVOKABLE void trigger(const QString& actionName);

private:
    FileActions& actions_;
    QList<FileRecord> files_;
    QList<FileRecord> context_;
};

namespace FileMenuActions {
// "quickLook", "open", "showInFiles", "copy", "copyPath", "copyText", "pinFolder", "moveToTrash".
QString toString(FileContextMenu::Action action);
std::optional<FileContextMenu::Action> fromString(const QString& name);
} // namespace FileMenuActions
