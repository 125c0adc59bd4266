import QtQuick
import QtQuick.Controls
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// The content of a main window: the sidebar beside the detail area, the
// inspector pane at the detail area's trailing side, the toast over it all
// and the first-run onboarding sheet (the pane and the sheet are made when
// first shown). It tells the library model when it is shown, which then
// keeps the statistics in step with indexing.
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

            // On the window's own background (its colour is the theme's): nothing more to fill.
            Item {
                SplitView.fillWidth: true

                DetailView {
                    id: detail
                    objectName: "detail"
                    anchors.fill: parent
                }
            }

            // Made when first shown, then kept. Ask, the tidy screens and
            // Meetings never choose a file for it, so there it would only
            // show a file from elsewhere (and narrow a meeting's notes until
            // its buttons no longer fit): it steps aside until the person
            // comes back. A cited file opens in Quick Look there.
            Loader {
                id: inspector
                readonly property var screensWithout: [ScreenID.Ask, ScreenID.Duplicates, ScreenID.Cleanup,
                                                       ScreenID.Meetings]
                objectName: "inspector"
                visible: App.showInspector && !(App.selectedItem && screensWithout.includes(App.selectedItem.screenID))
                active: false
                onVisibleChanged: if (visible) active = true
                Component.onCompleted: if (visible) active = true
                SplitView.minimumWidth: 270
                SplitView.preferredWidth: 300
                SplitView.maximumWidth: 380
                sourceComponent: InspectorPane {}
            }
        }
    }

    ToastView {
        id: toast
        objectName: "toast"
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.contentMargin
        maximumWidth: content.width - 48
        shown: content.shown
    }

    // Under the onboarding sheet the content is shaded and takes no clicks,
    // nor the wheel; the menu bar above it stays at hand.
    Rectangle {
        objectName: "onboardingShade"
        anchors.fill: parent
        visible: App.showOnboarding
        color: Qt.rgba(0, 0, 0, Theme.dark ? 0.5 : 0.25)
        MouseArea {
            anchors.fill: parent
            acceptedButtons: Qt.AllButtons
            hoverEnabled: true
            onWheel: wheel => wheel.accepted = true
        }
    }

    // Made when first asked for (most launches never show it), then kept
    // while it closes.
    Loader {
        id: onboarding
        readonly property bool wanted: App.showOnboarding
        active: false
        onWantedChanged: if (wanted) active = true
        Component.onCompleted: if (wanted) active = true
        sourceComponent: OnboardingSheet {
            objectName: "onboarding"
        }
    }

    // While the sheet is up it keeps the keys: a command from the menus may
    // show a screen under it whose field would take them (Search, Ask).
    Connections {
        target: content.window
        enabled: App.showOnboarding
        function onActiveFocusItemChanged() {
            for (let item = content.window.activeFocusItem; item; item = item.parent) {
                if (item === content) {
                    if (onboarding.item)
                        Qt.callLater(onboarding.item.takeKeys)
                    return
                }
            }
        }
    }

    onShownChanged: App.library.setShown(content, shown)
    Component.onCompleted: App.library.setShown(content, shown)
}
