#include "BlockFit.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace BlockFit {
namespace {
// A block is looked for within kReach pixels at half the size, then within
// one pixel of the place found there: a crop of 3 % and a resize move the
// detail by up to four pixels at the full size.
constexpr int kReach = 2;
// A block that matches at least this well says where it lies in the other.
constexpr double kFirmMatch = 0.7;

struct Match {
    double correlation = -2; // below -1: no window with detail
    double length = 0;
    int dx = 0;
    int dy = 0;
    // Where between pixels the peak lies, from -0.5 to 0.5 of a pixel.
    double subX = 0;
    double subY = 0;
    // How sharply the match falls off either way along each axis: detail
    // that runs along an axis (a bar, a line) cannot say where it lies
    // along it.
    double sharpX = 0;
    double sharpY = 0;
};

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
        double* sub[2] = {&best.subX, &best.subY};
        double* sharp[2] = {&best.sharpX, &best.sharpY};
        int axis = 0;
        for (const auto& [before, after] : {std::pair{found[by * side + bx - 1], found[by * side + bx + 1]},
                                            std::pair{found[(by - 1) * side + bx], found[(by + 1) * side + bx]}}) {
            const double curve = 2 * best.correlation - before - after;
            if (before > -1.5 && after > -1.5 && curve > 1e-6) {
                peak += (after - before) * (after - before) / (8 * curve);
                *sub[axis] = std::clamp((after - before) / (2 * curve), -0.5, 0.5);
                *sharp[axis] = curve;
            }
            ++axis;
        }
        best.correlation = std::min(1.0, peak);
    }
    return best;
}

// Where each block of `a` that holds detail lies in `b`, to a fraction
// of a pixel: found at half the size first, then within a pixel of that
// place. Only blocks that match firmly say where they lie.
struct Placed {
    double x = 0, y = 0;   // the block's centre in `a`
    double dx = 0, dy = 0; // where it lies in `b`, less that
    double weightX = 0, weightY = 0;
};
std::vector<Placed> placements(const Level& aFine, const Level& aCoarse, const Level& bFine, const Level& bCoarse)
{
    const Level& coarse = aCoarse;
    const int coarseBlocks = coarse.edge / kBlock;
    const int ratio = aFine.edge / coarse.edge;
    std::vector<Placed> found;
    std::vector<std::pair<int, int>> shifts(size_t(coarseBlocks) * size_t(coarseBlocks), {0, 0});
    std::vector<bool> placed(shifts.size(), false);
    float block[kBlock * kBlock];
    for (int by = 0; by < coarseBlocks; ++by) {
        for (int bx = 0; bx < coarseBlocks; ++bx) {
            const double length = blockOf(coarse, bx * kBlock, by * kBlock, block);
            if (length < kFlat)
                continue;
            const Match match = bestMatch(block, length, bCoarse, bx * kBlock, by * kBlock, 0, 0, kReach);
            if (match.correlation < -1.5)
                continue;
            shifts[size_t(by * coarseBlocks + bx)] = {match.dx, match.dy};
            placed[size_t(by * coarseBlocks + bx)] = true;
            // Where the fine detail is faint, the half size alone says
            // where the picture lies.
            if (match.correlation >= kFirmMatch) {
                const double weight = std::min(length, match.length);
                found.push_back({ratio * (bx * kBlock + kBlock / 2.0), ratio * (by * kBlock + kBlock / 2.0),
                                 ratio * (match.dx + match.subX), ratio * (match.dy + match.subY),
                                 weight * match.sharpX, weight * match.sharpY});
            }
        }
    }
    const Level& fine = aFine;
    const int fineBlocks = fine.edge / kBlock;
    for (int by = 0; by < fineBlocks; ++by) {
        for (int bx = 0; bx < fineBlocks; ++bx) {
            const double length = blockOf(fine, bx * kBlock, by * kBlock, block);
            if (length < kFlat)
                continue;
            const size_t c = size_t((by * kBlock / ratio) / kBlock * coarseBlocks + (bx * kBlock / ratio) / kBlock);
            const Match match = placed[c] ? bestMatch(block, length, bFine, bx * kBlock, by * kBlock,
                                                      shifts[c].first * ratio, shifts[c].second * ratio, 1)
                                          : bestMatch(block, length, bFine, bx * kBlock, by * kBlock, 0, 0,
                                                      kReach);
            if (match.correlation < kFirmMatch)
                continue;
            const double weight = std::min(length, match.length);
            found.push_back({bx * kBlock + kBlock / 2.0, by * kBlock + kBlock / 2.0, match.dx + match.subX,
                             match.dy + match.subY, weight * match.sharpX, weight * match.sharpY});
        }
    }
    return found;
}

Fit fitted(const std::vector<Placed>& found)
{
    Fit fit;
    std::vector<bool> kept(found.size(), true);
    for (int round = 0; round < 2; ++round) {
        double wx = 0, wy = 0, sx = 0, sy = 0, sxx = 0, syy = 0, sdx = 0, sdy = 0, sxdx = 0, sydy = 0;
        for (size_t i = 0; i < found.size(); ++i) {
            if (!kept[i])
                continue;
            const Placed& p = found[i];
            const double x = p.x - kEdge / 2.0, y = p.y - kEdge / 2.0;
            wx += p.weightX;
            wy += p.weightY;
            sx += p.weightX * x;
            sy += p.weightY * y;
            sxx += p.weightX * x * x;
            syy += p.weightY * y * y;
            sdx += p.weightX * p.dx;
            sdy += p.weightY * p.dy;
            sxdx += p.weightX * x * p.dx;
            sydy += p.weightY * y * p.dy;
        }
        auto line = [](double w, double s, double ss, double sd, double sxd, double& shift, double& stretch) {
            if (w <= 1e-9) {
                shift = stretch = 0;
                return;
            }
            const double spread = w * ss - s * s;
            stretch = spread > 1e-9 ? std::clamp((w * sxd - s * sd) / spread, -kMostStretch, kMostStretch) : 0;
            shift = (sd - stretch * s) / w;
        };
        line(wx, sx, sxx, sdx, sxdx, fit.shiftX, fit.stretchX);
        line(wy, sy, syy, sdy, sydy, fit.shiftY, fit.stretchY);
        for (size_t i = 0; i < found.size(); ++i)
            kept[i] = std::hypot(found[i].dx - fit.atX(found[i].x), found[i].dy - fit.atY(found[i].y)) <= 1.0;
    }
    return fit;
}
} // namespace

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

// `b`'s detail (or grey) at (x, y) between pixels.
float sampled(const Level& b, double x, double y, bool grey)
{
    const int x0 = std::clamp(int(std::floor(x)), 0, b.edge - 2), y0 = std::clamp(int(std::floor(y)), 0, b.edge - 2);
    const float fx = float(x - x0), fy = float(y - y0);
    const float* row = (grey ? b.grey : b.highPass).data() + size_t(y0) * size_t(b.edge) + size_t(x0);
    const float* below = row + b.edge;
    return (1 - fy) * ((1 - fx) * row[0] + fx * row[1]) + fy * ((1 - fx) * below[0] + fx * below[1]);
}

Fit fitBetween(const Level& aFine, const Level& aCoarse, const Level& bFine, const Level& bCoarse)
{
    return fitted(placements(aFine, aCoarse, bFine, bCoarse));
}

} // namespace BlockFit
