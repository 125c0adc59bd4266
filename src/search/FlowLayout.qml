import QtQuick

// Lines its children up in rows, left to right, wrapping before an item that
// would pass the right edge, unless it is the first of its row (then it gets
// the row alone and overflows). Each child keeps its implicit size. The width
// it reports is that of its widest row, capped at the width it was given;
// with no width given, every child lies on one row. A Repeater among the
// children only makes items: it takes no place and no spacing.
Item {
    id: flow

    property real spacing: 8
    // The width of the widest row, capped at the given width.
    property real fittedWidth: 0

    implicitWidth: fittedWidth
    onWidthChanged: layout()
    onChildrenChanged: layout()
    onSpacingChanged: layout()
    Component.onCompleted: layout()

    function layout() {
        // A child may still signal while the layout is torn down.
        if (!flow)
            return
        const limit = width > 0 ? width : 1e12
        let x = 0
        let y = 0
        let row = 0
        let widest = 0
        let any = false
        const items = flow.children
        for (let i = 0; i < items.length; ++i) {
            const item = items[i]
            if (!item || !item.visible || item instanceof Repeater)
                continue
            any = true
            const w = item.implicitWidth
            const h = item.implicitHeight
            if (x > 0 && x + w > limit) {
                y += row + spacing
                x = 0
                row = 0
            }
            item.x = x
            item.y = y
            item.width = w
            item.height = h
            x += w + spacing
            widest = Math.max(widest, x - spacing)
            row = Math.max(row, h)
        }
        fittedWidth = any ? Math.min(widest, limit) : 0
        implicitHeight = any ? y + row : 0
    }

    // A child that changes its size after it was placed moves the others.
    function watch(item) {
        item.implicitWidthChanged.connect(layout)
        item.implicitHeightChanged.connect(layout)
        item.visibleChanged.connect(layout)
    }
}
