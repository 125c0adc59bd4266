import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Shell

// The Quick Look panel: one window that previews the file the root model
// asks for (pictures, PDF pages, text, sound and movies; other files by
// their icon) and pages through its list with the arrow keys. Space or
// Escape close it, and so does closing the window.
Window {
    id: window
    objectName: "quickLookWindow"

    title: QuickLook.name.length > 0 ? QuickLook.name : "Quick Look"
    width: 920
    height: 720
    minimumWidth: 480
    minimumHeight: 360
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

    // A scope, so that the keys come back to it when the button that had
    // them goes dim (Back on the first file) or the panel opens again.
    FocusScope {
        id: keys
        anchors.fill: parent
        focus: true

        // The panel's own keys again, from whichever button last had them
        // (also while the window is hidden, when none has them actively).
        function takeBack() {
            const letGo = item => {
                for (let i = 0; i < item.children.length; ++i) {
                    const child = item.children[i]
                    if (child.activeFocusOnTab && child.focus)
                        child.focus = false
                    letGo(child)
                }
            }
            letGo(keys)
            keys.forceActiveFocus()
        }

        Keys.onLeftPressed: QuickLook.goBack()
        Keys.onRightPressed: QuickLook.goForward()
        Keys.onSpacePressed: QuickLook.close()
        Keys.onEscapePressed: QuickLook.close()

        Rectangle {
            id: bar
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.top: parent.top
            height: 44
            color: Theme.subtleFill

            // Tab reaches the buttons and Return or Space presses them; a
            // click leaves the keys with the panel, for the arrows.
            ToolbarButton {
                id: back
                objectName: "quickLookBack"
                anchors.left: parent.left
                anchors.leftMargin: Theme.spacingNormal
                anchors.verticalCenter: parent.verticalCenter
                enabled: QuickLook.canGoBack
                symbol: "chevron.left"
                tint: Theme.ink
                help: "Previous file"
                onClicked: QuickLook.goBack()
            }
            ToolbarButton {
                id: forward
                objectName: "quickLookForward"
                anchors.left: back.right
                anchors.leftMargin: Theme.spacingCompact
                anchors.verticalCenter: parent.verticalCenter
                enabled: QuickLook.canGoForward
                symbol: "chevron.right"
                tint: Theme.ink
                help: "Next file"
                onClicked: QuickLook.goForward()
            }
            Column {
                anchors.left: forward.right
                anchors.leftMargin: Theme.spacingLoose
                anchors.right: closeButton.left
                anchors.rightMargin: Theme.spacingLoose
                anchors.verticalCenter: parent.verticalCenter

                Text {
                    objectName: "quickLookName"
                    width: parent.width
                    text: QuickLook.name
                    textFormat: Text.PlainText
                    font: Theme.font("headline")
                    color: Theme.ink
                    elide: Text.ElideMiddle
                    maximumLineCount: 1
                }
                Text {
                    objectName: "quickLookPlace"
                    width: parent.width
                    text: QuickLook.count > 1 ? (QuickLook.index + 1) + " of " + QuickLook.count : QuickLook.detail
                    textFormat: Text.PlainText
                    font: Theme.font("caption")
                    color: Theme.secondaryInk
                    elide: Text.ElideRight
                    maximumLineCount: 1
                }
            }
            ToolbarButton {
                id: closeButton
                objectName: "quickLookClose"
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingNormal
                anchors.verticalCenter: parent.verticalCenter
                symbol: "xmark"
                tint: Theme.ink
                help: "Close"
                onClicked: QuickLook.close()
            }
        }

        Loader {
            id: preview
            objectName: "quickLookPreview"
            anchors.top: bar.bottom
            anchors.left: parent.left
            anchors.right: parent.right
            anchors.bottom: parent.bottom
            sourceComponent: {
                switch (QuickLook.previewKind) {
                case "image": return pictureView
                case "pdf": return pdfView
                case "text": return textView
                case "media": return mediaView
                case "loading": return null
                }
                return fileView
            }
        }
    }

    Component {
        id: pictureView
        Image {
            objectName: "quickLookPicture"
            source: QuickLook.pictureSource()
            sourceSize.width: Math.max(1, Math.ceil(width * Screen.devicePixelRatio))
            sourceSize.height: Math.max(1, Math.ceil(height * Screen.devicePixelRatio))
            fillMode: Image.PreserveAspectFit
            asynchronous: true
            cache: false
        }
    }

    Component {
        id: pdfView
        ListView {
            id: pages
            objectName: "quickLookPages"
            clip: true
            spacing: 16
            topMargin: Theme.cardPadding
            bottomMargin: Theme.cardPadding
            model: QuickLook.pageCount
            ScrollBar.vertical: ScrollBar {}

            delegate: Rectangle {
                id: page
                required property int index
                x: 24
                width: ListView.view.width - 48
                height: pageImage.status === Image.Ready && pageImage.implicitWidth > 0
                        ? width * pageImage.implicitHeight / pageImage.implicitWidth : width * 1.294
                color: "white"
                border.width: 1
                border.color: Theme.border

                Image {
                    id: pageImage
                    anchors.fill: parent
                    source: QuickLook.pageSource(page.index)
                    sourceSize.width: Math.max(1, Math.ceil(page.width * Screen.devicePixelRatio))
                    fillMode: Image.PreserveAspectFit
                    asynchronous: true
                    cache: false
                }
            }
        }
    }

    Component {
        id: textView
        ScrollView {
            clip: true
            TextArea {
                objectName: "quickLookText"
                readOnly: true
                selectByMouse: true
                // The arrow keys page through the files, not through the text.
                activeFocusOnPress: false
                activeFocusOnTab: false
                text: QuickLook.text + (QuickLook.textCut ? "\n\u2026" : "")
                textFormat: TextEdit.PlainText
                wrapMode: TextEdit.Wrap
                font.family: "monospace"
                font.pixelSize: 13
                color: Theme.ink
                padding: 20
                background: null
            }
        }
    }

    Component {
        id: mediaView
        Loader {
            source: "QuickLookMedia.qml"
        }
    }

    Component {
        id: fileView
        MessageView {
            id: fileMessage
            objectName: "quickLookFile"
            readonly property bool gone: QuickLook.previewKind === "missing"
            symbol: gone ? "exclamationmark.triangle.fill" : Views.kindSymbol(QuickLook.fileKind)
            title: QuickLook.name
            message: gone ? "This file is no longer where the library found it." : QuickLook.detail
        }
    }

    onClosing: QuickLook.close()
    // Opened again, Space closes it and the arrows page, whatever had the keys before.
    readonly property bool open: QuickLook.isOpen
    onOpenChanged: if (open) keys.takeBack()
}
