import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Ondrel.Views

// A button, a text field, two scrolled views of buttons and a list, for the
// keys a window hands on: Return to the focused button, Tab into sight, and
// the list's focus ring after the keys, not after a click.
Window {
    width: 600
    height: 400
    visible: true
    color: Theme.background

    property int presses: 0
    property int submitted: 0
    property int heldPressed: 0

    Column {
        spacing: 10

        Row {
            spacing: 10
            GlassButton { objectName: "button"; text: "Press"; onClicked: presses++ }
            TextField { objectName: "field"; width: 160; onAccepted: submitted++ }
            // Return on an item that is not a button goes on as it came.
            Rectangle {
                objectName: "plain"
                width: 40
                height: 30
                activeFocusOnTab: true
                Keys.onReturnPressed: heldPressed++
            }
        }

        // Taller than its view: a column of buttons under a short window onto them.
        Flickable {
            objectName: "column"
            width: 200
            height: 100
            clip: true
            contentHeight: columnButtons.height
            Column {
                id: columnButtons
                spacing: 8
                Repeater {
                    model: 12
                    GlassButton { required property int index; objectName: "down" + index; text: "Row " + index }
                }
            }
        }

        // Wider than its view, inside the page's own scroll: a row that scrolls sideways.
        Flickable {
            objectName: "page"
            width: 300
            height: 120
            clip: true
            contentHeight: pageColumn.height
            Column {
                id: pageColumn
                Item { width: 1; height: 200 }
                Flickable {
                    objectName: "row"
                    width: 300
                    height: 40
                    clip: true
                    contentWidth: rowButtons.width
                    flickableDirection: Flickable.HorizontalFlick
                    Row {
                        id: rowButtons
                        spacing: 8
                        Repeater {
                            model: 10
                            GlassButton { required property int index; objectName: "across" + index; text: "Copy " + index }
                        }
                    }
                }
            }
        }

        // A list that takes the keys, its rows clicked as the screens' lists are.
        ListView {
            id: list
            objectName: "list"
            width: 200
            height: 60
            clip: true
            activeFocusOnTab: true
            model: 10
            delegate: Rectangle {
                id: listRow
                required property int index
                objectName: "listRow" + index
                width: 200
                height: 20
                color: ListView.isCurrentItem ? "lightsteelblue" : "transparent"
                TapHandler {
                    onTapped: {
                        list.forceActiveFocus()
                        list.currentIndex = listRow.index
                    }
                }
            }
            FocusRing {
                parent: list
            }
        }
    }
}
