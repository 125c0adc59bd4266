#pragma once

#include "platform/FeaturePrint.h"

#include <cstddef>
#include <vector>

// The places of a print's colour map over its detail, as both checks of
// places read them: each the mean of its square of the detail's grey, with
// the two opponent channels the print keeps for it.
namespace PlaceGrid {
inline constexpr int edge = FeaturePrint::detailEdge;
inline constexpr int places = FeaturePrint::colourMapEdge;
inline constexpr int step = edge / places;

// Whether a detail and its grey are of the grid's sizes; a print of
// another size says nothing of places.
inline bool fits(const FeaturePrint::Detail& detail, const std::vector<float>& grey)
{
    return detail.colour.size() == 2 * size_t(places) * places && grey.size() == size_t(edge) * edge;
}

struct Place {
    size_t index = 0; // in the grid, row by row
    double grey = 0;
    double redGreen = 0; // -1 to 1
    double yellowBlue = 0;
};

inline Place place(const FeaturePrint::Detail& detail, const std::vector<float>& grey, int px, int py)
{
    Place p;
    for (int y = py * step; y < (py + 1) * step; ++y)
        for (int x = px * step; x < (px + 1) * step; ++x)
            p.grey += grey[size_t(y) * edge + size_t(x)];
    p.grey /= step * step;
    p.index = size_t(py) * places + size_t(px);
    p.redGreen = detail.colour[2 * p.index] / 127.0;
    p.yellowBlue = detail.colour[2 * p.index + 1] / 127.0;
    return p;
}
} // namespace PlaceGrid
