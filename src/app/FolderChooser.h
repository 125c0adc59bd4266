#pragma once

#include "platform/BackgroundTask.h"

#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

#include <QWindow>
#include <QtQml/qqmlregistration.h>

// Lets the user pick several folders at once, for the folder lists of the
// settings window and of onboarding (IndexedFolders decides what is added).
// The desktop portal's file chooser is asked first (directories only, several
// at a time); where the session has no portal, or the portal cannot open its
// chooser, a non-native Qt file dialog with multi-selection stands in (it
// needs a QApplication). The pick is asynchronous: `choose` returns at once
// and ends in exactly one of `chosen` or `cancelled`; a second `choose` while
// one is open is ignored.
// Main thread.
class FolderChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit FolderChooser(QObject* parent = nullptr);
    ~FolderChooser() override;

    // Opens the chooser over `parent` (may be null) with the window title `title`.
    Q_INVOKABLE void choose(QWindow* parent = nullptr,
                            const QString& title = QStringLiteral("Add Folders to Index"));
    bool busy() const { return busy_; }

    // The local path of one of the portal's "file://" addresses; "" for another kind.
    static QString pathOfURI(const QString& uri);

    // The portal's D-Bus name; tests serve a fake chooser under it on a private bus.
    static inline const QString portalService = QStringLiteral("org.freedesktop.portal.Desktop");

signals:
    // The user confirmed: the chosen folders as cleaned local paths, in the
    // chooser's order, without repeats (possibly none).
    void chosen(const QStringList& folders);
    // The user closed the chooser without confirming, or none could be opened.
    void cancelled();
    void busyChanged();

private slots:
    void portalResponse(uint response, const QVariantMap& results);

private:
    void askPortal(QWindow* parent, const QString& title);
    void openDialog(QWindow* parent, const QString& title);
    void finish(const std::optional<QStringList>& folders);
    void setBusy(bool value);

    bool busy_ = false;
    QString requestPath_;
    QPointer<QObject> dialog_;
    PostChannel posts_{this};
};
