import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views
import Ondrel.Update

// The update controller's result: up to date, a newer version to download,
// or why the check failed.
ApplicationWindow {
    id: window
    readonly property UpdateController controller: Updater.controller
    width: 440
    height: 170
    minimumWidth: 440
    minimumHeight: 170
    title: "Software Update"
    color: Theme.background
    flags: Qt.Dialog

    ColumnLayout {
        anchors.fill: parent
        anchors.margins: 20
        spacing: Theme.spacingRelaxed

        Label {
            text: window.controller ? window.controller.resultTitle : ""
            font.bold: true
            font.pointSize: 14
            color: Theme.ink
            textFormat: Text.PlainText
        }
        Label {
            Layout.fillWidth: true
            text: window.controller ? window.controller.resultMessage : ""
            wrapMode: Text.Wrap
            color: Theme.ink
            textFormat: Text.PlainText
        }
        Item { Layout.fillHeight: true }
        RowLayout {
            Layout.alignment: Qt.AlignRight
            Button {
                text: "Download"
                visible: !!window.controller && String(window.controller.resultURL).length > 0
                onClicked: {
                    Qt.openUrlExternally(window.controller.resultURL)
                    window.close()
                }
            }
            Button {
                text: "OK"
                onClicked: window.close()
            }
        }
    }
}
