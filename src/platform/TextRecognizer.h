#pragma once

#include "Cancellation.h"

#include <QImage>
#include <QList>
#include <QString>

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

struct Pix;

namespace tesseract {
class TessBaseAPI;
}

// One line of recognised text with its confidence, from 0 to 1.
struct RecognizedLine {
    QString text;
    double confidence = 0;

    bool operator==(const RecognizedLine&) const = default;
};

// Text recognition through Tesseract 5 with its English data. An engine is
// expensive to make and not safe to share, so each thread keeps its own, one
// per mode. Tesseract's own threading must be off (OMP_THREAD_LIMIT=1 in the
// environment the process starts with): it is slower, and collapses when
// several engines run at once. Instead a picture's layout is found once and
// its lines are read at the same time by a few threads of this process, each
// with its own engine.
class TextRecognizer {
public:
    // Accurate reads with the language's dictionaries a line that reading
    // without them is unsure of (see sureConfidence); fast does without.
    enum class Mode { Accurate, Fast };
    // The height, in pixels, fast reading scales a taller picture to (see
    // recognize()): a picture meant for it need not be decoded any larger.
    static constexpr int fastHeight = 768;
    // A grey `page` (a Leptonica image) taller than fastHeight scaled down to
    // it, as fast reading reads it; the caller owns the copy. None on failure.
    static Pix* scaledForFastReading(Pix* page);

    // The calling thread's engine for `mode`, made on first use; none when
    // Tesseract or its English data cannot be loaded.
    static TextRecognizer* forCurrentThread(Mode mode);

    ~TextRecognizer();
    TextRecognizer(const TextRecognizer&) = delete;
    TextRecognizer& operator=(const TextRecognizer&) = delete;

    Mode mode() const { return mode_; }

    // Run by each thread working on a picture whenever it asks itself
    // whether to go on; lets a test hold the work up.
    using Checkpoint = std::function<void()>;

    // The picture's lines in reading order. None when recognition failed,
    // was cancelled through `token`, or one of the threads reading it worked
    // on it for longer than `deadline` (noted as cut short, WorkCutShort).
    // That is counted in the thread's own processor time: time spent waiting
    // for a turn on a busy machine does not count.
    std::optional<QList<RecognizedLine>> recognize(const QImage& image, std::chrono::milliseconds deadline,
                                                   const CancellationToken* token = nullptr,
                                                   const Checkpoint& checkpoint = {});

    // A line of text found by the layout analysis, in the page's pixels, with
    // the resolution the analysis estimated around it.
    struct FoundLine {
        int left = 0;
        int top = 0;
        int right = 0;
        int bottom = 0;
        int resolution = 0;
    };

    // The confidence from which a line read without the dictionaries is
    // taken as it is: an accurate recognition finds the layout and reads
    // each line that way first, and reads a line again with them only when
    // one of the lines that reading gave is below this.
    static constexpr double sureConfidence = 0.7;
    // Whether every one of `lines` is read with at least sureConfidence.
    static bool isSure(const QList<RecognizedLine>& lines);
    // How many lines the engines of `mode` have read, and how many bands'
    // layouts they have found, in this process so far.
    static int64_t linesRead(Mode mode);
    static int64_t layoutsFound(Mode mode);
    // How many pictures were found to hold no text at a first look
    // (TextPresence), and so neither laid out nor read, in this process so far.
    static int64_t picturesPassedOver();
    // How many pixels of pictures the layout analysis was run on, in this
    // process so far: only the part of a picture where the first look found
    // text, not the whole of it.
    static int64_t pixelsLaidOut();

    // How many threads of this process help the one recognising a picture,
    // started on the first recognition. By default about half the cores: a
    // process that recognises one picture at a time gets it done sooner. A
    // process that is one of as many running at once as there are cores
    // wants none: each would only take a core from another, and make an
    // engine of its own (about 9 MB and an eighth of a second). Set before
    // the first recognition; a negative count restores the default. A
    // picture's layout is found on as many bands whatever the count, so
    // what is read does not depend on it.
    static void setHelpingThreads(int count);
    static int helpingThreads();

    // Appends the text lines the layout analysis finds on rows `top` to
    // `bottom` (excluded) of a grey `page` to `lines`; false when the rows
    // could not be cut out. Used by recognize() to find a picture's layout on
    // several threads.
    bool findLines(Pix* page, int top, int bottom, std::vector<FoundLine>& lines);

    // The lines of one line's picture (a Leptonica image), at the picture's
    // `resolution` (0: unknown); none when `giveUp`, asked along the way,
    // says so. Used by recognize() to read a picture's lines on several threads.
    std::optional<QList<RecognizedLine>> recognizeLine(Pix* line, int resolution,
                                                       const std::function<bool()>& giveUp);

private:
    explicit TextRecognizer(Mode mode);
    bool start();

    Mode mode_;
    std::unique_ptr<tesseract::TessBaseAPI> api_;
};
