#pragma once

#include "platform/FeaturePrint.h"

#include <array>
#include <optional>
#include <vector>

namespace BlockFit {
struct Fit;
}

// A picture's grey place by place, for the copy check to compare where
// colour cannot tell: a grey or sepia copy has lost the colours that would,
// and so has a picture under a filter that tints it one hue all over. What
// is left is the grey. A grey copy's grey is one conversion of the
// original's colours (tools weigh the channels as Rec. 601 or Rec. 709
// luma, or as the light they stand for) and then one tone map over the
// whole picture (a brightening, more contrast, a sepia's tint); a red
// object against the grey copy of a blue one of the same outline turns
// another grey than the conversion and the tone map of the rest make of
// it, however alike the outline is.
namespace GreyPlaces {

// The conversions of colour to grey a copy may have been made with.
inline constexpr int kConversions = 4;

// What the grey of places says of one way, `a` against `b`.
struct Reading {
    // How far the grey of `a`'s vivid colours lies from what the map makes
    // of them, from 0 to 1; none when nothing was told.
    std::optional<double> value;
    // `a` holds a vivid colour, but the other places could not fix a map
    // to weigh it against: too few of them, or greys of too narrow a span
    // (an object of one colour on a plain ground), or its colour lies only
    // where a picture shows clipped. Any grey could then be a copy's, or
    // another colour's.
    bool untold = false;
};

class Places {
public:
    Places() = default;
    // From the detail's colour map and its grey (detailEdge² values from 0
    // black to 1 white).
    Places(const FeaturePrint::Detail& detail, const std::vector<float>& grey);
    bool isEmpty() const { return greys_[0].empty(); }

private:
    friend Reading difference(const Places& a, const std::vector<float>& bGrey, const BlockFit::Fit& fit);
    // Each place's grey as each conversion makes it from the place's
    // colour: the grey as stored first.
    std::array<std::vector<float>, kConversions> greys_;
    // Each place's two opponent colours, from -1 to 1.
    std::vector<float> chroma_;
    // Whether a place's colour has a channel at full light.
    std::vector<bool> saturated_;
    // Whether any place inside the outer ring holds a vivid colour.
    bool vivid_ = false;
};

// The most that the grey of a place of `a`, as one conversion and one tone
// map over the whole picture make it, differs from the grey that lies at its
// place in `b` (`bGrey`: b's detailEdge² grey; `fit`: how `b` lies over
// `a`), as `b` were made from `a`, for the conversion that does best; from 0
// to 1. Each vivid colour of `a` is weighed against the map that the other
// places make, so that an object cannot bend the map to its own grey.
// Places whose neighbours differ in grey are allowed part of that
// difference, as the fit places a copy only to within part of a place.
// No value when `a` has no vivid colour, and none, but untold, when it has
// one that the other places cannot weigh (see Reading).
Reading difference(const Places& a, const std::vector<float>& bGrey, const BlockFit::Fit& fit);

} // namespace GreyPlaces
