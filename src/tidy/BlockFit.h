#pragma once

#include "CopyCheck.h"

#include <vector>

// How one picture's detail lies over another's, for the copy check: blocks
// of the one are found in the other (at half the size, then around that
// place), and the places are fitted with one shift and one stretch along
// each axis, as a crop or a resize leaves a copy.
namespace BlockFit {
using Level = CopyCheck::Prepared::Level;

inline constexpr int kEdge = FeaturePrint::detailEdge;
// Blocks of kBlock × kBlock pixels.
inline constexpr int kBlock = 8;
// Below this length (the root of the sum of squares of a block's detail less
// its mean) a block holds no detail: about three steps of an 8-bit channel
// per pixel, above what a JPEG leaves on a flat part.
inline constexpr double kFlat = 0.1;
// How far a crop or a resize stretches one picture over the other, at most.
inline constexpr double kMostStretch = 0.08;

// How `b` lies over `a`: along each axis a shift and a stretch, as a crop
// or a resize leaves it, fitted to where the blocks lie. Blocks that lie
// elsewhere than the rest say so once, and are left out of a second fit.
struct Fit {
    double shiftX = 0, stretchX = 0, shiftY = 0, stretchY = 0;
    double atX(double x) const { return shiftX + stretchX * (x - kEdge / 2.0); }
    double atY(double y) const { return shiftY + stretchY * (y - kEdge / 2.0); }
};

// How the picture of `bFine` and `bCoarse` lies over that of `aFine` and
// `aCoarse` (each its full and its half size).
Fit fitBetween(const Level& aFine, const Level& aCoarse, const Level& bFine, const Level& bCoarse);

// The block of `a` at (x0, y0), less its mean, into `block`; its length.
double blockOf(const Level& a, int x0, int y0, float* block);
// `b`'s detail (or grey) at (x, y) between pixels.
float sampled(const Level& b, double x, double y, bool grey = false);

} // namespace BlockFit
