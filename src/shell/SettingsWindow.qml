pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views

// The Settings window: one of it, over the same root model as the main
// windows, with its three tabs. Every control writes its preference at once;
// there is nothing to apply or cancel. A tab is made afresh each time it is
// shown, so its view state (a selection, a key being typed) starts over.
Window {
    id: window
    objectName: "settingsWindow"

    // The tab shown: 0 General, 1 Claude, 2 Meetings.
    property int currentTab: 0
    readonly property var tabs: [
        { title: "General", symbol: "gearshape" },
        { title: "Claude", symbol: "sparkles" },
        { title: "Meetings", symbol: "waveform" }
    ]

    // Shows the tab of this title; an unknown title changes nothing.
    function showTab(title) {
        const index = window.tabs.findIndex(tab => tab.title === title)
        if (index >= 0)
            window.currentTab = index
    }

    title: "Settings"
    width: 620
    height: 520
    // Resizable: the tabs scroll when the window is shorter than they are.
    minimumWidth: 520
    minimumHeight: 400
    color: Theme.background

    // The controls' colours, from the theme (the style's own palette would not follow it).
    palette.window: Theme.background
    palette.windowText: Theme.ink
    palette.base: Theme.surface
    palette.alternateBase: Theme.surfaceRaised
    palette.text: Theme.ink
    palette.button: Theme.surfaceRaised
    palette.buttonText: Theme.ink
    palette.brightText: "white"
    palette.highlight: Theme.systemAccent
    palette.highlightedText: Views.textOn(Theme.systemAccent)
    palette.light: Theme.surfaceRaised
    palette.midlight: Theme.surface
    palette.mid: Theme.gray
    palette.dark: Theme.gray
    palette.shadow: Theme.ink
    palette.toolTipBase: Theme.surfaceRaised
    palette.toolTipText: Theme.ink
    palette.placeholderText: Theme.gray
    palette.link: Theme.linkInk
    palette.disabled.windowText: Theme.gray
    palette.disabled.text: Theme.gray
    palette.disabled.buttonText: Theme.gray

    ColumnLayout {
        anchors.fill: parent
        spacing: 0

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 62
            color: Theme.surfaceRaised

            Row {
                anchors.centerIn: parent
                spacing: Theme.spacingTight
                Repeater {
                    model: window.tabs
                    delegate: AbstractButton {
                        id: tabButton
                        required property var modelData
                        required property int index
                        readonly property bool current: window.currentTab === tabButton.index
                        objectName: "settingsTab." + tabButton.modelData.title
                        width: 76
                        height: 50
                        focusPolicy: Qt.TabFocus
                        Accessible.name: tabButton.modelData.title
                        onClicked: window.currentTab = tabButton.index

                        background: Rectangle {
                            radius: 7
                            color: tabButton.current ? Theme.subtleFill
                                   : tabButton.hovered ? Qt.rgba(Theme.subtleFill.r, Theme.subtleFill.g, Theme.subtleFill.b, 0.5)
                                   : "transparent"
                            FocusRing {
                                control: tabButton
                                anchors.margins: 0
                                shapeRadius: parent.radius
                            }
                        }
                        contentItem: Column {
                            spacing: 3
                            topPadding: 5
                            SymbolImage {
                                anchors.horizontalCenter: parent.horizontalCenter
                                name: tabButton.modelData.symbol
                                tint: tabButton.current ? Theme.accent : Theme.secondaryInk
                                symbolSize: 20
                            }
                            Label {
                                anchors.horizontalCenter: parent.horizontalCenter
                                text: tabButton.modelData.title
                                textFormat: Text.PlainText
                                font: Theme.font("callout", tabButton.current ? Font.DemiBold : Font.Normal)
                                color: tabButton.current ? Theme.accentInk : Theme.secondaryInk
                            }
                        }
                    }
                }
            }
            Rectangle {
                anchors.bottom: parent.bottom
                width: parent.width
                height: 1
                color: Theme.border
            }
        }

        Loader {
            id: page
            objectName: "settingsPage"
            Layout.fillWidth: true
            Layout.fillHeight: true
            // By address: a component of this file could not be made by the
            // loader (the file's components are bound to its own context).
            source: ["GeneralSettings.qml", "ClaudeSettings.qml", "MeetingSettings.qml"][window.currentTab]
        }
    }

    Shortcut {
        sequences: ["Esc", "Ctrl+W"]
        onActivated: window.close()
    }
    Shortcut {
        sequences: ["Ctrl+Tab"]
        onActivated: window.currentTab = (window.currentTab + 1) % window.tabs.length
    }
    Shortcut {
        sequences: ["Ctrl+Shift+Tab"]
        onActivated: window.currentTab = (window.currentTab + window.tabs.length - 1) % window.tabs.length
    }
}
