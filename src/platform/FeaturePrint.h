#pragma once

#include <QImage>
#include <QString>

#include <cstddef>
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
// calibrated scale, are the print. A near-flat picture gets no print: it has
// no shape to compare.
//
// The scale fixes what a distance means: the calibration benchmark
// ("dupes_bench calibrate") sets it so that 0.45 separates near-copies from
// different photos. Any change that moves prints changes `version`, so that
// stored prints are made again.
namespace FeaturePrint {
using Print = std::vector<float>;

inline constexpr int version = 1;
inline constexpr int length = 63;
inline constexpr int thumbnailEdge = 512;
inline constexpr float scale = 0.880f;

// The print of the picture at `path` (HEIF and AVIF through libheif); none
// when it cannot be read as a picture or is near-flat. Any thread.
std::optional<Print> ofFile(const QString& path);
// The print of a decoded picture; none for an empty or near-flat one.
std::optional<Print> ofImage(const QImage& image);
// The print before scaling, of length 1.
std::optional<Print> unitOfImage(const QImage& image);

// The sum of squared differences of the first `count` numbers of `a` and `b`.
float squaredDistance(const float* a, const float* b, size_t count);
} // namespace FeaturePrint
