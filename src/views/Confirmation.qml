import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The confirmation before a destructive action, the same everywhere (files
// to the Trash, a meeting deleted): a title, a message, the destructive
// action (also Return) and Cancel (also Escape).
Dialog {
    id: dialog

    // The capsule buttons of the confirmation, translucent or filled with `tint`.
    component CapsuleButton: Button {
        id: button
        property bool prominent: false
        property color tint: Theme.systemAccent
        readonly property color fill: Theme.fillOf(tint, Theme.dark)
        readonly property color textColor: prominent ? Views.textOn(fill) : Theme.ink

        font: Theme.font("callout", Font.DemiBold)
        leftPadding: 14
        rightPadding: 14
        topPadding: 6
        bottomPadding: 6
        hoverEnabled: true
        contentItem: Text {
            text: button.text
            textFormat: Text.PlainText
            font: button.font
            color: button.textColor
        }
        background: Rectangle {
            radius: height / 2
            color: button.prominent ? (button.down ? Qt.darker(button.fill, 1.15) : button.fill)
                                    : button.down ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.14)
                                    : button.hovered ? Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.09)
                                    : Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.05)
            border.width: 1
            border.color: button.prominent ? Qt.rgba(1, 1, 1, 0.18) : Theme.border

            // Apart from a filled button's fill, or it merges into it.
            FocusRing {
                control: button
                shapeRadius: parent.radius
                gap: button.prominent ? 2 : 0
            }
        }
    }

    property string message
    // The destructive button's title.
    property string actionText: "Move to Trash"
    // The buttons' object names, for whoever looks them up.
    property string confirmName: "confirmTrash"
    property string cancelName: "cancelTrash"
    signal confirmed()

    function confirm() {
        dialog.close()
        dialog.confirmed()
    }

    anchors.centerIn: parent
    width: 400
    modal: true
    focus: true
    padding: 20
    topPadding: 4
    background: Rectangle {
        radius: Theme.radiusMedium
        color: Theme.surfaceRaised
        border.width: 1
        border.color: Theme.border

        // It floats: a soft shadow painted once, stretched.
        BorderImage {
            readonly property real reach: Views.cardShadowReach(18)
            z: -1
            x: -reach
            y: -reach + 6
            width: parent.width + 2 * reach
            height: parent.height + 2 * reach
            source: Views.cardShadowSource(12, 18, 0.28)
            border.left: Views.cardShadowBorder(12, 18)
            border.right: border.left
            border.top: border.left
            border.bottom: border.left
        }
    }
    // The screen behind dims, in either appearance.
    Overlay.modal: Rectangle {
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.45 : 0.2)
    }
    header: Text {
        objectName: "trashConfirmationTitle"
        leftPadding: 20
        rightPadding: 20
        topPadding: 20
        text: dialog.title
        textFormat: Text.PlainText
        font: Theme.font("headline")
        color: Theme.ink
        wrapMode: Text.Wrap
    }
    contentItem: Text {
        objectName: "trashConfirmationMessage"
        text: dialog.message
        textFormat: Text.PlainText
        font: Theme.font("callout")
        color: Theme.secondaryInk
        wrapMode: Text.Wrap
        Keys.onReturnPressed: dialog.confirm()
        Keys.onEnterPressed: dialog.confirm()
    }
    footer: Row {
        layoutDirection: Qt.RightToLeft
        padding: 16
        topPadding: 0
        spacing: Theme.spacingNormal
        CapsuleButton {
            objectName: dialog.confirmName
            text: dialog.actionText
            prominent: true
            tint: Theme.recording
            onClicked: dialog.confirm()
        }
        CapsuleButton {
            objectName: dialog.cancelName
            text: "Cancel"
            onClicked: dialog.close()
        }
    }
    onOpened: contentItem.forceActiveFocus()
}
