#include "CopyCheck.h"

#include "BlockFit.h"
#include "CopyCheckMarks.h"
#include "FineMarks.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {
using namespace BlockFit;
using CopyCheckMarks::ToneChange;
constexpr int kPatch = 3;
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
// What a copy must reach: see isCopy.
constexpr double kSameStructure = 0.75;
constexpr double kMostlyMatching = 0.1;
// What the pooled detail of a picture with no solid block must reach, at
// the fit or near it: a crop of a smooth photo reaches 0.936 and more,
// different pictures of one layout that faint a quarter of that.
constexpr double kSameWhole = 0.93;
constexpr double kSameColours = 0.85;
// A place whose colour differs by more than this (the length of the two
// opponent colours of the difference) from what lies there in the other,
// laid over it, once an edit's map of the channels is undone, shows another
// colour there: see isCopy.
constexpr double kPlaceColourDiffers = 0.1;
// A place standing out in colour whose hue turns by more than this many
// degrees between the two, once an edit's map of the channels is undone,
// holds a mark of another colour: see isCopy. Copies turn such a place by up
// to 33 degrees (a shifted copy, whose mark the places cut elsewhere), marks
// of other colours by 19 degrees (two reds) and mostly by far more.
constexpr double kPlaceHueTurns = 40;
// A place whose grey differs by more than this (from 0 black to 1 white)
// from what one conversion to grey and one tone map over the whole picture
// make of the other's there shows another colour there: see isCopy.
constexpr double kPlaceGreyDiffers = 0.06;
// How much lighter or darker on the whole a brightened or darkened copy is,
// at least, or how much more its greys spread when it has more contrast.
constexpr double kToneChanged = 0.02;
// Where the pixels of a small window of one picture stray by more than this
// on average (a grey level, 0 black to 1 white) from every grey around their
// place in the other, beyond what the other's detail allows, one may hold a
// mark the other lacks (see CopyCheckMarks): they only look alike. Copies
// stray up to 0.09 (two crops of a target's thin rings laid over each
// other), mostly under 0.03; a thin tick in a box beside its strong edges
// 0.11. The margin is thin, so the pair is shown, unticked, not refused.
constexpr double kMarkStrays = 0.1;
// Where the colour a small part adds to its ground turns by more than this
// many degrees from one picture to the other, or where the other shows none
// of it, the part may be of another colour: they only look alike. Copies
// turn it by up to 27 degrees (a map's pins under a warm filter), lights of
// other colours by 32 (blue and teal) and mostly far more; the margin is
// thin, so the pair is shown, unticked, not refused.
constexpr double kMarkTurns = 30;


struct Tally {
    double weight = 0;
    double matched = 0;
    double differing = 0;
    // The worst match of a solid block inside the outer ring.
    double worstInner = 1;
    // The most a patch inside differs.
    double patch = 0;
    // How the other lies over this one.
    Fit fit;
};

double meanGrey(const Level& level, int x0, int y0)
{
    double grey = 0;
    for (int y = 0; y < kBlock; ++y)
        for (int x = 0; x < kBlock; ++x)
            grey += level.grey[size_t(y0 + y) * size_t(level.edge) + size_t(x0 + x)];
    return grey / (kBlock * kBlock);
}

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

    // The most that a small mark of either stands out where the other holds
    // none, laid over each other by `fits` (`b` over `a`, then `a` over `b`).
    static double marks(const Prepared& a, const Prepared& b, const Fit (&fits)[2])
    {
        return std::max(CopyCheckMarks::strayMark(a.fine_, b.fine_, fits[0], toneChange(a, b), toneChange(b, a)),
                        CopyCheckMarks::strayMark(b.fine_, a.fine_, fits[1], toneChange(b, a), toneChange(a, b)));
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
        tally.fit = fitBetween(a.fine_, a.coarse_, b.fine_, b.coarse_);
        if (most < kEnoughDetail) {
            // Too faint at both sizes for blocks to say anything: only the
            // whole of the half size, pooled, can, and it must be all but
            // the same.
            const double whole = bestPooled(a.coarse_, b.coarse_, tally.fit);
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
        const Fit& fit = tally.fit;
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
};


Likeness compare(const Prepared& a, const Prepared& b)
{
    auto ownColours = [](const Prepared& picture) {
        return picture.colours().coloured() && !picture.colours().oneHue();
    };
    Likeness none;
    none.structure = 0;
    none.differing = 1;
    none.worstInner = -1;
    if (a.isEmpty() || b.isEmpty())
        return none;
    // Both ways: detail that only one of them holds counts, on either side.
    Likeness there;
    Fit fits[2];
    int way = 0;
    for (const auto& [one, other] : {std::pair{&a, &b}, std::pair{&b, &a}}) {
        const Tally tally = Comparison::oneWay(*one, *other);
        fits[way++] = tally.fit;
        if (tally.weight <= 0)
            return none;
        there.structure = std::min(there.structure, tally.matched / tally.weight);
        there.differing = std::max(there.differing, tally.differing / tally.weight);
        there.worstInner = std::min(there.worstInner, tally.worstInner);
        there.patch = std::max(there.patch, tally.patch);
        if (!isCopy(there))
            return there;
    }
    there.colour = CopyColours::likeness(a.colours(), b.colours());
    there.colourMissing = CopyColours::oneLacksAVividColour(a.colours(), b.colours());
    // Places are compared where no small part stands off a tint: a sepia
    // keeps no place's colour, a tinted ground under a part of its own
    // colour does.
    const bool eitherOneHue = a.colours().oneHueThrough() || b.colours().oneHueThrough();
    if (a.colours().coloured() && b.colours().coloured()) {
        // Either made from the other: the way the edit's map lays the
        // places over each other best.
        const std::optional<ColourPlaces::Difference> forth =
            ColourPlaces::difference(a.places(), b.places(), fits[0], eitherOneHue);
        const std::optional<ColourPlaces::Difference> back =
            ColourPlaces::difference(b.places(), a.places(), fits[1], eitherOneHue);
        if (forth && back) {
            there.placeColour = std::min(forth->colour, back->colour);
            there.placeHue = std::min(forth->hue, back->hue);
        }
    } else if (!eitherOneHue) {
        // Too little colour on the whole to compare it (a small light on a
        // grey device): what colour a mark shows still holds its hue where
        // both show it.
        const std::optional<ColourPlaces::Difference> forth =
            ColourPlaces::difference(a.places(), b.places(), fits[0], false);
        const std::optional<ColourPlaces::Difference> back =
            ColourPlaces::difference(b.places(), a.places(), fits[1], false);
        if (forth && back)
            there.placeHue = std::min(forth->hue, back->hue);
    }
    if (!there.placeColour) {
        // Colour cannot tell: the grey of each place must be what one
        // conversion and one tone map make of the other's, either way.
        // Only a picture with colours of its own says what its grey should
        // turn into: when one of them has none, only the other way tells.
        const GreyPlaces::Reading forth = GreyPlaces::difference(a.greyPlaces(), b.grey(), fits[0]);
        const GreyPlaces::Reading back = GreyPlaces::difference(b.greyPlaces(), a.grey(), fits[1]);
        if (forth.value || back.value) {
            there.placeGrey = std::min(forth.value.value_or(1.0), back.value.value_or(1.0));
        } else {
            // Only a picture of many colours against one that lacks them
            // leaves a colour the grey could not weigh: a sepia or a cast
            // is one hue all over, and so is its own copy's.
            there.greyUntold = (forth.untold && ownColours(a) && !ownColours(b)) ||
                               (back.untold && ownColours(b) && !ownColours(a));
        }
    }
    there.oneLacksColours = ownColours(a) != ownColours(b);
    if (confirms(answer(there))) {
        there.mark = Comparison::marks(a, b, fits);
        there.colourMark = std::max(
            a.colours().oneHue() ? 0.0 : ColourPlaces::markTurn(a.places(), b.places(), fits[0], b.colours().oneHue()),
            b.colours().oneHue() ? 0.0 : ColourPlaces::markTurn(b.places(), a.places(), fits[1], a.colours().oneHue()));
    }
    return there;
}

Answer answer(const Likeness& likeness)
{
    if (likeness.structure < kSameStructure || likeness.differing > kMostlyMatching ||
        likeness.worstInner < kInnerBlockMatches || likeness.patch > kPatchDiffers)
        return Answer::Different;
    if ((likeness.colour && *likeness.colour < kSameColours) || likeness.colourMissing ||
        (likeness.placeColour && *likeness.placeColour > kPlaceColourDiffers) ||
        (likeness.placeHue && *likeness.placeHue > kPlaceHueTurns) ||
        (likeness.placeGrey && *likeness.placeGrey > kPlaceGreyDiffers))
        return Answer::OtherColour;
    if (likeness.greyUntold || likeness.mark > kMarkStrays || likeness.colourMark > kMarkTurns ||
        (likeness.fineMark && *likeness.fineMark > FineMarks::kMarked))
        return Answer::CannotTell;
    return likeness.oneLacksColours ? Answer::CopyByGrey : Answer::Copy;
}

bool isCopy(const Likeness& likeness)
{
    return confirms(answer(likeness));
}

bool isCopy(const Prepared& a, const Prepared& b)
{
    return isCopy(compare(a, b));
}

Answer answer(const Prepared& a, const Prepared& b)
{
    return answer(compare(a, b));
}

} // namespace CopyCheck
