import QtQuick
import QtQuick.Controls
import QtMultimedia
import Ondrel.Views
import Ondrel.Shell

// A sound or movie in the Quick Look panel: it plays at once, with a play
// and pause button and the time. A sound on a computer with no sound output
// does not play: the panel says so.
Item {
    id: media

    // Qt's FFmpeg player ends the process when it sends sound to no device:
    // without one, it plays the picture (and the time) alone.
    readonly property bool silent: devices.audioOutputs.length === 0
    readonly property bool loaded: player.mediaStatus !== MediaPlayer.NoMedia
                                   && player.mediaStatus !== MediaPlayer.LoadingMedia
    // Nothing to see and nowhere to hear it.
    readonly property bool unplayable: media.silent && media.loaded && !player.hasVideo
    // At the end the player still counts itself as playing.
    readonly property bool playing: player.playbackState === MediaPlayer.PlayingState
                                    && player.mediaStatus !== MediaPlayer.EndOfMedia
    readonly property string notice: player.error !== MediaPlayer.NoError
                                     ? "This file can't be played: " + player.errorString
                                     : media.unplayable ? "This computer has no sound output." : ""

    onUnplayableChanged: if (unplayable) stopping.start()

    // Stops the player after, not inside, the change of status that made it unplayable.
    Timer {
        id: stopping
        interval: 0
        onTriggered: player.stop()
    }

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
        audioOutput: media.silent ? null : sound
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

    Column {
        anchors.centerIn: video
        spacing: Theme.spacingLoose
        visible: !player.hasVideo || media.notice.length > 0

        SymbolImage {
            anchors.horizontalCenter: parent.horizontalCenter
            visible: !player.hasVideo
            name: media.unplayable ? "speaker.slash.fill" : "waveform"
            tint: Theme.tertiaryInk
            symbolSize: 64
        }
        Text {
            objectName: "quickLookMediaNotice"
            anchors.horizontalCenter: parent.horizontalCenter
            visible: text.length > 0
            width: Math.min(implicitWidth, media.width - 2 * Theme.contentMargin)
            text: media.notice
            textFormat: Text.PlainText
            horizontalAlignment: Text.AlignHCenter
            wrapMode: Text.Wrap
            font: Theme.font("body")
            color: Theme.secondaryInk
        }
    }

    Row {
        id: controls
        anchors.horizontalCenter: parent.horizontalCenter
        anchors.bottom: parent.bottom
        anchors.bottomMargin: Theme.spacingLoose
        spacing: Theme.spacingLoose

        ToolbarButton {
            id: playPause
            objectName: "quickLookPlayPause"
            anchors.verticalCenter: parent.verticalCenter
            symbol: media.playing ? "pause.fill" : "play.fill"
            symbolSize: 16
            tint: Theme.ink
            help: media.playing ? "Pause" : "Play"
            enabled: !media.unplayable
            onClicked: {
                if (media.playing) {
                    player.pause()
                    return
                }
                // From the end, the clip plays again from its start.
                if (player.mediaStatus === MediaPlayer.EndOfMedia)
                    player.position = 0
                player.play()
            }
        }
        Text {
            anchors.verticalCenter: parent.verticalCenter
            objectName: "quickLookTime"
            // Qt 6.4's own description of MediaPlayer names a type its QML tools lack (qlonglong).
            // qmllint disable type
            // A clip the player finds no length in has the one its headers tell.
            text: Theme.duration(player.position / 1000) + " / "
                  + Theme.duration(player.duration > 0 ? player.duration / 1000 : QuickLook.duration)
            // qmllint enable type
            textFormat: Text.PlainText
            font: Theme.font("callout")
            color: Theme.secondaryInk
        }
    }
}
