#include "TextRecognizer.h"

#include "ImageReading.h"
#include "PictureBands.h"
#include "PictureWorkBudget.h"
#include "RecognitionWorkers.h"
#include "TextPresence.h"
#include "WorkCutShort.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <leptonica/allheaders.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {
// Lines read and layouts found by each mode's engines in this process: accurate, fast.
std::atomic<int64_t> linesReadBy[2];
std::atomic<int64_t> layoutsFoundBy[2];
// Pictures found to hold no text before any layout was sought on them.
std::atomic<int64_t> passedOver{0};
// Pixels whose layout was sought, over every picture.
std::atomic<int64_t> pixelsLaidOutBy{0};

// Pixels kept around a line cut out of its picture: what the engine keeps
// around a line it reads within the page.
constexpr int kLinePadding = 4;
using PictureWork::Turn;
using PictureWork::WorkBudget;

// Asked by the engine, on its way through a line, whether to give up.
bool giveUpRequested(void* giveUp, int)
{
    return (*static_cast<const std::function<bool()>*>(giveUp))();
}

struct Engines {
    std::unique_ptr<TextRecognizer> accurate;
    std::unique_ptr<TextRecognizer> fast;
    bool accurateFailed = false;
    bool fastFailed = false;
};
} // namespace

TextRecognizer::TextRecognizer(Mode mode) : mode_(mode), api_(std::make_unique<tesseract::TessBaseAPI>()) {}

TextRecognizer::~TextRecognizer()
{
    if (api_)
        api_->End();
}

TextRecognizer* TextRecognizer::forCurrentThread(Mode mode)
{
    thread_local Engines engines;
    std::unique_ptr<TextRecognizer>& engine = mode == Mode::Accurate ? engines.accurate : engines.fast;
    bool& failed = mode == Mode::Accurate ? engines.accurateFailed : engines.fastFailed;
    if (!engine && !failed) {
        std::unique_ptr<TextRecognizer> made(new TextRecognizer(mode));
        if (made->start())
            engine = std::move(made);
        else
            failed = true;
    }
    return engine.get();
}

bool TextRecognizer::start()
{
    // Dictionaries can only be chosen when the engine is made.
    std::vector<std::string> names;
    std::vector<std::string> values;
    if (mode_ == Mode::Fast) {
        for (const char* dictionary : {"load_system_dawg", "load_freq_dawg", "load_punc_dawg",
                                       "load_number_dawg", "load_unambig_dawg", "load_bigram_dawg"}) {
            names.emplace_back(dictionary);
            values.emplace_back("0");
        }
    }
    if (api_->Init(nullptr, "eng", tesseract::OEM_DEFAULT, nullptr, 0, &names, &values, false) != 0)
        return false;
    // Its progress and warnings ("Estimating resolution...") are not ours to
    // print, nor are those of the image library it works with.
    api_->SetVariable("debug_file", "/dev/null");
    static std::once_flag quiet;
    std::call_once(quiet, [] { setMsgSeverity(L_SEVERITY_NONE); });
    return true;
}

namespace {
using RecognitionWorkers::defaultHelpers;
using RecognitionWorkers::runShared;
using RecognitionWorkers::SharedJob;

// The layout of a picture, found band by band by whichever threads are free.
struct LayoutJob : SharedJob {
    Pix* page = nullptr; // read only while the job runs
    std::vector<PictureBands::Band> bands;
    std::vector<std::vector<PictureBands::BandLine>> found;

    void doPart(TextRecognizer* engine, size_t index, const Turn& turn) override
    {
        const PictureBands::Band& band = bands[index];
        std::vector<TextRecognizer::FoundLine> lines;
        // The analysis cannot be stopped halfway: a band that took the rest
        // of its thread's share fails the picture once it is done.
        if (failed || stopped(turn) || !engine->findLines(page, band.top, band.bottom, lines) ||
            stopped(turn))
            failed = true;
        for (const TextRecognizer::FoundLine& line : lines)
            found[index].push_back(PictureBands::lineOn(band, line, int(pixGetHeight(page))));
    }
};

// A picture's text lines, each cut out of the grey picture with a little margin.
struct LineImage {
    Pix* pix = nullptr;
    int resolution = 0;
    ~LineImage() { pixDestroy(&pix); }
    LineImage() = default;
    LineImage(const LineImage&) = delete;
    LineImage& operator=(const LineImage&) = delete;
};

// One picture's lines, read by whichever threads take them.
struct LineJob : SharedJob {
    std::vector<std::unique_ptr<LineImage>> lines;
    std::vector<std::optional<QList<RecognizedLine>>> results;
    // Whether a line the job's engine reads unsure is read again by the
    // thread's accurate engine, made only then.
    bool unsureReadAgain = false;

    void doPart(TextRecognizer* engine, size_t index, const Turn& turn) override
    {
        if (!failed) {
            const std::function<bool()> giveUp = [this, &turn] { return stopped(turn); };
            const LineImage& line = *lines[index];
            results[index] = engine->recognizeLine(line.pix, line.resolution, giveUp);
            if (unsureReadAgain && results[index] && !TextRecognizer::isSure(*results[index]))
                if (TextRecognizer* accurate =
                        TextRecognizer::forCurrentThread(TextRecognizer::Mode::Accurate))
                    results[index] = accurate->recognizeLine(line.pix, line.resolution, giveUp);
        }
        if (!results[index])
            failed = true;
    }
};

std::optional<QList<RecognizedLine>> readLines(tesseract::TessBaseAPI& api, tesseract::ETEXT_DESC& monitor,
                                               const std::function<bool()>& giveUp)
{
    const int status = api.Recognize(&monitor);
    if (status != 0 || giveUp()) {
        api.Clear();
        return std::nullopt;
    }
    QList<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(api.GetIterator());
    if (iterator && !iterator->Empty(tesseract::RIL_TEXTLINE)) {
        do {
            const std::unique_ptr<char[]> text(iterator->GetUTF8Text(tesseract::RIL_TEXTLINE));
            if (!text)
                continue;
            const QString line = QString::fromUtf8(text.get()).trimmed();
            if (line.isEmpty())
                continue;
            lines.append(RecognizedLine{line, double(iterator->Confidence(tesseract::RIL_TEXTLINE)) / 100.0});
        } while (iterator->Next(tesseract::RIL_TEXTLINE));
    }
    iterator.reset();
    api.Clear();
    return lines;
}

// The engine's own deadline is left unset: it runs on the wall clock.
tesseract::ETEXT_DESC monitorFor(const std::function<bool()>& giveUp)
{
    tesseract::ETEXT_DESC monitor;
    monitor.cancel = giveUpRequested;
    monitor.cancel_this = const_cast<std::function<bool()>*>(&giveUp);
    return monitor;
}

// A grey copy of the picture. The general conversion of 16 bits a channel
// goes through a colour space and takes several times as long as weighing
// the channels (ImageReading::toGrey), which is done when the picture is opaque.
QImage greyOf(const QImage& image)
{
    if (image.format() == QImage::Format_Grayscale8)
        return image;
    if (image.format() == QImage::Format_RGBX64 || image.format() == QImage::Format_RGBA64 ||
        image.format() == QImage::Format_RGBA64_Premultiplied) {
        bool opaque = true;
        for (int y = 0; y < image.height() && opaque; ++y) {
            const auto* from = reinterpret_cast<const QRgba64*>(image.constScanLine(y));
            for (int x = 0; x < image.width() && opaque; ++x)
                opaque = from[x].isOpaque();
        }
        if (opaque)
            return ImageReading::toGrey(image);
    }
    return image.convertToFormat(QImage::Format_Grayscale8);
}

// A Leptonica copy of a grey picture. Leptonica keeps the bytes of each
// 32-bit word in the machine's order: rows are copied whole, then swapped.
Pix* greyPix(const QImage& grey)
{
    Pix* pix = pixCreate(grey.width(), grey.height(), 8);
    if (!pix)
        return nullptr;
    l_uint32* const data = pixGetData(pix);
    const int words = pixGetWpl(pix);
    for (int y = 0; y < grey.height(); ++y)
        std::memcpy(data + qsizetype(y) * words, grey.constScanLine(y), size_t(grey.width()));
    pixEndianByteSwap(pix);
    return pix;
}

// A copy of the part of `page` from (left, top), `width` × `height` pixels,
// that the caller destroys; none when it cannot be made.
Pix* clipped(Pix* page, int left, int top, int width, int height)
{
    Box* box = boxCreate(left, top, width, height);
    Pix* part = pixClipRectangle(page, box, nullptr);
    boxDestroy(&box);
    return part;
}

// What the layout of a picture is found with.
struct LayoutSettings {
    TextRecognizer* reader = nullptr;
    std::shared_ptr<WorkBudget> budget;
    const CancellationToken* token = nullptr;
    TextRecognizer::Checkpoint checkpoint;
};

// The lines the layout analysis finds on `area` of the grey `page`, in
// reading order and in the page's pixels; none when it failed or was
// stopped. It is found on a few bands of the area at once.
std::optional<std::vector<PictureBands::BandLine>> layoutOf(Pix* page, const TextPresence::Area& area,
                                                            const LayoutSettings& settings)
{
    Pix* part = page;
    if (area.left > 0 || area.top > 0 || area.right < int(pixGetWidth(page)) ||
        area.bottom < int(pixGetHeight(page))) {
        part = clipped(page, area.left, area.top, area.right - area.left, area.bottom - area.top);
        if (!part)
            return std::nullopt;
    }
    const std::unique_ptr<Pix, void (*)(Pix*)> partOwner(part == page ? nullptr : part,
                                                         [](Pix* pix) { pixDestroy(&pix); });
    pixelsLaidOutBy += int64_t(pixGetWidth(part)) * int64_t(pixGetHeight(part));

    auto layout = std::make_shared<LayoutJob>();
    layout->mode = settings.reader->mode();
    layout->budget = settings.budget;
    layout->token = settings.token;
    layout->checkpoint = settings.checkpoint;
    layout->page = part;
    // As many bands as the default threads would take, however many help:
    // the bands change what the layout finds.
    layout->bands = PictureBands::bandsFor(int(pixGetHeight(part)), defaultHelpers() + 1);
    layout->count = layout->bands.size();
    layout->found.resize(layout->count);
    runShared(layout, settings.reader);
    if (layout->failed || layout->cancelled()) {
        if (layout->overBudget)
            WorkCutShort::note();
        return std::nullopt;
    }
    std::vector<PictureBands::BandLine> lines = PictureBands::joined(layout->found);
    for (PictureBands::BandLine& line : lines) {
        line.box.left += area.left;
        line.box.right += area.left;
        line.box.top += area.top;
        line.box.bottom += area.top;
    }
    return lines;
}

} // namespace

Pix* TextRecognizer::scaledForFastReading(Pix* page)
{
    const float scale = float(fastHeight) / float(pixGetHeight(page));
    // Area mapping is only meant for real reductions; smaller ones are
    // interpolated, without the sharpening Leptonica adds by default: it
    // costs a millisecond a photo, and the recogniser finds fewer words.
    return scale < 0.7F ? pixScaleAreaMap(page, scale, scale) : pixScaleGeneral(page, scale, scale, 0.0F, 0);
}

bool TextRecognizer::findLines(Pix* page, int top, int bottom, std::vector<FoundLine>& lines)
{
    ++layoutsFoundBy[mode_ == Mode::Accurate ? 0 : 1];
    if (top == 0 && bottom == int(pixGetHeight(page))) {
        api_->SetImage(page);
    } else {
        Pix* rows = clipped(page, 0, top, int(pixGetWidth(page)), bottom - top);
        if (!rows)
            return false;
        // The engine keeps its own copy.
        api_->SetImage(rows);
        pixDestroy(&rows);
    }
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    {
        std::unique_ptr<tesseract::PageIterator> layout(api_->AnalyseLayout());
        const int resolution = api_->GetSourceYResolution();
        if (layout && !layout->Empty(tesseract::RIL_TEXTLINE)) {
            do {
                if (!PTIsTextType(layout->BlockType()))
                    continue;
                FoundLine line;
                if (!layout->BoundingBox(tesseract::RIL_TEXTLINE, &line.left, &line.top, &line.right,
                                         &line.bottom))
                    continue;
                line.top += top;
                line.bottom += top;
                line.resolution = resolution;
                lines.push_back(line);
            } while (layout->Next(tesseract::RIL_TEXTLINE));
        }
    }
    api_->Clear();
    return true;
}

std::optional<QList<RecognizedLine>> TextRecognizer::recognize(const QImage& image,
                                                               std::chrono::milliseconds deadline,
                                                               const CancellationToken* token,
                                                               const Checkpoint& checkpoint)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    const QImage grey = greyOf(image);
    if (grey.isNull())
        return std::nullopt;
    const auto budget = std::make_shared<WorkBudget>(deadline);
    Pix* page = greyPix(grey);
    if (!page)
        return std::nullopt;

    // Fast reading looks for text at least 1/32 of the picture's height, as
    // the platform's fast recognisers do by default; such text stays 24
    // pixels tall at this height, and layout analysis of a large photo costs
    // a fraction of what it costs at full size.
    if (mode_ == Mode::Fast && grey.height() > fastHeight) {
        Pix* smaller = scaledForFastReading(page);
        pixDestroy(&page);
        page = smaller;
        if (!page)
            return std::nullopt;
    }
    const std::unique_ptr<Pix, void (*)(Pix*)> pageOwner(page, [](Pix* pix) { pixDestroy(&pix); });

    // Most photos and drawings hold no text, and the layout analysis and the
    // reading of whatever it takes for lines cost tens of milliseconds on
    // each to find nothing, or noise thrown away after. A look for letters
    // in rows, on the picture as it would be read, costs a few.
    const std::optional<TextPresence::Area> area = TextPresence::textArea(page);
    if (!area) {
        ++passedOver;
        return QList<RecognizedLine>();
    }

    // An engine with the dictionaries takes about 14 MB and an eighth of a
    // second to make, on every thread of every helper process that reads a
    // picture. The layout asks no dictionary, and on clear print reading
    // without them gives what reading with them gives. So an accurate
    // recognition finds the layout and reads each line with the thread's
    // fast engine, and asks the dictionaries only about a line read unsure:
    // a thread that helps makes an accurate engine only for such a line.
    TextRecognizer* reader = this;
    if (mode_ == Mode::Accurate)
        if (TextRecognizer* fast = forCurrentThread(Mode::Fast))
            reader = fast;

    // The layout first: where the lines are. The analysis costs by the
    // pixel, and text is most often a caption on a photo or a few lines on a
    // screen: it looks only where the rows were found, with a margin. Now and
    // then it finds no line there where it would on the whole picture (the
    // rest of a photo tells it what is not text): then it looks again on the
    // whole. Each line is then read alone, cut out of the whole picture, as
    // the whole page's recognition would read it, by whichever thread is free.
    const int width = int(pixGetWidth(page));
    const int height = int(pixGetHeight(page));
    const TextPresence::Area whole{0, 0, width, height};
    const LayoutSettings settings{reader, budget, token, checkpoint};
    std::optional<std::vector<PictureBands::BandLine>> found = layoutOf(page, *area, settings);
    if (found && found->empty() && *area != whole)
        found = layoutOf(page, whole, settings);
    if (!found)
        return std::nullopt;

    auto job = std::make_shared<LineJob>();
    job->mode = reader->mode();
    job->unsureReadAgain = reader->mode() != mode_;
    job->budget = budget;
    job->token = token;
    job->checkpoint = checkpoint;
    for (const PictureBands::BandLine& foundLine : *found) {
        // A line cut by its band's edge goes on past it: half as far again
        // is read too, and reading a block copes with a little of the next line.
        const int beyond = (foundLine.box.bottom - foundLine.box.top) / 2;
        const int left = std::max(foundLine.box.left - kLinePadding, 0);
        const int top = std::max(foundLine.box.top - kLinePadding - (foundLine.cutTop ? beyond : 0), 0);
        const int right = std::min(foundLine.box.right + kLinePadding, width);
        const int bottom =
            std::min(foundLine.box.bottom + kLinePadding + (foundLine.cutBottom ? beyond : 0), height);
        if (right <= left || bottom <= top)
            continue;
        auto line = std::make_unique<LineImage>();
        line->pix = clipped(page, left, top, right - left, bottom - top);
        line->resolution = foundLine.box.resolution;
        if (line->pix)
            job->lines.push_back(std::move(line));
    }
    if (job->lines.empty())
        return QList<RecognizedLine>();

    job->count = job->lines.size();
    job->results.resize(job->count);
    runShared(job, reader);
    if (job->failed) {
        if (job->overBudget)
            WorkCutShort::note();
        return std::nullopt;
    }
    QList<RecognizedLine> lines;
    for (const std::optional<QList<RecognizedLine>>& result : job->results)
        lines.append(*result);
    return lines;
}

bool TextRecognizer::isSure(const QList<RecognizedLine>& lines)
{
    return std::all_of(lines.cbegin(), lines.cend(),
                       [](const RecognizedLine& line) { return line.confidence >= sureConfidence; });
}

void TextRecognizer::setHelpingThreads(int count)
{
    RecognitionWorkers::setHelpersWanted(count);
}

int TextRecognizer::helpingThreads()
{
    return RecognitionWorkers::helpers();
}

int64_t TextRecognizer::linesRead(Mode mode)
{
    return linesReadBy[mode == Mode::Accurate ? 0 : 1].load();
}

int64_t TextRecognizer::layoutsFound(Mode mode)
{
    return layoutsFoundBy[mode == Mode::Accurate ? 0 : 1].load();
}

int64_t TextRecognizer::picturesPassedOver()
{
    return passedOver.load();
}

int64_t TextRecognizer::pixelsLaidOut()
{
    return pixelsLaidOutBy.load();
}

std::optional<QList<RecognizedLine>> TextRecognizer::recognizeLine(Pix* line, int resolution,
                                                                   const std::function<bool()>& giveUp)
{
    if (giveUp())
        return std::nullopt;
    ++linesReadBy[mode_ == Mode::Accurate ? 0 : 1];
    // A block, not a single line: a line found by the layout may still hold two.
    api_->SetPageSegMode(tesseract::PSM_SINGLE_BLOCK);
    api_->SetImage(line);
    if (resolution > 0)
        api_->SetSourceResolution(resolution);
    tesseract::ETEXT_DESC monitor = monitorFor(giveUp);
    return readLines(*api_, monitor, giveUp);
}
