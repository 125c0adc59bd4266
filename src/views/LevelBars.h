#pragma once

// The five-bar meter of an audio level (LevelBars.qml draws it).
namespace LevelBars {
inline constexpr int kBarCount = 5;
// Bars lit from the leading edge: bar i is lit when i / 5 < level, compared
// in single precision; a level that is not a number lights none.
int litBars(float level);
// The height of bar i: 6, 8.5, 11, 13.5, 16.
double barHeight(int index);
} // namespace LevelBars
