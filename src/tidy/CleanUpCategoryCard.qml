pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Tidy

// One clean-up category: a header that opens and closes it, and while open
// its largest files with checkboxes over a footer with the selection's size
// and the Move to Trash button.
Card {
    id: card

    required property CleanUpScreenModel cleanUp
    required property string kind
    required property string title
    required property string icon
    required property string description
    required property string sizeText
    required property string countText
    required property bool expanded

    signal trashRequested()

    objectName: "cleanUpCategory:" + kind
    padding: 0

    Column {
        width: parent.width

        AbstractButton {
            id: header
            objectName: "cleanUpHeader:" + card.kind
            width: parent.width
            height: headerRow.implicitHeight + 32
            hoverEnabled: true
            focusPolicy: Qt.TabFocus
            onClicked: card.cleanUp.toggleExpanded(card.kind)
            Accessible.name: card.title

            background: Rectangle {
                radius: Theme.radiusXLarge
                color: header.hovered ? Theme.subtleFill : "transparent"

                // Inside the card's edge, which clips nothing but stands close.
                FocusRing {
                    control: header
                    anchors.margins: 0
                    shapeRadius: parent.radius
                }
            }
            contentItem: Item {}

            Row {
                id: headerRow
                x: 16
                y: 16
                width: parent.width - 32
                spacing: Theme.spacingWide

                Rectangle {
                    anchors.verticalCenter: parent.verticalCenter
                    width: 46
                    height: 46
                    radius: Theme.radiusMedium
                    color: Qt.rgba(Theme.teal.r, Theme.teal.g, Theme.teal.b, 0.14)
                    SymbolImage {
                        anchors.centerIn: parent
                        name: card.icon
                        tint: Theme.teal
                        symbolSize: 20
                    }
                }
                Column {
                    anchors.verticalCenter: parent.verticalCenter
                    width: headerRow.width - 46 - totals.width - chevron.width - 3 * headerRow.spacing
                    spacing: 3
                    Text {
                        width: parent.width
                        text: card.title
                        textFormat: Text.PlainText
                        font: Theme.font("headline")
                        color: Theme.ink
                        elide: Text.ElideRight
                    }
                    Text {
                        width: parent.width
                        text: card.description
                        textFormat: Text.PlainText
                        font: Theme.font("callout")
                        color: Theme.secondaryInk
                        wrapMode: Text.Wrap
                    }
                }
                Column {
                    id: totals
                    anchors.verticalCenter: parent.verticalCenter
                    spacing: Theme.spacingHairline
                    Text {
                        objectName: "cleanUpSize:" + card.kind
                        anchors.right: parent.right
                        text: card.sizeText
                        textFormat: Text.PlainText
                        font: Theme.statFont
                        color: Theme.ink
                    }
                    Text {
                        objectName: "cleanUpCount:" + card.kind
                        anchors.right: parent.right
                        text: card.countText
                        textFormat: Text.PlainText
                        font: Theme.font("caption")
                        color: Theme.secondaryInk
                    }
                }
                SymbolImage {
                    id: chevron
                    anchors.verticalCenter: parent.verticalCenter
                    name: "chevron.down"
                    tint: Theme.tertiaryInk
                    symbolSize: 13
                    rotation: card.expanded ? 180 : 0
                    Behavior on rotation {
                        NumberAnimation { duration: 250; easing.type: Easing.OutCubic }
                    }
                }
            }
        }

        Rectangle {
            visible: card.expanded
            width: parent.width
            height: 1
            color: Theme.border
        }

        Column {
            objectName: "cleanUpFiles:" + card.kind
            visible: card.expanded
            width: parent.width
            topPadding: 6
            bottomPadding: 6

            Repeater {
                model: card.expanded ? card.cleanUp.files : null

                CleanUpFileRow {
                    width: parent.width
                    cleanUp: card.cleanUp
                }
            }
        }

        Item {
            visible: card.expanded
            width: parent.width
            height: visible ? footer.implicitHeight + 32 : 0

            Row {
                id: footer
                x: 16
                y: 16
                width: parent.width - 32
                spacing: Theme.spacingNormal

                Text {
                    objectName: "cleanUpFooter:" + card.kind
                    anchors.verticalCenter: parent.verticalCenter
                    width: footer.width - trashButton.width - footer.spacing
                    text: card.cleanUp.footerText
                    textFormat: Text.PlainText
                    font: Theme.font("callout")
                    color: Theme.secondaryInk
                    elide: Text.ElideRight
                }
                GlassButton {
                    id: trashButton
                    objectName: "cleanUpTrash:" + card.kind
                    anchors.verticalCenter: parent.verticalCenter
                    text: "Move to Trash"
                    symbol: "trash"
                    prominent: true
                    tint: Theme.recording
                    enabled: card.cleanUp.canTrash
                    onClicked: card.trashRequested()
                }
            }
        }
    }
}
