#pragma once

#include "platform/FeaturePrint.h"

#include <array>
#include <optional>
#include <vector>

// A picture's colours as the copy check weighs them as a whole, cell by
// cell of 2 × 2 places of the detail's colour map. A warm or cool filter, a camera's white balance or a
// pale sky over everything scales each channel by a gain: that cast is
// undone by making the brightest cells grey, so that a copy under another
// cast shows the same colours. A sepia filter is no cast: it turns every
// colour into one hue, and a picture so tinted has no colour to tell by,
// nor has a grey one.
namespace CopyColours {

class Colours {
public:
    Colours() = default;
    // From the detail's colour map and its grey (detailEdge² values from 0
    // black to 1 white).
    Colours(const FeaturePrint::Detail& detail, const std::vector<float>& grey);
    // Whether the picture has colours to tell it by.
    bool tell() const { return tell_; }
    // Whether it shows any colour at all, and whether that is one hue all
    // over (sepia).
    bool coloured() const { return coloured_; }
    bool oneHue() const { return oneHue_; }
    // Whether it is one hue place by place too: no small part of it (a
    // sail on a wide blue sky, a light under a filter's cast) stands off
    // the hue the whole is tinted in.
    bool oneHueThrough() const { return oneHueThrough_; }
    // The gains of red, green and blue that undo its cast.
    const std::array<double, 3>& gains() const { return gains_; }

private:
    friend std::optional<double> likeness(const Colours& a, const Colours& b);
    friend bool oneLacksAVividColour(const Colours& a, const Colours& b);
    // Each cell's colour once the cast is undone, and the same less the
    // picture's mean colour; two values a cell.
    std::vector<float> balanced_;
    std::vector<float> offMean_;
    bool tell_ = false;
    bool coloured_ = false;
    bool oneHue_ = false;
    bool oneHueThrough_ = false;
    std::array<double, 3> gains_{1, 1, 1};
    // Whether undoing the cast made the brightest cells grey.
    bool castKnown_ = false;
};

// How alike the colours are, cell by cell, from -1 to 1; none when either
// has no colour to tell by.
std::optional<double> likeness(const Colours& a, const Colours& b);
// Whether either shows a vivid colour where the other, at that place or
// next to it, shows little or none of it: a lamp lit in one and dark in the
// other. Never when either has no colour to tell by.
bool oneLacksAVividColour(const Colours& a, const Colours& b);

} // namespace CopyColours
