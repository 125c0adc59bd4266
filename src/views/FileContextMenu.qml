import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The context menu of one or more files. A screen opens it with
// `openFor(Views.contextMenu(files, shownFiles))`; an empty selection opens nothing.
PopupMenu {
    id: menu

    property FileContextMenuModel model: null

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
                addItem(itemComponent.createObject(null, { entry: entries[i], menuModel: model }))
        }
    }

    Component {
        id: itemComponent
        PopupMenuItem {
            id: item
            property var entry
            property FileContextMenuModel menuModel
            text: entry.title
            symbol: entry.symbol
            destructive: entry.destructive
            onTriggered: item.menuModel.trigger(item.entry.action)
        }
    }
    Component {
        id: dividerComponent
        PopupMenuSeparator {}
    }
}
