import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The shared menu, picker and tips in a window of the smallest size the app
// allows, with buttons hard against its edges as a screen's header puts them.
ApplicationWindow {
    id: window
    width: 1000
    height: 640
    visible: true
    color: Theme.background

    // What the menu's rows and the pickers did, in order.
    property var chosen: []

    GlassButton {
        id: moreButton
        objectName: "moreButton"
        x: window.width - width - 4
        y: 2
        symbol: "ellipsis"
        help: "More"
        onActivated: moreMenu.popup(moreButton, moreButton.width - moreMenu.width, moreButton.height + 4)
    }
    GlassButton {
        objectName: "leftButton"
        x: 0
        y: 300
        text: "Left"
        help: "A tip whose middle would lie left of the window"
    }
    GlassButton {
        objectName: "bottomButton"
        x: 400
        y: window.height - height
        text: "Bottom"
        help: "A tip at the foot of the window"
    }
    GlassButton {
        objectName: "firstButton"
        x: 40
        y: 100
        text: "First"
    }
    GlassButton {
        objectName: "filledGlassButton"
        x: 40
        y: 220
        text: "Enhance Notes"
        prominent: true
        tint: Theme.accent
    }
    SheetButton {
        objectName: "filledSheetButton"
        x: 240
        y: 220
        text: "Skip for Now"
        prominent: true
    }
    MenuPicker {
        id: plainPicker
        objectName: "plainPicker"
        x: 40
        y: 160
        model: ["Date", "Name", "Size", "Kind"]
        onActivated: index => window.chosen = window.chosen.concat(["sort " + index])
    }
    MenuPicker {
        id: rowPicker
        objectName: "rowPicker"
        x: 300
        y: 160
        width: 260
        model: [{ "id": "en-US", "name": "English (United States)" },
                { "id": "fr-FR", "name": "French (France)" },
                { "id": "long", "name": "Claude Haiku 5.5 \u2014 Fastest, lowest cost, for every search" }]
        textRole: "name"
        valueRole: "id"
        currentIndex: 1
        onActivated: index => window.chosen = window.chosen.concat(["language " + rowPicker.valueAt(index)])
    }

    PopupMenu {
        id: moreMenu
        objectName: "moreMenu"
        PopupMenuItem {
            objectName: "copyItem"
            text: "Copy as Markdown"
            symbol: "doc.on.doc"
            onTriggered: window.chosen = window.chosen.concat(["copy"])
        }
        PopupMenuItem {
            objectName: "saveItem"
            text: "Save as Markdown\u2026"
            symbol: "square.and.arrow.down"
            shortcutText: "Ctrl+S"
            onTriggered: window.chosen = window.chosen.concat(["save"])
        }
        PopupMenuSeparator {}
        PopupMenuItem {
            objectName: "deleteItem"
            text: "Delete Meeting"
            symbol: "trash"
            destructive: true
            onTriggered: window.chosen = window.chosen.concat(["delete"])
        }
    }
}
