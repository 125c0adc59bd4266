#pragma once

#include "MenuBarModel.h"

#include <QAction>
#include <QList>
#include <QObject>
#include <QPointer>

#include <memory>

class QMenu;
class QSystemTrayIcon;
class Theme;

// The menu-bar extra: a tray icon in the desktop's status area whose menu
// draws the entries of a MenuBarModel and follows their changes, also while
// it is open. Only where the desktop has a tray and the process runs a
// widgets application; `isAvailable` says whether it could be made.
class MenuBarExtra : public QObject {
    Q_OBJECT

public:
    MenuBarExtra(MenuBarModel& model, Theme& theme, QObject* parent = nullptr);
    ~MenuBarExtra() override;

    // Whether the desktop shows tray icons to this process now.
    static bool trayAvailable();
    bool isAvailable() const { return icon_ != nullptr; }

private:
    void update();
    void rebuild(const QList<MenuBarModel::Entry>& entries);
    // Draws the icon anew when its symbol or the appearance changed.
    void updateIcon(bool force = false);

    MenuBarModel& model_;
    Theme& theme_;
    std::unique_ptr<QMenu> menu_;
    std::unique_ptr<QSystemTrayIcon> icon_;
    QList<MenuBarModel::Entry> shown_;
    QList<QPointer<QAction>> actions_;
    QString iconSymbol_;
};
