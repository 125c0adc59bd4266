#include "GreyPlaces.h"

#include "BlockFit.h"
#include "PlaceGrid.h"

#include <algorithm>
#include <cmath>
#include <map>

namespace {
constexpr int kEdge = PlaceGrid::edge;
constexpr int kPlaces = PlaceGrid::places;
constexpr int kStep = PlaceGrid::step;
// Greys of a copy at or beyond these may have been clipped by a
// brightening or a darkening, and lost what told them; an original's only
// when it is all but black or white itself.
constexpr double kDarkest = 0.04;
constexpr double kLightest = 0.96;
constexpr double kBlack = 0.01;
constexpr double kWhite = 0.99;
// A channel at or above this may have been clipped by a brightening: its
// place's grey is then no conversion of the colour it had.
constexpr double kSaturated = 0.98;
// Fewer places left than this say nothing.
constexpr int kEnoughPlaces = 16;
// What a tone map does at most: beyond, one grey was not made from the
// other.
constexpr double kLeastGain = 0.4;
constexpr double kMostGain = 2.5;
constexpr double kMostOffset = 0.4;
// The share of its difference from a neighbour that a place may show in a
// copy the fit lays a little off.
constexpr double kMisplaced = 0.25;
// A place of at least this chroma (the length of its two opponent colours)
// holds a colour whose grey tells; colours are told apart by steps of
// kHueStep in each opponent channel.
constexpr double kVivid = 0.08;
constexpr double kHueStep = 0.08;
// The other places' greys must span at least this much to fix a tone map.
constexpr double kEnoughSpan = 0.25;

// Encoded channel values to the light they stand for and back, by table.
class Light {
public:
    Light()
    {
        for (size_t i = 0; i < linear_.size(); ++i) {
            const double c = double(i) / double(linear_.size() - 1);
            linear_[i] = c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
        }
        for (size_t i = 0; i < encoded_.size(); ++i) {
            const double y = double(i) / double(encoded_.size() - 1);
            encoded_[i] = y <= 0.0031308 ? 12.92 * y : 1.055 * std::pow(y, 1 / 2.4) - 0.055;
        }
    }
    double linear(double c) const { return looked(linear_, c); }
    double encoded(double y) const { return looked(encoded_, y); }

private:
    template<size_t N>
    static double looked(const std::array<double, N>& table, double v)
    {
        const double at = std::clamp(v, 0.0, 1.0) * double(N - 1);
        const size_t below = std::min(size_t(at), N - 2);
        const double t = at - double(below);
        return table[below] * (1 - t) + table[below + 1] * t;
    }
    std::array<double, 1025> linear_{};
    std::array<double, 4097> encoded_{};
};

struct RGB {
    double red = 0, green = 0, blue = 0;
};

double luma709(const RGB& c)
{
    return 0.2126 * c.red + 0.7152 * c.green + 0.0722 * c.blue;
}

double luma601(const RGB& c)
{
    return 0.299 * c.red + 0.587 * c.green + 0.114 * c.blue;
}

double luminance(const Light& light, const RGB& c)
{
    return light.encoded(0.2126 * light.linear(c.red) + 0.7152 * light.linear(c.green) +
                         0.0722 * light.linear(c.blue));
}

RGB clamped(const RGB& c)
{
    return {std::clamp(c.red, 0.0, 1.0), std::clamp(c.green, 0.0, 1.0), std::clamp(c.blue, 0.0, 1.0)};
}

// The colour of the two opponent channels whose grey, as the detail
// stores it (halfway between Rec. 709 luma and the luminance), is `grey`.
RGB colourOf(const Light& light, double grey, double redGreen, double yellowBlue)
{
    auto at = [&](double luma) {
        const double red = luma + 0.7513 * redGreen + 0.0722 * yellowBlue;
        return RGB{red, red - redGreen, red - 0.5 * redGreen - yellowBlue};
    };
    double low = -1, high = 2;
    for (int step = 0; step < 16; ++step) {
        const double middle = 0.5 * (low + high);
        const RGB c = clamped(at(middle));
        if (0.5 * luma709(c) + 0.5 * luminance(light, c) < grey)
            low = middle;
        else
            high = middle;
    }
    return clamped(at(0.5 * (low + high)));
}

// copy = gain × original + offset, fitted by least squares.
struct ToneMap {
    double gain = 1;
    double offset = 0;
    double operator()(double v) const { return gain * v + offset; }
};

ToneMap fitted(const std::vector<std::pair<double, double>>& pairs)
{
    double sa = 0, sb = 0, saa = 0, sab = 0;
    for (const auto& [original, copy] : pairs) {
        sa += original;
        sb += copy;
        saa += original * original;
        sab += original * copy;
    }
    const double n = double(pairs.size());
    const double spread = n * saa - sa * sa;
    ToneMap map;
    if (n > 0 && spread > 1e-9) {
        map.gain = std::clamp((n * sab - sa * sb) / spread, kLeastGain, kMostGain);
        map.offset = std::clamp((sb - map.gain * sa) / n, -kMostOffset, kMostOffset);
    } else if (n > 0) {
        map.offset = std::clamp((sb - sa) / n, -kMostOffset, kMostOffset);
    }
    return map;
}
} // namespace

namespace GreyPlaces {

Places::Places(const FeaturePrint::Detail& detail, const std::vector<float>& grey)
{
    if (!PlaceGrid::fits(detail, grey))
        return;
    static const Light light;
    for (auto& greys : greys_)
        greys.resize(size_t(kPlaces) * kPlaces);
    chroma_.resize(2 * size_t(kPlaces) * kPlaces);
    saturated_.assign(size_t(kPlaces) * kPlaces, false);
    for (int py = 0; py < kPlaces; ++py) {
        for (int px = 0; px < kPlaces; ++px) {
            const PlaceGrid::Place place = PlaceGrid::place(detail, grey, px, py);
            const double stored = place.grey, redGreen = place.redGreen, yellowBlue = place.yellowBlue;
            const size_t i = place.index;
            greys_[0][i] = float(stored);
            if (px > 0 && py > 0 && px < kPlaces - 1 && py < kPlaces - 1 && std::hypot(redGreen, yellowBlue) >= kVivid)
                vivid_ = true;
            chroma_[2 * i] = float(redGreen);
            chroma_[2 * i + 1] = float(yellowBlue);
            if (redGreen == 0 && yellowBlue == 0) {
                for (size_t c = 1; c < greys_.size(); ++c)
                    greys_[c][i] = float(stored);
                continue;
            }
            const RGB colour = colourOf(light, stored, redGreen, yellowBlue);
            saturated_[i] = std::max({colour.red, colour.green, colour.blue}) >= kSaturated;
            greys_[1][i] = float(luma709(colour));
            greys_[2][i] = float(luma601(colour));
            greys_[3][i] = float(luminance(light, colour));
        }
    }
}

Reading difference(const Places& a, const std::vector<float>& bGrey, const BlockFit::Fit& fit)
{
    if (a.isEmpty() || bGrey.size() != size_t(kEdge) * kEdge)
        return {};
    const Reading untold{std::nullopt, a.vivid_};
    auto sampled = [&](double x, double y) {
        const int x0 = std::clamp(int(std::floor(x)), 0, kEdge - 2),
                  y0 = std::clamp(int(std::floor(y)), 0, kEdge - 2);
        const double fx = std::clamp(x - x0, 0.0, 1.0), fy = std::clamp(y - y0, 0.0, 1.0);
        const float* row = bGrey.data() + size_t(y0) * kEdge + size_t(x0);
        const float* below = row + kEdge;
        return (1 - fy) * ((1 - fx) * row[0] + fx * row[1]) + fy * ((1 - fx) * below[0] + fx * below[1]);
    };
    // Each place of `a` inside the outer ring (a crop takes part of it)
    // that neither shows clipped, and the mean of what lies at its place in
    // `b`.
    struct Place {
        size_t index = 0;
        double theirs = 0;
    };
    std::vector<Place> places;
    places.reserve(size_t(kPlaces) * kPlaces);
    for (int py = 1; py < kPlaces - 1; ++py) {
        for (int px = 1; px < kPlaces - 1; ++px) {
            const size_t i = size_t(py) * kPlaces + size_t(px);
            const double mine = a.greys_[0][i];
            if (mine < kBlack || mine > kWhite || a.saturated_[i])
                continue;
            double sum = 0, darkest = 1, lightest = 0;
            bool inside = true;
            for (int y = py * kStep; y < (py + 1) * kStep && inside; ++y) {
                const double top = y + fit.atY(y + 0.5);
                for (int x = px * kStep; x < (px + 1) * kStep && inside; ++x) {
                    const double left = x + fit.atX(x + 0.5);
                    inside = left >= 0 && top >= 0 && left <= kEdge - 1 && top <= kEdge - 1;
                    const double v = sampled(left, top);
                    sum += v;
                    darkest = std::min(darkest, v);
                    lightest = std::max(lightest, v);
                }
            }
            if (!inside || darkest < kDarkest || lightest > kLightest)
                continue;
            places.push_back({i, sum / (kStep * kStep)});
        }
    }
    if (places.size() < size_t(kEnoughPlaces))
        return untold;
    // The places of each vivid colour of `a`, colour by colour: each is
    // checked against the tone map the other places make, so that an
    // object of one colour cannot bend the map to its own grey.
    std::map<std::pair<int, int>, std::vector<size_t>> colours;
    for (size_t k = 0; k < places.size(); ++k) {
        const double redGreen = a.chroma_[2 * places[k].index],
                     yellowBlue = a.chroma_[2 * places[k].index + 1];
        if (std::hypot(redGreen, yellowBlue) >= kVivid)
            colours[{int(std::floor(redGreen / kHueStep)), int(std::floor(yellowBlue / kHueStep))}].push_back(
                k);
    }
    if (colours.empty())
        return untold;
    // Untold when no colour can be: too few other places, or greys of too
    // narrow a span (an object of one colour on a plain ground), leave the
    // map free to make any grey of the colour's.
    std::optional<double> best;
    std::vector<bool> inColour(places.size());
    for (const std::vector<float>& greys : a.greys_) {
        double most = 0;
        bool told = false;
        for (const auto& [colour, members] : colours) {
            std::fill(inColour.begin(), inColour.end(), false);
            for (const size_t k : members)
                inColour[k] = true;
            // The tone map over every other place, then again without the
            // quarter it fits worst: the places where the pictures differ.
            std::vector<std::pair<double, double>> pairs;
            pairs.reserve(places.size());
            for (size_t k = 0; k < places.size(); ++k)
                if (!inColour[k])
                    pairs.push_back({greys[places[k].index], places[k].theirs});
            if (pairs.size() < size_t(kEnoughPlaces))
                continue;
            ToneMap map = fitted(pairs);
            std::vector<double> misses;
            misses.reserve(pairs.size());
            for (const auto& [original, copy] : pairs)
                misses.push_back(std::abs(map(original) - copy));
            std::nth_element(misses.begin(), misses.begin() + std::ptrdiff_t(misses.size() * 3 / 4),
                             misses.end());
            const double worst = misses[misses.size() * 3 / 4];
            std::erase_if(pairs, [&](const auto& p) { return std::abs(map(p.first) - p.second) > worst; });
            map = fitted(pairs);
            double darkest = 1, lightest = 0;
            for (const auto& [original, copy] : pairs) {
                darkest = std::min(darkest, original);
                lightest = std::max(lightest, original);
            }
            if (lightest - darkest < kEnoughSpan)
                continue;
            told = true;
            for (const size_t k : members) {
                const Place& place = places[k];
                const int px = int(place.index % kPlaces), py = int(place.index / kPlaces);
                const double made = map(greys[place.index]);
                double contrast = 0;
                for (int ny = py - 1; ny <= py + 1; ++ny)
                    for (int nx = px - 1; nx <= px + 1; ++nx)
                        contrast = std::max(contrast,
                                            std::abs(made - map(greys[size_t(ny) * kPlaces + size_t(nx)])));
                most = std::max(most, std::abs(place.theirs - made) - kMisplaced * contrast);
            }
        }
        if (told)
            best = std::min(best.value_or(most), most);
    }
    if (!best)
        return untold;
    return {best, false};
}

} // namespace GreyPlaces
