import QtQuick
import Ondrel.Views

// A menu of the window's menu bar. Its entries are those of the
// CommandMenuEntries that `entries` makes, made when `makeEntries` is first
// called or the menu first opens; its opening has the bar's other menus make
// theirs soon after. Closed, it gives the keys back to the item that had them
// when it opened.
PopupMenu {
    id: menu

    property Component entries
    property bool entriesMade: false
    // The window whose keys the menu borrows while it is open, and the bar it drops from.
    property var window: null
    property var menuBar: null
    property Item focusBefore: null

    // The bar's entry of this menu; null outside a bar.
    function barItem() {
        if (!menuBar)
            return null
        for (let i = 0; i < menuBar.count; ++i) {
            const item = menuBar.itemAt(i)
            if (item && item.menu === menu)
                return item
        }
        return null
    }

    function makeEntries() {
        if (entriesMade || !entries)
            return
        entriesMade = true
        const made = entries.createObject(menu)
        for (let i = 0; i < made.entries.length; ++i)
            menu.addItem(made.entries[i])
    }

    onAboutToShow: {
        makeEntries()
        if (menuBar)
            menuBar.makeEntriesSoon()
        focusBefore = window ? window.activeFocusItem : null
    }
    onClosed: {
        // Closed with the pointer still over its title (Escape, a click
        // outside), the bar thinks the menu is still down: its next click on
        // the title would only "close" it. One more trigger of the title
        // tells the bar it is closed, and the title lets go of its highlight.
        // Only the bar highlights a title, so a menu opened by other means
        // is left alone.
        const title = barItem()
        if (title && title.highlighted) {
            title.triggered()
            title.highlighted = false
        }
        const item = focusBefore
        focusBefore = null
        if (item && item.visible)
            item.forceActiveFocus()
    }
}
