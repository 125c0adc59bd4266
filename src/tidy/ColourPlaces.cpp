#include "ColourPlaces.h"

#include "BlockFit.h"
#include "PlaceGrid.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>

namespace {
constexpr int kPlaces = PlaceGrid::places;
constexpr int kStep = PlaceGrid::step;
// Places at least this light, or this dark, in either picture may have been
// whitened or blackened by an edit, and lost their colour with it.
constexpr double kWhitened = 0.92;
constexpr double kBlackened = 0.08;
// Fewer places left than this say nothing.
constexpr int kEnoughPlaces = 8;
// A channel at or beyond these may have been clipped by an edit.
constexpr double kDarkest = 0.03;
constexpr double kLightest = 0.97;
// What an edit does to a channel at most: darker by a fifth and more,
// lighter with more contrast, a filter's gain; beyond, one colour was not
// made from the other.
constexpr double kLeastGain = 0.5;
constexpr double kMostGain = 2.0;
constexpr double kMostOffset = 0.35;
// How firmly a channel's map is held to leaving it as it was, against what
// the places say: a picture of few colours says little of it.
constexpr double kSteady = 0.002;
// An edit that takes a channel beyond black or white by more than this
// clipped it.
constexpr double kClipped = 0.02;
// A place's hue tells only where it holds at least this much colour (the
// length of its two opponent colours) in both: below, what a JPEG leaves of
// the colour turns it as far as another colour would.
constexpr double kHueTells = 0.03;
// A place stands out in colour when it holds at least this many times the
// mean colour of the places around it: a mark of a place or two on a ground
// of little colour.
constexpr double kStandsOut = 2.0;
// A mark: a place whose colour, less its ground's (the median of the places
// around it), is at least this long, and this many times what the places
// around it differ from that ground: a part of its own colour on a ground
// of little colour or of one colour, not a place of a photo's many colours.
constexpr double kMarkColour = 0.035;
constexpr double kMarkStandsOut = 3.0;
// The places around a mark differ from their ground by no more than this:
// a ground of one colour. A photo's places differ from the places around
// them by 0.02 and more, their colours being many.
constexpr double kQuietGround = 0.012;
// A mark of less colour than this that the other shows none of says
// nothing unless the other lacks colours: what a JPEG or a resize leaves of
// a faint mark is as faint.
constexpr double kPlainMark = 0.08;
// A map of the channels this near to leaving them as they were changed no
// colour: a re-encoding, a resize, another picture of one outline.
constexpr double kUnedited = 0.03;
// Where the other adds less than this share of a mark's colour to its ground,
// at the mark's place or next to it, it shows none of it: a grey copy, or a
// picture without the mark. A darker copy keeps 0.78 of it, a place cut
// elsewhere by a crop or a resize a quarter at least.
constexpr double kMarkKept = 0.25;

// Where a picture tinted in one hue all over shows, at a mark's place or
// next to it, a colour this many degrees off its tint, the colour is the
// picture's own under a cast: a sepia's tints lie within 20 degrees of one
// another (its pale tones clipped towards yellow, its mid-tones orange).
constexpr double kOffTheTint = 25;

using RGB = std::array<double, 3>;

// A colour's two opponent channels.
std::pair<double, double> opponents(const RGB& c)
{
    return {c[0] - c[1], 0.5 * (c[0] + c[1]) - c[2]};
}

RGB minus(const RGB& a, const RGB& b)
{
    return {a[0] - b[0], a[1] - b[1], a[2] - b[2]};
}

double chromaLength(const RGB& d)
{
    const auto [redGreen, yellowBlue] = opponents(d);
    return std::hypot(redGreen, yellowBlue);
}

// How far the colour `c` lies, in its opponent channels, from every mix of
// `from` and `to`.
double offSegment(const RGB& c, const RGB& from, const RGB& to)
{
    const auto [cx, cy] = opponents(c);
    const auto [fx, fy] = opponents(from);
    const auto [tx, ty] = opponents(to);
    const double dx = tx - fx, dy = ty - fy;
    const double length = dx * dx + dy * dy;
    const double t = length > 1e-12 ? std::clamp(((cx - fx) * dx + (cy - fy) * dy) / length, 0.0, 1.0) : 0.0;
    return std::hypot(cx - (fx + t * dx), cy - (fy + t * dy));
}

// How an edit mapped a channel: copy = clamp(gain × original + offset).
struct ChannelMap {
    double gain = 1;
    double offset = 0;
    double operator()(double v) const { return std::clamp(gain * v + offset, 0.0, 1.0); }
};

// What the copy's places show against the original's, channel by
// channel.
using Pairs = std::array<std::vector<std::pair<double, double>>, 3>;

// The maps that best make the copy's channels from the original's: a gain
// of each channel (a filter's, a white balance's, more or less contrast)
// and one offset of all (lighter or darker), held towards leaving them as
// they were.
std::array<ChannelMap, 3> fittedMaps(const Pairs& pairs)
{
    std::array<double, 3> sa{}, sb{}, saa{}, sab{};
    double count = 0;
    for (size_t c = 0; c < 3; ++c) {
        for (const auto& [original, copy] : pairs[c]) {
            sa[c] += original;
            sb[c] += copy;
            saa[c] += original * original;
            sab[c] += original * copy;
        }
        count += double(pairs[c].size());
    }
    std::array<ChannelMap, 3> maps;
    if (count < 3 * kEnoughPlaces)
        return maps;
    const double steady = kSteady * count;
    // Each gain given the offset, put into the offset's own equation.
    double across = count + steady, along = 0;
    for (size_t c = 0; c < 3; ++c) {
        across -= sa[c] * sa[c] / (saa[c] + steady);
        along += sb[c] - sa[c] * (sab[c] + steady) / (saa[c] + steady);
    }
    const double offset = across > 1e-9 ? std::clamp(along / across, -kMostOffset, kMostOffset) : 0.0;
    for (size_t c = 0; c < 3; ++c) {
        maps[c].offset = offset;
        maps[c].gain = std::clamp((sab[c] + steady - offset * sa[c]) / (saa[c] + steady), kLeastGain, kMostGain);
    }
    return maps;
}

// The maps fitted once, then again without the quarter of `pairs` they fit
// worst (taken out of `pairs`): the places where the pictures differ, and
// mixes of colours one of them clipped.
std::array<ChannelMap, 3> fittedWithoutWorstQuarter(Pairs& pairs)
{
    std::array<ChannelMap, 3> maps = fittedMaps(pairs);
    std::vector<double> misses;
    for (size_t c = 0; c < 3; ++c)
        for (const auto& [original, copy] : pairs[c])
            misses.push_back(std::abs(maps[c](original) - copy));
    if (misses.size() < size_t(12 * kEnoughPlaces))
        return maps;
    std::nth_element(misses.begin(), misses.begin() + std::ptrdiff_t(misses.size() * 3 / 4), misses.end());
    const double worst = misses[misses.size() * 3 / 4];
    for (size_t c = 0; c < 3; ++c)
        std::erase_if(pairs[c], [&](const auto& p) { return std::abs(maps[c](p.first) - p.second) > worst; });
    return fittedMaps(pairs);
}
} // namespace

namespace ColourPlaces {

Places::Places(const FeaturePrint::Detail& detail, const std::vector<float>& grey)
{
    if (!PlaceGrid::fits(detail, grey))
        return;
    rgb_.resize(3 * size_t(kPlaces) * kPlaces);
    grey_.resize(size_t(kPlaces) * kPlaces);
    for (int py = 0; py < kPlaces; ++py) {
        for (int px = 0; px < kPlaces; ++px) {
            const PlaceGrid::Place place = PlaceGrid::place(detail, grey, px, py);
            const double light = place.grey, redGreen = place.redGreen, yellowBlue = place.yellowBlue;
            const size_t i = place.index;
            const double red = light + 0.7513 * redGreen + 0.0722 * yellowBlue;
            rgb_[3 * i] = float(red);
            rgb_[3 * i + 1] = float(red - redGreen);
            rgb_[3 * i + 2] = float(red - 0.5 * redGreen - yellowBlue);
            grey_[i] = float(light);
        }
    }
}

namespace {

// What lies at (`x`, `y`) of a grid of places, in places, drawn between
// the four nearest: `stride` values a place, `channel` the one read.
double sampledAt(const std::vector<float>& values, int stride, int channel, double x, double y)
{
    const int x0 = std::clamp(int(std::floor(x)), 0, kPlaces - 2), y0 = std::clamp(int(std::floor(y)), 0, kPlaces - 2);
    const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
    auto at = [&](int px, int py) {
        return double(values[size_t(stride) * (size_t(py) * kPlaces + size_t(px)) + size_t(channel)]);
    };
    return (1 - fy) * ((1 - fx) * at(x0, y0) + fx * at(x0 + 1, y0)) + fy * ((1 - fx) * at(x0, y0 + 1) + fx * at(x0 + 1, y0 + 1));
}

// Calls `take(px, py, x, y)` for each place inside the outer ring (a crop
// takes part of it) that `fit` lays inside the other picture, at (`x`, `y`)
// of the other's grid.
template <typename Take>
void forEachPlaceLaidOver(const BlockFit::Fit& fit, Take&& take)
{
    for (int py = 1; py < kPlaces - 1; ++py) {
        for (int px = 1; px < kPlaces - 1; ++px) {
            const double cx = (px + 0.5) * kStep, cy = (py + 0.5) * kStep;
            const double x = (cx + fit.atX(cx)) / kStep - 0.5, y = (cy + fit.atY(cy)) / kStep - 0.5;
            if (x >= 0 && y >= 0 && x <= kPlaces - 1 && y <= kPlaces - 1)
                take(px, py, x, y);
        }
    }
}

} // namespace

std::optional<Difference> difference(const Places& a, const Places& b, const BlockFit::Fit& fit,
                                     bool eitherOneHue)
{
    if (a.isEmpty() || b.isEmpty() || eitherOneHue)
        return std::nullopt;
    // Each place of `a` inside the outer ring (a crop takes part of it),
    // and what lies at its place in `b`.
    struct Place {
        RGB mine, theirs;
        int px = 0, py = 0;
        // Neither whitened nor blackened.
        bool toned = true;
    };
    // Each place's position among `places` by its own in the grid; -1 for
    // those the fit takes outside `b`.
    std::vector<int> index(size_t(kPlaces) * kPlaces, -1);
    std::vector<Place> places;
    places.reserve(size_t(kPlaces) * kPlaces);
    forEachPlaceLaidOver(fit, [&](int px, int py, double x, double y) {
        const size_t i = size_t(py) * kPlaces + size_t(px);
        Place place;
        place.mine = {a.rgb_[3 * i], a.rgb_[3 * i + 1], a.rgb_[3 * i + 2]};
        for (int c = 0; c < 3; ++c)
            place.theirs[size_t(c)] = sampledAt(b.rgb_, 3, c, x, y);
        place.px = px;
        place.py = py;
        const double light = a.grey_[i], theirLight = sampledAt(b.grey_, 1, 0, x, y);
        place.toned = std::max(light, theirLight) < kWhitened && std::min(light, theirLight) > kBlackened;
        index[i] = int(places.size());
        places.push_back(place);
    });
    if (places.size() < size_t(kEnoughPlaces))
        return std::nullopt;
    // How the edit mapped each channel, over the places `b` shows unclipped.
    Pairs pairs;
    for (const Place& place : places)
        for (size_t c = 0; c < 3; ++c)
            if (place.theirs[c] > kDarkest && place.theirs[c] < kLightest)
                pairs[c].push_back({place.mine[c], place.theirs[c]});
    std::array<ChannelMap, 3> maps = fittedWithoutWorstQuarter(pairs);
    // A place's colour as the edit leaves it, against what lies there.
    // Where a resize or a crop moved an edge between colours by a fraction
    // of a place, what lies there is a mix of the place's colour and a
    // neighbour's, or the other way round: one of them must lie on a line
    // from the other's colour to one of its neighbours' there, or they show
    // colours of their own.
    std::vector<RGB> made(places.size());
    std::vector<bool> clips(places.size(), false);
    for (size_t k = 0; k < places.size(); ++k) {
        for (size_t c = 0; c < 3; ++c) {
            made[k][c] = maps[c](places[k].mine[c]);
            const double unclipped = maps[c].gain * places[k].mine[c] + maps[c].offset;
            clips[k] = clips[k] || unclipped > 1 + kClipped || unclipped < -kClipped;
        }
    }
    // Mixed with a ground of no colour, a mark's colour only pales: where a
    // place stands out in colour from the places around it, in both, its hue
    // is the mark's, in a copy too. Inside an object, or under a tint all
    // over, a place stands out from nothing.
    auto hueTurn = [&](size_t k) {
        const Place& place = places[k];
        const double mine = chromaLength(made[k]), theirs = chromaLength(place.theirs);
        if (mine < kHueTells || theirs < kHueTells)
            return 0.0;
        double around = 0, theirsAround = 0;
        int neighbours = 0;
        for (int ny = place.py - 1; ny <= place.py + 1; ++ny) {
            for (int nx = place.px - 1; nx <= place.px + 1; ++nx) {
                const int n = index[size_t(ny) * kPlaces + size_t(nx)];
                if (n < 0 || size_t(n) == k)
                    continue;
                around += chromaLength(made[size_t(n)]);
                theirsAround += chromaLength(places[size_t(n)].theirs);
                ++neighbours;
            }
        }
        if (neighbours == 0 || mine < kStandsOut * around / neighbours ||
            theirs < kStandsOut * theirsAround / neighbours)
            return 0.0;
        const auto [mineRedGreen, mineYellowBlue] = opponents(made[k]);
        const auto [theirRedGreen, theirYellowBlue] = opponents(place.theirs);
        const double cosine =
            (mineRedGreen * theirRedGreen + mineYellowBlue * theirYellowBlue) / (mine * theirs);
        return std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi;
    };
    Difference found;
    size_t toned = 0;
    for (size_t k = 0; k < places.size(); ++k) {
        const Place& place = places[k];
        if (!place.toned)
            continue;
        // Where the edit clipped a colour at or next to the place, a
        // place's mean is no longer the edit's map of its mean.
        bool clipped = false;
        for (int ny = place.py - 1; ny <= place.py + 1; ++ny) {
            for (int nx = place.px - 1; nx <= place.px + 1; ++nx) {
                const int n = index[size_t(ny) * kPlaces + size_t(nx)];
                clipped = clipped || (n >= 0 && clips[size_t(n)]);
            }
        }
        if (clipped)
            continue;
        ++toned;
        double fromMine = chromaLength(minus(place.theirs, made[k]));
        double fromTheirs = fromMine;
        for (int ny = place.py - 1; ny <= place.py + 1; ++ny) {
            for (int nx = place.px - 1; nx <= place.px + 1; ++nx) {
                const int n = index[size_t(ny) * kPlaces + size_t(nx)];
                if (n < 0 || size_t(n) == k)
                    continue;
                fromMine = std::min(fromMine, offSegment(place.theirs, made[k], made[size_t(n)]));
                fromTheirs = std::min(fromTheirs, offSegment(made[k], place.theirs, places[size_t(n)].theirs));
            }
        }
        found.colour = std::max(found.colour, std::min(fromMine, fromTheirs));
        found.hue = std::max(found.hue, hueTurn(k));
    }
    if (toned < size_t(kEnoughPlaces))
        return std::nullopt;
    return found;
}

double markTurn(const Places& a, const Places& b, const BlockFit::Fit& fit, bool bLacksColours)
{
    if (a.isEmpty() || b.isEmpty())
        return 0;
    // How the edit mapped each channel, fitted over the places inside as
    // `difference` fits it, then again without the quarter it fits worst
    // (the places where the pictures differ): a's places as the edit
    // leaves them, against b's own.
    Pairs pairs;
    forEachPlaceLaidOver(fit, [&](int px, int py, double x, double y) {
        const size_t i = size_t(py) * kPlaces + size_t(px);
        for (int c = 0; c < 3; ++c)
            if (const double theirs = sampledAt(b.rgb_, 3, c, x, y); theirs > kDarkest && theirs < kLightest)
                pairs[size_t(c)].push_back({a.rgb_[3 * i + size_t(c)], theirs});
    });
    std::array<ChannelMap, 3> maps = fittedWithoutWorstQuarter(pairs);
    bool edited = false;
    for (const ChannelMap& map : maps)
        edited = edited || std::abs(map.gain - 1) > kUnedited || std::abs(map.offset) > kUnedited;
    std::vector<std::pair<double, double>> mine(size_t(kPlaces) * kPlaces), theirs(size_t(kPlaces) * kPlaces);
    for (size_t i = 0; i < mine.size(); ++i) {
        mine[i] = opponents({maps[0](a.rgb_[3 * i]), maps[1](a.rgb_[3 * i + 1]), maps[2](a.rgb_[3 * i + 2])});
        theirs[i] = opponents({b.rgb_[3 * i], b.rgb_[3 * i + 1], b.rgb_[3 * i + 2]});
    }
    // A grey picture shows no place of any colour beyond what a JPEG
    // leaves; a sepia or a cast shows its tint, which is weighed as any
    // colour, once undone.
    auto colourless = [](const Places& places) {
        for (int py = 1; py < kPlaces - 1; ++py) {
            for (int px = 1; px < kPlaces - 1; ++px) {
                const size_t i = size_t(py) * kPlaces + size_t(px);
                if (chromaLength(RGB{places.rgb_[3 * i], places.rgb_[3 * i + 1], places.rgb_[3 * i + 2]}) >= kHueTells)
                    return false;
            }
        }
        return true;
    };
    // The edit's map would lend a grey picture colours of the other's.
    if (colourless(a))
        return 0;
    const bool grey = colourless(b);
    // The hue that tints `b` all over, the way most of its colour points.
    double tintRedGreen = 0, tintYellowBlue = 0;
    if (bLacksColours && !grey) {
        for (int py = 1; py < kPlaces - 1; ++py) {
            for (int px = 1; px < kPlaces - 1; ++px) {
                const auto& c = theirs[size_t(py) * kPlaces + size_t(px)];
                tintRedGreen += c.first;
                tintYellowBlue += c.second;
            }
        }
    }
    const double tintLength = std::hypot(tintRedGreen, tintYellowBlue);
    // Whether `b` shows a colour of its own at (x, y) of its grid or next
    // to it, off its tint.
    auto offTheTint = [&](int qx, int qy) {
        for (int ny = std::max(1, qy - 1); ny <= std::min(kPlaces - 2, qy + 1); ++ny) {
            for (int nx = std::max(1, qx - 1); nx <= std::min(kPlaces - 2, qx + 1); ++nx) {
                const auto& c = theirs[size_t(ny) * kPlaces + size_t(nx)];
                const double length = std::hypot(c.first, c.second);
                if (length < kHueTells || tintLength <= 0)
                    continue;
                const double cosine = (c.first * tintRedGreen + c.second * tintYellowBlue) / (length * tintLength);
                if (std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi > kOffTheTint)
                    return true;
            }
        }
        return false;
    };
    // What a place's colour adds to its ground, and how much the places
    // around it differ from that ground.
    struct Added {
        double redGreen = 0, yellowBlue = 0, length = 0, around = 0;
        double groundRedGreen = 0, groundYellowBlue = 0;
    };
    auto added = [](const std::vector<std::pair<double, double>>& colours, int px, int py) {
        // The ground is read on the ring of places two away, so that a
        // part of two or three places is told from it too.
        std::array<double, 16> redGreens{}, yellowBlues{};
        size_t n = 0;
        for (int ny = py - 2; ny <= py + 2; ++ny) {
            for (int nx = px - 2; nx <= px + 2; ++nx) {
                if (std::abs(nx - px) < 2 && std::abs(ny - py) < 2)
                    continue;
                const auto& c = colours[size_t(ny) * kPlaces + size_t(nx)];
                redGreens[n] = c.first;
                yellowBlues[n] = c.second;
                ++n;
            }
        }
        auto median = [](std::array<double, 16> values) {
            std::sort(values.begin(), values.end());
            return 0.5 * (values[7] + values[8]);
        };
        const double groundRedGreen = median(redGreens), groundYellowBlue = median(yellowBlues);
        std::array<double, 16> offGround{};
        for (size_t k = 0; k < 16; ++k)
            offGround[k] = std::hypot(redGreens[k] - groundRedGreen, yellowBlues[k] - groundYellowBlue);
        const auto& c = colours[size_t(py) * kPlaces + size_t(px)];
        Added made;
        made.groundRedGreen = groundRedGreen;
        made.groundYellowBlue = groundYellowBlue;
        made.redGreen = c.first - groundRedGreen;
        made.yellowBlue = c.second - groundYellowBlue;
        made.length = std::hypot(made.redGreen, made.yellowBlue);
        made.around = median(offGround);
        return made;
    };
    double most = 0;
    for (int py = 2; py < kPlaces - 2; ++py) {
        for (int px = 2; px < kPlaces - 2; ++px) {
            const Added mark = added(mine, px, py);
            // Only where `difference` cannot weigh a place: one near white
            // or black (a light on a white device), which an edit may have
            // whitened or blackened. Elsewhere the colour and the hue of
            // places tell.
            const size_t at = size_t(py) * kPlaces + size_t(px);
            if (a.grey_[at] < kWhitened && a.grey_[at] > kBlackened)
                continue;
            // Nor where the edit clipped a colour at the place or next to
            // it: what it left there is no map of the mark's colour.
            bool clipped = false;
            for (int ny = py - 1; ny <= py + 1; ++ny) {
                for (int nx = px - 1; nx <= px + 1; ++nx) {
                    const size_t n = size_t(ny) * kPlaces + size_t(nx);
                    for (size_t c = 0; c < 3; ++c) {
                        const double unclipped = maps[c].gain * a.rgb_[3 * n + c] + maps[c].offset;
                        clipped = clipped || unclipped > 1 + kClipped || unclipped < -kClipped;
                    }
                }
            }
            // A picture may itself be the one an edit clipped, unless none
            // changed its colours.
            clipped = clipped || (edited && (std::max({a.rgb_[3 * at], a.rgb_[3 * at + 1], a.rgb_[3 * at + 2]}) >= kLightest ||
                                             std::min({a.rgb_[3 * at], a.rgb_[3 * at + 1], a.rgb_[3 * at + 2]}) <= kDarkest));
            if (clipped)
                continue;
            if (mark.length < kMarkColour || mark.length < kMarkStandsOut * mark.around || mark.around > kQuietGround)
                continue;
            const double cx = (px + 0.5) * kStep, cy = (py + 0.5) * kStep;
            const double x = (cx + fit.atX(cx)) / kStep - 0.5, y = (cy + fit.atY(cy)) / kStep - 0.5;
            if (x < 0 || y < 0 || x > kPlaces - 1 || y > kPlaces - 1)
                continue;
            // A crop or a resize may cut the mark into other places: the
            // place nearest its own colour among those around where it lies.
            // A grey picture shows a mark only in its grey: no hue to weigh,
            // which is left to the grey of places (see GreyPlaces).
            if (grey)
                continue;
            const int qx = int(std::lround(x)), qy = int(std::lround(y));
            // A picture tinted in one hue all over is a sepia or a cast. A
            // cast scales each channel, which the edit's map undoes: a mark
            // of the picture's own colour shows off the tint, and is weighed
            // as any picture's. A sepia turns each pixel into its grey,
            // tinted: what it shows of a mark is its tint, which says
            // nothing, and neither does a mark whose colour a cast turned
            // into the tint's.
            if (bLacksColours && !offTheTint(qx, qy))
                continue;
            double turn = 180;
            for (int ny = std::max(2, qy - 1); ny <= std::min(kPlaces - 3, qy + 1); ++ny) {
                for (int nx = std::max(2, qx - 1); nx <= std::min(kPlaces - 3, qx + 1); ++nx) {
                    // What the place adds to its own ground there, and
                    // to the mark's ground here: a ground of a pattern
                    // (a row of candles) is cut otherwise in a copy.
                    const Added there = added(theirs, nx, ny);
                    const auto& colour = theirs[size_t(ny) * kPlaces + size_t(nx)];
                    // The mark's ground here stands for the ground there
                    // only where the other shows that ground: not in a
                    // grey copy of a coloured ground.
                    const bool sameGround = std::hypot(there.groundRedGreen - mark.groundRedGreen,
                                                       there.groundYellowBlue - mark.groundYellowBlue) <
                                            kMarkKept * mark.length;
                    for (const auto& [redGreen, yellowBlue] :
                         {std::pair{there.redGreen, there.yellowBlue},
                          std::pair{colour.first - mark.groundRedGreen, colour.second - mark.groundYellowBlue}}) {
                        const double length = std::hypot(redGreen, yellowBlue);
                        if (!sameGround && redGreen != there.redGreen)
                            continue;
                        if (length < kMarkKept * mark.length || length < kHueTells)
                            continue;
                        const double cosine =
                            (mark.redGreen * redGreen + mark.yellowBlue * yellowBlue) / (mark.length * length);
                        turn = std::min(turn, std::acos(std::clamp(cosine, -1.0, 1.0)) * 180.0 / std::numbers::pi);
                    }
                }
            }
            if (turn >= 180 && mark.length < kPlainMark)
                turn = 0;
            most = std::max(most, turn);
        }
    }
    return most;
}

} // namespace ColourPlaces
