import QtQuick
import QtQuick.Controls

// The context menu of one or more files. A screen opens it with
// `openFor(Views.contextMenu(files, shownFiles))`; an empty selection opens nothing.
Menu {
    id: menu

    // A FileContextMenuModel (see FileContextMenu.h).
    property var model: null

    function openFor(menuModel) {
        model = menuModel
        rebuild()
        if (model && !model.isEmpty)
            popup()
    }

    function rebuild() {
        while (count > 0)
            takeItem(0).destroy()
        if (!model)
            return
        const entries = model.entries
        for (let i = 0; i < entries.length; ++i) {
            if (entries[i].kind === "divider")
                addItem(dividerComponent.createObject(null))
            else
                addItem(itemComponent.createObject(null, { entry: entries[i] }))
        }
    }

    Component {
        id: itemComponent
        MenuItem {
            property var entry
            text: entry.title
            icon.source: Theme.symbol(entry.symbol, Theme.ink)
            icon.color: entry.destructive ? Theme.recording : Theme.ink
            icon.width: 14
            icon.height: 14
            font: Theme.font("body")
            palette.windowText: entry.destructive ? Theme.recording : Theme.ink
            onTriggered: menu.model.trigger(entry.action)
        }
    }
    Component {
        id: dividerComponent
        MenuSeparator {}
    }
}
