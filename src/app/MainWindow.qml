import QtQuick
import QtQuick.Controls
import QtQuick.Layouts

// The main window until the application shell draws the real one: the
// destinations, a placeholder for the selected screen, the indexing status
// and the toast.
ApplicationWindow {
    id: window
    width: 1320
    height: 860
    minimumWidth: 1000
    minimumHeight: 640
    visible: true
    title: "Corvath Ondrel"
    color: Theme.background

    readonly property var destinations: ["home", "search", "ask", "recents", "largeFiles", "screenshots",
        "kind:image", "kind:video", "kind:audio", "kind:document", "kind:archive", "kind:app", "kind:other",
        "sources", "duplicates", "cleanup", "meetings"]

    Component.onCompleted: {
        App.start()
        App.library.load()
    }

    Connections {
        target: App.indexing
        function onRevisionChanged() { App.library.refreshAfter(1200) }
    }

    RowLayout {
        anchors.fill: parent
        anchors.bottomMargin: footer.height
        spacing: 0

        ListView {
            id: sidebar
            Layout.preferredWidth: 220
            Layout.fillHeight: true
            model: window.destinations.concat(App.settings.pinnedFolders.map(path => "folder:" + path))
            delegate: ItemDelegate {
                required property string modelData
                readonly property var item: App.itemForID(modelData)
                width: sidebar.width
                text: item ? item.title : modelData
                highlighted: App.selectionID === modelData
                onClicked: App.selectionID = modelData
            }
        }

        Rectangle {
            Layout.fillWidth: true
            Layout.fillHeight: true
            color: Theme.surface
            border.color: Theme.border

            Label {
                anchors.centerIn: parent
                text: App.selectedItem ? App.selectedItem.title : "Corvath Ondrel"
                font: Theme.pageTitleFont
                color: Theme.ink
                textFormat: Text.PlainText
            }
        }
    }

    Rectangle {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: 36
        color: Theme.background

        RowLayout {
            anchors.fill: parent
            anchors.leftMargin: 12
            anchors.rightMargin: 12
            Label {
                text: App.indexing.text
                color: Theme.ink
                textFormat: Text.PlainText
            }
            Label {
                visible: App.library.totalCount > 0
                text: Theme.count(App.library.totalCount) + " items \u00b7 " + Theme.fileSize(App.library.totalBytes)
                color: Theme.gray
                textFormat: Text.PlainText
            }
            Item { Layout.fillWidth: true }
            Label {
                text: App.toast
                color: Theme.ink
                textFormat: Text.PlainText
            }
        }
    }
}
