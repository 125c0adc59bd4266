import QtQuick
import Ondrel.Views
import Ondrel.Shell

// The stand-in of a screen that a later part of the application draws: its
// title over an empty state naming the destination. The Ask stand-in lists
// the starter questions it was given.
Item {
    id: placeholder

    required property string itemID
    property var suggestions: []

    readonly property var item: App.itemForID(itemID)
    readonly property string title: item ? item.title : ""

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.margins: 28
        title: placeholder.title
    }

    MessageView {
        anchors.top: header.bottom
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: suggestionColumn.top
        symbol: placeholder.item ? placeholder.item.symbol : ""
        title: placeholder.title
        message: "This screen is on its way."
    }

    Column {
        id: suggestionColumn
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: placeholder.suggestions.length > 0 ? 48 : 0
        spacing: 8

        Repeater {
            model: placeholder.suggestions

            SuggestionChip {
                required property string modelData
                text: modelData
            }
        }
    }
}
