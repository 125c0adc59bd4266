import QtQuick
import QtQuick.Controls
import Ondrel.Views

// The one menu of every screen and of the window's menu bar: a raised,
// rounded surface over the window, as wide as its widest row so that no
// title or shortcut is cut, and kept inside the window by a small margin.
// Its rows are PopupMenuItems and PopupMenuSeparators. The keys work as in
// any desktop menu: the arrows move, Enter or Space chooses, Escape closes.
Menu {
    id: menu

    padding: 5
    margins: 6
    overlap: 0
    delegate: PopupMenuItem {}
    background: PopupSurface {
        implicitWidth: 210
    }

    width: {
        let widest = 200
        for (let i = 0; i < menu.count; ++i) {
            const item = menu.itemAt(i)
            if (item)
                widest = Math.max(widest, item.implicitWidth)
        }
        return widest + menu.leftPadding + menu.rightPadding
    }
}
