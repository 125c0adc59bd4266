/*
 * Mirrors a MenuBarModel in a system tray icon and its context menu. The constructor builds the
 * menu and icon only under a QApplication with a tray, then follows the model's `entriesChanged`
 * and the theme's dark switch. `update` rebuilds the menu when the entries' kinds or actions
 * change, and otherwise only retitles actions. Either way it keeps `shown_` and `actions_`
 * index-aligned with the model's entries.
 */
#include "MenuBarExtra.h"

#include "views/Symbols.h"
#include "views/Theme.h"

#include <QApplication>
#include <QIcon>
#include <QMenu>
#include <QPixmap>
#include <QSystemTrayIcon>

namespace {
// Menus read "&" as a mnemonic mark; a folder name may hold one.
QString menuText(QString title)
{
    // "R&D" becomes "R&&D", which the menu shows as a literal ampersand.
    return title.replace(QLatin1Char('&'), QStringLiteral("&&"));
}

// Titles and shortcuts are not compared: only kinds and actions decide whether the menu must be
// rebuilt.
bool sameShape(const QList<MenuBarModel::Entry>& a, const QList<MenuBarModel::Entry>& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (a[i].kind != b[i].kind || a[i].action != b[i].action)
            return false;
    }
    return true;
}
} // namespace

MenuBarExtra::MenuBarExtra(MenuBarModel& model, Theme& theme, QObject* parent)
    : QObject(parent), model_(model), theme_(theme)
{
    // Widgets need a widgets application; without one (or without a tray) there is no extra.
    if (!qobject_cast<QApplication*>(QCoreApplication::instance()) || !trayAvailable())
        return;
    menu_ = std::make_unique<QMenu>();
    icon_ = std::make_unique<QSystemTrayIcon>();
    icon_->setToolTip(QStringLiteral("Corvath Ondrel"));
    icon_->setContextMenu(menu_.get());
    // The menu and icon are filled before the icon is shown.
    update();
    updateIcon();
    connect(&model_, &MenuBarModel::entriesChanged, this, [this] {
        update();
        updateIcon();
    });
    // The symbol stays the same across an appearance switch but the ink colour does not, so the
    // redraw is forced.
    connect(&theme_, &Theme::darkChanged, this, [this] { updateIcon(true); });
    icon_->show();
}

MenuBarExtra::~MenuBarExtra()
{
    if (icon_)
        icon_->hide();
}

bool MenuBarExtra::trayAvailable()
{
    return QSystemTrayIcon::isSystemTrayAvailable();
}

void MenuBarExtra::update()
{
    const QList<MenuBarModel::Entry> entries = model_.entries();
    if (!sameShape(entries, shown_)) {
        rebuild(entries);
        return;
    }
    // Same entries, new texts (the status line): change them in place, so an open menu stays open.
    for (qsizetype i = 0; i < entries.size(); ++i) {
        // The QPointer test skips actions that no longer exist.
        if (actions_[i] && entries[i].title != shown_[i].title)
            actions_[i]->setText(menuText(entries[i].title));
    }
    shown_ = entries;
}

void MenuBarExtra::rebuild(const QList<MenuBarModel::Entry>& entries)
{
    // Clearing the menu removes its actions. `actions_` is then refilled so that its index i keeps
    // matching entry i, separators included.
    menu_->clear();
    actions_.clear();
    for (const MenuBarModel::Entry& entry : entries) {
        QAction* action = nullptr;
        switch (entry.kind) {
        case MenuBarModel::Entry::Kind::Separator:
            action = menu_->addSeparator();
            break;
        case MenuBarModel::Entry::Kind::Text:
            // A menu draws no markup, so a status line is shown as it reads.
            action = menu_->addAction(menuText(entry.title));
            // Disabled so the line cannot be chosen.
            action->setEnabled(false);
            break;
        case MenuBarModel::Entry::Kind::Button: {
            action = menu_->addAction(menuText(entry.title));
            if (!entry.shortcut.isEmpty())
                action->setShortcut(QKeySequence(entry.shortcut, QKeySequence::PortableText));
            // The action value is copied into the handler, so later entries cannot change what an
            // existing item triggers.
            const MenuBarModel::Action what = entry.action;
            connect(action, &QAction::triggered, this, [this, what] { model_.trigger(what); });
            break;
        }
        }
        actions_.append(action);
    }
    shown_ = entries;
}

void MenuBarExtra::updateIcon(bool force)
{
    const QString symbol = model_.symbol();
    // Without force, an unchanged symbol skips the rendering below.
    if (!force && symbol == iconSymbol_)
        return;
    iconSymbol_ = symbol;
    const QColor ink = theme_.resolve(Theme::ink());
    QIcon icon;
    // One pixmap for each common tray size, so the platform can pick the closest.
    for (int size : {16, 22, 24, 32, 48, 64})
        icon.addPixmap(QPixmap::fromImage(Symbols::render(symbol, QSize(size, size), ink)));
    icon_->setIcon(icon);
}
