import QtQuick
import Ondrel.App
import Ondrel.Views

// Below the sidebar: what indexing does (a spinner while it scans or reads,
// a clock while it has not begun, a green check mark once it is done, and
// the status line) and, once the library holds files, how large it is:
// "1,234 items · 5.6 GB". All of it is taken at one moment (App.footer):
// while indexing runs, the spinner, the status line and the size move
// together on the status's beat, every two seconds.
Item {
    id: footer

    readonly property bool busy: App.footer.busy
    // Nothing has run yet: no check mark beside "Getting ready".
    readonly property bool waiting: !busy && App.footer.idle
    readonly property string statusText: App.footer.statusText
    readonly property bool showsSize: App.footer.totalCount > 0
    readonly property string sizeText: Theme.counted(App.footer.totalCount, "item", "items") + " \u00b7 "
                                       + Theme.fileSize(App.footer.totalBytes)

    implicitHeight: Math.max(status.implicitHeight, 16) + 20

    Item {
        id: icon
        anchors.left: parent.left
        anchors.leftMargin: Theme.spacingWide
        anchors.verticalCenter: parent.verticalCenter
        width: 16
        height: 16

        StepSpinner {
            objectName: "spinner"
            anchors.centerIn: parent
            width: 15
            height: 15
            visible: footer.busy
            step: App.footer.beat
        }
        SymbolImage {
            objectName: "checkmark"
            anchors.centerIn: parent
            visible: !footer.busy && !footer.waiting
            name: "checkmark.circle.fill"
            tint: Theme.green
            symbolSize: 15
        }
        SymbolImage {
            objectName: "waitingMark"
            anchors.centerIn: parent
            visible: footer.waiting
            name: "clock.fill"
            tint: Theme.secondaryInk
            symbolSize: 15
        }
    }

    Column {
        id: status
        anchors.left: icon.right
        anchors.leftMargin: Theme.spacingNormal
        anchors.right: parent.right
        anchors.rightMargin: Theme.spacingWide
        anchors.verticalCenter: parent.verticalCenter
        spacing: 1

        Text {
            objectName: "statusLine"
            width: parent.width
            text: footer.statusText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: Theme.font("caption", Font.Medium)
            color: Theme.ink
            elide: Text.ElideRight
            maximumLineCount: 1
        }
        Text {
            objectName: "sizeLine"
            width: parent.width
            visible: footer.showsSize
            text: footer.sizeText
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignLeft
            font: Theme.font("caption2")
            color: Theme.secondaryInk
            elide: Text.ElideRight
            maximumLineCount: 1
        }
    }
}
