#pragma once

#include <optional>

struct Pix;

// A quick look at whether a grey picture may hold any text at all, before
// the recogniser's layout analysis and reading, which cost far more. Most
// photos and drawings hold none, and the recogniser would spend tens of
// milliseconds on each to find nothing, or only noise it then throws away.
//
// The picture is made black and white as the recogniser makes it (one
// threshold for the whole picture, from its histogram), and its shapes are
// sought, dark on light and light on dark: text is shapes of a letter's size
// standing side by side on a row, a few of them at least. The look is meant
// to err on the side of text: a picture it passes may still hold none.
namespace TextPresence {

// The fewest letter-sized shapes in a row taken as text: a sign's "OK" or
// a number of two figures is text too.
constexpr int kFewestInRow = 2;
// The height, in pixels, of the smallest letter looked for: an x-height
// letter of text a little under 10 pixels tall; the recogniser reads
// smaller text poorly if at all.
constexpr int kSmallestLetter = 5;

// Whether the 8-bit grey `page` (a Leptonica image) may hold text.
bool mayHoldText(Pix* page);

// A rectangle of a picture, in its pixels; right and bottom excluded.
struct Area {
    int left = 0;
    int top = 0;
    int right = 0;
    int bottom = 0;
    bool operator==(const Area&) const = default;
};

// Around the rows found, as much is kept as this many of their tallest
// letters, and never less than kLeastMargin pixels: the recogniser's layout
// analysis finds a line's bounds by what lies around it, and a letter that
// stood apart from its row (a lone capital, a figure) still falls within.
constexpr int kMarginInRows = 2;
constexpr int kLeastMargin = 16;

// Where on the 8-bit grey `page` its text may lie: every row of letter-sized
// shapes found, dark on light and light on dark, with a margin around them
// all; none when there is no row (mayHoldText would say no). A picture the
// look cannot be taken on may hold text anywhere: the whole of it.
std::optional<Area> textArea(Pix* page);

// The longest row of letter-sized shapes found on `page`, dark on light or
// light on dark; for tests and measurements.
int longestRow(Pix* page);

} // namespace TextPresence
