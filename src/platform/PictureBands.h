#pragma once

#include "TextRecognizer.h"

#include <vector>

// The horizontal bands a picture's layout is found on, several at once (see
// TextRecognizer::recognize), and the lines they found, joined into the
// picture's lines. A band's analysis is also less led astray by the rest of
// a photo, and finds more of the text drawn on it.
namespace PictureBands {

// One band of a picture: the rows its layout is analysed on, and the rows it
// answers for. A band reaches past its own rows into its neighbours' so that
// a line whose middle is its own lies wholly within it.
struct Band {
    int top = 0;
    int bottom = 0;
    int ownTop = 0;
    int ownBottom = 0;
};

// A line found on a band: whether the band holds its middle, and whether it
// reaches the band's top or bottom where the picture goes on.
struct BandLine {
    TextRecognizer::FoundLine box;
    bool own = false;
    bool cutTop = false;
    bool cutBottom = false;
};

// The bands a picture `height` rows tall is cut into for `threads` threads.
std::vector<Band> bandsFor(int height, int threads);

// `line`, found on `band` of a picture `height` rows tall.
BandLine lineOn(const Band& band, const TextRecognizer::FoundLine& line, int height);

// The lines found on each band, in the bands' order, as the picture's lines
// in reading order, each once. A line belongs to the band holding its
// middle, which sees it whole; a neighbour sees it too, or a part of it. The
// analysis of a band may still miss a line near its edge that its neighbour
// finds: then the neighbour's part is kept. A line taller than a band reaches
// past its own rows is seen in parts, one band's cut at its bottom where the
// next band's is cut at its top: those parts are joined into one line.
std::vector<BandLine> joined(const std::vector<std::vector<BandLine>>& found);

} // namespace PictureBands
