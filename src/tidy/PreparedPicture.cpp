/*
 * Builds the prepared form of a stored detail that the copy check compares. The bytes become grey
 * from 0 to 1, which is halved by 2 × 2 averaging and summed into a unit-length coarse layout. Its
 * mean and spread are taken, and a high-passed level is made at full and half size. The full-size
 * grey is then handed to the colour, place and grey-place readers. A detail of the wrong sizes
 * leaves everything empty.
 */
#include "CopyCheck.h"

#include <algorithm>
#include <cmath>

// Making a picture's stored detail ready for the copy check: its grey at two
// sizes, high-passed, its coarse layout and its colours. Kept
// apart from the comparison, which only reads what is made here.
namespace {
constexpr int kEdge = FeaturePrint::detailEdge;
constexpr int kCells = FeaturePrint::colourMapEdge;
constexpr int kLayout = 16;
// The detail kept is what differs from the mean of the 5 × 5 pixels around.
constexpr int kBlur = 2;

using Level = CopyCheck::Prepared::Level;

// Uses a summed-area table, so the mean of any box costs four lookups. At the borders the box is
// clipped: a corner pixel with kBlur 2 is compared with the mean of 3 × 3 = 9 pixels, not 25.
Level levelOf(std::vector<float> grey, int edge)
{
    Level level;
    level.edge = edge;
    // One extra row and column of zeros lets sums[(y+1)·stride + x+1] hold the total of every
    // pixel at or above y and at or left of x, with no edge cases.
    const int stride = edge + 1;
    std::vector<double> sums(size_t(stride) * size_t(stride), 0.0);
    for (int y = 0; y < edge; ++y) {
        double row = 0;
        for (int x = 0; x < edge; ++x) {
            row += grey[size_t(y) * size_t(edge) + size_t(x)];
            // Each entry is the entry directly above plus the running total of the current row so
            // far.
            sums[size_t(y + 1) * size_t(stride) + size_t(x + 1)] = sums[size_t(y) * size_t(stride) + size_t(x + 1)] + row;
        }
    }
    level.highPass.resize(grey.size());
    for (int y = 0; y < edge; ++y) {
        const int top = std::max(0, y - kBlur), bottom = std::min(edge, y + kBlur + 1);
        for (int x = 0; x < edge; ++x) {
            const int left = std::max(0, x - kBlur), right = std::min(edge, x + kBlur + 1);
            auto at = [&](int col, int row) { return sums[size_t(row) * size_t(stride) + size_t(col)]; };
            // Inclusion–exclusion over the four corners, divided by the clipped box's real pixel
            // count.
            const double mean = (at(right, bottom) - at(right, top) - at(left, bottom) + at(left, top)) /
                                double((bottom - top) * (right - left));
            level.highPass[size_t(y) * size_t(edge) + size_t(x)] = float(grey[size_t(y) * size_t(edge) + size_t(x)] - mean);
        }
    }
    // The grey is moved in only after the high pass has finished reading it.
    level.grey = std::move(grey);
    return level;
}

bool isWhole(const FeaturePrint::Detail& detail)
{
    // Any other size makes both Layout and Prepared stay empty, and an empty Layout's likeness is
    // -1.
    return detail.grey.size() == size_t(kEdge) * kEdge && detail.colour.size() == 2 * size_t(kCells) * kCells;
}

std::vector<float> greyOf(const FeaturePrint::Detail& detail)
{
    std::vector<float> grey(detail.grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = float(detail.grey[i]) / 255.0f;
    return grey;
}

std::vector<float> halvedOf(const std::vector<float>& grey)
{
    constexpr int half = kEdge / 2;
    std::vector<float> halved(size_t(half) * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            halved[size_t(y) * half + size_t(x)] =
                0.25f * (grey[size_t(2 * y) * kEdge + size_t(2 * x)] + grey[size_t(2 * y) * kEdge + size_t(2 * x + 1)] +
                         grey[size_t(2 * y + 1) * kEdge + size_t(2 * x)] +
                         grey[size_t(2 * y + 1) * kEdge + size_t(2 * x + 1)]);
    return halved;
}

// The half size summed over kLayout × kLayout cells, less its mean, to length 1.
std::vector<float> layoutOf(const std::vector<float>& halved)
{
    constexpr int half = kEdge / 2;
    // Each layout cell sums a step × step block of half-size pixels. After the mean is removed and
    // the vector is scaled to length 1, likeness is a cosine from -1 to 1.
    constexpr int step = half / kLayout;
    std::vector<float> layout(size_t(kLayout) * kLayout, 0.0f);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            layout[size_t(y / step) * kLayout + size_t(x / step)] += halved[size_t(y) * half + size_t(x)];
    double total = 0;
    for (float v : layout)
        total += v;
    const float mean = float(total / double(layout.size()));
    double squares = 0;
    for (float& v : layout) {
        v -= mean;
        squares += double(v) * v;
    }
    // The length is zero when all cells are equal, as in a flat picture. Every cell then becomes
    // 0, so its likeness to anything is 0.
    const float length = float(std::sqrt(squares));
    for (float& v : layout)
        v = length > 0 ? v / length : 0.0f;
    return layout;
}
} // namespace

namespace CopyCheck {

Layout::Layout(const FeaturePrint::Detail& detail)
{
    if (isWhole(detail))
        cells_ = layoutOf(halvedOf(greyOf(detail)));
}

float Layout::likeness(const Layout& other) const
{
    // Returns -1, the lowest a dot product of unit vectors can give, when either side is empty or
    // the sizes differ.
    if (isEmpty() || cells_.size() != other.cells_.size())
        return -1;
    float sum = 0;
    for (size_t i = 0; i < cells_.size(); ++i)
        sum += cells_[i] * other.cells_[i];
    return sum;
}

Prepared::Prepared(const FeaturePrint::Detail& detail)
{
    if (!isWhole(detail))
        return;
    std::vector<float> grey = greyOf(detail);
    std::vector<float> halved = halvedOf(grey);
    layout_.cells_ = layoutOf(halved);
    constexpr int half = kEdge / 2;
    double greySum = 0, greySquares = 0;
    for (float v : grey) {
        greySum += v;
        greySquares += double(v) * v;
    }
    meanGrey_ = float(greySum / double(grey.size()));
    // The variance is taken as E[v²] − mean². It is clamped at 0 because rounding can push it
    // slightly negative for a flat picture.
    greySpread_ =
        float(std::sqrt(std::max(0.0, greySquares / double(grey.size()) - double(meanGrey_) * meanGrey_)));
    // The local grey is moved away here, after the mean and spread were read from it. The readers
    // below must use fine_.grey instead.
    fine_ = levelOf(std::move(grey), kEdge);
    coarse_ = levelOf(std::move(halved), half);

    colours_ = CopyColours::Colours(detail, fine_.grey);
    places_ = ColourPlaces::Places(detail, fine_.grey);
    greyPlaces_ = GreyPlaces::Places(detail, fine_.grey);
}

} // namespace CopyCheck
