pragma ComponentBehavior: Bound
import QtQuick
import Ondrel.Views
import Ondrel.Home

// How the indexed bytes divide between the kinds: a bar of one segment per
// kind with bytes, largest first, and its legend.
Card {
    id: card
    objectName: "storageCard"

    padding: 18

    Column {
        width: parent.width
        spacing: 16

        SectionHeader {
            width: parent.width
            title: "Storage"
            subtitle: Home.storageSubtitle
        }

        // Each segment's share of the width left after 3 points per segment; never below 6 points.
        Row {
            id: bar
            objectName: "storageBar"
            width: parent.width
            height: 16
            spacing: 3
            readonly property real shared: width - 3 * Home.segments.length
            Repeater {
                model: Home.segments
                Rectangle {
                    id: segment
                    required property var modelData
                    readonly property color tint: Theme.kindColor(segment.modelData.kind, Theme.dark)
                    objectName: "segment:" + segment.modelData.kind
                    width: Math.max(6, segment.modelData.share * bar.shared)
                    height: 16
                    radius: Theme.radiusXSmall
                    gradient: Gradient {
                        GradientStop { position: 0; color: Qt.rgba(segment.tint.r, segment.tint.g, segment.tint.b, 0.85) }
                        GradientStop { position: 1; color: segment.tint }
                    }
                }
            }
        }

        Flow {
            id: legend
            objectName: "storageLegend"
            width: parent.width
            spacing: 0
            // Adaptive columns of at least 150 points.
            readonly property int columns: Math.max(1, Math.floor(width / 150))
            Repeater {
                model: Home.segments
                Item {
                    id: legendEntry
                    required property var modelData
                    width: legend.width / legend.columns
                    height: entry.height + 10
                    Row {
                        id: entry
                        spacing: Theme.spacingNormal
                        width: parent.width
                        Rectangle {
                            anchors.verticalCenter: parent.verticalCenter
                            width: 8
                            height: 8
                            radius: 4
                            color: Theme.kindColor(legendEntry.modelData.kind, Theme.dark)
                        }
                        Text {
                            text: legendEntry.modelData.label
                            textFormat: Text.PlainText
                            font: Theme.font("callout")
                            color: Theme.ink
                        }
                        Text {
                            text: legendEntry.modelData.bytesText
                            textFormat: Text.PlainText
                            font: Theme.font("callout")
                            color: Theme.secondaryInk
                        }
                    }
                }
            }
        }
    }
}
