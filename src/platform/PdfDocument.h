#pragma once

#include <QImage>
#include <QSizeF>
#include <QString>

#include <memory>
#include <optional>

namespace poppler {
class document;
}

// A PDF read through poppler: page count, locked state, page text, and pages
// rendered to bitmaps for text recognition. Poppler cannot be stopped once it
// is parsing, so hostile files are read in a child process (see WorkerProcess).
class PdfDocument {
public:
    // The document at `path`, or none when it is no readable PDF.
    static std::optional<PdfDocument> open(const QString& path);

    PdfDocument(PdfDocument&&) noexcept;
    PdfDocument& operator=(PdfDocument&&) noexcept;
    ~PdfDocument();

    // Encrypted with a password that was not given. Poppler reads nothing of
    // a locked document; its page count comes from the page tree's root,
    // which encryption leaves readable unless it sits in an object stream.
    bool isLocked() const { return locked_; }
    std::optional<int> pageCount() const;
    // The text of a page in reading order, or none when the page is missing.
    std::optional<QString> pageText(int index) const;
    // The page's size in points (its crop box, as it is drawn).
    std::optional<QSizeF> pageSize(int index) const;
    // The page drawn on white with its longest side `longestEdge` pixels;
    // a null image when it cannot be drawn.
    QImage renderPage(int index, int longestEdge) const;

private:
    PdfDocument(std::unique_ptr<poppler::document> document, bool locked, std::optional<int> lockedPageCount);
    std::unique_ptr<poppler::document> document_;
    bool locked_ = false;
    std::optional<int> lockedPageCount_;
};
