#pragma once

#include "platform/FeaturePrint.h"

#include <array>
#include <optional>
#include <vector>

namespace BlockFit {
struct Fit;
}

// A picture's colour place by place (the detail's colour map), for the copy
// check to compare where the block fit lays one picture over the other.
// The colours of the whole say little of a small place: a pin of another
// colour on one map, a status dot of another colour beside one name, weigh
// a few places of a thousand. Laid over each other, two copies show the
// same colour at every place once the edit that made one from the other is
// undone; two pictures that differ in one small place's colour differ
// there.
//
// What an edit does to colours is undone pair by pair: each channel of the
// one picture is mapped to the other's by a gain of its own and an offset
// of all (a warm or cool filter, a white balance, a brightening, a
// darkening, more contrast), fitted over the places, and clipped to black
// and white as the edit clipped it. Places either picture shows near white
// or black, and places next to a colour the edit clipped, are left out: a
// place's mean is then no map of the colour it had. A filter that mixes the
// channels (sepia) leaves no such map: when either picture is tinted in one
// hue all over, colour cannot tell, and only the grey is compared.
//
// A mark smaller than a place (a status light, a presence dot) weighs only
// part of its place's mean, the rest of which is the ground around it: two
// lights of other colours differ there by less than a copy's places may. A
// place whose colour stands out from every place around it holds such a
// mark, or the inside of an object; its hue is the mark's own, whatever
// share of the place it covers, and a copy keeps it once the edit's map is
// undone.
namespace ColourPlaces {

struct Difference;

class Places {
public:
    Places() = default;
    // From the detail's colour map and its grey (detailEdge² values from 0
    // black to 1 white).
    Places(const FeaturePrint::Detail& detail, const std::vector<float>& grey);
    bool isEmpty() const { return rgb_.empty(); }

private:
    friend std::optional<Difference> difference(const Places& a, const Places& b, const BlockFit::Fit& fit,
                                                bool eitherOneHue);
    friend double markTurn(const Places& a, const Places& b, const BlockFit::Fit& fit, bool bLacksColours);
    // Each place's red, green and blue, and its grey, from 0 to 1.
    std::vector<float> rgb_;
    std::vector<float> grey_;
};

struct Difference {
    // The most that a place of `b` differs in colour from the edit's map of
    // what lies at its place in `a`: the length of the two opponent colours
    // of the difference, each from -1 to 1. A place lying between two
    // colours in one (an edge a resize or a crop moved by a fraction of a
    // place) may show any mix of them in the other.
    double colour = 0;
    // The most that the hue of a place standing out in colour from every
    // place around it turns between the two, in degrees from 0 to 180; 0
    // when no place stands out in both.
    double hue = 0;
};

// How the colours of `b` differ from the edit's map of what lies at their
// places in `a` inside the outer ring (`fit`: how `b` lies over `a`), as `b`
// were made from `a`. None when the colours cannot tell: either is empty,
// `eitherOneHue`, or too few places are left.
std::optional<Difference> difference(const Places& a, const Places& b, const BlockFit::Fit& fit,
                                     bool eitherOneHue);

// A small part of another colour on a ground of one colour (a status light
// on a white device) is what alone tells two pictures of one outline apart,
// and its place is so near white that `difference` leaves it out, as a
// brightening may have whitened it. Each such mark of `a`, a place near
// white or black whose colour stands out from the places around it, is
// looked for where `b` lies over it (`fit`: how `b` lies over `a`), once
// the edit's map of the channels is undone (a re-encoding, a resize, a
// darkening, as `difference` fits it): the most that the colour the mark
// adds to its ground turns between the two, in degrees from 0 to 180; 180
// where `b` adds none of it. Places the edit clipped, a faint mark that `b`
// shows none of (a JPEG leaves it as faint), and a `b` that is grey say
// nothing. A `b` tinted in one hue all over (`bLacksColours`) says nothing
// either where it shows only its tint there, as a sepia does (which is left
// to the grey of places); where it shows a colour off the tint there, a
// cast lies over colours of its own, and the mark is weighed. 0 when `a`
// holds no such mark, or is grey.
double markTurn(const Places& a, const Places& b, const BlockFit::Fit& fit, bool bLacksColours);

} // namespace ColourPlaces
