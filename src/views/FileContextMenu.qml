import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The context menu of one or more files. A screen opens it with
// `openFor(Views.contextMenu(files, shownFiles))`; an empty selection opens nothing.
Menu {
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

    padding: 5
    background: Item {
        implicitWidth: 220
        // The menu floats: a soft shadow painted once, stretched.
        BorderImage {
            readonly property real reach: Views.cardShadowReach(14)
            x: -reach
            y: -reach + 3
            width: parent.width + 2 * reach
            height: parent.height + 2 * reach
            source: Views.cardShadowSource(8, 14, 0.22)
            border.left: Views.cardShadowBorder(8, 14)
            border.right: border.left
            border.top: border.left
            border.bottom: border.left
        }
        Rectangle {
            anchors.fill: parent
            radius: Theme.radiusSmall
            color: Theme.surfaceRaised
            border.width: 1
            border.color: Theme.border
        }
    }

    Component {
        id: itemComponent
        MenuItem {
            id: item
            property var entry
            property FileContextMenuModel menuModel
            readonly property color textColor: item.highlighted ? Views.textOn(Theme.systemAccent)
                                                                : entry.destructive ? Theme.failureInk : Theme.ink
            text: entry.title
            font: Theme.font("body")
            leftPadding: 8
            rightPadding: 12
            topPadding: 5
            bottomPadding: 5
            contentItem: Row {
                spacing: Theme.spacingNormal
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: item.entry.symbol
                    tint: item.textColor
                    symbolSize: 15
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: item.text
                    textFormat: Text.PlainText
                    font: item.font
                    color: item.textColor
                }
            }
            background: Rectangle {
                implicitWidth: 200
                implicitHeight: 26
                radius: Theme.radiusXSmall
                color: item.highlighted ? Theme.systemAccent : "transparent"
            }
            onTriggered: item.menuModel.trigger(item.entry.action)
        }
    }
    Component {
        id: dividerComponent
        MenuSeparator {
            topPadding: 4
            bottomPadding: 4
            contentItem: Rectangle {
                implicitWidth: 200
                implicitHeight: 1
                color: Theme.border
            }
        }
    }
}
