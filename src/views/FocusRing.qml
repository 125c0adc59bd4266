import QtQuick
import Ondrel.Views

// The mark of the control that has the keys, the same on every screen: an
// accent outline hugging the shape it is laid over (put it in the control's
// background, or in the item that draws its shape). Shown while `control`
// has the keys from the keyboard; a click draws no ring. A control knows how
// its focus came; any other item (a list, a tile) shows it until the window's
// next click, and again from the next key.
Rectangle {
    // The control whose focus it shows: a control's keyboard focus, or any
    // other item's focus.
    // (Any item: a plain value, since only controls have visualFocus.)
    property var control: parent
    // The corner radius of the shape it surrounds.
    property real shapeRadius: 0
    // Room between the shape and the ring: a shape filled with a colour near
    // the accent needs it, or the ring merges into the fill and is not seen.
    property real gap: 0

    objectName: "focusRing"
    anchors.fill: parent
    anchors.margins: -(border.width + gap)
    radius: shapeRadius > 0 ? shapeRadius + border.width + gap : 0
    color: "transparent"
    border.width: 2
    border.color: Theme.systemAccent
    visible: !!control && (control.visualFocus !== undefined ? control.visualFocus
                                                              : control.activeFocus && !WindowInput.byPointer)
    z: 100
}
