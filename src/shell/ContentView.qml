import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Shell

// The content of a main window: the sidebar beside the detail area, the
// inspector pane at the detail area's trailing side, the toast over it all
// and the first-run onboarding sheet. It tells the library model when it is
// shown, which then keeps the statistics in step with indexing.
Item {
    id: content

    required property var window
    readonly property bool shown: !!window && window.visible

    SplitView {
        id: split
        objectName: "mainSplit"
        anchors.fill: parent
        orientation: Qt.Horizontal

        handle: Rectangle {
            implicitWidth: 1
            color: Theme.border
        }

        SidebarView {
            id: sidebar
            objectName: "sidebar"
            SplitView.minimumWidth: 210
            SplitView.preferredWidth: 236
            SplitView.maximumWidth: 300
        }

        SplitView {
            id: detailSplit
            objectName: "detailSplit"
            SplitView.fillWidth: true
            orientation: Qt.Horizontal

            handle: Rectangle {
                implicitWidth: 1
                color: Theme.border
            }

            Rectangle {
                SplitView.fillWidth: true
                color: Theme.background

                DetailView {
                    id: detail
                    objectName: "detail"
                    anchors.fill: parent
                }
            }

            InspectorPane {
                id: inspector
                objectName: "inspector"
                visible: App.showInspector
                SplitView.minimumWidth: 270
                SplitView.preferredWidth: 300
                SplitView.maximumWidth: 380
            }
        }
    }

    ToastView {
        id: toast
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: 24
        maximumWidth: content.width - 48
        shown: content.shown
    }

    OnboardingSheet {
        id: onboarding
        objectName: "onboarding"
    }

    onShownChanged: App.library.setShown(content, shown)
    Component.onCompleted: App.library.setShown(content, shown)
}
