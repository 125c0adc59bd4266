#include "TextPresence.h"

#include <leptonica/allheaders.h>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <memory>
#include <optional>
#include <vector>

namespace {
using PixOwner = std::unique_ptr<Pix, void (*)(Pix*)>;
PixOwner owned(Pix* pix)
{
    return PixOwner(pix, [](Pix* p) { pixDestroy(&p); });
}

struct Shape {
    int left = 0;
    int top = 0;
    int right = 0;  // excluded
    int bottom = 0; // excluded
    int height() const { return bottom - top; }
};

// Letters of one size are told from each other's neighbours by these: the
// tallest of a line's letters (an ascender or a capital) is under twice its
// shortest that counts (an x-height letter), and the gap between words is
// under a letter's height.
constexpr double kHeightRatio = 2.2;
constexpr double kLargestGap = 1.2;
constexpr double kShareOnRow = 0.5;
constexpr double kLevel = 0.15;
// A shape much wider than tall is a rule or a bar, not letters, even joined.
constexpr int kWidestForHeight = 5;
// Of 255 grey levels: a fifth of the way from black to white.
constexpr int kLeastContrast = 48;
constexpr double kSolid = 0.85;

// The threshold between dark and light that makes the classes of the
// picture's histogram the most unlike (Otsu's method), as the recogniser
// finds its own: a pixel at or below it is dark.
int darkAtMost(Pix* page)
{
    // Every other pixel of every other row is plenty for a histogram.
    Numa* histogram = pixGetGrayHistogram(page, 2);
    if (!histogram)
        return -1;
    std::array<double, 256> counts{};
    for (int i = 0; i < 256 && i < numaGetCount(histogram); ++i) {
        float value = 0;
        numaGetFValue(histogram, i, &value);
        counts[size_t(i)] = value;
    }
    numaDestroy(&histogram);
    double total = 0;
    double sum = 0;
    for (int i = 0; i < 256; ++i) {
        total += counts[size_t(i)];
        sum += i * counts[size_t(i)];
    }
    double below = 0;
    double belowSum = 0;
    double best = -1;
    int threshold = -1;
    for (int i = 0; i < 255; ++i) {
        below += counts[size_t(i)];
        belowSum += i * counts[size_t(i)];
        const double above = total - below;
        if (below <= 0 || above <= 0)
            continue;
        const double difference = belowSum / below - (sum - belowSum) / above;
        const double between = below * above * difference * difference;
        if (between > best) {
            best = between;
            threshold = i;
        }
    }
    return threshold;
}

// How far apart the grey of a shape's ink and that of the ground around it
// are, on average, the ground taken from its box widened by a little (a thin
// stroke's box holds no ground). Print stands out of its ground; the grain of
// a photo cut at the threshold gives shapes of a letter's size as well, but
// of pixels close to the threshold on either side.
struct Look {
    int contrast = 0;
    // The share of the shape's own box its ink covers.
    double fill = 0;
};

Look lookOf(Pix* page, Pix* binary, const Shape& shape)
{
    const l_uint32* const grey = pixGetData(page);
    const l_uint32* const ink = pixGetData(binary);
    const int greyWords = pixGetWpl(page);
    const int inkWords = pixGetWpl(binary);
    const int margin = std::max(2, shape.height() / 8);
    const int left = std::max(shape.left - margin, 0);
    const int top = std::max(shape.top - margin, 0);
    const int right = std::min(shape.right + margin, int(pixGetWidth(page)));
    const int bottom = std::min(shape.bottom + margin, int(pixGetHeight(page)));
    int64_t inkSum = 0;
    int64_t inkCount = 0;
    int64_t groundSum = 0;
    int64_t groundCount = 0;
    int64_t inkWithin = 0;
    for (int y = top; y < bottom; ++y) {
        const l_uint32* const greyRow = grey + ptrdiff_t(y) * greyWords;
        const l_uint32* const inkRow = ink + ptrdiff_t(y) * inkWords;
        for (int x = left; x < right; ++x) {
            const int value = int(GET_DATA_BYTE(greyRow, x));
            if (GET_DATA_BIT(inkRow, x)) {
                inkSum += value;
                ++inkCount;
                if (x >= shape.left && x < shape.right && y >= shape.top && y < shape.bottom)
                    ++inkWithin;
            } else {
                groundSum += value;
                ++groundCount;
            }
        }
    }
    if (inkCount == 0 || groundCount == 0)
        return Look{};
    return Look{int(std::abs(inkSum / inkCount - groundSum / groundCount)),
                double(inkWithin) / double(int64_t(shape.right - shape.left) * shape.height())};
}

// The shapes of `binary` (ink set) that could be letters of the grey `page`,
// ordered by their right edge.
std::vector<Shape> letterShapes(Pix* page, Pix* binary)
{
    const int pageHeight = int(pixGetHeight(page));
    std::vector<Shape> shapes;
    Boxa* boxes = pixConnCompBB(binary, 8);
    if (!boxes)
        return shapes;
    const int tallest = std::max(TextPresence::kSmallestLetter, pageHeight / 2);
    const int count = boxaGetCount(boxes);
    for (int i = 0; i < count; ++i) {
        l_int32 x = 0;
        l_int32 y = 0;
        l_int32 w = 0;
        l_int32 h = 0;
        if (boxaGetBoxGeometry(boxes, i, &x, &y, &w, &h) != 0)
            continue;
        if (h < TextPresence::kSmallestLetter || h > tallest || w > kWidestForHeight * h)
            continue;
        const Shape shape{x, y, x + w, y + h};
        const Look look = lookOf(page, binary, shape);
        if (look.contrast < kLeastContrast)
            continue;
        // A block of ink as wide as half its height is a box or a bar: a
        // letter that solid is a stroke (l, I, 1), narrower.
        if (look.fill >= kSolid && 2 * w > h)
            continue;
        shapes.push_back(shape);
    }
    boxaDestroy(&boxes);
    std::sort(shapes.begin(), shapes.end(), [](const Shape& a, const Shape& b) {
        return a.right != b.right ? a.right < b.right : a.left < b.left;
    });
    return shapes;
}

// Whether `next` stands to the right of `shape` on its row, as the next
// letter or word of a line would.
bool followsOnRow(const Shape& shape, const Shape& next)
{
    if (next.left <= shape.left || next.right <= shape.right)
        return false;
    const int shorter = std::min(shape.height(), next.height());
    const int taller = std::max(shape.height(), next.height());
    if (taller > kHeightRatio * shorter)
        return false;
    const int shared = std::min(shape.bottom, next.bottom) - std::max(shape.top, next.top);
    if (shared < kShareOnRow * shorter)
        return false;
    // Letters stand on one line, or hang from one: their feet or their heads
    // are level, whatever rises above or falls below.
    const double level = kLevel * taller;
    if (std::abs(shape.bottom - next.bottom) > level && std::abs(shape.top - next.top) > level)
        return false;
    // Letters may touch or reach a little over each other (kerning, italics).
    const int gap = next.left - shape.right;
    return gap <= kLargestGap * taller && gap >= -shorter / 2;
}

// The rows among a picture's shapes.
struct Rows {
    // The most shapes standing one after the other on a row.
    int longest = 0;
    // The box around every shape that stands on a row beside another, and
    // the tallest of them; none when no shape does.
    std::optional<Shape> box;
    int tallest = 0;
};

// `box` grown to hold `shape` too.
void cover(std::optional<Shape>& box, const Shape& shape)
{
    if (!box) {
        box = shape;
        return;
    }
    box->left = std::min(box->left, shape.left);
    box->top = std::min(box->top, shape.top);
    box->right = std::max(box->right, shape.right);
    box->bottom = std::max(box->bottom, shape.bottom);
}

// The rows among `shapes`, ordered by their right edge.
Rows rowsOf(const std::vector<Shape>& shapes)
{
    Rows rows;
    std::vector<int> chain(shapes.size(), 1);
    const auto take = [&rows](const Shape& shape) {
        cover(rows.box, shape);
        rows.tallest = std::max(rows.tallest, shape.height());
    };
    rows.longest = shapes.empty() ? 0 : 1;
    for (size_t i = 0; i < shapes.size(); ++i) {
        const Shape& shape = shapes[i];
        // Only shapes whose right edge is near this one's left can come before it.
        const int reach = int(kLargestGap * kHeightRatio * shape.height()) + 1;
        const auto first =
            std::lower_bound(shapes.begin(), shapes.begin() + std::ptrdiff_t(i), shape.left - reach,
                             [](const Shape& s, int right) { return s.right < right; });
        for (auto j = first; j != shapes.begin() + std::ptrdiff_t(i); ++j) {
            if (j->right > shape.left + shape.height())
                break;
            if (followsOnRow(*j, shape)) {
                chain[i] = std::max(chain[i], chain[size_t(j - shapes.begin())] + 1);
                take(*j);
                take(shape);
            }
        }
        rows.longest = std::max(rows.longest, chain[i]);
    }
    return rows;
}

// What is taken of a picture the look cannot be taken on: text anywhere.
Rows anywhere(Pix* page)
{
    Rows rows;
    rows.longest = std::numeric_limits<int>::max();
    rows.box = Shape{0, 0, page ? int(pixGetWidth(page)) : 0, page ? int(pixGetHeight(page)) : 0};
    return rows;
}

// The rows on `page`, dark on light and light on dark.
Rows rowsOn(Pix* page)
{
    if (!page || pixGetDepth(page) != 8)
        return anywhere(page);
    const int threshold = darkAtMost(page);
    if (threshold < 0)
        return Rows{};
    const PixOwner dark = owned(pixThresholdToBinary(page, threshold + 1));
    const PixOwner light = owned(dark ? pixInvert(nullptr, dark.get()) : nullptr);
    if (!dark || !light)
        return anywhere(page);
    Rows rows = rowsOf(letterShapes(page, dark.get()));
    const Rows onDark = rowsOf(letterShapes(page, light.get()));
    rows.longest = std::max(rows.longest, onDark.longest);
    rows.tallest = std::max(rows.tallest, onDark.tallest);
    if (onDark.box)
        cover(rows.box, *onDark.box);
    return rows;
}
} // namespace

namespace TextPresence {

bool mayHoldText(Pix* page)
{
    return textArea(page).has_value();
}

int longestRow(Pix* page)
{
    return rowsOn(page).longest;
}

std::optional<Area> textArea(Pix* page)
{
    const Rows rows = rowsOn(page);
    if (rows.longest < kFewestInRow || !rows.box)
        return std::nullopt;
    const int margin = std::max(kLeastMargin, kMarginInRows * rows.tallest);
    return Area{std::max(0, rows.box->left - margin), std::max(0, rows.box->top - margin),
                std::min(int(pixGetWidth(page)), rows.box->right + margin),
                std::min(int(pixGetHeight(page)), rows.box->bottom + margin)};
}

} // namespace TextPresence
