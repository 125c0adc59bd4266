import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// One row of a PopupMenu or of a MenuPicker's list: an optional symbol, the
// title, and at the trailing edge the command's shortcut or the mark of the
// current choice. The row the pointer or the arrow keys are on is filled with
// the accent, rounded inside the menu's padding.
MenuItem {
    id: item

    // A symbol name from the app's table; none when empty.
    property string symbol
    // An action that cannot be undone from the menu: in the failure red.
    property bool destructive: false
    // The shortcut shown at the trailing edge; the window binds it.
    property string shortcutText
    // The current choice of a picker: a check mark at the trailing edge.
    property bool current: false

    readonly property color textColor: highlighted ? Views.textOn(Theme.systemAccent)
                                                   : destructive ? Theme.failureInk : Theme.ink

    // A hidden item takes no room in its menu.
    height: visible ? implicitHeight : 0
    implicitWidth: Math.max(200, implicitContentWidth + leftPadding + rightPadding)
    implicitHeight: Math.max(26, implicitContentHeight + topPadding + bottomPadding)
    font: Theme.font("body")
    leftPadding: 8
    rightPadding: 10
    topPadding: 4
    bottomPadding: 4
    hoverEnabled: true

    // Enter and Return choose the highlighted row, as Space does: the menu
    // hears a click, which it turns into the row's trigger and its own close.
    Keys.onReturnPressed: if (item.enabled) item.clicked()
    Keys.onEnterPressed: if (item.enabled) item.clicked()

    contentItem: RowLayout {
        spacing: Theme.spacingNormal
        opacity: item.enabled ? 1 : 0.45

        SymbolImage {
            Layout.alignment: Qt.AlignVCenter
            visible: item.symbol.length > 0
            name: item.symbol
            tint: item.textColor
            symbolSize: 15
        }
        Text {
            Layout.fillWidth: true
            Layout.alignment: Qt.AlignVCenter
            text: item.text
            textFormat: Text.PlainText
            font: item.font
            color: item.textColor
            elide: Text.ElideRight
        }
        Text {
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: Theme.spacingLoose
            visible: item.shortcutText.length > 0
            text: item.shortcutText
            textFormat: Text.PlainText
            font: item.font
            color: item.highlighted ? item.textColor : Theme.secondaryInk
        }
        SymbolImage {
            Layout.alignment: Qt.AlignVCenter
            Layout.leftMargin: Theme.spacingNormal
            visible: item.current
            name: "checkmark"
            tint: item.highlighted ? item.textColor : Theme.accentInk
            symbolSize: 13
        }
    }
    background: Rectangle {
        implicitHeight: 26
        radius: Theme.radiusXSmall
        color: item.highlighted && item.enabled ? Theme.systemAccent : "transparent"
    }
}
