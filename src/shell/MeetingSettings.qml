import QtQuick
import QtQuick.Controls
import QtQuick.Layouts
import Ondrel.App
import Ondrel.Views
import Ondrel.Shell

// The Meetings tab: the transcription language, the two meeting features
// that use Claude, and the advice to wear headphones.
SettingsForm {
    id: tab
    objectName: "meetingSettings"

    readonly property MeetingSettingsModel model: MeetingSettingsModel {
        app: App
    }

    // The languages load each time the tab is made, which is each time it is shown.
    Component.onCompleted: model.loadLocales()

    SettingsSection {
        footer: "Speech is transcribed on this computer with its installed speech model."

        RowLayout {
            Layout.fillWidth: true
            spacing: Theme.spacingLoose
            Label {
                Layout.fillWidth: true
                text: "Transcription language"
                textFormat: Text.PlainText
                font: Theme.font("body")
                color: Theme.ink
            }
            MenuPicker {
                objectName: "transcriptionLanguage"
                Layout.preferredWidth: 260
                model: tab.model.rows
                textRole: "name"
                valueRole: "id"
                currentIndex: tab.model.selectedRow
                onActivated: index => tab.model.choose(tab.model.rows[index].id)
                Accessible.name: "Transcription language"
            }
        }
    }

    SettingsSection {
        header: "Claude"

        SettingsSwitch {
            objectName: "liveAnswers"
            label: "Answer questions from my files during meetings"
            checked: App.settings.liveAnswersEnabled
            onToggled: on => App.settings.liveAnswersEnabled = on
        }
        SettingsSwitch {
            objectName: "autoEnhance"
            label: "Write up notes automatically when a meeting ends"
            checked: App.settings.autoEnhance
            onToggled: on => App.settings.autoEnhance = on
        }
    }

    SettingsSection {
        Label {
            Layout.fillWidth: true
            text: "For the best speaker labels, wear headphones. Without them your microphone also hears the call; Ondrel filters out that echo, but headphones keep \"You\" and \"Them\" cleanly apart."
            textFormat: Text.PlainText
            wrapMode: Text.Wrap
            font: Theme.font("callout")
            color: Theme.secondaryInk
        }
    }
}
