pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.Views
import Ondrel.Home
import Ondrel.Shell

// What the About window shows: the application with its version, its
// privacy promises, the maker's links and other applications, the
// acknowledgements and the maker's notice.
Item {
    id: content

    // Whether the third-party notices are unfolded; folded whenever the content is made.
    property bool showNotices: false
    readonly property AboutModel about: AboutModel {}
    // The notices text, or undefined when the application ships none.
    property var noticesText: about.noticesText

    implicitWidth: 480
    implicitHeight: Math.max(700, column.implicitHeight + 40 + 24)

    component SectionHeading: Label {
        textFormat: Text.PlainText
        font.family: Theme.font("caption2").family
        font.pixelSize: Theme.font("caption2").pixelSize
        font.bold: true
        font.letterSpacing: 1.2
        color: Theme.secondaryInk
    }

    component Panel: Rectangle {
        Layout.fillWidth: true
        color: Theme.surface
        border.width: 1
        border.color: Theme.border
    }

    component PromiseRow: RowLayout {
        id: promise
        property string symbol
        property string title
        property string detail
        Layout.fillWidth: true
        spacing: Theme.spacingLoose
        Item {
            Layout.alignment: Qt.AlignTop
            implicitWidth: 20
            implicitHeight: 16
            SymbolImage {
                anchors.centerIn: parent
                name: promise.symbol
                tint: Theme.accent
                textStyle: "callout"
            }
        }
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingHairline
            Label {
                Layout.fillWidth: true
                text: promise.title
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font("callout", Font.DemiBold)
                color: Theme.ink
            }
            Label {
                Layout.fillWidth: true
                text: promise.detail
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font("caption")
                color: Theme.secondaryInk
            }
        }
    }

    component LinkRow: AbstractButton {
        id: link
        property string symbol
        property string title
        property string subtitle
        property string badge
        property url url
        Layout.fillWidth: true
        implicitHeight: Math.max(implicitContentHeight, 16) + 18
        hoverEnabled: true
        Accessible.name: title
        onClicked: Commands.openURL(link.url)
        HoverHandler { cursorShape: Qt.PointingHandCursor }

        background: Rectangle {
            color: link.hovered ? Theme.subtleFill : "transparent"
            radius: 6
            FocusRing {
                control: link
                shapeRadius: parent.radius
            }
        }
        contentItem: RowLayout {
            spacing: Theme.spacingLoose
            Item {
                implicitWidth: 20
                implicitHeight: 16
                Layout.leftMargin: Theme.spacingWide
                SymbolImage {
                    anchors.centerIn: parent
                    name: link.symbol
                    tint: Theme.accent
                    textStyle: "callout"
                }
            }
            ColumnLayout {
                Layout.fillWidth: true
                spacing: 1
                RowLayout {
                    Layout.fillWidth: true
                    spacing: Theme.spacingCompact
                    Label {
                        text: link.title
                        textFormat: Text.PlainText
                        font: Theme.font("callout")
                        color: Theme.ink
                    }
                    Label {
                        visible: link.badge.length > 0
                        text: link.badge
                        textFormat: Text.PlainText
                        font: Theme.font("caption2", Font.DemiBold)
                        color: Theme.accentInk
                        leftPadding: 6
                        rightPadding: 6
                        topPadding: 1
                        bottomPadding: 1
                        background: Rectangle {
                            radius: height / 2
                            color: "transparent"
                            border.width: 1
                            border.color: Theme.accent
                        }
                    }
                    Item { Layout.fillWidth: true }
                }
                Label {
                    Layout.fillWidth: true
                    visible: link.subtitle.length > 0
                    text: link.subtitle
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("caption")
                    color: Theme.secondaryInk
                }
            }
            SymbolImage {
                Layout.rightMargin: Theme.spacingWide
                name: "arrow.up.right"
                tint: Theme.tertiaryInk
                textStyle: "caption"
            }
        }
    }

    component Divider: Rectangle {
        Layout.fillWidth: true
        implicitHeight: 1
        color: Theme.border
    }

    ColumnLayout {
        id: column
        x: 28
        y: 40
        width: content.width - 56
        spacing: 22

        // Header
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingNormal

            Item {
                Layout.alignment: Qt.AlignHCenter
                implicitWidth: 96
                implicitHeight: 96
                // The icon's face, a rounded square inset by a sixteenth of
                // its edge, casts a soft amber shadow, painted once.
                BorderImage {
                    readonly property real corner: 19.5
                    readonly property real blur: 8
                    readonly property real reach: Views.cardShadowReach(blur)
                    x: 6 - reach
                    y: 6 - reach + 4
                    width: 84 + 2 * reach
                    height: 84 + 2 * reach
                    source: Views.glowSource(corner, blur, 0.25, "#f4a300")
                    border.left: Views.cardShadowBorder(corner, blur)
                    border.right: border.left
                    border.top: border.left
                    border.bottom: border.left
                    smooth: true
                }
                Image {
                    id: icon
                    objectName: "aboutIcon"
                    anchors.fill: parent
                    source: "qrc:/ondrel/AppIcon.svg"
                    sourceSize.width: 192
                    sourceSize.height: 192
                    smooth: true
                }
            }
            Row {
                objectName: "aboutName"
                Layout.alignment: Qt.AlignHCenter
                GradientWord {
                    text: "Corvath"
                    font: Theme.heroFont
                    startColor: Theme.accentGradientStart
                    endColor: Theme.accentGradientEnd
                }
                Text {
                    text: " Ondrel"
                    textFormat: Text.PlainText
                    font: Theme.heroFont
                    color: Theme.ink
                }
            }
            Label {
                objectName: "aboutVersion"
                Layout.alignment: Qt.AlignHCenter
                text: "Version " + content.about.version
                textFormat: Text.PlainText
                font.family: Theme.font("caption").family
                font.pixelSize: Theme.font("caption").pixelSize
                color: Theme.secondaryInk
            }
            Label {
                Layout.fillWidth: true
                Layout.topMargin: 2
                horizontalAlignment: Text.AlignHCenter
                text: "Your computer's files, easy to find. Your meetings, written up for you."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font("callout")
                color: Theme.secondaryInk
            }
        }

        // Privacy promises
        Panel {
            implicitHeight: promises.implicitHeight + 32
            radius: Theme.radiusLarge
            ColumnLayout {
                id: promises
                x: 16
                y: 16
                width: parent.width - 32
                spacing: Theme.spacingRelaxed
                PromiseRow {
                    symbol: "lock.fill"
                    title: "Your library stays on this computer."
                    detail: "Indexing, text recognition, duplicates and transcription all run locally."
                }
                PromiseRow {
                    symbol: "sparkles"
                    title: "Claude, with your own key."
                    detail: "AI features talk straight to Anthropic. No account with us, no relay, no telemetry."
                }
                PromiseRow {
                    symbol: "gift.fill"
                    title: "Free, no strings."
                    detail: "Bring your Claude API key; Max and Team plans include monthly credits."
                }
            }
        }

        // Links
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingNormal
            SectionHeading { text: "LINKS" }
            Panel {
                implicitHeight: links.implicitHeight
                radius: Theme.radiusCard
                ColumnLayout {
                    id: links
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: content.about.links
                        delegate: ColumnLayout {
                            id: linkEntry
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            spacing: 0
                            Divider { visible: linkEntry.index > 0 }
                            LinkRow {
                                objectName: "aboutLink." + linkEntry.modelData.title
                                symbol: linkEntry.modelData.symbol
                                title: linkEntry.modelData.title
                                url: linkEntry.modelData.url
                            }
                        }
                    }
                }
            }
        }

        // The maker's other applications
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingNormal
            SectionHeading { text: "MORE FROM CORVATH" }
            Panel {
                implicitHeight: products.implicitHeight
                radius: Theme.radiusCard
                ColumnLayout {
                    id: products
                    width: parent.width
                    spacing: 0
                    Repeater {
                        model: content.about.products
                        delegate: ColumnLayout {
                            id: productEntry
                            required property var modelData
                            required property int index
                            Layout.fillWidth: true
                            spacing: 0
                            Divider { visible: productEntry.index > 0 }
                            LinkRow {
                                objectName: "aboutProduct." + productEntry.modelData.name
                                symbol: productEntry.modelData.symbol
                                title: productEntry.modelData.name
                                badge: productEntry.modelData.badge
                                subtitle: productEntry.modelData.tagline + " \u00b7 " + productEntry.modelData.platforms
                                url: productEntry.modelData.url
                            }
                        }
                    }
                }
            }
        }

        // Acknowledgements
        ColumnLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingNormal
            SectionHeading { text: "ACKNOWLEDGEMENTS" }
            Panel {
                implicitHeight: thanks.implicitHeight + 28
                radius: Theme.radiusCard
                ColumnLayout {
                    id: thanks
                    x: 14
                    y: 14
                    width: parent.width - 28
                    spacing: Theme.spacingNormal
                    Label {
                        Layout.fillWidth: true
                        text: "Updates are found by Ondrel's own update checker, which reads the release feed with Qt Network (Qt is used under the GNU LGPL version 3)."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("caption")
                        color: Theme.secondaryInk
                    }
                    ColumnLayout {
                        objectName: "notices"
                        visible: content.noticesText !== undefined && content.noticesText !== null
                        Layout.fillWidth: true
                        spacing: Theme.spacingCompact
                        AbstractButton {
                            id: noticesToggle
                            objectName: "noticesToggle"
                            Accessible.name: "Third-party notices"
                            onClicked: content.showNotices = !content.showNotices
                            background: Item {
                                FocusRing {
                                    control: noticesToggle
                                    anchors.margins: -3
                                    shapeRadius: 4
                                }
                            }
                            contentItem: Row {
                                spacing: Theme.spacingTight
                                SymbolImage {
                                    anchors.verticalCenter: parent.verticalCenter
                                    name: content.showNotices ? "chevron.down" : "chevron.right"
                                    tint: Theme.secondaryInk
                                    symbolSize: 9
                                }
                                Label {
                                    text: "Third-party notices"
                                    textFormat: Text.PlainText
                                    font: Theme.font("caption")
                                    color: Theme.ink
                                }
                            }
                        }
                        TextEdit {
                            objectName: "noticesText"
                            visible: content.showNotices
                            Layout.fillWidth: true
                            readOnly: true
                            selectByMouse: true
                            textFormat: TextEdit.PlainText
                            wrapMode: TextEdit.Wrap
                            text: typeof content.noticesText === "string" ? content.noticesText : ""
                            font.family: "monospace"
                            font.pixelSize: 10
                            color: Theme.secondaryInk
                            selectionColor: Theme.accent
                        }
                    }
                    Divider {}
                    Label {
                        Layout.fillWidth: true
                        text: "Claude is a trademark of Anthropic. Corvath Ondrel is an independent app and isn't affiliated with or endorsed by Anthropic."
                        textFormat: Text.PlainText
                        wrapMode: Text.Wrap
                        font: Theme.font("caption")
                        color: Theme.secondaryInk
                    }
                }
            }
        }

        // The maker's notice
        Label {
            Layout.fillWidth: true
            horizontalAlignment: Text.AlignHCenter
            text: "Made by Corvath \u00b7 " + content.about.webDomain
            textFormat: Text.PlainText
            font: Theme.font("caption2")
            color: Theme.tertiaryInk
        }
    }
}
