#pragma once

#include "platform/FeaturePrint.h"

#include <optional>
#include <vector>

// Whether one picture is a copy of another: re-encoded, resized, brightened
// or darkened, turned grey, recoloured by a filter, cropped by a few percent,
// or a frame of the same burst. Prints only say that two pictures look
// alike; pictures of one layout (receipts of a shop, pages of a form, QR
// codes, star fields, one photo under other captions) look as alike as
// copies do, and differ only in their detail.
//
// The check compares the pictures' detail (FeaturePrint::Detail) block by
// block: the grey is high-passed, cut into blocks, and each block of one is
// matched with the best-fitting block of the other within a few pixels (a
// crop or a resize moves the detail a little, never much): first at half the
// size, then around the place found there. A block's match is
// its normalised correlation, so a tone curve, a grey copy or a colour
// filter leaves it; a block that holds other detail (other words, another
// code, other stars, another caption) matches poorly however alike the rest
// is. Colour is compared cell by cell once each picture's overall cast is
// taken out, so that a warm or cool filter leaves it, and not at all when a
// picture is grey or tinted in one hue all over (sepia). It needs nothing but
// the two details, so what it decides never waits for text recognition.
namespace CopyCheck {

// A picture's detail made ready to compare; empty when it has none (a print
// stored without its detail).
class Prepared {
public:
    Prepared() = default;
    explicit Prepared(const FeaturePrint::Detail& detail);
    bool isEmpty() const { return fine_.highPass.empty(); }

    // How alike the coarse layouts of two pictures are, from -1 to 1: what
    // orders the pictures worth checking, never what decides.
    float layoutLikeness(const Prepared& other) const;

    // The grey high-passed at one size, and the grey itself.
    struct Level {
        int edge = 0;
        std::vector<float> highPass;
        std::vector<float> grey;
    };

private:
    friend struct Comparison;
    Level fine_;
    Level coarse_;
    std::vector<float> layout_;
    // Each cell's colour less the picture's cast, two values a cell.
    std::vector<float> colour_;
    bool hasColour_ = false;
};

struct Likeness {
    // The weighted mean of the blocks' best correlations, from -1 to 1.
    double structure = 0;
    // The share of the detail in blocks that do not match, from 0 to 1.
    double differing = 1;
    // How alike the colours are, from -1 to 1; none when either picture is
    // grey or tinted in one hue, so that colour cannot tell.
    std::optional<double> colour;
};

Likeness compare(const Prepared& a, const Prepared& b);
bool isCopy(const Likeness& likeness);
// Whether either is a copy of the other; never for an empty one.
bool isCopy(const Prepared& a, const Prepared& b);

} // namespace CopyCheck
