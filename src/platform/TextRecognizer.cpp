#include "TextRecognizer.h"

#include <tesseract/baseapi.h>
#include <tesseract/ocrclass.h>
#include <tesseract/resultiterator.h>

#include <string>
#include <vector>

namespace {
bool cancelRequested(void* token, int)
{
    return token && static_cast<const CancellationToken*>(token)->isCancelled();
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
    // Its progress and warnings ("Estimating resolution...") are not ours to print.
    api_->SetVariable("debug_file", "/dev/null");
    api_->SetPageSegMode(tesseract::PSM_AUTO);
    return true;
}

std::optional<QList<RecognizedLine>> TextRecognizer::recognize(const QImage& image,
                                                               std::chrono::milliseconds deadline,
                                                               const CancellationToken* token)
{
    if (image.isNull() || image.width() < 1 || image.height() < 1)
        return std::nullopt;
    const QImage grey = image.convertToFormat(QImage::Format_Grayscale8);
    if (grey.isNull())
        return std::nullopt;
    api_->SetImage(grey.constBits(), grey.width(), grey.height(), 1, int(grey.bytesPerLine()));

    tesseract::ETEXT_DESC monitor;
    monitor.cancel = cancelRequested;
    monitor.cancel_this = const_cast<CancellationToken*>(token);
    monitor.set_deadline_msecs(
        int32_t(std::min<std::chrono::milliseconds::rep>(deadline.count(), INT32_MAX)));
    const int status = api_->Recognize(&monitor);
    if (status != 0 || monitor.deadline_exceeded() || (token && token->isCancelled())) {
        api_->Clear();
        return std::nullopt;
    }

    QList<RecognizedLine> lines;
    std::unique_ptr<tesseract::ResultIterator> iterator(api_->GetIterator());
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
    api_->Clear();
    return lines;
}
