#pragma once

#include "BlockFit.h"

// Marks that only one of two pictures holds, in grey: a tick in a box, a
// pip, a digit on a plain ground, a dot on a chart. The blocks of the copy
// check weigh a block as a whole, so a mark of a few pixels beside a
// block's strong edge leaves its match high; here each pixel of one picture
// is held against the greys that lie around its place in the other, once
// that other's tones are matched to it around the place. A copy's pixel
// finds its grey there (an edge moved by a fraction of a pixel still lies
// between its neighbours' greys), a mark's does not where the other picture
// is plain. Where the other holds fine detail (small text a resize turns
// into another pattern of greys) a pixel may stray as far as that detail's
// own range there, in part, so only what strays beyond it counts.
namespace CopyCheckMarks {

// What a brightening or a darkening may have taken from one picture in
// another: detail turned white or black.
struct ToneChange {
    bool whitens = false;
    bool blackens = false;
    // Whether it may have turned grey `original` into `copy`, white or black.
    bool whitened(float original, float copy) const;
    bool blackened(float original, float copy) const;
    bool lost(float original, float copy) const { return whitened(original, copy) || blackened(original, copy); }
};

// The most that the pixels of a small window inside `mine` stray, on
// average, from the greys around their place in `theirs` laid over it by
// `fit`, beyond what the detail of both allows: as a grey level from 0
// black to 1 white. `there` is what `theirs` may have lost of `mine` to a
// change of tones, `back` the other way.
double strayMark(const BlockFit::Level& mine, const BlockFit::Level& theirs, const BlockFit::Fit& fit,
                 const ToneChange& there, const ToneChange& back);

} // namespace CopyCheckMarks
