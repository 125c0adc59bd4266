#pragma once

#include "Cancellation.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <optional>
#include <vector>

// A picture described by a short vector of numbers, so that near-copies of one
// photo (re-encoded, resized, brightened, turned grey, slightly cropped) lie
// close together and different photos far apart, measured by Euclidean
// distance. The picture is read as a thumbnail of at most 512 pixels with its
// orientation applied, turned grey, reduced to 32 × 32 values by area
// averaging and transformed by an orthonormal two-dimensional DCT; the 63
// lowest coefficients without the constant term, each weighed by the square
// root of its frequency, normalised to length 1 and multiplied by a
// calibrated scale, are the print's shape. A near-flat picture gets no print:
// it has no shape to compare.
//
// The shape has lost colour, so a red mug and a blue one on white, or two
// coloured fields, lie as close as copies. After the shape comes the colour:
// the mean of two opponent channels (red against green, yellow against blue)
// over each cell of a 4 × 4 grid. Copies keep its direction (a brighter or
// darker copy scales it, a grey copy has none), different pictures rarely do.
//
// Beside the print, a picture's detail: its grey at detailEdge × detailEdge
// and its two opponent colours at colourMapEdge × colourMapEdge, one byte a
// value. A print only says that two pictures look alike; the duplicate
// finder compares the detail to know whether one is a copy of the other.
//
// The scale fixes what a distance means: the calibration benchmark
// ("dupes_bench calibrate") sets it so that 0.45 separates near-copies from
// different photos. Any change that moves prints changes `version`, so that
// stored prints are made again.
namespace FeaturePrint {
using Print = std::vector<float>;

inline constexpr int version = 4;
inline constexpr int shapeLength = 63;
inline constexpr int colourCells = 4;
inline constexpr int colourLength = 2 * colourCells * colourCells;
inline constexpr int length = shapeLength + colourLength;
inline constexpr int thumbnailEdge = 512;
inline constexpr float scale = 0.880f;
inline constexpr int detailEdge = 128;
inline constexpr int colourMapEdge = 32;

struct Detail {
    // detailEdge² grey values, row by row, 0 black to 255 white.
    std::vector<uint8_t> grey;
    // colourMapEdge² cells, row by row, each its red-green then its
    // yellow-blue mean, from -127 to 127.
    std::vector<int8_t> colour;

    bool operator==(const Detail&) const = default;
};
struct Described {
    Print print;
    Detail detail;
};

// The print of the picture at `path` (HEIF and AVIF through libheif); none
// when it cannot be read as a picture or is near-flat. Any thread.
std::optional<Print> ofFile(const QString& path);
// The print of the picture at `path` with its detail; none as for `ofFile`.
std::optional<Described> describeFile(const QString& path);
// The same, given up, with none, soon after `stop` is cancelled: at the
// reader's next read of the file, or between the steps of the print.
std::optional<Described> describeFile(const QString& path, const CancellationToken& stop);
// The print of a decoded picture with its detail.
std::optional<Described> describeImage(const QImage& image);
// The same; none once `stop` is cancelled, looked at between its steps.
std::optional<Described> describeImage(const QImage& image, const CancellationToken& stop);
// The grey of a picture alone, as the detail holds it but at `edge` ×
// `edge`, row by row, 0 black to 255 white: finer detail where a check
// needs more than the detail keeps. Of the file at `path`, read with its
// longest side at most `readEdge`; none when it cannot be read as a
// picture, or once `stop` is cancelled (at the reader's next read of the
// file, or between the steps).
// `read`, when given, is set to the size it was read at.
std::optional<std::vector<uint8_t>> greyOfFile(const QString& path, int readEdge, int edge,
                                               const CancellationToken& stop, QSize* read = nullptr);
// The same of a decoded picture; empty for an empty picture.
std::vector<uint8_t> greyOfImage(const QImage& image, int edge);
// The print of a decoded picture; none for an empty or near-flat one.
std::optional<Print> ofImage(const QImage& image);
// The print before scaling: its shape of length 1, then its colour.
std::optional<Print> unitOfImage(const QImage& image);

// Whether their colours tell two prints apart: both are clearly coloured and
// their colours point different ways. Never for a print without colour (as
// stored before colour was part of it) nor for a grey picture, as a grey copy
// of a colour photo has lost what would tell it.
bool coloursTellApart(const Print& a, const Print& b);
// How alike two prints' colours are, from -1 to 1: the cosine of each
// cell's two colours, weighted by the paler of them; none when either print
// lacks colour or is nearly grey.
std::optional<double> colourLikeness(const Print& a, const Print& b);

// The sum of squared differences of the first `count` numbers of `a` and `b`.
float squaredDistance(const float* a, const float* b, size_t count);
} // namespace FeaturePrint
