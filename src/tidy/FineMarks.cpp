#include "FineMarks.h"

#include "BlockFit.h"
#include "CopyCheckMarks.h"
#include "FineGrey.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <utility>
#include <vector>

namespace FineMarks {
namespace {
using BlockFit::Fit;
using CopyCheckMarks::ToneChange;

// How many pixels of the finer grey make one of the detail's.
constexpr double kScale = double(edge) / BlockFit::kEdge;
// Pixels this close to the edge are left alone: a crop takes them.
constexpr int kRing = 20;
// Each tile of kTile × kTile pixels is placed again on its own, within
// kReach pixels either way of where the fit puts it: the fit is of blocks
// four times as coarse, and a crop's stretch moves a copy's fine text by a
// pixel or two here. A mark, a digit or a dot moved elsewhere is larger
// than that, or lies farther.
constexpr int kTile = 32;
constexpr int kReach = 4;
// Rounds of laying the whole of one closer over the other.
constexpr int kCloserRounds = 1;
// The tones of the other are matched to this one's around each pixel, over
// the square reaching this far (a grey copy turns each colour into its own
// grey, so one map over the whole picture does not fit a colour picture's
// grey copy).
constexpr int kToneReach = 8;
// The gain of that map is bounded by the gain around the square, over the
// tile and this wide a margin: at most kGainBand times it, and kGainSlack.
constexpr int kWide = 16;
constexpr double kGainBand = 2;
constexpr double kGainSlack = 0.25;
// Below this variance per pixel, the other's tones are too even to say
// what gain maps them.
constexpr double kSpreadToTell = 1e-4;
// An edge of this one where the other is plain within kEdgeReach pixels:
// a part moved farther than a tile is placed again, whose place the other
// shows plain, and whose tones the map around each pixel would take for a
// change of tone (the square's mean lies halfway across the edge, so what
// strays is half the edge's contrast at most). Measured as the contrast of
// the edge, twice the spread of this one's tones there, over a window, and
// an edge of kEdgeLost counts as a mark of kMarked: copies lose up to 0.02
// of an edge so (a JPEG's ringing beside a plain part), a bubble moved in
// its level 0.09 and more.
constexpr int kEdgeReach = 4;
constexpr double kEdgeLost = 0.06;
constexpr double kClippedWhite = 0.94, kClippedBlack = 0.06;
// Only pictures with no noise of their own (see noiseOf: drawn, not
// photographed) have plain parts: a photo's grain, smoothed where the
// other is resampled to lie over it (a crop, a shift), makes the other
// look plain where this one is not.
constexpr double kGrainless = 0.0005;
// Plain: the other's tones spread by less than this (a standard deviation)
// within kEdgeReach pixels; a JPEG's ringing, a photo's smoothed grain
// spread more.
constexpr double kPlain = 0.004;
// A mark is a few pixels together: the mean over a window of
// kWindow × kWindow pixels, a pixel and a quarter of the detail's.
constexpr int kWindow = 5;
constexpr int kHalf = kWindow / 2;
static_assert(kRing >= kWide, "tiles reach past the picture");
// How far a window may differ on average and still be a copy's: what a
// JPEG and a resize leave, and a share of each picture's own noise.
constexpr double kNoise = 0.03;
constexpr double kNoiseAllows = 2.0;
// A tile that strays less than this where the fit puts it is not placed
// again: it cannot hold what the check looks for.
constexpr double kWorthPlacingAgain = 0.05;
// How much lighter or darker on the whole a brightened or darkened copy
// is, at least, or how much more its greys spread.
constexpr double kToneChanged = 0.02;

// What `copy` may have lost of `original` to a change of its tones.
ToneChange toneChange(const Grey& original, const Grey& copy)
{
    const bool moreContrast = copy.spread() >= original.spread() + kToneChanged;
    return {moreContrast || copy.mean() >= original.mean() + kToneChanged,
            moreContrast || copy.mean() <= original.mean() - kToneChanged};
}

// Where each pixel of `mine` lies in `theirs` by the fit, along each axis.
struct Places {
    std::array<double, edge> across{}, down{};
};

Places placesOf(const Fit& fit)
{
    Places places;
    for (int x = 0; x < edge; ++x) {
        places.across[size_t(x)] = x + kScale * fit.atX((x + 0.5) / kScale);
        places.down[size_t(x)] = x + kScale * fit.atY((x + 0.5) / kScale);
    }
    return places;
}

// One way: each tile of `mine` against what lies at its place in `theirs`,
// once their tones are matched around each pixel.
class OneWay {
public:
    OneWay(const std::vector<float>& mine, const std::vector<float>& theirs, const Fit& fit,
           const ToneChange& there, const ToneChange& back, float noise)
        : mine_(mine), theirs_(theirs), places_(placesOf(fit)), there_(there), back_(back),
          allowed_(kNoise + kNoiseAllows * noise), edgesTell_(noise < kGrainless), gain_(overallGain())
    {}

    // The most any tile strays, or `least` if no tile strays more; once one
    // strays more than `enough`, that.
    double most(double enough, double least = 0)
    {
        // The last tile of a row or a column is laid against the ring.
        std::vector<int> starts;
        for (int at = kRing; at + kTile <= edge - kRing; at += kTile)
            starts.push_back(at);
        if (starts.back() + kTile < edge - kRing)
            starts.push_back(edge - kRing - kTile);
        // Where the fit puts it, over the whole picture at once; a tile
        // that strays there is placed again on its own.
        thread_local Field whole;
        fill(whole, 0, 0, 0, 0, edge, edge);
        thread_local std::vector<double> ownSquares;
        if (edgesTell_)
            ownSquares_ = &squaresOf(mine_, ownSquares);
        // The fit is of blocks four times as coarse: laid over each other
        // closer at this detail first, with a shift and a stretch along
        // each axis as before, so that few tiles need placing again.
        for (int round = 0; round < kCloserRounds; ++round) {
            if (!closer(whole))
                break;
            fill(whole, 0, 0, 0, 0, edge, edge);
        }
        double most = least;
        for (int y0 : starts) {
            for (int x0 : starts) {
                most = std::max(most, tile(whole, x0, y0, most));
                if (most > enough)
                    return most;
            }
        }
        return most;
    }

private:
    static constexpr int kResidualEdge = kTile + 2 * kHalf;
    static constexpr int kRegion = kTile + 2 * kWide;
    static_assert(kWide >= kHalf + kToneReach, "the region holds every square a tone is matched over");

    // Both pictures over a part of `mine`, `theirs` moved by an offset, with
    // the sums of ours, theirs, their product and theirs squared from the
    // part's corner, for the sum over any rectangle at once.
    struct Field {
        int left = 0, top = 0, width = 0, height = 0;
        std::vector<float> ours, theirs;
        std::vector<char> inside;
        std::vector<std::array<double, 4>> sums;
        double box(int xa, int ya, int xb, int yb, size_t k) const
        {
            const size_t w = size_t(width + 1);
            xa -= left, xb -= left, ya -= top, yb -= top;
            return sums[size_t(yb) * w + size_t(xb)][k] - sums[size_t(ya) * w + size_t(xb)][k] -
                   sums[size_t(yb) * w + size_t(xa)][k] + sums[size_t(ya) * w + size_t(xa)][k];
        }
    };

    void fill(Field& field, double ox, double oy, int left, int top, int width, int height) const
    {
        field.left = left, field.top = top, field.width = width, field.height = height;
        const size_t count = size_t(width) * size_t(height);
        field.ours.resize(count);
        field.theirs.resize(count);
        field.inside.resize(count);
        const size_t w = size_t(width + 1);
        // Every sum is written before it is read but the first row's and
        // column's: only those are cleared, and the table kept at its most.
        if (field.sums.size() < w * size_t(height + 1))
            field.sums.resize(w * size_t(height + 1));
        std::fill_n(field.sums.begin(), w, std::array<double, 4>{});
        for (int y = 1; y <= height; ++y)
            field.sums[size_t(y) * w] = {};
        // Where each column and each row lies in `theirs`: the pixel before
        // it, how far past it, and whether inside.
        thread_local std::vector<int> columns, rows;
        thread_local std::vector<float> columnParts, rowParts;
        thread_local std::vector<char> columnInside, rowInside;
        auto placed = [](const std::array<double, edge>& places, int from, int count, double by,
                         std::vector<int>& at, std::vector<float>& part, std::vector<char>& in) {
            at.resize(size_t(count));
            part.resize(size_t(count));
            in.resize(size_t(count));
            for (int k = 0; k < count; ++k) {
                const double place = places[size_t(from + k)] + by;
                const int before = std::clamp(int(std::floor(place)), 0, edge - 2);
                at[size_t(k)] = before;
                part[size_t(k)] = std::clamp(float(place - before), 0.0f, 1.0f);
                in[size_t(k)] = place >= 0 && place <= edge - 1;
            }
        };
        placed(places_.across, left, width, ox, columns, columnParts, columnInside);
        placed(places_.down, top, height, oy, rows, rowParts, rowInside);
        for (int y = 0; y < height; ++y) {
            std::array<double, 4> row{};
            const float* above = theirs_.data() + size_t(rows[size_t(y)]) * edge;
            const float* below = above + edge;
            const float fy = rowParts[size_t(y)];
            for (int x = 0; x < width; ++x) {
                const size_t i = size_t(y) * size_t(width) + size_t(x);
                const float here = mine_[size_t(top + y) * edge + size_t(left + x)];
                const int c = columns[size_t(x)];
                const float fx = columnParts[size_t(x)];
                const float their = (1 - fy) * ((1 - fx) * above[c] + fx * above[c + 1]) +
                                    fy * ((1 - fx) * below[c] + fx * below[c + 1]);
                field.inside[i] = rowInside[size_t(y)] && columnInside[size_t(x)];
                field.ours[i] = here;
                field.theirs[i] = their;
                row[0] += here;
                row[1] += their;
                row[2] += double(here) * their;
                row[3] += double(their) * their;
                for (size_t k = 0; k < 4; ++k)
                    field.sums[size_t(y + 1) * w + size_t(x + 1)][k] =
                        field.sums[size_t(y) * w + size_t(x + 1)][k] + row[k];
            }
        }
    }

    // Moves the places of `theirs` by the shift and the stretch along each
    // axis that best explain what differs as a motion of its detail (one
    // step of least squares, the tones matched around each pixel); false
    // when nothing tells how.
    bool closer(const Field& whole)
    {
        constexpr double centre = edge / 2.0;
        std::array<std::array<double, 4>, 4> normal{};
        std::array<double, 4> right{};
        // Every second pixel of every second row says as much of so few
        // numbers.
        for (int y = kRing; y < edge - kRing; y += 2) {
            for (int x = kRing + (y / 2) % 2; x < edge - kRing; x += 2) {
                const size_t i = size_t(y) * edge + size_t(x);
                if (!whole.inside[i] || !whole.inside[i - 1] || !whole.inside[i + 1] ||
                    !whole.inside[i - edge] || !whole.inside[i + edge])
                    continue;
                const float here = whole.ours[i], their = whole.theirs[i];
                if (there_.lost(here, their) || back_.lost(their, here))
                    continue;
                const int xa = x - kToneReach, ya = y - kToneReach, xb = x + kToneReach + 1,
                          yb = y + kToneReach + 1;
                constexpr double n = double(2 * kToneReach + 1) * (2 * kToneReach + 1);
                const double sh = whole.box(xa, ya, xb, yb, 0), st = whole.box(xa, ya, xb, yb, 1);
                const double spread = whole.box(xa, ya, xb, yb, 3) - st * st / n;
                if (spread < kSpreadToTell * n)
                    continue;
                const double gain =
                    std::clamp((whole.box(xa, ya, xb, yb, 2) - sh * st / n) / spread, 0.0, 4.0);
                const double residual = here - (gain * their + (sh - gain * st) / n);
                const double gx = gain * 0.5 * (whole.theirs[i + 1] - whole.theirs[i - 1]);
                const double gy = gain * 0.5 * (whole.theirs[i + edge] - whole.theirs[i - edge]);
                const std::array<double, 4> j{gx, gx * (x - centre) / centre, gy, gy * (y - centre) / centre};
                for (size_t a = 0; a < 4; ++a) {
                    right[a] += j[a] * residual;
                    for (size_t b = 0; b < 4; ++b)
                        normal[a][b] += j[a] * j[b];
                }
            }
        }
        // Solved by elimination; a motion the detail cannot tell (no edge
        // across one axis) is left as it is.
        std::array<double, 4> step{};
        for (size_t a = 0; a < 4; ++a)
            normal[a][a] += 1e-6 + 1e-3 * normal[a][a];
        for (size_t a = 0; a < 4; ++a) {
            if (std::abs(normal[a][a]) < 1e-9)
                return false;
            for (size_t b = a + 1; b < 4; ++b) {
                const double factor = normal[b][a] / normal[a][a];
                for (size_t c = a; c < 4; ++c)
                    normal[b][c] -= factor * normal[a][c];
                right[b] -= factor * right[a];
            }
        }
        for (size_t a = 4; a-- > 0;) {
            double sum = right[a];
            for (size_t b = a + 1; b < 4; ++b)
                sum -= normal[a][b] * step[b];
            step[a] = sum / normal[a][a];
        }
        for (double& value : step)
            value = std::clamp(value, -double(kReach), double(kReach));
        for (int k = 0; k < edge; ++k) {
            places_.across[size_t(k)] += step[0] + step[1] * (k - centre) / centre;
            places_.down[size_t(k)] += step[2] + step[3] * (k - centre) / centre;
        }
        return std::abs(step[0]) + std::abs(step[1]) + std::abs(step[2]) + std::abs(step[3]) > 0.01;
    }

    // The gain of the tones of `theirs` to those of `mine` over the whole
    // picture, laid by the fit.
    double overallGain() const
    {
        double sh = 0, st = 0, sht = 0, stt = 0, n = 0;
        for (int y = kRing; y < edge - kRing; y += 2) {
            for (int x = kRing; x < edge - kRing; x += 2) {
                float their = 0;
                if (!sample(x, y, 0, 0, their))
                    continue;
                const double here = mine_[size_t(y) * edge + size_t(x)];
                sh += here;
                st += their;
                sht += here * their;
                stt += double(their) * their;
                n += 1;
            }
        }
        const double spread = n > 0 ? stt - st * st / n : 0;
        return spread > 1e-3 ? std::max(0.0, (sht - sh * st / n) / spread) : 1.0;
    }

    // `theirs` at the place of (x, y) in `mine`, moved by (ox, oy); false
    // outside it.
    bool sample(int x, int y, double ox, double oy, float& value) const
    {
        const double left = places_.across[size_t(x)] + ox, top = places_.down[size_t(y)] + oy;
        const int x0 = std::clamp(int(std::floor(left)), 0, edge - 2),
                  y0 = std::clamp(int(std::floor(top)), 0, edge - 2);
        const float fx = std::clamp(float(left - x0), 0.0f, 1.0f),
                    fy = std::clamp(float(top - y0), 0.0f, 1.0f);
        const float* row = theirs_.data() + size_t(y0) * edge + size_t(x0);
        const float* below = row + edge;
        value = (1 - fy) * ((1 - fx) * row[0] + fx * row[1]) + fy * ((1 - fx) * below[0] + fx * below[1]);
        return left >= 0 && top >= 0 && left <= edge - 1 && top <= edge - 1;
    }

    // The least the tile at (x0, y0) strays at any place within kReach
    // pixels of the fit's, to half a pixel; or, once a place is found where
    // it strays no more than `within`, how far it strays there: the most of
    // all tiles does not change by it, and the other places need not be
    // tried.
    double tile(const Field& whole, int x0, int y0, double within) const
    {
        double least = strays(whole, x0, y0);
        if (least < kWorthPlacingAgain || least <= within)
            return least;
        thread_local Field moved;
        double bestX = 0, bestY = 0;
        // Every second pixel first, then ever closer around the best.
        for (const auto& [step, reach] :
             {std::pair{2.0, double(kReach)}, std::pair{1.0, 1.0}, std::pair{0.5, 0.5}}) {
            const double fromX = bestX, fromY = bestY;
            for (double oy = fromY - reach; oy <= fromY + reach + 1e-9 && least > 0; oy += step) {
                for (double ox = fromX - reach; ox <= fromX + reach + 1e-9 && least > 0; ox += step) {
                    if ((ox == fromX && oy == fromY) || std::abs(ox) > kReach || std::abs(oy) > kReach)
                        continue;
                    fill(moved, ox, oy, x0 - kWide, y0 - kWide, kRegion, kRegion);
                    if (const double there = strays(moved, x0, y0, least); there < least) {
                        least = there;
                        bestX = ox;
                        bestY = oy;
                        if (least <= within)
                            return least;
                    }
                }
            }
        }
        return least;
    }

    // How far the worst window of the tile at (x0, y0) differs on average
    // from what lies at its place in `theirs` (as `field` holds them), once
    // the tones of `theirs` are matched to it around each pixel, beyond
    // what the pictures' noise allows. A copy differs along edges that a
    // resize or a JPEG moved a little, one way on one side of a stroke and
    // the other way on the other, which a window's mean cancels; a mark
    // only one of them holds differs one way over the whole mark. Once a
    // window strays `beaten` or more, how far it strays: a place is only
    // tried to see whether it beats another.
    double strays(const Field& field, int x0, int y0,
                  double beaten = std::numeric_limits<double>::infinity()) const
    {
        auto gainOf = [](double n, double sh, double st, double sht, double stt, double& gain) {
            const double spread = stt - st * st / n;
            if (spread < kSpreadToTell * n)
                return false;
            gain = (sht - sh * st / n) / spread;
            return true;
        };
        const int rx = x0 - kWide, ry = y0 - kWide;
        double all[4];
        for (size_t k = 0; k < 4; ++k)
            all[k] = field.box(rx, ry, rx + kRegion, ry + kRegion, k);
        constexpr int residualSumsEdge = kResidualEdge + 1;
        // Cleared only along the first row and column, which are read before
        // any sum is written there.
        std::array<double, size_t(residualSumsEdge) * residualSumsEdge> residualSums, edgeSums;
        std::fill_n(residualSums.begin(), residualSumsEdge, 0.0);
        std::fill_n(edgeSums.begin(), residualSumsEdge, 0.0);
        for (int sy = 1; sy < residualSumsEdge; ++sy)
            residualSums[size_t(sy) * residualSumsEdge] = edgeSums[size_t(sy) * residualSumsEdge] = 0;
        // The windows centred in the tile, a row of them as soon as the
        // rows they cover are summed.
        double worst = 0, worstEdge = 0;
        auto windowSum = [](const auto& sums, int xa, int ya, int xb, int yb) {
            return sums[size_t(yb) * residualSumsEdge + size_t(xb)] -
                   sums[size_t(ya) * residualSumsEdge + size_t(xb)] -
                   sums[size_t(yb) * residualSumsEdge + size_t(xa)] +
                   sums[size_t(ya) * residualSumsEdge + size_t(xa)];
        };
        auto windowsEndingAt = [&](int yb) {
            const int ya = yb - kWindow;
            for (int sx = kHalf; sx < kHalf + kTile; ++sx) {
                const int xa = sx - kHalf, xb = sx + kHalf + 1;
                worst =
                    std::max(worst, std::abs(windowSum(residualSums, xa, ya, xb, yb)) / (kWindow * kWindow));
                worstEdge = std::max(worstEdge, windowSum(edgeSums, xa, ya, xb, yb) / (kWindow * kWindow));
            }
        };
        auto strayed = [&] { return std::max({0.0, worst - allowed_, worstEdge * (kMarked / kEdgeLost)}); };
        for (int sy = 0; sy < kResidualEdge; ++sy) {
            double row = 0, edgeRow = 0;
            for (int sx = 0; sx < kResidualEdge; ++sx) {
                const int x = x0 - kHalf + sx, y = y0 - kHalf + sy;
                const size_t i = size_t(y - field.top) * size_t(field.width) + size_t(x - field.left);
                double residual = 0, lostEdge = 0;
                const float here = field.ours[i], their = field.theirs[i];
                // A pixel a brightening or a darkening may have turned
                // white or black says nothing; its neighbours still do.
                if (field.inside[i] && !there_.lost(here, their) && !back_.lost(their, here)) {
                    const int xa = x - kToneReach, ya = y - kToneReach, xb = x + kToneReach + 1,
                              yb = y + kToneReach + 1;
                    constexpr double n = double(2 * kToneReach + 1) * (2 * kToneReach + 1);
                    const double sh = field.box(xa, ya, xb, yb, 0), st = field.box(xa, ya, xb, yb, 1);
                    const double sht = field.box(xa, ya, xb, yb, 2), stt = field.box(xa, ya, xb, yb, 3);
                    double gain = 0;
                    if (!gainOf(n, sh, st, sht, stt, gain))
                        gain = 0;
                    // What the tones around the square do bounds the gain
                    // here: a square holding one dot alone would let the
                    // dot's own contrast set it, and make a pale dot of a
                    // dark one.
                    double around = gain_;
                    constexpr double aroundCount = double(kRegion) * kRegion - n;
                    gainOf(aroundCount, all[0] - sh, all[1] - st, all[2] - sht, all[3] - stt, around);
                    gain = std::clamp(gain, 0.0, kGainBand * std::max(around, 0.0) + kGainSlack);
                    const double offset = (sh - gain * st) / n;
                    residual = here - (gain * their + offset);
                    lostEdge = edgesTell_ ? edgeOnlyHere(field, x, y) : 0;
                }
                row += residual;
                edgeRow += lostEdge;
                edgeSums[size_t(sy + 1) * residualSumsEdge + size_t(sx + 1)] =
                    edgeSums[size_t(sy) * residualSumsEdge + size_t(sx + 1)] + edgeRow;
                residualSums[size_t(sy + 1) * residualSumsEdge + size_t(sx + 1)] =
                    residualSums[size_t(sy) * residualSumsEdge + size_t(sx + 1)] + row;
            }
            if (sy + 1 >= kWindow) {
                windowsEndingAt(sy + 1);
                if (strayed() >= beaten)
                    return strayed();
            }
        }
        return strayed();
    }

    // The sums of the squares of a grey from its corner, (edge + 1)² of them.
    static const std::vector<double>& squaresOf(const std::vector<float>& grey, std::vector<double>& sums)
    {
        constexpr size_t w = edge + 1;
        sums.resize(w * w);
        std::fill_n(sums.begin(), w, 0.0);
        for (int y = 0; y < edge; ++y) {
            double row = 0;
            sums[size_t(y + 1) * w] = 0;
            for (int x = 0; x < edge; ++x) {
                const double v = grey[size_t(y) * edge + size_t(x)];
                row += v * v;
                sums[size_t(y + 1) * w + size_t(x + 1)] = sums[size_t(y) * w + size_t(x + 1)] + row;
            }
        }
        return sums;
    }

    // The contrast of an edge of `mine` within kEdgeReach pixels of (x, y),
    // twice the spread of its tones there, where `theirs` (as `field`
    // holds it) is plain; 0 where it is not.
    double edgeOnlyHere(const Field& field, int x, int y) const
    {
        const int xa = x - kEdgeReach, ya = y - kEdgeReach, xb = x + kEdgeReach + 1, yb = y + kEdgeReach + 1;
        // Outside the other, what it holds is its border's, made plain.
        auto inside = [&field](int px, int py) {
            return field.inside[size_t(py - field.top) * size_t(field.width) + size_t(px - field.left)] != 0;
        };
        if (!inside(xa, ya) || !inside(xb - 1, yb - 1))
            return 0;
        constexpr double n = double(2 * kEdgeReach + 1) * (2 * kEdgeReach + 1);
        const double st = field.box(xa, ya, xb, yb, 1);
        if (field.box(xa, ya, xb, yb, 3) - st * st / n >= kPlain * kPlain * n)
            return 0;
        // Plain white or black in the other may be an edge that an edit
        // clipped (a sepia filter turns light greys white without brightening
        // the picture on the whole).
        if (st / n > kClippedWhite || st / n < kClippedBlack)
            return 0;
        constexpr size_t w = edge + 1;
        const std::vector<double>& q = *ownSquares_;
        const double squares = q[size_t(yb) * w + size_t(xb)] - q[size_t(ya) * w + size_t(xb)] -
                               q[size_t(yb) * w + size_t(xa)] + q[size_t(ya) * w + size_t(xa)];
        const double sh = field.box(xa, ya, xb, yb, 0);
        return 2 * std::sqrt(std::max(0.0, squares - sh * sh / n) / n);
    }

    const std::vector<float>& mine_;
    const std::vector<float>& theirs_;
    const std::vector<double>* ownSquares_ = nullptr;
    Places places_;
    const ToneChange there_, back_;
    const double allowed_;
    // Whether an edge where the other is plain tells (see kGrainless).
    const bool edgesTell_;
    const double gain_;
};
} // namespace

double mark(const CopyCheck::Prepared& a, const CopyCheck::Prepared& b, const Grey& fineA, const Grey& fineB,
            double enough)
{
    if (fineA.isEmpty() || fineB.isEmpty() || a.isEmpty() || b.isEmpty())
        return 1;
    const Fit forth = BlockFit::fitBetween(a.fineLevel(), a.coarseLevel(), b.fineLevel(), b.coarseLevel());
    const Fit back = BlockFit::fitBetween(b.fineLevel(), b.coarseLevel(), a.fineLevel(), a.coarseLevel());
    const float noise = std::max(fineA.noise(), fineB.noise());
    // Each at no more detail than the other holds.
    const QSize readA = fineA.read(), readB = fineB.read();
    const std::vector<float> greyA = readB.width() < readA.width() || readB.height() < readA.height()
                                         ? asIfRead(fineA.values(), std::min(readA.width(), readB.width()),
                                                    std::min(readA.height(), readB.height()))
                                         : fineA.values();
    const std::vector<float> greyB = readA.width() < readB.width() || readA.height() < readB.height()
                                         ? asIfRead(fineB.values(), std::min(readA.width(), readB.width()),
                                                    std::min(readA.height(), readB.height()))
                                         : fineB.values();
    const double one =
        OneWay(greyA, greyB, forth, toneChange(fineA, fineB), toneChange(fineB, fineA), noise).most(enough);
    if (one > enough)
        return one;
    // The other way needs only say whether it strays more.
    return OneWay(greyB, greyA, back, toneChange(fineB, fineA), toneChange(fineA, fineB), noise)
        .most(enough, one);
}

void weigh(CopyCheck::Likeness& likeness, const CopyCheck::Prepared& a, const CopyCheck::Prepared& b,
           const Grey& fineA, const Grey& fineB)
{
    if (!CopyCheck::confirms(CopyCheck::answer(likeness)))
        return;
    likeness.fineMark = mark(a, b, fineA, fineB, kMarked);
}

} // namespace FineMarks
