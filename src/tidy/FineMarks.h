#pragma once

#include "CopyCheck.h"

#include "platform/Cancellation.h"

#include <QImage>
#include <QString>

#include <optional>
#include <vector>

// Marks too small for the detail a print keeps: a digit changed in place, a
// count on a badge, a page number, a dot of a carousel filled where the
// other's is pale. In the stored detail such a mark is two to four pixels
// beside edges both pictures share, and a copy cropped by a few percent
// moves fine text as far. Here both pictures are read again at four times
// that detail, laid over each other by the fit the blocks found, and each
// tile of one is placed again within two pixels of where the fit puts it,
// at the place where it strays least; what still strays beyond the other's
// detail there, over a window as large as a small mark, is a mark only one
// of them holds. Only pairs that every other step calls copies are read
// again, and what is made of them is kept with the verdict.
namespace FineMarks {

// The finer grey's edge, and the longest side a picture is read at for it.
inline constexpr int edge = 4 * FeaturePrint::detailEdge;
inline constexpr int readEdge = 2 * edge;

// A picture's grey at edge × edge, from 0 black to 1 white; empty when the
// picture could not be read.
class Grey {
public:
    Grey() = default;
    explicit Grey(const std::vector<uint8_t>& values);
    bool isEmpty() const { return values_.empty(); }
    const std::vector<float>& values() const { return values_; }
    // The mean and the spread (standard deviation) of the grey.
    float mean() const { return mean_; }
    float spread() const { return spread_; }

private:
    std::vector<float> values_;
    float mean_ = 0;
    float spread_ = 0;
};

// The file's finer grey; none when it cannot be read as a picture, or once
// `stop` is cancelled (at the reader's next read of the file).
std::optional<Grey> ofFile(const QString& path, const CancellationToken& stop);
// A decoded picture's finer grey, read as a file of it would be.
Grey ofImage(const QImage& image);

// How far the pixels of a small window of either picture stray on average
// from every grey around their place in the other, at the finer grey,
// beyond what the other's detail and the pictures' own noise allow: as a
// grey level from 0 to 1. `a` and `b` are the pictures' prepared detail,
// which lays them over each other; 1 when either finer grey is empty.
double mark(const CopyCheck::Prepared& a, const CopyCheck::Prepared& b, const Grey& fineA, const Grey& fineB);

// The likeness with the finer mark weighed in, for a pair every other step
// confirms; as it is for any other.
void weigh(CopyCheck::Likeness& likeness, const CopyCheck::Prepared& a, const CopyCheck::Prepared& b,
           const Grey& fineA, const Grey& fineB);

} // namespace FineMarks
