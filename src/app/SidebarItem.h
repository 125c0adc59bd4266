#pragma once

#include "index/FileFilter.h"
#include "index/FileKind.h"
#include "views/ScreenID.h"
#include "views/ThemeColor.h"

#include <QList>
#include <QMetaType>
#include <QString>

#include <optional>

// A destination the main window can show: a fixed screen, a library listing,
// a file kind or a pinned folder. A plain value, equal by case and payload.
struct SidebarItem {
    Q_GADGET
    Q_PROPERTY(QString id READ id CONSTANT)
    Q_PROPERTY(QString title READ title CONSTANT)
    Q_PROPERTY(QString symbol READ symbol CONSTANT)
    Q_PROPERTY(QColor lightTint READ lightTint CONSTANT)
    Q_PROPERTY(QColor darkTint READ darkTint CONSTANT)
    Q_PROPERTY(bool isLibrary READ isLibrary CONSTANT)
    Q_PROPERTY(ScreenIDs::ScreenID screenID MEMBER itemCase CONSTANT)

public:
    using Case = ScreenID;

    Case itemCase = Case::Home;
    // The payload of `Kind`.
    FileKind kind = FileKind::Other;
    // The payload of `Folder`: the folder's absolute path.
    QString path;

    static SidebarItem of(Case itemCase) { return SidebarItem{itemCase, FileKind::Other, {}}; }
    static SidebarItem home() { return of(Case::Home); }
    static SidebarItem search() { return of(Case::Search); }
    static SidebarItem ask() { return of(Case::Ask); }
    static SidebarItem recents() { return of(Case::Recents); }
    static SidebarItem largeFiles() { return of(Case::LargeFiles); }
    static SidebarItem screenshots() { return of(Case::Screenshots); }
    static SidebarItem sources() { return of(Case::Sources); }
    static SidebarItem duplicates() { return of(Case::Duplicates); }
    static SidebarItem cleanup() { return of(Case::Cleanup); }
    static SidebarItem meetings() { return of(Case::Meetings); }
    static SidebarItem ofKind(FileKind kind) { return SidebarItem{Case::Kind, kind, {}}; }
    static SidebarItem folder(const QString& path) { return SidebarItem{Case::Folder, FileKind::Other, path}; }

    // The text shown for the destination.
    QString title() const;
    // The name of its symbol image.
    QString symbol() const;
    // Its colour in the light and the dark appearance.
    ThemeColor tint() const;
    // The file filter of a library destination (recents, large files,
    // screenshots, a kind, a folder); none for the fixed screens.
    std::optional<FileFilter> filter() const;
    // Whether the detail area shows it in a file browser (else its fixed screen).
    bool isLibrary() const { return filter().has_value(); }

    // A stable text naming the destination: "home", "kind:image", "folder:/a/b".
    QString id() const;
    static std::optional<SidebarItem> fromID(const QString& id);

    QColor lightTint() const { return tint().resolved(false); }
    QColor darkTint() const { return tint().resolved(true); }

    // The title of a folder destination: the folder's display name, or the
    // last component of a path that does not exist.
    static QString folderTitle(const QString& path);

    bool operator==(const SidebarItem& other) const;
};

Q_DECLARE_METATYPE(SidebarItem)

size_t qHash(const SidebarItem& item, size_t seed = 0);
