#pragma once

#include "CopyCheck.h"

#include "platform/Cancellation.h"

#include <QImage>
#include <QSize>
#include <QString>

#include <optional>
#include <vector>

// Marks too small for the detail a print keeps: a digit changed in place, a
// count on a badge, a page number, a dot of a carousel filled where the
// other's is pale. In the stored detail such a mark is two to four pixels
// beside edges both pictures share, and a copy cropped by a few percent
// moves fine text as far. Here both pictures are read again at four times
// that detail and laid over each other: by the fit the blocks found, then
// closer, by the shift and stretch that best explain what differs as a
// motion of the detail, and tile by tile where a tile still differs, within
// a few pixels and to a quarter of one. The other's tones are matched to
// this one's around each pixel, by a gain no larger than the tones around
// allow, and what still differs one way over a window as large as a small
// mark is a mark only one of them holds: a copy differs along edges a
// resize or a JPEG moved, one way on one side of a stroke and the other way
// on the other, which the window's mean cancels. Where the other is plain
// around an edge of this one, the tones around tell nothing, and the edge
// itself is what only this one holds: a part moved farther than a tile is
// placed again (a level's bubble, a slider's knob), whose contrast the map
// of the tones would halve. Only pairs that every other step calls copies
// are read again, and the verdict is kept.
namespace FineMarks {

// The finer grey's edge, and the longest side a picture is read at for it.
inline constexpr int edge = 4 * FeaturePrint::detailEdge;
inline constexpr int readEdge = edge;

// A picture's grey at edge × edge, from 0 black to 1 white; empty when the
// picture could not be read.
class Grey {
public:
    Grey() = default;
    // Of a picture read at `read`.
    Grey(const std::vector<uint8_t>& values, QSize read);
    bool isEmpty() const { return values_.empty(); }
    const std::vector<float>& values() const { return values_; }
    // The size the picture was read at: a picture smaller than the grey
    // holds less detail than its pixels.
    QSize read() const { return read_; }
    // The mean and the spread (standard deviation) of the grey.
    float mean() const { return mean_; }
    // Its own noise: the median of how far a pixel lies from the mean of
    // its four neighbours, over its plain parts.
    float noise() const { return noise_; }
    float spread() const { return spread_; }

private:
    std::vector<float> values_;
    QSize read_;
    float noise_ = 0;
    float mean_ = 0;
    float spread_ = 0;
};

// The file's finer grey; none when it cannot be read as a picture, or once
// `stop` is cancelled (at the reader's next read of the file).
std::optional<Grey> ofFile(const QString& path, const CancellationToken& stop);
// A decoded picture's finer grey, read as a file of it would be.
Grey ofImage(const QImage& image);

// How far a small window of either picture differs on average from what
// lies at its place in the other, at the finer grey, beyond what the
// pictures' own noise allows: as a grey level from 0 to 1. `a` and `b` are
// the pictures' prepared detail, which lays them over each other; 1 when
// either finer grey is empty. Once a window differs by more than `enough`,
// that is all it says.
double mark(const CopyCheck::Prepared& a, const CopyCheck::Prepared& b, const Grey& fineA, const Grey& fineB,
            double enough = 1);

// Above this, one of the two holds a mark the other lacks. Copies differ
// by up to 0.08 (a halved copy of thin lines against a shifted one), marks
// a page number, a count or a dot only one holds by 0.12 and more.
inline constexpr double kMarked = 0.1;

// The likeness with the finer mark weighed in, for a pair every other step
// confirms; as it is for any other.
void weigh(CopyCheck::Likeness& likeness, const CopyCheck::Prepared& a, const CopyCheck::Prepared& b,
           const Grey& fineA, const Grey& fineB);

} // namespace FineMarks
