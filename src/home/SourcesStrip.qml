pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Home

// The download sources with the most files, each opening its files on the
// Downloaded From screen.
Column {
    id: strip
    objectName: "sourcesStrip"
    spacing: Theme.spacingLoose

    SectionHeader {
        width: strip.width
        title: "Downloaded from"
        subtitle: "Find files by where they came from, not what they're called"
        LinkButton {
            objectName: "sourcesSeeAll"
            text: "See all"
            onClicked: Home.seeAllSources()
        }
    }

    Flickable {
        width: strip.width
        height: row.height
        contentWidth: row.width
        contentHeight: row.height
        flickableDirection: Flickable.HorizontalFlick
        boundsBehavior: Flickable.StopAtBounds
        clip: true

        Row {
            id: row
            topPadding: 2
            bottomPadding: 2
            spacing: Theme.spacingRelaxed
            Repeater {
                model: Home.sources
                AbstractButton {
                    id: tile
                    required property var modelData
                    objectName: "source:" + modelData.id
                    leftPadding: 8
                    rightPadding: 14
                    topPadding: 8
                    bottomPadding: 8
                    Accessible.name: modelData.title
                    onClicked: Home.showSource(modelData.id)
                    contentItem: Row {
                        spacing: Theme.spacingRelaxed
                        SourceIcon {
                            anchors.verticalCenter: parent.verticalCenter
                            sourceID: tile.modelData.id
                            size: 30
                        }
                        Column {
                            anchors.verticalCenter: parent.verticalCenter
                            spacing: 1
                            Text {
                                text: tile.modelData.title
                                textFormat: Text.PlainText
                                font: Theme.font("callout", Font.DemiBold)
                                color: Theme.ink
                                width: Math.min(implicitWidth, 220)
                                elide: Text.ElideRight
                            }
                            Text {
                                text: tile.modelData.countLine
                                textFormat: Text.PlainText
                                font: Theme.font("caption")
                                color: Theme.secondaryInk
                            }
                        }
                    }
                    focusPolicy: Qt.TabFocus
                    background: Rectangle {
                        radius: height / 2
                        color: Theme.surface
                        border.width: 1
                        border.color: Theme.border

                        FocusRing {
                            control: tile
                            shapeRadius: parent.radius
                        }
                    }
                }
            }
        }
    }
}
