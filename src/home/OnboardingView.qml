pragma ComponentBehavior: Bound
import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Home

// The first-run sheet's content: welcome, the folders to be indexed and
// connecting Claude, with step dots, Back and Continue, and a last button
// that skips the key or checks it with Claude and then finishes. Its state
// is the `onboarding` it is given, made anew for each sheet.
Rectangle {
    id: view
    objectName: "onboardingView"

    property Onboarding onboarding: null
    // The person asked to add folders; whoever shows the sheet chooses them.
    signal addFoldersRequested()

    readonly property int step: onboarding ? onboarding.step : 0
    readonly property string consoleKeysURL: "https://console.anthropic.com/settings/keys"

    implicitWidth: 640
    implicitHeight: 520
    color: Theme.background

    Keys.onReturnPressed: (event) => { event.accepted = true; if (onboarding) onboarding.defaultAction() }
    Keys.onEnterPressed: (event) => { event.accepted = true; if (onboarding) onboarding.defaultAction() }

    // One step's page: it comes in from the trailing edge while fading in, and fades out when left.
    component StepPage: Item {
        id: page
        // Whether this page's step is the one shown.
        property bool current: false
        opacity: current ? 1 : 0
        visible: opacity > 0
        onCurrentChanged: {
            if (page.current) {
                fadeOut.stop()
                enter.restart()
            } else {
                enter.stop()
                page.x = 0
                fadeOut.restart()
            }
        }
        ParallelAnimation {
            id: enter
            NumberAnimation { target: page; property: "x"; from: 60; to: 0; duration: 450; easing.type: Easing.OutCubic }
            NumberAnimation { target: page; property: "opacity"; from: 0; to: 1; duration: 350; easing.type: Easing.OutCubic }
        }
        NumberAnimation { id: fadeOut; target: page; property: "opacity"; to: 0; duration: 250 }
    }

    component Feature: Row {
        id: feature
        property string symbol
        property string title
        property string detail
        spacing: 0
        Item {
            width: 26
            height: titleText.height
            SymbolImage {
                anchors.left: parent.left
                anchors.verticalCenter: parent.verticalCenter
                name: feature.symbol
                tint: Theme.accent
                textStyle: "title3"
            }
        }
        Column {
            width: parent.width - 26
            spacing: 1
            Text {
                id: titleText
                width: parent.width
                text: feature.title
                textFormat: Text.PlainText
                font: Theme.font("callout", Font.DemiBold)
                color: Theme.ink
                wrapMode: Text.Wrap
            }
            Text {
                width: parent.width
                text: feature.detail
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.secondaryInk
                wrapMode: Text.Wrap
            }
        }
    }

    component Instruction: Row {
        id: instruction
        property int number
        property string text
        spacing: Theme.spacingRelaxed
        Rectangle {
            width: 20
            height: 20
            radius: 10
            color: Theme.systemAccent
            y: Math.max(0, line.baselineOffset - numberText.baselineOffset - (height - numberText.height) / 2)
            Text {
                id: numberText
                anchors.centerIn: parent
                text: instruction.number
                font: Theme.font("caption", Font.Bold)
                // White is unreadable on the amber of the dark appearance.
                color: Views.textOn(Theme.systemAccent)
            }
        }
        Text {
            id: line
            width: instruction.width - 30
            text: instruction.text
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.ink
            wrapMode: Text.Wrap
        }
    }

    Item {
        id: content
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: footer.top
        clip: true

        // Step 0: welcome.
        StepPage {
            objectName: "onboardingWelcome"
            width: content.width
            height: content.height
            current: view.step === 0
            Column {
                anchors.centerIn: parent
                width: parent.width - 56
                spacing: Theme.spacingRelaxed
                AppIcon {
                    anchors.horizontalCenter: parent.horizontalCenter
                    size: 104
                }
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    spacing: Theme.spacingTight
                    Row {
                        anchors.horizontalCenter: parent.horizontalCenter
                        Text {
                            text: "Welcome to "
                            textFormat: Text.PlainText
                            font: Theme.heroFont
                            color: Theme.ink
                        }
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
                    Text {
                        anchors.horizontalCenter: parent.horizontalCenter
                        text: "PART OF CORVATH SUITE"
                        textFormat: Text.PlainText
                        font.family: Theme.heroFont.family
                        font.pixelSize: Theme.font("caption2").pixelSize
                        font.weight: Font.Bold
                        font.letterSpacing: 1.2
                        color: Theme.secondaryInk
                    }
                }
                Text {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(440, parent.width)
                    text: "Your computer's files, finally easy to find. Your meetings, written up for you."
                    textFormat: Text.PlainText
                    font: Theme.font("title3")
                    color: Theme.secondaryInk
                    horizontalAlignment: Text.AlignHCenter
                    wrapMode: Text.Wrap
                }
                Column {
                    anchors.horizontalCenter: parent.horizontalCenter
                    width: Math.min(460, parent.width)
                    topPadding: 6
                    spacing: Theme.spacingNormal
                    Feature {
                        width: parent.width
                        symbol: "sparkle.magnifyingglass"
                        title: "Search in plain English"
                        detail: "\u201cFind my home electricity plan\u201d works, even for scanned PDFs and screenshots."
                    }
                    Feature {
                        width: parent.width
                        symbol: "arrow.down.circle.fill"
                        title: "Remember where files came from"
                        detail: view.onboarding ? view.onboarding.sourcesPromise : ""
                    }
                    Feature {
                        width: parent.width
                        symbol: "waveform"
                        title: "Meeting notes that write themselves"
                        detail: "Transcribed on your computer, answered from your files, written up by Claude."
                    }
                    Feature {
                        width: parent.width
                        symbol: "wand.and.sparkles"
                        title: "Tidy up safely"
                        detail: "Duplicates, old installers and forgotten downloads, always to the Trash first."
                    }
                }
            }
        }

        // Step 1: the folders to be indexed.
        StepPage {
            objectName: "onboardingLibrary"
            width: content.width
            height: content.height
            current: view.step === 1
            Column {
                x: 32
                y: 32
                width: parent.width - 64
                spacing: Theme.spacingWide
                Text {
                    text: "Your library"
                    textFormat: Text.PlainText
                    font: Theme.pageTitleFont
                    color: Theme.ink
                }
                Text {
                    width: parent.width
                    text: "Ondrel indexes these folders. Everything stays on this computer: file names, metadata and the text inside documents and images are read locally."
                    textFormat: Text.PlainText
                    font: Theme.font("body")
                    color: Theme.secondaryInk
                    wrapMode: Text.Wrap
                }
                Rectangle {
                    objectName: "onboardingFolders"
                    width: parent.width
                    height: Math.min(folderList.contentHeight, 210) + 32
                    radius: Theme.radiusCard
                    color: Theme.surface
                    ListView {
                        id: folderList
                        objectName: "onboardingFolderList"
                        anchors.fill: parent
                        anchors.margins: Theme.cardPadding
                        clip: true
                        spacing: Theme.spacingNormal
                        boundsBehavior: Flickable.StopAtBounds
                        model: view.onboarding ? view.onboarding.folders : []
                        ScrollBar.vertical: ScrollBar {}
                        delegate: Row {
                            id: folderRow
                            required property string modelData
                            width: folderList.width
                            spacing: Theme.spacingNormal
                            SymbolImage {
                                anchors.verticalCenter: parent.verticalCenter
                                name: "folder.fill"
                                tint: Theme.systemAccent
                                textStyle: "body"
                            }
                            Text {
                                width: parent.width - 24
                                text: folderRow.modelData
                                textFormat: Text.PlainText
                                font: Theme.font("body")
                                color: Theme.ink
                                elide: Text.ElideMiddle
                            }
                        }
                    }
                }
                Row {
                    width: parent.width
                    spacing: Theme.spacingLoose
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        width: parent.width - addFolders.width - 12
                        text: "You can change these any time in Settings."
                        textFormat: Text.PlainText
                        font: Theme.font("callout")
                        color: Theme.secondaryInk
                        wrapMode: Text.Wrap
                    }
                    LinkButton {
                        id: addFolders
                        objectName: "onboardingAddFolders"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Add Folders\u2026"
                        onClicked: view.addFoldersRequested()
                    }
                }
            }
        }

        // Step 2: connecting Claude.
        StepPage {
            objectName: "onboardingClaude"
            width: content.width
            height: content.height
            current: view.step === 2
            Column {
                x: 32
                y: 32
                width: parent.width - 64
                spacing: Theme.spacingLoose
                Row {
                    spacing: Theme.spacingRelaxed
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "sparkles"
                        tint: Theme.accent
                        symbolSize: 22
                    }
                    Text {
                        text: "Connect Claude"
                        textFormat: Text.PlainText
                        font: Theme.pageTitleFont
                        color: Theme.ink
                    }
                }
                Text {
                    width: parent.width
                    text: "Claude powers plain-English search, meeting notes, live answers and Ask. If you're on a Claude Max or Team plan, your plan includes monthly API credits:"
                    textFormat: Text.PlainText
                    font: Theme.font("body")
                    color: Theme.secondaryInk
                    wrapMode: Text.Wrap
                }
                Column {
                    width: parent.width
                    spacing: Theme.spacingNormal
                    Instruction {
                        width: parent.width
                        number: 1
                        text: "In claude.ai, open Settings \u2192 Billing and link a Claude Console organization to claim your credits."
                    }
                    Instruction {
                        width: parent.width
                        number: 2
                        text: "Create an API key in that organization's Console."
                    }
                    Instruction {
                        objectName: "onboardingKeyPlace"
                        width: parent.width
                        number: 3
                        text: view.onboarding ? view.onboarding.keyPlaceText : ""
                    }
                }
                Row {
                    width: parent.width
                    spacing: Theme.spacingCompact
                    SymbolImage {
                        anchors.verticalCenter: parent.verticalCenter
                        name: "lock.fill"
                        tint: Theme.secondaryInk
                        textStyle: "callout"
                    }
                    Text {
                        width: parent.width - 20
                        text: "No account with us. Ondrel talks straight to Anthropic with your own key."
                        textFormat: Text.PlainText
                        font: Theme.font("callout")
                        color: Theme.secondaryInk
                        wrapMode: Text.Wrap
                    }
                }
                TextField {
                    id: keyField
                    objectName: "onboardingKeyField"
                    width: parent.width
                    echoMode: TextInput.Password
                    placeholderText: "sk-ant-\u2026"
                    font: Theme.font("body")
                    topPadding: 8
                    bottomPadding: 8
                    text: view.onboarding ? view.onboarding.key : ""
                    onTextEdited: if (view.onboarding) view.onboarding.key = text
                    // Return here does what it does anywhere in the sheet.
                    onAccepted: if (view.onboarding) view.onboarding.defaultAction()
                }
                Row {
                    width: parent.width
                    spacing: Theme.spacingRelaxed
                    LinkButton {
                        id: consoleLink
                        objectName: "onboardingConsoleLink"
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Open the Claude Console"
                        onClicked: Qt.openUrlExternally(view.consoleKeysURL)
                    }
                    Item {
                        width: Math.max(0, parent.width - consoleLink.width - status.width - 20)
                        height: 1
                    }
                    Row {
                        id: status
                        anchors.verticalCenter: parent.verticalCenter
                        spacing: Theme.spacingNormal
                        BusyIndicator {
                            objectName: "onboardingChecking"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: view.onboarding && view.onboarding.checking
                            running: visible
                            implicitWidth: 18
                            implicitHeight: 18
                        }
                        Text {
                            objectName: "onboardingKeyError"
                            anchors.verticalCenter: parent.verticalCenter
                            visible: text.length > 0
                            width: Math.min(implicitWidth, 300)
                            text: view.onboarding ? view.onboarding.keyError : ""
                            textFormat: Text.PlainText
                            font: Theme.font("callout")
                            color: Theme.failureInk
                            wrapMode: Text.Wrap
                            maximumLineCount: 2
                            elide: Text.ElideRight
                        }
                    }
                }
            }
        }
    }

    Item {
        id: footer
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.bottom: parent.bottom
        height: buttons.height + 44

        Row {
            objectName: "onboardingDots"
            x: 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingCompact
            Repeater {
                model: view.onboarding ? view.onboarding.stepCount : 3
                Rectangle {
                    id: dot
                    required property int index
                    height: 7
                    radius: 3.5
                    width: dot.index === view.step ? 18 : 7
                    color: dot.index === view.step ? Theme.systemAccent : Theme.border
                    Behavior on width { NumberAnimation { duration: 300; easing.type: Easing.OutCubic } }
                }
            }
        }

        Row {
            id: buttons
            anchors.right: parent.right
            anchors.rightMargin: 22
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingRelaxed

            SheetButton {
                objectName: "onboardingBack"
                visible: view.step >= 1
                text: "Back"
                onClicked: view.onboarding.back()
            }
            SheetButton {
                objectName: "onboardingNext"
                prominent: true
                text: view.step < 2 ? "Continue" : (view.onboarding ? view.onboarding.finishTitle : "")
                enabled: view.step < 2 || !(view.onboarding && view.onboarding.checking)
                onClicked: view.onboarding.defaultAction()
            }
        }
    }
}
