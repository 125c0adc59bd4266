#include "CopyCheckMarks.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace CopyCheckMarks {
namespace {
using namespace BlockFit;

// Where a copy shows white (or black) with no detail, a brightening (or a
// darkening) may have taken it, but only from detail that was light (or
// dark) all over: a brightening that turns a black mark white turns the
// whole picture white. Grey darker than this cannot have turned into white,
// nor grey lighter than the other into black.
constexpr float kWhitenable = 0.6f;
constexpr float kBlackenable = 0.35f;
// The tones of the other picture are matched to this one over the square
// reaching this many pixels either way from each place: a grey copy or a filter
// turns each colour into its own grey, so one map over the whole picture
// does not fit a colour picture's grey copy.
constexpr int kToneReach = 4;
// Pixels this close to the edge are left alone: a crop takes them, and
// the fit places them least surely.
constexpr int kRing = 4;
// How far a pixel may stray beyond the greys around its place, as a share
// of the detail the other holds there, and at least: what a resize makes of
// detail finer than a pixel, and what a JPEG leaves. Only the other's detail
// excuses: a mark is detail of its own where the other holds none.
constexpr float kDetailAllows = 0.5f;
constexpr float kNoise = 0.03f;

// Sums over squares of a picture, for the sum over any square at once.
class Sums {
public:
    Sums(const std::vector<float>& values, int edge) : edge_(edge), sums_(size_t(edge + 1) * size_t(edge + 1), 0.0)
    {
        for (int y = 0; y < edge; ++y) {
            double row = 0;
            for (int x = 0; x < edge; ++x) {
                row += values[size_t(y) * size_t(edge) + size_t(x)];
                at(x + 1, y + 1) = at(x + 1, y) + row;
            }
        }
    }
    // The sum over the square of `reach` around (x, y), clipped to the
    // picture, and how many pixels it holds.
    double around(int x, int y, int reach, int& count) const
    {
        const int x0 = std::max(0, x - reach), y0 = std::max(0, y - reach);
        const int x1 = std::min(edge_, x + reach + 1), y1 = std::min(edge_, y + reach + 1);
        count = (x1 - x0) * (y1 - y0);
        return at(x1, y1) - at(x0, y1) - at(x1, y0) + at(x0, y0);
    }

private:
    double& at(int x, int y) { return sums_[size_t(y) * size_t(edge_ + 1) + size_t(x)]; }
    double at(int x, int y) const { return sums_[size_t(y) * size_t(edge_ + 1) + size_t(x)]; }
    int edge_;
    std::vector<double> sums_;
};
} // namespace

bool ToneChange::whitened(float original, float copy) const
{
    return whitens && copy > 0.94f && original >= kWhitenable;
}

bool ToneChange::blackened(float original, float copy) const
{
    return blackens && copy < 0.06f && original <= kBlackenable;
}

double strayMark(const Level& mine, const Level& theirs, const Fit& fit, const ToneChange& there,
                 const ToneChange& back)
{
    const int edge = mine.edge;
    const size_t count = size_t(edge) * size_t(edge);
    // The other picture laid over this one, pixel by pixel.
    std::vector<float> laid(count, 0);
    std::vector<char> inside(count, 0);
    for (int y = 0; y < edge; ++y) {
        const double top = y + fit.atY(y + 0.5);
        for (int x = 0; x < edge; ++x) {
            const double left = x + fit.atX(x + 0.5);
            const size_t i = size_t(y) * size_t(edge) + size_t(x);
            if (left < 0 || top < 0 || left > theirs.edge - 1 || top > theirs.edge - 1) {
                laid[i] = mine.grey[i];
                continue;
            }
            laid[i] = sampled(theirs, left, top, true);
            inside[i] = 1;
        }
    }
    std::vector<float> products(count), squares(count);
    for (size_t i = 0; i < count; ++i) {
        products[i] = mine.grey[i] * laid[i];
        squares[i] = laid[i] * laid[i];
    }
    const Sums ours(mine.grey, edge), others(laid, edge), cross(products, edge), otherSquares(squares, edge);
    // How far each pixel strays.
    std::vector<float> stray(count, 0);
    for (int y = kRing - 1; y <= edge - kRing; ++y) {
        for (int x = kRing - 1; x <= edge - kRing; ++x) {
            const size_t i = size_t(y) * size_t(edge) + size_t(x);
            if (!inside[i])
                continue;
            const float here = mine.grey[i];
            // The greys around its place, a pixel either way: where a
            // copy's fit, which is of blocks, may place it.
            float lowest = 1, highest = 0;
            for (int dy = -1; dy <= 1; ++dy) {
                for (int dx = -1; dx <= 1; ++dx) {
                    const size_t j = size_t(y + dy) * size_t(edge) + size_t(x + dx);
                    lowest = std::min(lowest, laid[j]);
                    highest = std::max(highest, laid[j]);
                }
            }
            // A pixel a brightening or a darkening may have turned white or
            // black says nothing; its neighbours still do.
            if (there.lost(here, laid[i]) || back.lost(laid[i], here))
                continue;
            // Their tones matched to ours around here: ours ≈ gain × theirs + offset.
            int n = 0;
            const double sumOurs = ours.around(x, y, kToneReach, n);
            const double sumTheirs = others.around(x, y, kToneReach, n);
            const double sumCross = cross.around(x, y, kToneReach, n);
            const double sumSquares = otherSquares.around(x, y, kToneReach, n);
            const double spread = sumSquares - sumTheirs * sumTheirs / n;
            double gain = spread > 1e-4 ? (sumCross - sumOurs * sumTheirs / n) / spread : 0;
            gain = std::clamp(gain, 0.0, 4.0);
            const double offset = (sumOurs - gain * sumTheirs) / n;
            const double low = gain * lowest + offset, high = gain * highest + offset;
            const double beyond = std::max({0.0, here - high, low - here});
            const double allowed = kNoise + kDetailAllows * (high - low);
            stray[i] = float(std::max(0.0, beyond - allowed));
        }
    }
    // A mark is a few pixels together; a pixel alone is what a resize
    // makes of a fine line.
    double most = 0;
    for (int y = kRing; y < edge - kRing; ++y) {
        for (int x = kRing; x < edge - kRing; ++x) {
            float sum = 0;
            for (int dy = -1; dy <= 1; ++dy)
                for (int dx = -1; dx <= 1; ++dx)
                    sum += stray[size_t(y + dy) * size_t(edge) + size_t(x + dx)];
            most = std::max(most, double(sum) / 9);
        }
    }
    return most;
}

} // namespace CopyCheckMarks
