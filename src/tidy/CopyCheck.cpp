#include "CopyCheck.h"

#include <algorithm>
#include <cmath>
#include <complex>

namespace {
constexpr int kEdge = FeaturePrint::detailEdge;
constexpr int kCells = FeaturePrint::colourMapEdge;
// Blocks of kBlock × kBlock pixels. A block is looked for within kReach
// pixels at half the size, then within one pixel of the place found there:
// a crop of 3 % and a resize move the detail by up to four pixels at the
// full size.
constexpr int kBlock = 8;
constexpr int kReach = 2;
constexpr int kLayout = 16;
// The detail kept is what differs from the mean of the 5 × 5 pixels around.
constexpr int kBlur = 2;
// Below this length (the root of the sum of squares of a block's detail less
// its mean) a block holds no detail: about three steps of an 8-bit channel
// per pixel, above what a JPEG leaves on a flat part.
constexpr double kFlat = 0.1;
// A block whose best correlation is below this holds other detail.
constexpr double kBlockMatches = 0.5;
// What a copy must reach: see isCopy.
constexpr double kSameStructure = 0.8;
constexpr double kMostlyMatching = 0.1;
constexpr double kSameColours = 0.85;
// Colour of a cell (each opponent channel from -1 to 1) below which it is
// grey: above what a JPEG's colour noise leaves in a grey picture.
constexpr double kGreyCell = 0.02;
constexpr double kTintedCell = 0.05;

using Level = CopyCheck::Prepared::Level;

struct Tally {
    double weight = 0;
    double matched = 0;
    double differing = 0;
};

struct Match {
    double correlation = -2; // below -1: no window with detail
    double length = 0;
    int dx = 0;
    int dy = 0;
};

// The block of `a` at (x0, y0), less its mean; its length.
double blockOf(const Level& a, int x0, int y0, float* block)
{
    double mean = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            mean += a.highPass[size_t(y0 + y) * size_t(a.edge) + size_t(x0 + x)];
    mean /= kBlock * kBlock;
    double squares = 0;
    for (int y = 0; y < kBlock; ++y) {
        for (int x = 0; x < kBlock; ++x) {
            const float v = float(a.highPass[size_t(y0 + y) * size_t(a.edge) + size_t(x0 + x)] - mean);
            block[y * kBlock + x] = v;
            squares += double(v) * v;
        }
    }
    return std::sqrt(squares);
}

// The best window of `b` for the block, within `reach` of (x0 + cx, y0 + cy).
Match bestMatch(const float* block, double length, const Level& b, int x0, int y0, int cx, int cy, int reach)
{
    Match best;
    const int side = 2 * reach + 1;
    double found[25];
    std::fill(found, found + side * side, -2.0);
    for (int dy = cy - reach; dy <= cy + reach; ++dy) {
        const int ys = y0 + dy;
        if (ys < 0 || ys > b.edge - kBlock)
            continue;
        for (int dx = cx - reach; dx <= cx + reach; ++dx) {
            const int xs = x0 + dx;
            if (xs < 0 || xs > b.edge - kBlock)
                continue;
            float sum = 0, squares = 0, dot = 0;
            for (int y = 0; y < kBlock; ++y) {
                const float* row = b.highPass.data() + size_t(ys + y) * size_t(b.edge) + size_t(xs);
                const float* mine = block + y * kBlock;
                for (int x = 0; x < kBlock; ++x) {
                    sum += row[x];
                    squares += row[x] * row[x];
                    dot += mine[x] * row[x];
                }
            }
            const double variance = double(squares) - double(sum) * sum / (kBlock * kBlock);
            if (variance < kFlat * kFlat)
                continue;
            const double bLength = std::sqrt(variance);
            const double correlation = dot / (length * bLength);
            found[(dy - cy + reach) * side + (dx - cx + reach)] = correlation;
            if (correlation > best.correlation)
                best = {correlation, bLength, dx, dy};
        }
    }
    // The detail of a copy that was cropped or resized lies between pixels:
    // the peak between the best place and its neighbours, as a parabola
    // through the three along each axis puts it.
    const int bx = best.dx - cx + reach, by = best.dy - cy + reach;
    if (best.correlation > -1.5 && bx > 0 && bx < side - 1 && by > 0 && by < side - 1) {
        double peak = best.correlation;
        for (const auto& [before, after] : {std::pair{found[by * side + bx - 1], found[by * side + bx + 1]},
                                            std::pair{found[(by - 1) * side + bx], found[(by + 1) * side + bx]}}) {
            const double curve = 2 * best.correlation - before - after;
            if (before > -1.5 && after > -1.5 && curve > 1e-6)
                peak += (after - before) * (after - before) / (8 * curve);
        }
        best.correlation = std::min(1.0, peak);
    }
    return best;
}

double meanGrey(const Level& level, int x0, int y0)
{
    double grey = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            grey += level.grey[size_t(y0 + y) * size_t(level.edge) + size_t(x0 + x)];
    return grey / (kBlock * kBlock);
}

Level levelOf(std::vector<float> grey, int edge)
{
    Level level;
    level.edge = edge;
    const int stride = edge + 1;
    std::vector<double> sums(size_t(stride) * size_t(stride), 0.0);
    for (int y = 0; y < edge; ++y) {
        double row = 0;
        for (int x = 0; x < edge; ++x) {
            row += grey[size_t(y) * size_t(edge) + size_t(x)];
            sums[size_t(y + 1) * size_t(stride) + size_t(x + 1)] = sums[size_t(y) * size_t(stride) + size_t(x + 1)] + row;
        }
    }
    level.highPass.resize(grey.size());
    for (int y = 0; y < edge; ++y) {
        const int top = std::max(0, y - kBlur), bottom = std::min(edge, y + kBlur + 1);
        for (int x = 0; x < edge; ++x) {
            const int left = std::max(0, x - kBlur), right = std::min(edge, x + kBlur + 1);
            auto at = [&](int col, int row) { return sums[size_t(row) * size_t(stride) + size_t(col)]; };
            const double mean = (at(right, bottom) - at(right, top) - at(left, bottom) + at(left, top)) /
                                double((bottom - top) * (right - left));
            level.highPass[size_t(y) * size_t(edge) + size_t(x)] = float(grey[size_t(y) * size_t(edge) + size_t(x)] - mean);
        }
    }
    level.grey = std::move(grey);
    return level;
}
} // namespace

namespace CopyCheck {

struct Comparison {
    // Each block of `a` that holds detail, matched in `b`: found at half the
    // size first, then within a pixel of that place. Stops as soon as the
    // blocks that differ are too many for a copy whatever the rest holds.
    static Tally oneWay(const Prepared& a, const Prepared& b)
    {
        const Level& coarse = a.coarse_;
        const int coarseBlocks = coarse.edge / kBlock;
        std::vector<std::pair<int, int>> shifts(size_t(coarseBlocks) * size_t(coarseBlocks), {0, 0});
        std::vector<bool> placed(shifts.size(), false);
        float block[kBlock * kBlock];
        for (int by = 0; by < coarseBlocks; ++by) {
            for (int bx = 0; bx < coarseBlocks; ++bx) {
                const double length = blockOf(coarse, bx * kBlock, by * kBlock, block);
                if (length < kFlat)
                    continue;
                const Match match = bestMatch(block, length, b.coarse_, bx * kBlock, by * kBlock, 0, 0, kReach);
                if (match.correlation < -1.5)
                    continue;
                shifts[size_t(by * coarseBlocks + bx)] = {match.dx, match.dy};
                placed[size_t(by * coarseBlocks + bx)] = true;
            }
        }

        const Level& fine = a.fine_;
        const int fineBlocks = fine.edge / kBlock;
        const int ratio = fine.edge / coarse.edge;
        // What the blocks of `a` can weigh at most: a copy's differing
        // blocks weigh no more than their share of that.
        double most = 0;
        std::vector<double> lengths(size_t(fineBlocks) * size_t(fineBlocks));
        for (int by = 0; by < fineBlocks; ++by)
            for (int bx = 0; bx < fineBlocks; ++bx)
                most += lengths[size_t(by * fineBlocks + bx)] = blockOf(fine, bx * kBlock, by * kBlock, block);
        Tally tally;
        for (int by = 0; by < fineBlocks; ++by) {
            for (int bx = 0; bx < fineBlocks; ++bx) {
                const double length = blockOf(fine, bx * kBlock, by * kBlock, block);
                if (length < kFlat)
                    continue; // what `b` holds here is weighed the other way round
                // The coarse block holding this one, in pixels of that size.
                const size_t c = size_t((by * kBlock / ratio) / kBlock * coarseBlocks + (bx * kBlock / ratio) / kBlock);
                const Match match = placed[c] ? bestMatch(block, length, b.fine_, bx * kBlock, by * kBlock,
                                                          shifts[c].first * ratio, shifts[c].second * ratio, 1)
                                              : bestMatch(block, length, b.fine_, bx * kBlock, by * kBlock, 0, 0,
                                                          kReach);
                if (match.correlation < -1.5) {
                    // No detail there in `b`: a brightened or darkened copy
                    // loses what turned white or black; anything else has
                    // lost or never had what `a` shows.
                    const double grey = meanGrey(b.fine_, bx * kBlock, by * kBlock);
                    if (grey > 0.94 || grey < 0.06)
                        continue;
                    tally.weight += length;
                    tally.differing += length;
                } else {
                    const double weight = std::min(length, match.length);
                    tally.weight += weight;
                    tally.matched += weight * match.correlation;
                    if (match.correlation < kBlockMatches)
                        tally.differing += weight;
                }
                if (tally.differing > kMostlyMatching * most)
                    return tally;
            }
        }
        return tally;
    }

    static std::optional<double> colours(const Prepared& a, const Prepared& b)
    {
        if (!a.hasColour_ || !b.hasColour_)
            return std::nullopt;
        double weights = 0, agreement = 0;
        for (size_t i = 0; i + 1 < a.colour_.size(); i += 2) {
            const double a1 = a.colour_[i], a2 = a.colour_[i + 1], b1 = b.colour_[i], b2 = b.colour_[i + 1];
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
};

Prepared::Prepared(const FeaturePrint::Detail& detail)
{
    if (detail.grey.size() != size_t(kEdge) * kEdge || detail.colour.size() != 2 * size_t(kCells) * kCells)
        return;
    std::vector<float> grey(detail.grey.size());
    for (size_t i = 0; i < grey.size(); ++i)
        grey[i] = float(detail.grey[i]) / 255.0f;
    constexpr int half = kEdge / 2;
    std::vector<float> halved(size_t(half) * half);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            halved[size_t(y) * half + size_t(x)] =
                0.25f * (grey[size_t(2 * y) * kEdge + size_t(2 * x)] + grey[size_t(2 * y) * kEdge + size_t(2 * x + 1)] +
                         grey[size_t(2 * y + 1) * kEdge + size_t(2 * x)] +
                         grey[size_t(2 * y + 1) * kEdge + size_t(2 * x + 1)]);

    constexpr int step = half / kLayout;
    layout_.assign(size_t(kLayout) * kLayout, 0.0f);
    for (int y = 0; y < half; ++y)
        for (int x = 0; x < half; ++x)
            layout_[size_t(y / step) * kLayout + size_t(x / step)] += halved[size_t(y) * half + size_t(x)];
    double total = 0;
    for (float v : layout_)
        total += v;
    const float mean = float(total / double(layout_.size()));
    double squares = 0;
    for (float& v : layout_) {
        v -= mean;
        squares += double(v) * v;
    }
    const float length = float(std::sqrt(squares));
    for (float& v : layout_)
        v = length > 0 ? v / length : 0.0f;

    fine_ = levelOf(std::move(grey), kEdge);
    coarse_ = levelOf(std::move(halved), half);

    // A grey picture has no colour to tell by; nor has one tinted in one hue
    // all over, as a sepia filter leaves it, whatever its colours were.
    const size_t cells = size_t(kCells) * kCells;
    colour_.resize(2 * cells);
    double castRedGreen = 0, castYellowBlue = 0, strongest = 0, lengths = 0;
    std::complex<double> axis;
    size_t tinted = 0;
    for (size_t i = 0; i < cells; ++i) {
        const double redGreen = detail.colour[2 * i] / 127.0, yellowBlue = detail.colour[2 * i + 1] / 127.0;
        colour_[2 * i] = float(redGreen);
        colour_[2 * i + 1] = float(yellowBlue);
        castRedGreen += redGreen;
        castYellowBlue += yellowBlue;
        const double cellLength = std::hypot(redGreen, yellowBlue);
        strongest = std::max(strongest, cellLength);
        if (cellLength > kTintedCell)
            ++tinted;
        if (cellLength > 0) {
            // Angles doubled: a hue and its opposite lie on one axis.
            const std::complex<double> unit(redGreen / cellLength, yellowBlue / cellLength);
            axis += cellLength * unit * unit;
            lengths += cellLength;
        }
    }
    const bool oneHueAllOver = tinted * 2 > cells && lengths > 0 && std::abs(axis) / lengths > 0.9;
    hasColour_ = strongest >= kGreyCell && !oneHueAllOver;
    castRedGreen /= double(cells);
    castYellowBlue /= double(cells);
    for (size_t i = 0; i < cells; ++i) {
        colour_[2 * i] -= float(castRedGreen);
        colour_[2 * i + 1] -= float(castYellowBlue);
    }
}

float Prepared::layoutLikeness(const Prepared& other) const
{
    if (layout_.size() != other.layout_.size())
        return -1;
    float sum = 0;
    for (size_t i = 0; i < layout_.size(); ++i)
        sum += layout_[i] * other.layout_[i];
    return sum;
}

Likeness compare(const Prepared& a, const Prepared& b)
{
    Likeness likeness;
    if (a.isEmpty() || b.isEmpty())
        return likeness;
    // Both ways: detail that only one of them holds counts, on either side.
    const Tally there = Comparison::oneWay(a, b);
    if (there.weight <= 0)
        return likeness;
    likeness.structure = there.matched / there.weight;
    likeness.differing = there.differing / there.weight;
    if (likeness.differing > kMostlyMatching)
        return likeness;
    const Tally back = Comparison::oneWay(b, a);
    if (back.weight <= 0) {
        likeness.differing = 1;
        return likeness;
    }
    likeness.structure = std::min(likeness.structure, back.matched / back.weight);
    likeness.differing = std::max(likeness.differing, back.differing / back.weight);
    likeness.colour = Comparison::colours(a, b);
    return likeness;
}

bool isCopy(const Likeness& likeness)
{
    return likeness.structure >= kSameStructure && likeness.differing <= kMostlyMatching &&
           !(likeness.colour && *likeness.colour < kSameColours);
}

bool isCopy(const Prepared& a, const Prepared& b)
{
    return isCopy(compare(a, b));
}

} // namespace CopyCheck
