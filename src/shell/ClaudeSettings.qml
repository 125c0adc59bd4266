import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// The Claude tab: the API key with its check, the model for each kind of
// work, and the AI switches of search with the privacy statement.
SettingsForm {
    id: tab
    objectName: "claudeSettings"

    readonly property ClaudeSettingsModel model: ClaudeSettingsModel {
        app: App
    }

    SettingsSection {
        header: "API key"

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingLoose
            Label {
                text: "API key"
                textFormat: Text.PlainText
                font: Theme.font("body")
                color: Theme.ink
            }
            TextField {
                id: keyField
                objectName: "keyField"
                Layout.fillWidth: true
                echoMode: TextInput.Password
                placeholderText: tab.model.keyPrompt
                text: tab.model.key
                onTextEdited: tab.model.key = text
                onAccepted: tab.model.saveAndVerify()
                Accessible.name: "API key"
            }
        }

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingNormal
            GlassButton {
                objectName: "saveKey"
                // "&&" draws one "&" (a single one would mark a mnemonic).
                text: "Save && Verify"
                Accessible.name: "Save & Verify"
                large: false
                prominent: true
                tint: Theme.systemAccent
                enabled: tab.model.canSave
                onActivated: tab.model.saveAndVerify()
            }
            GlassButton {
                objectName: "removeKey"
                text: "Remove Key"
                large: false
                tint: Theme.recording
                visible: App.hasAPIKey
                onActivated: tab.model.removeKey()
            }
            Item { Layout.fillWidth: true }
            BusyIndicator {
                objectName: "keyChecking"
                visible: tab.model.status === ClaudeSettingsModel.Checking
                running: visible
                Layout.preferredWidth: 18
                Layout.preferredHeight: 18
            }
            RowLayout {
                objectName: "keyStatus"
                visible: tab.model.status === ClaudeSettingsModel.Valid
                         || tab.model.status === ClaudeSettingsModel.Invalid
                Layout.maximumWidth: 300
                spacing: Theme.spacingCompact
                readonly property bool valid: tab.model.status === ClaudeSettingsModel.Valid
                readonly property color tint: valid ? Theme.green : Theme.recording
                SymbolImage {
                    Layout.alignment: Qt.AlignTop
                    name: parent.valid ? "checkmark.circle.fill" : "xmark.octagon.fill"
                    tint: parent.tint
                    symbolSize: 14
                }
                Label {
                    objectName: "keyStatusText"
                    Layout.fillWidth: true
                    text: parent.valid ? "Connected" : tab.model.statusText
                    textFormat: Text.PlainText
                    wrapMode: Text.Wrap
                    maximumLineCount: 2
                    elide: Text.ElideRight
                    font: Theme.font("callout")
                    color: Theme.inkOf(parent.tint, Theme.dark)
                }
            }
        }

        footerItems: [
            Label {
                Layout.fillWidth: true
                text: "Claude Max and Team plans include monthly API credits. In claude.ai, open Settings \u2192 Billing and link a Claude Console organization to claim them, then create a key in that organization."
                textFormat: Text.PlainText
                wrapMode: Text.Wrap
                font: Theme.font("callout")
                color: Theme.secondaryInk
            },
            Label {
                objectName: "consoleLink"
                text: "Create an API key in the Claude Console"
                textFormat: Text.PlainText
                font: Theme.font("callout")
                color: Theme.accentInk
                MouseArea {
                    anchors.fill: parent
                    cursorShape: Qt.PointingHandCursor
                    onClicked: Commands.openURL(tab.model.keysURL())
                }
            }
        ]
    }

    SettingsSection {
        header: "Models"

        ModelPicker {
            objectName: "fastModel"
            title: "Search"
            detail: "Reads requests and ranks results. Fast matters most."
            selection: App.settings.fastModel
            rows: tab.model.pickerRows(App.settings.fastModel)
            onChosen: id => App.settings.fastModel = id
        }
        ModelPicker {
            objectName: "smartModel"
            title: "Notes, live answers & Ask"
            detail: "Writes notes and answers questions. Quality matters most."
            selection: App.settings.smartModel
            rows: tab.model.pickerRows(App.settings.smartModel)
            onChosen: id => App.settings.smartModel = id
        }
    }

    SettingsSection {
        header: "Privacy"
        footer: "Indexing, text recognition and transcription happen on this computer. For search, Claude receives your request plus the names, folders and short excerpts (up to 280 characters) of about 30 likely matches, never whole files. Meeting transcripts and notes go to Claude when you enhance notes, get live answers, or use Ask."

        SettingsSwitch {
            objectName: "aiSearch"
            label: "Use Claude to understand searches"
            checked: App.settings.aiSearchEnabled
            onToggled: on => App.settings.aiSearchEnabled = on
        }
        SettingsSwitch {
            objectName: "aiRerank"
            label: "Let Claude rank results using short excerpts"
            enabled: App.settings.aiSearchEnabled
            checked: App.settings.aiRerankEnabled
            onToggled: on => App.settings.aiRerankEnabled = on
        }
    }
}
