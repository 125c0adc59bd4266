import QtQuick
import QtQuick.Controls
import QtMultimedia
import Ondrel.Views
import Ondrel.Shell

// A sound or movie in the Quick Look panel: it plays at once, with a play
// and pause button and the time.
Item {
    id: media

    // Qt's FFmpeg player ends the process when it sends sound to no device:
    // without one, it plays the picture (and the time) alone.
    MediaDevices {
        id: devices
    }

    AudioOutput {
        id: sound
    }

    MediaPlayer {
        id: player
        objectName: "quickLookPlayer"
        source: QuickLook.url
        audioOutput: devices.audioOutputs.length > 0 ? sound : null
        videoOutput: video
        Component.onCompleted: play()
    }

    VideoOutput {
        id: video
        anchors.left: parent.left
        anchors.right: parent.right
        anchors.top: parent.top
        anchors.bottom: controls.top
    }

    SymbolImage {
        anchors.centerIn: video
        visible: !player.hasVideo
        name: "waveform"
        tint: Theme.tertiaryInk
        symbolSize: 64
    }

    Row {
        id: controls
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLoose
        spacing: Theme.spacingLoose

        ToolButton {
            focusPolicy: Qt.NoFocus
            onClicked: player.playbackState === MediaPlayer.PlayingState ? player.pause() : player.play()
            contentItem: SymbolImage {
                name: player.playbackState === MediaPlayer.PlayingState ? "pause.fill" : "play.fill"
                tint: Theme.ink
                symbolSize: 16
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            // Qt 6.4's own description of MediaPlayer names a type its QML tools lack (qlonglong).
            // qmllint disable type
            text: Theme.duration(player.position / 1000) + " / " + Theme.duration(player.duration / 1000)
            // qmllint enable type
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
        }
    }
}
