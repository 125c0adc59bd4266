#include "CopyCheck.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
constexpr int kEdge = FeaturePrint::detailEdge;
// Blocks of kBlock × kBlock pixels. A block is looked for within kReach
// pixels at half the size, then within one pixel of the place found there:
// a crop of 3 % and a resize move the detail by up to four pixels at the
// full size.
constexpr int kBlock = 8;
constexpr int kReach = 2;
constexpr int kPatch = 3;
// Below this length (the root of the sum of squares of a block's detail less
// its mean) a block holds no detail: about three steps of an 8-bit channel
// per pixel, above what a JPEG leaves on a flat part.
constexpr double kFlat = 0.1;
// Only a block with at least this much detail weighs in the judgement: below
// it, what a JPEG, a resize or a tone curve leaves outweighs the picture's
// own detail, in a copy as much as in another picture.
constexpr double kSolid = 0.25;
// Less solid detail than this, in either picture, is too little to call
// anything a copy.
constexpr double kEnoughDetail = 1.0;
// A solid block that matches below this holds other detail.
constexpr double kBlockMatches = 0.5;
// Every solid block inside the outer ring must match at least this well: a
// crop of a few percent takes the ring, a different picture of one layout
// differs where its own words, marks or hands are.
constexpr double kInnerBlockMatches = 0.7;
// Where a patch of kPatch × kPatch pixels inside differs by more than this
// grey level (0 black, 1 white) from what lies there in the other, once
// the other's tones are matched to it block by block, the two show other
// things there. Copies stay under 0.14 (an edge that a crop moved by a
// fraction of a pixel); a stop marked on a map where the other has none
// differs by 0.4, by 0.18 once brightened, which squeezes light greys
// towards white.
constexpr double kPatchDiffers = 0.15;
// A block that matches at least this well says where it lies in the other.
constexpr double kFirmMatch = 0.7;
// How far a crop or a resize stretches one picture over the other, at most.
constexpr double kMostStretch = 0.08;
// What a copy must reach: see isCopy.
constexpr double kSameStructure = 0.75;
constexpr double kMostlyMatching = 0.1;
// What the pooled detail of a picture with no solid block must reach, at
// the fit or near it: a crop of a smooth photo reaches 0.936 and more,
// different pictures of one layout that faint a quarter of that.
constexpr double kSameWhole = 0.93;
constexpr double kSameColours = 0.85;
// Where a copy shows white (or black) with no detail, a brightening (or a
// darkening) may have taken it, but only from detail that was light (or
// dark) all over: a brightening that turns a black mark white turns the
// whole picture white. A block of `a` darker than this somewhere cannot have
// turned into `b`'s white, nor one lighter than the other into its black.
constexpr double kWhitenable = 0.6;
constexpr double kBlackenable = 0.35;
// How much lighter or darker on the whole a brightened or darkened copy is,
// at least, or how much more its greys spread when it has more contrast.
constexpr double kToneChanged = 0.02;

using Level = CopyCheck::Prepared::Level;

struct Tally {
    double weight = 0;
    double matched = 0;
    double differing = 0;
    // The worst match of a solid block inside the outer ring.
    double worstInner = 1;
    // The most a patch inside differs.
    double patch = 0;
};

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

double meanGrey(const Level& level, int x0, int y0)
{
    double grey = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            grey += level.grey[size_t(y0 + y) * size_t(level.edge) + size_t(x0 + x)];
    return grey / (kBlock * kBlock);
}

// What a brightening or a darkening may have taken from one picture in
// another: detail turned white or black.
struct ToneChange {
    bool whitens = false;
    bool blackens = false;
    // Whether it may have turned grey `original` into `copy`, white or black.
    bool whitened(float original, float copy) const { return whitens && copy > 0.94f && original >= kWhitenable; }
    bool blackened(float original, float copy) const { return blackens && copy < 0.06f && original <= kBlackenable; }
    bool lost(float original, float copy) const { return whitened(original, copy) || blackened(original, copy); }
};

// The darkest and the lightest grey of the block at (x0, y0).
std::pair<float, float> greyRange(const Level& level, int x0, int y0)
{
    float darkest = 1, lightest = 0;
    for (int y = 0; y < kBlock; ++y) {
        for (int x = 0; x < kBlock; ++x) {
            const float v = level.grey[size_t(y0 + y) * size_t(level.edge) + size_t(x0 + x)];
            darkest = std::min(darkest, v);
            lightest = std::max(lightest, v);
        }
    }
    return {darkest, lightest};
}

} // namespace

namespace CopyCheck {

struct Comparison {
    // Where each block of `a` that holds detail lies in `b`, to a fraction
    // of a pixel: found at half the size first, then within a pixel of that
    // place. Only blocks that match firmly say where they lie.
    struct Placed {
        double x = 0, y = 0;   // the block's centre in `a`
        double dx = 0, dy = 0; // where it lies in `b`, less that
        double weightX = 0, weightY = 0;
    };
    static std::vector<Placed> placements(const Prepared& a, const Prepared& b)
    {
        const Level& coarse = a.coarse_;
        const int coarseBlocks = coarse.edge / kBlock;
        const int ratio = a.fine_.edge / coarse.edge;
        std::vector<Placed> found;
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
        const Level& fine = a.fine_;
        const int fineBlocks = fine.edge / kBlock;
        for (int by = 0; by < fineBlocks; ++by) {
            for (int bx = 0; bx < fineBlocks; ++bx) {
                const double length = blockOf(fine, bx * kBlock, by * kBlock, block);
                if (length < kFlat)
                    continue;
                const size_t c = size_t((by * kBlock / ratio) / kBlock * coarseBlocks + (bx * kBlock / ratio) / kBlock);
                const Match match = placed[c] ? bestMatch(block, length, b.fine_, bx * kBlock, by * kBlock,
                                                          shifts[c].first * ratio, shifts[c].second * ratio, 1)
                                              : bestMatch(block, length, b.fine_, bx * kBlock, by * kBlock, 0, 0,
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

    // How `b` lies over `a`: along each axis a shift and a stretch, as a crop
    // or a resize leaves it, fitted to where the blocks lie. Blocks that lie
    // elsewhere than the rest say so once, and are left out of a second fit.
    struct Fit {
        double shiftX = 0, stretchX = 0, shiftY = 0, stretchY = 0;
        double atX(double x) const { return shiftX + stretchX * (x - kEdge / 2.0); }
        double atY(double y) const { return shiftY + stretchY * (y - kEdge / 2.0); }
    };
    static Fit fitted(const std::vector<Placed>& found)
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

    // How alike the whole of two levels is once laid over each other: the
    // correlation of all the detail of `a` with what lies at its place in
    // `b`, faint detail too, pooled over the picture.
    static double pooled(const Level& mine, const Level& theirs, const Fit& fit)
    {
        const double scale = double(mine.edge) / kEdge;
        double dot = 0, ours = 0, others = 0;
        for (int y = 0; y < mine.edge; ++y) {
            const double top = y + scale * fit.atY((y + 0.5) / scale);
            if (top < 0 || top > theirs.edge - 1)
                continue;
            for (int x = 0; x < mine.edge; ++x) {
                const double left = x + scale * fit.atX((x + 0.5) / scale);
                if (left < 0 || left > theirs.edge - 1)
                    continue;
                const double v = mine.highPass[size_t(y) * size_t(mine.edge) + size_t(x)];
                const double w = sampled(theirs, left, top);
                dot += v * w;
                ours += v * v;
                others += w * w;
            }
        }
        return ours > 0 && others > 0 ? dot / std::sqrt(ours * others) : -1;
    }

    // What `copy` may have lost of `original` to a change of its tones: only
    // a picture lighter on the whole may have whitened detail, only a darker
    // one blackened it; one of more contrast may have done either.
    static ToneChange toneChange(const Prepared& original, const Prepared& copy)
    {
        const bool moreContrast = copy.greySpread_ >= original.greySpread_ + kToneChanged;
        return {moreContrast || copy.meanGrey_ >= original.meanGrey_ + kToneChanged,
                moreContrast || copy.meanGrey_ <= original.meanGrey_ - kToneChanged};
    }

    // The pooled likeness at the fit and around it: with little detail to
    // place them by, the blocks place a copy only roughly, and the whole
    // matches best a little way off. The fit is moved by ever smaller steps,
    // along each axis and in stretch, while that does better.
    static double bestPooled(const Level& mine, const Level& theirs, Fit fit)
    {
        double best = pooled(mine, theirs, fit);
        for (const double step : {1.0, 0.5, 0.25}) {
            for (bool better = true; better;) {
                better = false;
                for (int which = 0; which < 4; ++which) {
                    for (const double sign : {-1.0, 1.0}) {
                        Fit tried = fit;
                        double* value[4] = {&tried.shiftX, &tried.shiftY, &tried.stretchX, &tried.stretchY};
                        *value[which] += sign * (which < 2 ? step : step / (kEdge / 2.0));
                        if (std::abs(tried.stretchX) > kMostStretch || std::abs(tried.stretchY) > kMostStretch)
                            continue;
                        if (const double likeness = pooled(mine, theirs, tried); likeness > best + 1e-4) {
                            best = likeness;
                            fit = tried;
                            better = true;
                        }
                    }
                }
            }
        }
        return best;
    }

    // What lies in `b` at (left, top), between pixels, against a block.
    struct Window {
        double correlation = -1;
        double length = 0;
        double left = 0, top = 0;
    };
    static Window windowOf(const float* block, double length, const Level& b, double left, double top)
    {
        float sum = 0, squares = 0, dot = 0;
        for (int y = 0; y < kBlock; ++y) {
            for (int x = 0; x < kBlock; ++x) {
                const float v = sampled(b, left + x, top + y);
                sum += v;
                squares += v * v;
                dot += block[y * kBlock + x] * v;
            }
        }
        const double variance = double(squares) - double(sum) * sum / (kBlock * kBlock);
        if (variance < kFlat * kFlat)
            return {};
        const double theirLength = std::sqrt(variance);
        return {dot / (length * theirLength), theirLength, left, top};
    }

    // The sum of the lengths of a level's solid blocks.
    static double solidDetail(const Level& level)
    {
        float block[kBlock * kBlock];
        double sum = 0;
        const int blocks = level.edge / kBlock;
        for (int by = 0; by < blocks; ++by)
            for (int bx = 0; bx < blocks; ++bx)
                if (const double length = blockOf(level, bx * kBlock, by * kBlock, block); length >= kSolid)
                    sum += length;
        return sum;
    }

    // `b`'s detail (or grey) at (x, y) between pixels.
    static float sampled(const Level& b, double x, double y, bool grey = false)
    {
        const int x0 = std::clamp(int(std::floor(x)), 0, b.edge - 2), y0 = std::clamp(int(std::floor(y)), 0, b.edge - 2);
        const float fx = float(x - x0), fy = float(y - y0);
        const float* row = (grey ? b.grey : b.highPass).data() + size_t(y0) * size_t(b.edge) + size_t(x0);
        const float* below = row + b.edge;
        return (1 - fy) * ((1 - fx) * row[0] + fx * row[1]) + fy * ((1 - fx) * below[0] + fx * below[1]);
    }

    // The most that a patch of kPatch × kPatch pixels of the block differs
    // from what lies at (left, top) in `b`, once `b`'s detail there is
    // scaled to match the block's as a whole: as a grey level. A copy
    // differs a little everywhere (noise, a JPEG's ringing) or along edges
    // that moved by a fraction of a pixel, which a patch's sum cancels; a
    // different picture differs in a patch of its own (a filled ring where
    // the other is hollow). Pixels white or black in either are left out: a
    // brightened copy loses what turned white.
    static double patchDifference(const Level& mine, int x0, int y0, const Level& b, double left, double top,
                                  const ToneChange& there, const ToneChange& back)
    {
        float here[kBlock * kBlock], theirs[kBlock * kBlock];
        bool clipped[kBlock * kBlock];
        float meanHere = 0, meanThere = 0;
        for (int y = 0; y < kBlock; ++y) {
            for (int x = 0; x < kBlock; ++x) {
                const int i = y * kBlock + x;
                theirs[i] = sampled(b, left + x, top + y, true);
                here[i] = mine.grey[size_t(y0 + y) * size_t(mine.edge) + size_t(x0 + x)];
                clipped[i] = there.lost(here[i], theirs[i]) || back.lost(theirs[i], here[i]);
                meanHere += here[i];
                meanThere += theirs[i];
            }
        }
        meanHere /= kBlock * kBlock;
        meanThere /= kBlock * kBlock;
        float dot = 0, squares = 0;
        for (int i = 0; i < kBlock * kBlock; ++i) {
            here[i] -= meanHere;
            theirs[i] -= meanThere;
            dot += here[i] * theirs[i];
            squares += theirs[i] * theirs[i];
        }
        const float gain = squares > 0 ? dot / squares : 0;
        double most = 0;
        for (int y = 0; y + kPatch <= kBlock; ++y) {
            for (int x = 0; x + kPatch <= kBlock; ++x) {
                float sum = 0;
                bool usable = true;
                for (int py = y; py < y + kPatch && usable; ++py) {
                    for (int px = x; px < x + kPatch; ++px) {
                        const int i = py * kBlock + px;
                        usable = usable && !clipped[i];
                        sum += here[i] - gain * theirs[i];
                    }
                }
                if (usable)
                    most = std::max(most, std::abs(double(sum)) / (kPatch * kPatch));
            }
        }
        return most;
    }

    // Each solid block of `a` against what lies at its place in `b` once
    // `b` is laid over `a` as a whole: a copy matches everywhere, a
    // different picture of one layout does not where it differs. Blocks that
    // the laying over takes outside `b` were cropped away. Stops as soon as
    // `a` cannot be a copy whatever the rest holds.
    static Tally oneWay(const Prepared& a, const Prepared& b)
    {
        // A picture whose detail at the full size is all too faint to weigh
        // (a smooth photo: sky, skin, mist) is judged at half the size,
        // where its detail stands above what a JPEG or a resize leaves.
        const double fineDetail = solidDetail(a.fine_);
        const bool fine = fineDetail >= kEnoughDetail;
        const double most = fine ? fineDetail : solidDetail(a.coarse_);
        Tally tally;
        if (most < kEnoughDetail) {
            // Too faint at both sizes for blocks to say anything: only the
            // whole of the half size, pooled, can, and it must be all but
            // the same.
            const double whole = bestPooled(a.coarse_, b.coarse_, fitted(placements(a, b)));
            tally.weight = 1;
            tally.matched = whole;
            tally.differing = whole >= kSameWhole ? 0 : 1;
            return tally;
        }
        const ToneChange there = toneChange(a, b), back = toneChange(b, a);
        const Level& mine = fine ? a.fine_ : a.coarse_;
        const Level& theirs = fine ? b.fine_ : b.coarse_;
        const double scale = double(mine.edge) / kEdge;
        const int blocks = mine.edge / kBlock;
        float block[kBlock * kBlock];
        const Fit fit = fitted(placements(a, b));
        for (int by = 0; by < blocks; ++by) {
            for (int bx = 0; bx < blocks; ++bx) {
                const double length = blockOf(mine, bx * kBlock, by * kBlock, block);
                if (length < kSolid)
                    continue; // what `b` holds here is weighed the other way round
                const double left = bx * kBlock + scale * fit.atX((bx * kBlock + kBlock / 2.0) / scale);
                const double top = by * kBlock + scale * fit.atY((by * kBlock + kBlock / 2.0) / scale);
                if (left < -0.5 || top < -0.5 || left + kBlock - 1 > theirs.edge - 0.5 || top + kBlock - 1 > theirs.edge - 0.5)
                    continue;
                const bool inner = bx > 0 && by > 0 && bx < blocks - 1 && by < blocks - 1;
                // Laid over as a whole, a copy's block may still lie up to
                // half a pixel off where the fit puts it (the fit is of
                // blocks that lie a little apart); a block that does not
                // match there is looked for that close around.
                Window window = windowOf(block, length, theirs, left, top);
                if (window.correlation < kInnerBlockMatches) {
                    for (const double oy : {-0.5, 0.0, 0.5})
                        for (const double ox : {-0.5, 0.0, 0.5})
                            if (ox != 0 || oy != 0)
                                if (const Window near = windowOf(block, length, theirs, left + ox, top + oy);
                                    near.correlation > window.correlation)
                                    window = near;
                }
                double correlation = window.correlation, weight = length;
                if (window.length < kFlat) {
                    // No detail there in `b`: a brightened or darkened copy
                    // loses what turned white or black, if it was light or
                    // dark enough to; anything else has lost or never had
                    // what `a` shows (a pip on a die's white face).
                    const double grey = meanGrey(theirs, std::clamp(int(std::lround(left)), 0, theirs.edge - kBlock),
                                                 std::clamp(int(std::lround(top)), 0, theirs.edge - kBlock));
                    const auto [darkest, lightest] = greyRange(mine, bx * kBlock, by * kBlock);
                    if (there.whitened(darkest, float(grey)) || there.blackened(lightest, float(grey)))
                        continue;
                    correlation = -1;
                } else {
                    weight = std::min(length, window.length);
                }
                tally.weight += weight;
                tally.matched += weight * correlation;
                if (correlation < kBlockMatches)
                    tally.differing += weight;
                if (inner && window.length >= kFlat)
                    tally.patch = std::max(tally.patch, patchDifference(mine, bx * kBlock, by * kBlock, theirs,
                                                                        window.left, window.top, there, back));
                if (inner)
                    tally.worstInner = std::min(tally.worstInner, correlation);
                if (tally.differing > kMostlyMatching * most || tally.worstInner < kInnerBlockMatches ||
                    tally.patch > kPatchDiffers)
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


Likeness compare(const Prepared& a, const Prepared& b)
{
    Likeness none;
    none.structure = 0;
    none.differing = 1;
    none.worstInner = -1;
    if (a.isEmpty() || b.isEmpty())
        return none;
    // Both ways: detail that only one of them holds counts, on either side.
    Likeness there;

    for (const auto& [one, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        const Tally tally = Comparison::oneWay(*one, *other);
        if (tally.weight <= 0)
            return none;
        there.structure = std::min(there.structure, tally.matched / tally.weight);
        there.differing = std::max(there.differing, tally.differing / tally.weight);
        there.worstInner = std::min(there.worstInner, tally.worstInner);
        there.patch = std::max(there.patch, tally.patch);
        if (!isCopy(there))
            return there;
    }
    there.colour = Comparison::colours(a, b);
    return there;
}

bool isCopy(const Likeness& likeness)
{
    return likeness.structure >= kSameStructure && likeness.differing <= kMostlyMatching &&
           likeness.worstInner >= kInnerBlockMatches && likeness.patch <= kPatchDiffers &&
           !(likeness.colour && *likeness.colour < kSameColours);
}

bool isCopy(const Prepared& a, const Prepared& b)
{
    return isCopy(compare(a, b));
}

} // namespace CopyCheck
