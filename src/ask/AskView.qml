import QtQuick
import QtQuick.Controls
import QtQuick.Window
import Ondrel.Views
import Ondrel.Ask

// The Ask destination: the starter questions while the chat is empty, else
// its turns; always the composer at the bottom and New Chat at the top.
// Everything shown comes from the Ask model; the screen keeps only the
// composer's focus.
Item {
    id: screen
    objectName: "screen:ask"

    // The starter questions, in the order they are offered.
    property var starters: []
    // The key link was pressed: the window shows the settings.
    signal settingsRequested()

    readonly property var model: Ask.model
    readonly property bool empty: model.turnCount === 0
    // The composer's text with blanks (not line breaks) trimmed from both ends.
    readonly property bool canSend: model.input.replace(/^[ \t]+|[ \t]+$/g, "").length > 0

    // Shown, the screen gives its composer the keys, unless the person is
    // stepping through the sidebar with them.
    Component.onCompleted: {
        if (Ask.focusComposer) {
            field.forceActiveFocus()
            Ask.focusComposer = false
            return
        }
        for (let item = Window.activeFocusItem; item; item = item.parent) {
            if (item.objectName === "sidebar")
                return
        }
        field.forceActiveFocus()
    }

    // A click on Ask in the sidebar asks for the composer, also while the
    // screen is shown with the keys in the sidebar.
    Connections {
        target: Ask
        function onFocusComposerChanged() {
            if (!Ask.focusComposer)
                return
            field.forceActiveFocus()
            Ask.focusComposer = false
        }
    }

    Item {
        id: topBar
        width: parent.width
        height: 44

        Rectangle {
            id: newChatButton
            objectName: "newChatButton"
            readonly property bool enabled: !screen.empty
            anchors.right: parent.right
            anchors.rightMargin: Theme.cardPadding
            anchors.verticalCenter: parent.verticalCenter
            width: newChatRow.implicitWidth + 20
            height: 28
            radius: Theme.radiusSmall
            color: newChatHover.hovered && enabled ? Theme.subtleFill : "transparent"
            opacity: enabled ? 1 : 0.4

            Row {
                id: newChatRow
                anchors.centerIn: parent
                spacing: Theme.spacingCompact
                SymbolImage {
                    anchors.verticalCenter: parent.verticalCenter
                    name: "square.and.pencil"
                    tint: Theme.ink
                    textStyle: "callout"
                }
                Text {
                    anchors.verticalCenter: parent.verticalCenter
                    text: "New Chat"
                    font: Theme.font("callout", Font.Medium)
                    color: Theme.ink
                }
            }
            HoverHandler {
                id: newChatHover
            }
            TapHandler {
                enabled: newChatButton.enabled
                onTapped: screen.model.newChat()
            }
        }
    }

    // MARK: Empty state
    Flickable {
        id: emptyState
        objectName: "askEmptyState"
        visible: screen.empty
        anchors.top: topBar.bottom
        anchors.bottom: composer.top
        width: parent.width
        contentHeight: emptyColumn.implicitHeight + 56
        boundsBehavior: Flickable.StopAtBounds
        clip: true
        ScrollIndicator.vertical: ScrollIndicator {}

        Column {
            id: emptyColumn
            x: 28
            y: 28
            width: emptyState.width - 56
            spacing: 22

            Item {
                width: 1
                height: Math.max(60, (emptyState.height - 56 - emptyColumn.implicitHeight + 60) / 3)
            }
            SymbolImage {
                anchors.horizontalCenter: parent.horizontalCenter
                name: "sparkles"
                tint: Theme.amber
                symbolSize: 44
            }
            Column {
                width: parent.width
                spacing: Theme.spacingNormal
                Text {
                    width: parent.width
                    horizontalAlignment: Text.AlignHCenter
                    text: "Ask about anything on your computer"
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.heroFont
                    color: Theme.ink
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(560, parent.width)
                    horizontalAlignment: Text.AlignHCenter
                    text: "Claude looks through your documents, screenshots, meeting notes and transcripts, and shows you where each answer came from."
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    font: Theme.font("title3")
                    color: Theme.secondaryInk
                }
            }
            Grid {
                id: starterGrid
                objectName: "starterGrid"
                readonly property real fullWidth: Math.min(620, parent.width)
                anchors.horizontalCenter: parent.horizontalCenter
                columns: Math.max(1, Math.floor((fullWidth + spacing) / (260 + spacing)))
                spacing: Theme.spacingLoose
                readonly property real cellWidth: (fullWidth - (columns - 1) * spacing) / columns

                Repeater {
                    model: screen.starters
                    Rectangle {
                        id: starter
                        required property string modelData
                        required property int index
                        objectName: "starter:" + index
                        // qmllint disable unqualified
                        width: starterGrid.cellWidth
                        // qmllint enable unqualified
                        // Two lines high at least, so the cards of a row line up.
                        height: Math.max(starterText.implicitHeight,
                                         2 * starterText.implicitHeight / Math.max(1, starterText.lineCount)) + 28
                        radius: Theme.radiusCard
                        color: starterHover.hovered ? Theme.surfaceRaised : Theme.surface
                        border.width: 1
                        border.color: Theme.border

                        Text {
                            id: starterText
                            x: 14
                            anchors.verticalCenter: parent.verticalCenter
                            width: parent.width - 28 - 22
                            text: starter.modelData
                            textFormat: Text.PlainText
                            wrapMode: Text.Wrap
                            font: Theme.font("callout")
                            color: Theme.ink
                        }
                        SymbolImage {
                            anchors.right: parent.right
                            anchors.rightMargin: Theme.spacingWide
                            anchors.verticalCenter: parent.verticalCenter
                            name: "arrow.up.right"
                            tint: Theme.tertiaryInk
                            textStyle: "callout"
                        }
                        HoverHandler {
                            id: starterHover
                            cursorShape: Qt.PointingHandCursor
                        }
                        TapHandler {
                            onTapped: Ask.model.send(starter.modelData)
                        }
                    }
                }
            }
            Rectangle {
                id: keyLink
                objectName: "addKeyLink"
                visible: !Ask.hasAPIKey
                anchors.horizontalCenter: parent.horizontalCenter
                width: keyRow.implicitWidth + 28
                height: 32
                radius: Theme.radiusLarge
                color: Theme.accent

                Row {
                    id: keyRow
                    anchors.centerIn: parent
                    spacing: Theme.spacingCompact
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "key.fill"
                        tint: Views.textOn(Theme.accent)
                        textStyle: "callout"
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Add your Claude API key to start"
                        font: Theme.font("callout", Font.DemiBold)
                        color: Views.textOn(Theme.accent)
                    }
                }
                HoverHandler {
                    cursorShape: Qt.PointingHandCursor
                }
                TapHandler {
                    onTapped: screen.settingsRequested()
                }
            }
        }
    }

    // MARK: Turns
    ListView {
        id: turnList
        objectName: "turnList"
        visible: !screen.empty
        anchors.top: topBar.bottom
        anchors.bottom: composer.top
        anchors.horizontalCenter: parent.horizontalCenter
        width: Math.min(parent.width, 820 + 64)
        clip: true
        spacing: 26
        boundsBehavior: Flickable.StopAtBounds
        model: screen.model.turns
        header: Item { height: 24; width: 1 }
        footer: Item { height: 24; width: 1 }
        ScrollIndicator.vertical: ScrollIndicator {}

        // Set while the list follows its last turn to the bottom; the person
        // scrolling takes it back.
        property bool following: true
        function follow() {
            following = true
            settleTimer.restart()
        }
        // Once the rows have laid out the change, the list goes to its end.
        Timer {
            id: settleTimer
            interval: 0
            onTriggered: turnList.positionViewAtEnd()
        }
        onCountChanged: follow()
        onContentHeightChanged: if (following) positionViewAtEnd()
        onMovementStarted: following = false

        Connections {
            target: screen.model.turns
            function onDataChanged(topLeft) {
                if (topLeft.row === turnList.count - 1)
                    turnList.follow()
            }
        }

        delegate: TurnView {
            x: 32
            width: ListView.view.width - 64
        }
    }

    // MARK: Composer
    Item {
        id: composer
        anchors.bottom: parent.bottom
        width: parent.width
        height: plate.height + 8 + 20

        Rectangle {
            id: plate
            y: 8
            anchors.horizontalCenter: parent.horizontalCenter
            width: Math.min(780, composer.width - 56)
            height: Math.max(fieldScroll.height, 36) + 16
            radius: 22
            color: Theme.surface
            border.width: 1
            border.color: field.activeFocus ? Qt.rgba(Theme.amber.r, Theme.amber.g, Theme.amber.b, 0.6) : Theme.border

            ScrollView {
                id: fieldScroll
                x: 18
                anchors.verticalCenter: parent.verticalCenter
                width: plate.width - 18 - 8 - 10 - actionButton.width
                // One line to six, then it scrolls.
                height: Math.min(field.implicitHeight, field.lineHeight * 6 + field.topPadding + field.bottomPadding)

                TextArea {
                    id: field
                    objectName: "composerField"
                    // Tab moves on to the send button, as from any field:
                    // a question has no use for a tab character.
                    Keys.onTabPressed: field.nextItemInFocusChain(true).forceActiveFocus(Qt.TabFocusReason)
                    readonly property real lineHeight: fontMetrics.lineSpacing
                    text: screen.model.input
                    placeholderText: "Ask about your files and meetings\u2026"
                    placeholderTextColor: Theme.tertiaryInk
                    color: Theme.ink
                    font.pixelSize: 15
                    wrapMode: TextEdit.Wrap
                    topPadding: 6
                    bottomPadding: 6
                    leftPadding: 0
                    rightPadding: 0
                    background: Item {}
                    onTextChanged: if (text !== screen.model.input) screen.model.input = text
                    Keys.onPressed: event => {
                        if ((event.key === Qt.Key_Return || event.key === Qt.Key_Enter)
                                && !(event.modifiers & Qt.ShiftModifier)) {
                            event.accepted = true
                            screen.model.send()
                        }
                    }
                    FontMetrics {
                        id: fontMetrics
                        font: field.font
                    }
                }
            }

            Rectangle {
                id: actionButton
                objectName: screen.model.isBusy ? "stopButton" : "sendButton"
                readonly property bool enabled: screen.model.isBusy || screen.canSend
                anchors.right: parent.right
                anchors.rightMargin: Theme.spacingNormal
                anchors.bottom: parent.bottom
                anchors.bottomMargin: Theme.spacingNormal
                width: 36
                height: 36
                radius: 18
                color: screen.model.isBusy ? Theme.subtleFill : Theme.accent
                border.width: screen.model.isBusy ? 1 : 0
                border.color: Theme.border
                opacity: enabled ? 1 : 0.35

                SymbolImage {
                    anchors.centerIn: parent
                    name: screen.model.isBusy ? "stop.fill" : "arrow.up"
                    tint: screen.model.isBusy ? Theme.ink : "white"
                    symbolSize: 16
                }
                HoverHandler {
                    cursorShape: actionButton.enabled ? Qt.PointingHandCursor : Qt.ArrowCursor
                }
                TapHandler {
                    enabled: actionButton.enabled
                    onTapped: screen.model.isBusy ? screen.model.stop() : screen.model.send()
                }
            }
        }
    }

    Shortcut {
        sequence: "Ctrl+Return"
        enabled: !screen.model.isBusy && screen.canSend
        onActivated: screen.model.send()
    }
}
