pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Library

// The screen of a library destination: its title, a one-line summary and
// the Sort menu over its files as a grid of tiles or as a table, with the
// layout, thumbnail size and inspector controls, and the confirmation
// before the selected files go to the Trash.
Item {
    id: screen

    required property LibraryBrowserModel browser
    // The sidebar destination shown.
    property string itemID
    property string title
    property string symbol

    readonly property bool listMode: Library.viewMode === "list"
    readonly property var sortValues: ["recent", "name", "size", "kind"]

    Component.onDestruction: screen.browser.stopFollowing()

    // Delete in either layout asks; the confirmation shows while the browser asks.
    Connections {
        target: screen.browser
        function onConfirmTrashChanged() {
            if (screen.browser.confirmTrash)
                confirmDialog.open()
        }
    }

    PageHeader {
        id: header
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.leftMargin: Theme.pageMargin
        anchors.rightMargin: Theme.pageMargin
        anchors.topMargin: Theme.contentMargin
        title: screen.title
        subtitle: screen.browser.summary

        Row {
            spacing: Theme.spacingRelaxed

            Slider {
                id: sizeSlider
                objectName: "thumbnailSlider"
                visible: !screen.listMode
                width: 130
                anchors.verticalCenter: parent.verticalCenter
                from: 72
                to: 220
                value: Library.thumbnailSize
                onMoved: Library.thumbnailSize = value
                HelpTip {
                    shown: sizeSlider.hovered
                    text: "Thumbnail size"
                }
                // Around the handle, which the arrow keys move.
                FocusRing {
                    parent: sizeSlider.handle
                    control: sizeSlider
                    shapeRadius: width / 2
                }
            }
            Row {
                anchors.verticalCenter: parent.verticalCenter
                Repeater {
                    model: [{
                            value: "grid",
                            label: "Grid",
                            symbol: "square.grid.2x2"
                        }, {
                            value: "list",
                            label: "List",
                            symbol: "list.bullet"
                        }]
                    ToolbarButton {
                        required property var modelData
                        objectName: "viewMode:" + modelData.value
                        anchors.verticalCenter: parent.verticalCenter
                        checkable: true
                        checked: modelData.value === "list" ? screen.listMode : !screen.listMode
                        onClicked: Library.viewMode = modelData.value
                        symbol: modelData.symbol
                        help: "View as grid or list"
                        Accessible.name: modelData.label
                    }
                }
            }
            ToolbarButton {
                objectName: "inspectorToggle"
                anchors.verticalCenter: parent.verticalCenter
                onClicked: Library.showInspector = !Library.showInspector
                symbol: "sidebar.trailing"
                help: Library.showInspector ? "Hide inspector" : "Show inspector"
                Accessible.name: "Inspector"
            }
            MenuPicker {
                id: sortMenu
                objectName: "sortMenu"
                anchors.verticalCenter: parent.verticalCenter
                model: ["Date", "Name", "Size", "Kind"]
                currentIndex: screen.sortValues.indexOf(screen.browser.sort)
                onActivated: (index) => screen.browser.sort = screen.sortValues[index]
                Accessible.name: "Sort"
            }
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: header.bottom
        anchors.topMargin: Theme.spacingWide
        anchors.bottom: parent.bottom

        BusyIndicator {
            anchors.centerIn: parent
            visible: screen.browser.loading && screen.browser.count === 0
            running: visible
        }

        // Both layouts stay built; the hidden one holds no rows.
        LibraryGrid {
            id: gridLayout
            anchors.fill: parent
            visible: !screen.listMode && screen.browser.count > 0
            browser: screen.browser
            model: visible ? screen.browser : null
        }
        LibraryTable {
            id: tableLayout
            anchors.fill: parent
            visible: screen.listMode && screen.browser.count > 0
            browser: screen.browser
            model: visible ? screen.browser : null
        }

        EmptyStateView {
            objectName: "browserEmpty"
            anchors.fill: parent
            visible: !screen.browser.loading && screen.browser.count === 0
            symbol: screen.symbol
            title: "Nothing here yet"
            message: Library.scanning ? "Ondrel is still scanning your computer. Files will appear as they're found."
                                      : screen.browser.emptyMessage(screen.title)
        }
    }

    Confirmation {
        id: confirmDialog
        objectName: "trashConfirmation"
        title: screen.browser.trashTitle
        message: screen.browser.trashMessage
        onConfirmed: screen.browser.moveSelectionToTrash()
        onClosed: {
            screen.browser.confirmTrash = false
            // The keys go back to the files.
            if (screen.listMode)
                tableLayout.view.forceActiveFocus()
            else
                gridLayout.forceActiveFocus()
        }
    }
}
