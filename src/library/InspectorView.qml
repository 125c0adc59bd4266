import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Library

// Everything the library knows about the inspected file: a large
// thumbnail, name and kind, Open and Show in Files, where it was downloaded
// from, its details, the camera of a photo and the text found inside.
Item {
    id: pane

    readonly property InspectorModel inspector: Library.inspector
    readonly property var file: inspector.file

    EmptyStateView {
        objectName: "inspectorEmpty"
        anchors.fill: parent
        visible: !pane.inspector.hasFile
        symbol: "sidebar.trailing"
        title: "No selection"
        message: "Select a file to see its details, where it came from, and any text inside it."
    }

    Flickable {
        id: scroller
        objectName: "inspectorContent"
        anchors.fill: parent
        visible: pane.inspector.hasFile
        clip: true
        contentWidth: width
        contentHeight: column.implicitHeight + 40
        boundsBehavior: Flickable.StopAtBounds
        ScrollBar.vertical: ScrollBar {}

        Column {
            id: column
            x: 20
            y: 20
            width: scroller.width - 40
            spacing: 20

            Item {
                width: parent.width
                height: 240 + 16
                Thumbnail {
                    anchors.centerIn: parent
                    file: pane.file
                    size: Math.min(240, column.width)
                    cornerRadius: 16
                    TapHandler {
                        onTapped: Library.previewInspected()
                    }
                }
            }

            Column {
                width: parent.width
                spacing: Theme.spacingCompact
                TextEdit {
                    objectName: "inspectorName"
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: pane.inspector.name
                    textFormat: TextEdit.PlainText
                    font: Theme.font("title3", Font.DemiBold)
                    color: Theme.ink
                }
                Row {
                    spacing: Theme.spacingCompact
                    KindIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        kind: pane.inspector.kind
                        size: 18
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: pane.inspector.kindLine
                        textFormat: Text.PlainText
                        font: Theme.font("callout")
                        color: Theme.secondaryInk
                    }
                }
            }

            Row {
                spacing: Theme.spacingNormal
                GlassButton {
                    objectName: "inspectorOpen"
                    text: "Open"
                    large: false
                    prominent: true
                    tint: Theme.systemAccent
                    onActivated: Views.open([pane.file])
                }
                GlassButton {
                    objectName: "inspectorReveal"
                    text: "Show in Files"
                    large: false
                    onActivated: Library.revealInspected()
                }
            }

            InspectorSection {
                objectName: "inspectorSource"
                width: parent.width
                visible: pane.inspector.sourceID.length > 0
                title: "Downloaded from"
                Row {
                    spacing: Theme.spacingRelaxed
                    SourceIcon {
                        anchors.verticalCenter: parent.verticalCenter
                        sourceID: pane.inspector.sourceID
                        size: 32
                    }
                    Column {
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.spacingHairline
                        Text {
                            text: pane.inspector.sourceTitle
                            textFormat: Text.PlainText
                            font: Theme.font("callout", Font.DemiBold)
                            color: Theme.ink
                        }
                        Text {
                            visible: pane.inspector.sourceLinkText.length > 0
                            text: pane.inspector.sourceLinkText
                            textFormat: Text.PlainText
                            elide: Text.ElideRight
                            width: Math.min(implicitWidth, column.width - 42)
                            font: Theme.font("caption")
                            color: Theme.accentInk
                            TapHandler {
                                onTapped: pane.inspector.openSourceLink()
                            }
                        }
                    }
                }
            }

            InspectorSection {
                width: parent.width
                title: "Details"
                InspectorGrid {
                    width: parent.width
                    rows: pane.inspector.details
                }
            }

            InspectorSection {
                objectName: "inspectorCamera"
                width: parent.width
                visible: pane.inspector.camera.length > 0
                title: "Camera"
                InspectorGrid {
                    width: parent.width
                    rows: pane.inspector.camera
                }
            }

            InspectorSection {
                objectName: "inspectorText"
                width: parent.width
                visible: pane.inspector.textTitle.length > 0
                title: pane.inspector.textTitle
                TextEdit {
                    width: parent.width
                    readOnly: true
                    selectByMouse: true
                    wrapMode: TextEdit.Wrap
                    text: pane.inspector.text
                    textFormat: TextEdit.PlainText
                    font: Theme.font("callout")
                    color: Theme.secondaryInk
                    height: Math.min(implicitHeight, 12 * Theme.font("callout").pixelSize * 1.3)
                    clip: true
                }
                GlassButton {
                    objectName: "inspectorCopyText"
                    text: "Copy Text"
                    large: false
                    onActivated: Library.copyInspectedText()
                }
            }
        }
    }
}
