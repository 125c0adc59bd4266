#pragma once

#include "FileRecord.h"

#include "platform/Cancellation.h"

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

#include <chrono>
#include <cstdint>
#include <optional>

// The text of one file and, for a PDF, its page count.
struct ExtractedText {
    QString text;
    std::optional<int64_t> pages;

    bool operator==(const ExtractedText&) const = default;
};

// Turns one indexed file into plain text for the full-text index: PDF pages
// (recognised when they are scans), Office Open XML, RTF and RTF packages,
// Word 97, OpenDocument text, WordML, HTML, plain text and source code, and
// by text recognition the words in pictures and in the previews of Pages,
// Keynote and Numbers documents.
//
// What one file can cost is bounded: a file that is mostly holes (FileStatus)
// is refused unread, readers stop at the text the index keeps, and a PDF page
// that would inflate past a bound is passed over.
//
// Stateless and synchronous; never throws. It runs parsers of untrusted files
// in this very process, so the app calls it only inside the helper process
// (see IsolatedExtractor), where a crash or a hang costs one file.
class ContentExtractor {
public:
    static constexpr int64_t kLargestImage = 59'999'999;
    static constexpr int kThumbnailEdge = 3000;
    static constexpr int kSmallestWidth = 120;
    static constexpr int kSmallestHeight = 60;
    static constexpr double kConfidenceFloor = 0.3;
    static constexpr int kPDFPagesRead = 60;
    static constexpr int kScannedPDFCharacters = 40;
    static constexpr int kPagesRecognised = 3;
    static constexpr int kRenderEdge = 1700;
    static constexpr qsizetype kTextCap = 80'000;
    static constexpr int64_t kTextHeadBytes = 400'000;
    static constexpr int kBinaryWindow = 4096;
    // A PDF page that draws from more than this (its content streams,
    // inflated) is neither read nor recognised: a few kilobytes can inflate
    // to gigabytes, read whole before the page's first word. Nor is any page
    // once the pages read so far drew from kLargestDocumentContent.
    static constexpr int64_t kLargestPageContent = 32LL * 1024 * 1024;
    static constexpr int64_t kLargestDocumentContent = 96LL * 1024 * 1024;
    // How long each thread reading a picture may work on one recognition
    // pass before it counts as failed, in that thread's processor time (see
    // TextRecognizer::recognize).
    static constexpr std::chrono::milliseconds kRecognitionDeadline{20000};

    // The processor time each reader of a file (a converter program, a
    // recognition pass) may spend on it: kRecognitionDeadline unless the
    // program that reads files sets another when it starts. A reader that
    // reaches it is noted as cut short (WorkCutShort).
    static std::chrono::milliseconds readerWork();
    static void setReaderWork(std::chrono::milliseconds work);

    // The only entry point other parts use: text and page count, or none.
    static std::optional<ExtractedText> extract(const FileRecord& record);

    static std::optional<ExtractedText> documentText(const QString& path, const QString& ext,
                                                     const std::optional<QString>& contentType);
    // documentText() by the type the file's first bytes tell, when that is
    // a document type other than the one its name gives: for a file whose
    // name's reader found nothing. None otherwise, and for a name that gives
    // no type.
    static std::optional<ExtractedText> documentTextByContent(const QString& path, const QString& ext,
                                                              const std::optional<QString>& contentType);
    static std::optional<ExtractedText> pdfText(const QString& path);
    // Never none: empty when the document cannot be opened or nothing is read.
    static QString pdfOCR(const QString& path, int maxPages);
    static std::optional<QString> imageText(const QString& path, bool fast);
    static std::optional<QString> recognizeText(const QImage& image, bool fast);
    static std::optional<QByteArray> unzip(const QString& archive, const QStringList& entries);
    static std::optional<ExtractedText> officeText(const QString& path, const QStringList& entries);
    static QString stripMarkup(const QString& text);
    // None also for a head that is mostly control characters (isMostlyControl).
    static std::optional<QString> readTextHead(const QString& path);
    // Whether more than one in ten of the characters that show (white space
    // aside) are control characters: bytes that decode, but are no text.
    static bool isMostlyControl(QStringView text);

    // The first `count` user-perceived characters of `text`.
    static QString firstCharacters(const QString& text, qsizetype count);
    // Whether `text` has more than `count` user-perceived characters.
    static bool hasMoreCharactersThan(const QString& text, qsizetype count);
};
