#include "PictureBands.h"

#include <algorithm>
#include <optional>

namespace PictureBands {
namespace {
// Each band reaches this share (in percent) of the picture's height into its
// neighbours: a line up to twice as tall lies wholly within the band that
// holds its middle.
constexpr int kBandMarginShare = 6;
// No band is thinner than this, in pixels.
constexpr int kSmallestBand = 160;

// Whether two lines share columns.
bool overlapAcross(const TextRecognizer::FoundLine& a, const TextRecognizer::FoundLine& b)
{
    return std::min(a.right, b.right) > std::max(a.left, b.left);
}

// Whether two lines are the same one, seen on two bands.
bool sameLine(const TextRecognizer::FoundLine& a, const TextRecognizer::FoundLine& b)
{
    const int down = std::min(a.bottom, b.bottom) - std::max(a.top, b.top);
    return overlapAcross(a, b) && 2 * down >= std::min(a.bottom - a.top, b.bottom - b.top);
}
} // namespace

std::vector<Band> bandsFor(int height, int threads)
{
    const int margin = (height * kBandMarginShare + 99) / 100;
    const int count = std::clamp(std::min(threads, height / std::max(kSmallestBand, 2 * margin)), 1, threads);
    std::vector<Band> bands;
    for (int i = 0; i < count; ++i) {
        Band band;
        band.ownTop = int(qint64(height) * i / count);
        band.ownBottom = int(qint64(height) * (i + 1) / count);
        band.top = std::max(0, band.ownTop - margin);
        band.bottom = std::min(height, band.ownBottom + margin);
        bands.push_back(band);
    }
    return bands;
}

BandLine lineOn(const Band& band, const TextRecognizer::FoundLine& line, int height)
{
    const int middle = (line.top + line.bottom) / 2;
    return BandLine{line, middle >= band.ownTop && middle < band.ownBottom, line.top <= band.top && band.top > 0,
                    line.bottom >= band.bottom && band.bottom < height};
}

std::vector<BandLine> joined(const std::vector<std::vector<BandLine>>& found)
{
    std::vector<BandLine> all;
    // The lines of the band before that are cut at its bottom.
    std::vector<size_t> open;
    for (const std::vector<BandLine>& band : found) {
        std::vector<size_t> stillOpen;
        for (const BandLine& line : band) {
            std::optional<size_t> continued;
            for (size_t index : open)
                if (line.cutTop && !continued && overlapAcross(all[index].box, line.box))
                    continued = index;
            if (!continued) {
                all.push_back(line);
                continued = all.size() - 1;
            } else {
                BandLine& into = all[*continued];
                into.box.left = std::min(into.box.left, line.box.left);
                into.box.right = std::max(into.box.right, line.box.right);
                into.box.bottom = std::max(into.box.bottom, line.box.bottom);
                into.own = into.own || line.own;
                into.cutBottom = line.cutBottom;
            }
            if (line.cutBottom)
                stillOpen.push_back(*continued);
        }
        open = std::move(stillOpen);
    }
    std::vector<BandLine> kept;
    for (size_t i = 0; i < all.size(); ++i) {
        bool duplicate = false;
        for (size_t j = 0; j < all.size() && !all[i].own && !duplicate; ++j)
            duplicate = (all[j].own || j < i) && j != i && sameLine(all[j].box, all[i].box);
        if (!duplicate)
            kept.push_back(all[i]);
    }
    return kept;
}

} // namespace PictureBands
