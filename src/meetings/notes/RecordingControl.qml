import QtQuick
import QtQuick.Controls
import Ondrel.Views
import Ondrel.Meetings

// The open meeting's recording control: the Record button, or while this
// meeting is being recorded the preparing message, the capsule with the
// pulsing dot, the running clock, a level meter per source and Stop, and
// the finishing message after Stop. Another meeting's recording leaves a
// disabled Record button here.
Item {
    id: control

    readonly property string mode: Meetings.controlMode
    readonly property var recorder: Meetings.recorder

    implicitWidth: mode === "recording" ? capsule.implicitWidth
                   : mode === "record" ? recordButton.implicitWidth : busyRow.implicitWidth
    implicitHeight: mode === "recording" ? capsule.implicitHeight
                    : mode === "record" ? recordButton.implicitHeight : busyRow.implicitHeight

    // Preparing and finishing: a spinner and the recorder's message.
    Row {
        id: busyRow
        objectName: "recordingBusy"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.mode === "preparing" || control.mode === "finishing"
        spacing: Theme.spacingNormal

        BusyIndicator {
            anchors.verticalCenter: parent.verticalCenter
            implicitWidth: 16
            implicitHeight: 16
            running: busyRow.visible
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            text: control.mode === "finishing" ? "Finishing transcript\u2026"
                  : control.recorder ? control.recorder.preparingMessage : ""
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
        }
    }

    Rectangle {
        id: capsule
        objectName: "recordingCapsule"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.mode === "recording"
        implicitWidth: capsuleRow.implicitWidth + 12 + 4
        implicitHeight: capsuleRow.implicitHeight + 8
        width: implicitWidth
        height: implicitHeight
        radius: height / 2
        color: Qt.rgba(Theme.ink.r, Theme.ink.g, Theme.ink.b, 0.05)
        border.width: 1
        border.color: Theme.border

        Row {
            id: capsuleRow
            x: 12
            anchors.verticalCenter: parent.verticalCenter
            spacing: Theme.spacingLoose

            PulsingDot {
                anchors.verticalCenter: parent.verticalCenter
                color: Theme.recording
            }
            Text {
                objectName: "recordingClock"
                anchors.verticalCenter: parent.verticalCenter
                text: Meetings.clockText
                textFormat: Text.PlainText
                font: Theme.font("title3", Font.DemiBold)
                color: Theme.ink
            }
            Column {
                anchors.verticalCenter: parent.verticalCenter
                spacing: Theme.spacingHairline

                Row {
                    spacing: Theme.spacingTight
                    LevelBars {
                        objectName: "micLevel"
                        level: control.recorder ? control.recorder.micLevel : 0
                        tint: Theme.coral
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "You"
                        textFormat: Text.PlainText
                        font: Theme.font("caption2")
                        color: Theme.secondaryInk
                    }
                }
                Row {
                    objectName: "systemLevelRow"
                    visible: control.recorder ? control.recorder.capturingSystemAudio : false
                    spacing: Theme.spacingTight
                    LevelBars {
                        objectName: "systemLevel"
                        level: control.recorder ? control.recorder.systemLevel : 0
                        tint: Theme.blue
                    }
                    Text {
                        anchors.verticalCenter: parent.verticalCenter
                        text: "Them"
                        textFormat: Text.PlainText
                        font: Theme.font("caption2")
                        color: Theme.secondaryInk
                    }
                }
            }
            GlassButton {
                objectName: "stopRecording"
                anchors.verticalCenter: parent.verticalCenter
                text: "Stop"
                symbol: "stop.fill"
                prominent: true
                tint: Theme.recording
                onActivated: Meetings.stopRecording()
            }
        }
    }

    GlassButton {
        id: recordButton
        objectName: "recordThisMeeting"
        anchors.verticalCenter: parent.verticalCenter
        visible: control.mode === "record"
        text: "Record"
        symbol: "record.circle"
        tint: Theme.recording
        active: control.recorder ? control.recorder.state === "idle" : false
        help: Meetings.recordHelp
        onActivated: Meetings.startRecording()
    }
}
