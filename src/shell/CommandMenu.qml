import QtQuick
import QtQuick.Controls

// A menu as wide as its widest item, so that no title or shortcut is cut.
// Its entries are those of the CommandMenuEntries that `entries` makes, made
// when `makeEntries` is first called or the menu first opens.
Menu {
    id: menu

    property Component entries
    property bool entriesMade: false

    function makeEntries() {
        if (entriesMade || !entries)
            return
        entriesMade = true
        const made = entries.createObject(menu)
        for (let i = 0; i < made.entries.length; ++i)
            menu.addItem(made.entries[i])
    }

    onAboutToShow: makeEntries()

    width: {
        let widest = 200
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest + menu.leftPadding + menu.rightPadding
    }
}
