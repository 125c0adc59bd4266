import QtQuick

// A band half as wide as the content, clear to white at 0.55 to clear, that
// sweeps from before the leading edge to past the trailing one every 1.4 s,
// drawn only where the content draws. It takes no pointer events. Where the
// scene graph has no shaders (software rendering) the content's own opacity
// dips as the band passes instead.
Item {
    id: shimmer

    // The content swept over (none: nothing is drawn).
    property Item target: null
    // From -1 (before the leading edge) to 1 (past the trailing one); the
    // animation starts it at -1.
    property real phase

    readonly property bool shaders: GraphicsInfo.api !== GraphicsInfo.Software
    // How close the band's centre is to the content's, 1 there and 0 once
    // the band has left the content.
    readonly property real coverage: Math.max(0, 1 - Math.abs(phase * 1.5 - 0.25) / 0.75)

    NumberAnimation on phase {
        from: -1
        to: 1
        duration: 1400
        loops: Animation.Infinite
        running: true
    }

    Loader {
        id: band
        anchors.fill: parent
        active: shimmer.shaders
        sourceComponent: ShaderEffect {
            id: effect
            property real phase
            property Item content: null
            // The content as a texture, whose coverage masks the band.
            property var source: ShaderEffectSource {
                sourceItem: effect.content
                hideSource: false
                live: true
            }
            fragmentShader: "shaders/shimmer.frag.qsb"
        }
    }
    Binding {
        target: band.item
        when: band.item !== null
        property: "phase"
        value: shimmer.phase
    }
    Binding {
        target: band.item
        when: band.item !== null
        property: "content"
        value: shimmer.target
    }

    Binding {
        when: !shimmer.shaders
        target: shimmer.target
        property: "opacity"
        value: 1 - 0.45 * shimmer.coverage
        restoreMode: Binding.RestoreBindingOrValue
    }
}
