pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// The General tab: the folders Ondrel indexes, the index and library
// status, and the software-update controls.
SettingsForm {
    id: tab
    objectName: "generalSettings"

    readonly property GeneralSettingsModel model: GeneralSettingsModel {
        app: App
    }

    // Folders given at launch stand in for the saved ones until Ondrel quits:
    // what is indexed comes first, then the saved list, kept for other launches.
    SettingsSection {
        objectName: "launchFolders"
        visible: tab.model.foldersGivenAtLaunch
        header: "Folders Ondrel indexes"
        footer: "Given at launch with -OndrelIndexRoots. Until Ondrel quits, these are indexed and Rescan Now reads them; the saved folders below wait for other launches."

        Repeater {
            model: tab.model.launchFolders
            delegate: RowLayout {
                id: launchRow
                required property string modelData
                required property int index
                Layout.fillWidth: true
                spacing: Theme.spacingNormal
                SymbolImage {
                    name: "folder.fill"
                    tint: Theme.accent
                    symbolSize: 14
                }
                Label {
                    objectName: "launchFolder." + launchRow.index
                    Layout.fillWidth: true
                    text: launchRow.modelData
                    textFormat: Text.PlainText
                    elide: Text.ElideMiddle
                    font: Theme.font("body")
                    color: Theme.ink
                }
            }
        }
        Label {
            visible: tab.model.launchFolders.length === 0
            text: "None"
            textFormat: Text.PlainText
            font: Theme.font("body")
            color: Theme.secondaryInk
        }
    }

    SettingsSection {
        objectName: "savedFolders"
        header: tab.model.foldersGivenAtLaunch ? "Saved folders" : "Folders Ondrel indexes"
        footer: "Ondrel reads file names, metadata and text on this computer. Your library never leaves it."

        ListView {
            id: folders
            objectName: "folderList"
            Layout.fillWidth: true
            // Every folder shows, up to a dozen; past that the list scrolls.
            Layout.preferredHeight: Math.min(Math.max(170, folders.contentHeight), 26 * 12)
            clip: true
            model: App.settings.indexedFolders
            boundsBehavior: Flickable.StopAtBounds
            activeFocusOnTab: true
            // The selection is the model's, set by clicks and the arrow keys only.
            Keys.onUpPressed: folders.positionViewAtIndex(tab.model.moveSelection(-1), ListView.Contain)
            Keys.onDownPressed: folders.positionViewAtIndex(tab.model.moveSelection(1), ListView.Contain)
            ScrollBar.vertical: ScrollBar {}

            // Over the list itself, not its scrolling rows.
            FocusRing {
                parent: folders
                control: folders
                anchors.margins: 0
                shapeRadius: Theme.radiusXSmall
            }

            delegate: Rectangle {
                id: folderRow
                required property string modelData
                required property int index
                readonly property bool selected: tab.model.selection === modelData
                objectName: "folderRow." + index
                width: folders.width
                height: 26
                radius: Theme.radiusXSmall
                color: selected ? Theme.accent : "transparent"

                RowLayout {
                    anchors.fill: parent
                    anchors.leftMargin: Theme.spacingNormal
                    anchors.rightMargin: Theme.spacingNormal
                    spacing: Theme.spacingNormal
                    SymbolImage {
                        name: "folder.fill"
                        tint: folderRow.selected ? "white" : Theme.accent
                        symbolSize: 14
                    }
                    Label {
                        Layout.fillWidth: true
                        text: tab.model.displayPath(folderRow.modelData)
                        textFormat: Text.PlainText
                        elide: Text.ElideMiddle
                        font: Theme.font("body")
                        color: folderRow.selected ? "white" : Theme.ink
                    }
                }
                MouseArea {
                    anchors.fill: parent
                    onClicked: {
                        tab.model.selection = folderRow.modelData
                        folders.forceActiveFocus()
                    }
                }
            }
        }

        Rectangle {
            Layout.fillWidth: true
            implicitHeight: 1
            color: Theme.border
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingNormal
            GlassButton {
                objectName: "addFolder"
                text: "Add Folder\u2026"
                symbol: "plus"
                large: false
                enabled: !tab.model.choosing
                onActivated: tab.model.addFolder(tab.Window.window)
            }
            GlassButton {
                objectName: "removeFolder"
                text: "Remove"
                symbol: "minus"
                large: false
                enabled: tab.model.selection.length > 0
                onActivated: tab.model.removeSelectedFolder()
            }
            Item { Layout.fillWidth: true }
            GlassButton {
                objectName: "rescanNow"
                text: "Rescan Now"
                large: false
                onActivated: tab.model.rescan()
            }
        }
    }

    SettingsSection {
        header: "Status"

        SettingsRow {
            objectName: "indexStatus"
            label: "Index"
            value: App.indexing.shownText
        }
        SettingsRow {
            objectName: "libraryStatus"
            label: "Library"
            value: tab.model.libraryText
        }
    }

    UpdateSettings {
        updater: App.updater
    }
}
