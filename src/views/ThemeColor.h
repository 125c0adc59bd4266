#pragma once

#include <QColor>

// A colour with a light and a dark value, resolved when drawn by the
// appearance in force then. The system accent follows the desktop's palette.
struct ThemeColor {
    QColor light;
    QColor dark;
    bool followsAccent = false;

    // The system accent colour (the palette's highlight).
    static ThemeColor systemAccent();
    // The value for a dark (true) or light (false) appearance.
    QColor resolved(bool darkAppearance) const;

    bool operator==(const ThemeColor& other) const = default;
};
