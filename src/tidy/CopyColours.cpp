#include "CopyColours.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <complex>
#include <numeric>

namespace {
constexpr int kEdge = FeaturePrint::detailEdge;
// The whole's colours are weighed over cells of 2 × 2 places of the
// detail's colour map: what holds of the whole does not hang on a place.
constexpr int kCells = 16;
constexpr int kPlacesACell = FeaturePrint::colourMapEdge / kCells;
static_assert(kPlacesACell * kCells == FeaturePrint::colourMapEdge);
constexpr size_t kCellCount = size_t(kCells) * kCells;
// Colour of a cell (each opponent channel from -1 to 1) below which it is
// grey: above what a JPEG's colour noise leaves in a grey picture.
constexpr double kGreyCell = 0.02;
constexpr double kTintedCell = 0.05;
// How far from one hue's line a cell may lie in a picture tinted in that hue
// all over: a sepia filter leaves every cell within 0.06 of it; an object of
// its own colour under a cast lies 0.14 and more away (a lamp lit under a
// pale sky, a coloured switch under a cool filter).
constexpr double kOffTheHue = 0.1;
// A picture tinted in one hue whose cast, once undone, leaves no cell more
// coloured than this was a grey picture, or one of faint colour, under a
// cast (a glyph on a white canvas under a cool filter, 0.03): its colours
// are those left once the cast is undone. A sepia picture of some colour
// keeps 0.06 and more.
constexpr double kOnlyACast = 0.045;
// No cell of a picture so tinted is more coloured than this: sepia leaves
// at most 0.26. A cell more coloured holds an object's own colour, along
// the cast's hue or not (a teal glyph under a cool filter).
constexpr double kMostTint = 0.35;
// The brightest eighth of the cells say what the cast is, and the gains
// that undo it stay within these: a filter's gains, or a sky's, are within
// 0.8 and 1.2 of one another; brightest cells of a colour of their own are
// no cast, and are only partly undone: what cast lies over such a picture
// is not known.
constexpr size_t kBrightest = kCellCount / 8;
constexpr double kLeastGain = 0.75;
constexpr double kMostGain = 1.25;
// A cell at least this coloured shows a vivid colour; the other picture
// must show at least kKept of it, along its hue, at that place or next to
// it. A darker copy keeps 0.78 of it, a JPEG's blur of a small object half;
// paler colours shift with the cast undone, which the brightest cells of a
// colour of their own say only roughly.
constexpr double kVivid = 0.3;
constexpr double kKept = 0.25;

// Each cell's mean grey, from the detail's grey.
std::vector<double> cellGreys(const std::vector<float>& grey)
{
    constexpr int step = kEdge / kCells;
    std::vector<double> greys(kCellCount, 0.0);
    for (int y = 0; y < kEdge; ++y)
        for (int x = 0; x < kEdge; ++x)
            greys[size_t(y / step) * kCells + size_t(x / step)] += grey[size_t(y) * kEdge + size_t(x)];
    for (double& g : greys)
        g /= step * step;
    return greys;
}

// How firmly the cells' colours lie along one hue, from 0 to 1, and the
// most that a cell lies away from that hue's line.
struct Hue {
    double oneness = 0;
    double farthest = 0;
    // The hue's line, as the cosine and the sine of its angle.
    double across = 1, along = 0;
    // How far `colour` (its two opponent channels) lies from the line.
    double off(double redGreen, double yellowBlue) const { return std::abs(redGreen * along - yellowBlue * across); }
};
Hue hueOf(const std::vector<double>& colours)
{
    std::complex<double> axis;
    double lengths = 0;
    for (size_t i = 0; i + 1 < colours.size(); i += 2) {
        const double length = std::hypot(colours[i], colours[i + 1]);
        if (length > 0) {
            // Angles doubled: a hue and its opposite lie on one line.
            const std::complex<double> unit(colours[i] / length, colours[i + 1] / length);
            axis += length * unit * unit;
            lengths += length;
        }
    }
    if (lengths <= 0)
        return {};
    const double angle = std::arg(axis) / 2;
    const double across = std::cos(angle), along = std::sin(angle);
    Hue hue{std::abs(axis) / lengths, 0, across, along};
    for (size_t i = 0; i + 1 < colours.size(); i += 2)
        hue.farthest = std::max(hue.farthest, hue.off(colours[i], colours[i + 1]));
    return hue;
}

double strongestOf(const std::vector<float>& colours)
{
    double strongest = 0;
    for (size_t i = 0; i + 1 < colours.size(); i += 2)
        strongest = std::max(strongest, double(std::hypot(colours[i], colours[i + 1])));
    return strongest;
}

// The cells' colours with the cast undone: each cell's red, green and blue
// (from its grey and its two opponent colours) divided by the gains that
// make the brightest cells grey.
std::vector<float> balanced(const std::vector<double>& colours, const std::vector<double>& greys, bool* castKnown,
                            std::array<double, 3>* gains)
{
    std::vector<double> red(kCellCount), green(kCellCount), blue(kCellCount);
    for (size_t i = 0; i < kCellCount; ++i) {
        const double redGreen = colours[2 * i], yellowBlue = colours[2 * i + 1];
        red[i] = greys[i] + 0.7513 * redGreen + 0.0722 * yellowBlue;
        green[i] = red[i] - redGreen;
        blue[i] = red[i] - 0.5 * redGreen - yellowBlue;
    }
    std::vector<size_t> order(kCellCount);
    std::iota(order.begin(), order.end(), size_t(0));
    std::partial_sort(order.begin(), order.begin() + kBrightest, order.end(),
                      [&](size_t a, size_t b) { return greys[a] > greys[b]; });
    double reds = 0, greens = 0, blues = 0, light = 0;
    for (size_t k = 0; k < kBrightest; ++k) {
        reds += red[order[k]];
        greens += green[order[k]];
        blues += blue[order[k]];
        light += greys[order[k]];
    }
    *castKnown = light > 0;
    auto gainOf = [&](double sum) {
        if (light <= 0)
            return 1.0;
        const double gain = sum / light;
        *castKnown = *castKnown && gain >= kLeastGain && gain <= kMostGain;
        return std::clamp(gain, kLeastGain, kMostGain);
    };
    const double redGain = gainOf(reds), greenGain = gainOf(greens), blueGain = gainOf(blues);
    *gains = {redGain, greenGain, blueGain};
    std::vector<float> result(2 * kCellCount);
    for (size_t i = 0; i < kCellCount; ++i) {
        const double r = red[i] / redGain, g = green[i] / greenGain, b = blue[i] / blueGain;
        result[2 * i] = float(r - g);
        result[2 * i + 1] = float(0.5 * (r + g) - b);
    }
    return result;
}
} // namespace

namespace CopyColours {

Colours::Colours(const FeaturePrint::Detail& detail, const std::vector<float>& grey)
{
    std::vector<double> colours(2 * kCellCount);
    size_t tinted = 0;
    double mostTinted = 0;
    constexpr int places = FeaturePrint::colourMapEdge;
    for (int py = 0; py < places; ++py) {
        for (int px = 0; px < places; ++px) {
            const size_t place = size_t(py) * places + size_t(px);
            const size_t cell = size_t(py / kPlacesACell) * kCells + size_t(px / kPlacesACell);
            colours[2 * cell] += detail.colour[2 * place] / (127.0 * kPlacesACell * kPlacesACell);
            colours[2 * cell + 1] += detail.colour[2 * place + 1] / (127.0 * kPlacesACell * kPlacesACell);
        }
    }
    for (size_t i = 0; i < kCellCount; ++i) {
        const double length = std::hypot(colours[2 * i], colours[2 * i + 1]);
        mostTinted = std::max(mostTinted, length);
        if (length > kTintedCell)
            ++tinted;
    }
    balanced_ = balanced(colours, cellGreys(grey), &castKnown_, &gains_);
    const double strongest = strongestOf(balanced_);
    // Tinted in one hue all over, as a sepia filter leaves a picture,
    // whatever its colours were; unless every cell lies on that hue only
    // because a cast lay over a picture of little colour, or some cell
    // holds a colour of its own, off that hue or stronger than a tint.
    const Hue hue = hueOf(colours);
    const bool oneHueAllOver = tinted * 2 > kCellCount && hue.oneness > 0.9 && hue.farthest <= kOffTheHue &&
                               mostTinted <= kMostTint && strongest >= kOnlyACast;
    // A small object of its own colour on a wide tinted ground (a sail on
    // a blue sky) is a few places, which a cell's mean pales towards the
    // ground's tint: the places say whether any part stands off the hue,
    // or is stronger than a tint. A sepia leaves every place on its hue.
    bool partOffTheHue = false;
    for (size_t place = 0; place < size_t(places) * places; ++place) {
        const double redGreen = detail.colour[2 * place] / 127.0, yellowBlue = detail.colour[2 * place + 1] / 127.0;
        partOffTheHue = partOffTheHue || hue.off(redGreen, yellowBlue) > kOffTheHue ||
                        std::hypot(redGreen, yellowBlue) > kMostTint;
    }
    coloured_ = strongest >= kGreyCell;
    oneHue_ = coloured_ && oneHueAllOver;
    oneHueThrough_ = oneHue_ && !partOffTheHue;
    tell_ = coloured_ && !oneHueAllOver;
    offMean_ = balanced_;
    double meanRedGreen = 0, meanYellowBlue = 0;
    for (size_t i = 0; i < kCellCount; ++i) {
        meanRedGreen += balanced_[2 * i];
        meanYellowBlue += balanced_[2 * i + 1];
    }
    meanRedGreen /= double(kCellCount);
    meanYellowBlue /= double(kCellCount);
    for (size_t i = 0; i < kCellCount; ++i) {
        offMean_[2 * i] -= float(meanRedGreen);
        offMean_[2 * i + 1] -= float(meanYellowBlue);
    }
}

std::optional<double> likeness(const Colours& a, const Colours& b)
{
    if (!a.tell() || !b.tell())
        return std::nullopt;
    double weights = 0, agreement = 0;
    for (size_t i = 0; i + 1 < a.offMean_.size(); i += 2) {
        const double a1 = a.offMean_[i], a2 = a.offMean_[i + 1], b1 = b.offMean_[i], b2 = b.offMean_[i + 1];
        const double lengthA = std::hypot(a1, a2), lengthB = std::hypot(b1, b2);
        // A cell says which way its colour points as firmly as the paler
        // of the two holds it.
        const double weight = std::min(lengthA, lengthB);
        if (weight < 0.01)
            continue;
        weights += weight;
        agreement += weight * (a1 * b1 + a2 * b2) / (lengthA * lengthB);
    }
    if (weights < 0.02)
        return std::nullopt;
    return agreement / weights;
}

bool oneLacksAVividColour(const Colours& a, const Colours& b)
{
    // Where the cast is not known, a colour may have moved by as much as
    // it is vivid.
    if (!a.tell() || !b.tell() || !a.castKnown_ || !b.castKnown_)
        return false;
    // Cells inside the outer ring only: a crop takes a few percent of the
    // edge cells' colour away.
    for (const auto& [one, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        for (int y = 1; y < kCells - 1; ++y) {
            for (int x = 1; x < kCells - 1; ++x) {
                const size_t i = 2 * (size_t(y) * kCells + size_t(x));
                const double redGreen = one->balanced_[i], yellowBlue = one->balanced_[i + 1];
                const double length = std::hypot(redGreen, yellowBlue);
                if (length < kVivid)
                    continue;
                // The most of this hue the other shows here or next to it:
                // a crop or a resize moves a cell's colour by up to half a
                // cell.
                double kept = -1;
                for (int ny = y - 1; ny <= y + 1; ++ny) {
                    for (int nx = x - 1; nx <= x + 1; ++nx) {
                        const size_t j = 2 * (size_t(ny) * kCells + size_t(nx));
                        kept = std::max(kept, (other->balanced_[j] * redGreen + other->balanced_[j + 1] * yellowBlue) /
                                                  length);
                    }
                }
                if (kept < kKept * length)
                    return true;
            }
        }
    }
    return false;
}

} // namespace CopyColours
