/*
 * Reads just enough of a PDF to say how many pages it claims and how many bytes a page's content
 * streams inflate to, through a private Reader behind the public wrapper. load() finds the header
 * and the last startxref, then walks the chain of cross-reference sections from newest to oldest
 * into sections_. locate() turns an object number into a file offset or a place in an object
 * stream, and object() reads the object from there, each lookup spending a per-answer budget.
 * Streams are read with a bounded stored length and inflated with a bounded output, and the page
 * tree is walked only as far as the page asked for. Between calls the Reader keeps its sections,
 * the last object stream it decoded and its list of pages.
 */
#include "PdfStructure.h"
#include "PdfStreamDecoding.h"
#include "PdfSyntax.h"

#include <QSet>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <set>

namespace {
using namespace PdfSyntax;
using namespace PdfStreamDecoding;

// Where "startxref" and the last trailer sit: within the last kilobyte by the
// format's rule, within a little more in files written carelessly.
constexpr int64_t kTailBytes = 8 * 1024;
// The first read of an object; a larger one (a page tree node with many kids)
// is read again, up to kLargestObject.
constexpr int64_t kObjectWindow = 16 * 1024;
// When an object's value fails to parse, the window grows fourfold, 16, 64, 256 and 1024 KiB and
// then this 4 MiB, before the object is given up.
constexpr int64_t kLargestObject = 4 * 1024 * 1024;
// The most compressed bytes of one object or cross-reference stream read.
constexpr int64_t kLargestStoredStream = 32 * 1024 * 1024;
// Caps the sections loaded, the stream sections of hybrid files included, however long the /Prev
// chain runs.
constexpr int kMostSections = 64;
// Objects looked up for one answer: a page tree is shallow, and a file whose
// answer needs more is no file to read cheaply.
constexpr int kMostLookups = 4096;
// Compressed bytes fed to the inflater at a time when a content stream is only measured, so a
// large stream is never held whole.
constexpr int64_t kReadChunk = 256 * 1024;

// Only one of offset and stream is set: a table entry or a type 1 stream entry gives offset, a
// type 2 stream entry gives stream and index.
struct Location {
    int64_t offset = -1; // where a plain object starts
    int64_t stream = -1; // or the object stream that holds it
    int64_t index = 0;   // and its place there
};

// One object read from the file: its value and, for a stream, where its data starts.
struct Object {
    Value value;
    int64_t streamStart = -1;
};
} // namespace

// Holds all parsing state for one file; only a reference to the file is kept, so the file must
// outlive the Reader.
class PdfStructure::Reader {
public:
    explicit Reader(const RegularFile& file) : file_(file) {}

    // Trusts the root's /Count instead of counting leaves, so only the catalog, the root node and
    // an indirect /Count are read; a negative count or one beyond int gives none.
    std::optional<int> pageCount()
    {
        lookups_ = 0;
        const std::optional<Value> pages = pageTreeRoot();
        if (!pages)
            return std::nullopt;
        const std::optional<Value> count = resolve(pages->at("Count"));
        const std::optional<int64_t> value = count ? count->integer() : std::nullopt;
        if (!value || *value < 0 || *value > std::numeric_limits<int>::max())
            return std::nullopt;
        return int(*value);
    }

    // Sums the decoded sizes of the page's content streams, handing each the budget left; once the
    // sum passes limit the answer is limit + 1. A page without /Contents draws nothing and gives
    // 0.
    std::optional<int64_t> contentSize(int index, int64_t limit)
    {
        lookups_ = 0;
        if (index < 0)
            return std::nullopt;
        // Pages are collected in batches of at least 64 so nearby indexes reuse the list;
        // collectPages starts again from the root with the larger target, e.g. index 100 collects
        // 101 pages. Once the tree was walked to its end, a missing index is simply out of range.
        if (int64_t(pages_.size()) <= index && !pagesComplete_)
            collectPages(std::max(index + 1, 64));
        if (int64_t(pages_.size()) <= index)
            return std::nullopt;
        const std::optional<Object> page = object(pages_[std::size_t(index)]);
        if (!page || page->value.type != Value::Type::Dictionary)
            return std::nullopt;
        const Value* contents = page->value.at("Contents");
        if (!contents)
            return 0;
        std::vector<int64_t> streams;
        if (contents->type == Value::Type::Reference) {
            // A reference to a stream, or to an array of them.
            const std::optional<Object> target = object(contents->reference);
            if (!target)
                return std::nullopt;
            if (target->value.type == Value::Type::Array) {
                for (const Value& item : target->value.items)
                    if (item.type == Value::Type::Reference)
                        streams.push_back(item.reference);
            } else {
                streams.push_back(contents->reference);
            }
        } else if (contents->type == Value::Type::Array) {
            // Array entries that are not references cannot be streams and are skipped.
            for (const Value& item : contents->items)
                if (item.type == Value::Type::Reference)
                    streams.push_back(item.reference);
        }
        int64_t total = 0;
        for (int64_t number : streams) {
            const std::optional<Object> stream = object(number);
            // Entries that cannot be read or are not streams are skipped, but a stream whose size
            // cannot be measured makes the whole answer none.
            if (!stream || stream->streamStart < 0)
                continue;
            // Each stream is measured only up to what the budget has left: with limit 1000 and 700
            // bytes counted, the next stream counts to 300, or 301 when it holds more.
            const std::optional<int64_t> size = decodedSize(*stream, limit - total);
            if (!size)
                return std::nullopt;
            total += *size;
            if (total > limit)
                return limit + 1;
        }
        return total;
    }

private:
    // Clamps the count to the end of the file; an offset outside it, a count of zero or less, or a
    // failed read gives an empty array, which callers treat as missing data.
    QByteArray read(int64_t offset, int64_t count) const
    {
        if (offset < 0 || count <= 0 || offset >= file_.size())
            return {};
        return file_.read(offset, std::min(count, file_.size() - offset)).value_or(QByteArray());
    }

    // MARK: Cross-reference sections

    struct Section {
        struct Subsection {
            int64_t first = 0;
            int64_t count = 0;
            int64_t entries = 0; // absolute offset of the first entry
        };
        // A table section lists its subsections here and reads their entries from the file on
        // demand; a stream section keeps its decoded data, the byte widths of its three fields and
        // its (first, count) ranges.
        std::vector<Subsection> table;
        bool isStream = false;
        QByteArray data;
        int widths[3] = {0, 0, 0};
        std::vector<std::pair<int64_t, int64_t>> index;
    };

    // Runs once per Reader, its result kept in loaded_.
    bool load()
    {
        if (loaded_)
            return *loaded_;
        // Set before the work so that a nested call, such as resolving an indirect /Length of a
        // cross-reference stream through locate, sees false instead of loading again.
        loaded_ = false;
        // Offsets count from the header, which some writers put after junk.
        const QByteArray head = read(0, 1024);
        // base_ is added to every offset the file gives: with 100 bytes of junk before the header,
        // an offset of 500 is read at 600.
        const qsizetype header = head.indexOf("%PDF-");
        if (header < 0)
            return false;
        base_ = header;
        const int64_t tailStart = std::max<int64_t>(0, file_.size() - kTailBytes);
        const QByteArray tail = read(tailStart, kTailBytes);
        const qsizetype at = tail.lastIndexOf("startxref");
        if (at < 0)
            return false;
        // Skips the nine letters of the keyword to read the offset after it.
        Parser parser(tail, at + 9);
        std::optional<int64_t> next = parser.unsignedInteger();
        std::set<int64_t> seen;
        // Sections are appended newest first, so locate lets later updates win; the seen set stops
        // a /Prev chain that points back to an offset already read.
        while (next && sections_.size() < std::size_t(kMostSections) && seen.insert(*next).second) {
            const std::optional<Value> trailer = readSection(base_ + *next);
            if (!trailer)
                break; // the newer sections stand
            // Only the newest trailer holding a /Root reference counts.
            if (root_ <= 0)
                if (const Value* root = trailer->at("Root"); root && root->type == Value::Type::Reference)
                    root_ = root->reference;
            // A hybrid file's stream section holds what its table leaves out.
            if (const Value* stream = trailer->at("XRefStm"))
                if (const std::optional<int64_t> offset = stream->integer())
                    readSection(base_ + *offset);
            const Value* previous = trailer->at("Prev");
            next = previous ? previous->integer() : std::nullopt;
        }
        loaded_ = !sections_.empty() && root_ > 0;
        return *loaded_;
    }

    // Reads the section at `offset` into sections_; gives its trailer dictionary.
    std::optional<Value> readSection(int64_t offset)
    {
        // One window shows whether the section begins with the keyword xref; anything else is
        // taken for a cross-reference stream object.
        QByteArray window = read(offset, kObjectWindow);
        Parser parser(window);
        if (!parser.keyword("xref")) {
            // A cross-reference stream.
            const std::optional<Object> stream = objectAt(offset, -1);
            if (!stream || !stream->value.at("Type") || !stream->value.at("Type")->isName("XRef"))
                return std::nullopt;
            Section section;
            section.isStream = true;
            const Value* widths = stream->value.at("W");
            if (!widths || widths->type != Value::Type::Array || widths->items.size() != 3)
                return std::nullopt;
            for (int i = 0; i < 3; ++i) {
                const std::optional<int64_t> width = widths->items[std::size_t(i)].integer();
                // Each field is at most 8 bytes so it fits in 64 bits when locate assembles it.
                if (!width || *width < 0 || *width > 8)
                    return std::nullopt;
                section.widths[i] = int(*width);
            }
            // /Index gives (first, count) pairs in order, a trailing odd number being ignored;
            // without it the stream covers objects 0 to /Size - 1.
            if (const Value* index = stream->value.at("Index"); index && index->type == Value::Type::Array) {
                for (std::size_t i = 0; i + 1 < index->items.size(); i += 2) {
                    const std::optional<int64_t> first = index->items[i].integer();
                    const std::optional<int64_t> count = index->items[i + 1].integer();
                    if (!first || !count || *first < 0 || *count < 0)
                        return std::nullopt;
                    section.index.emplace_back(*first, *count);
                }
            } else if (const Value* size = stream->value.at("Size"); size && size->integer()) {
                section.index.emplace_back(0, *size->integer());
            }
            // The decoded data is kept whole, and locate reads its entries in place.
            std::optional<QByteArray> data = streamData(*stream, kLargestInflatedStream);
            if (!data)
                return std::nullopt;
            section.data = std::move(*data);
            sections_.push_back(std::move(section));
            // The stream's own dictionary serves as the trailer, holding /Root and /Prev.
            return stream->value;
        }
        // A table: subsections of fixed-size entries, then the trailer.
        Section section;
        // Only subsection headers are parsed here; entries are skipped by arithmetic at 20 bytes
        // each, so after a header of "0 6" the next header is read 120 bytes past the first entry.
        int64_t at = offset + parser.position();
        // Bounds how many subsections a damaged table can make it read.
        for (int guard = 0; guard < 100000; ++guard) {
            window = read(at, 256);
            Parser header(window);
            if (header.keyword("trailer")) {
                QByteArray text = read(at, kObjectWindow);
                Parser trailer(text);
                trailer.keyword("trailer");
                std::optional<Value> dictionary = trailer.value();
                if (!dictionary || dictionary->type != Value::Type::Dictionary)
                    return std::nullopt;
                sections_.push_back(std::move(section));
                return dictionary;
            }
            const std::optional<int64_t> first = header.unsignedInteger();
            const std::optional<int64_t> count = header.unsignedInteger();
            if (!first || !count)
                return std::nullopt;
            header.skipSpace();
            Section::Subsection subsection{*first, *count, at + header.position()};
            section.table.push_back(subsection);
            at = subsection.entries + *count * 20;
            // A count that would run past the file marks the section as damaged.
            if (at > file_.size())
                return std::nullopt;
        }
        return std::nullopt;
    }

    // Searches sections newest first and answers from the first entry covering the number; a free
    // or unknown entry there also ends the search, without looking at older sections.
    std::optional<Location> locate(int64_t number)
    {
        if (!load())
            return std::nullopt;
        for (const Section& section : sections_) {
            if (!section.isStream) {
                for (const Section::Subsection& subsection : section.table) {
                    if (number < subsection.first || number >= subsection.first + subsection.count)
                        continue;
                    // A table entry is a ten-digit offset, a space, a five-digit generation, a
                    // space and the type letter at byte 17, then a two-byte end of line.
                    const QByteArray entry = read(subsection.entries + (number - subsection.first) * 20, 20);
                    if (entry.size() < 18)
                        return std::nullopt;
                    if (entry[17] == 'f')
                        return std::nullopt;
                    if (entry[17] != 'n')
                        return std::nullopt;
                    bool ok = false;
                    const int64_t offset = entry.left(10).toLongLong(&ok);
                    if (!ok)
                        return std::nullopt;
                    return Location{base_ + offset, -1, 0};
                }
                continue;
            }
            // Stream entries are size bytes each, packed in the order of the /Index ranges: with
            // /Index [0 5 20 3], object 21 is the seventh entry, at (5 + 1) * size.
            const int size = section.widths[0] + section.widths[1] + section.widths[2];
            int64_t position = 0;
            for (const auto& [first, count] : section.index) {
                if (number < first || number >= first + count) {
                    position += count;
                    continue;
                }
                const int64_t start = (position + number - first) * size;
                if (start + size > section.data.size())
                    return std::nullopt;
                const auto* bytes = reinterpret_cast<const unsigned char*>(section.data.constData() + start);
                // A zero width for the type field means type 1. Fields are big-endian: with /W [1
                // 2 1], bytes 01 00 0A 00 give type 1, offset 10, generation 0.
                int64_t fields[3] = {section.widths[0] == 0 ? 1 : 0, 0, 0};
                for (int f = 0, at = 0; f < 3; ++f)
                    for (int i = 0; i < section.widths[f]; ++i)
                        fields[f] = (fields[f] << 8) | bytes[at++];
                // Type 1 is a plain object at an offset; type 2 is an object inside the object
                // stream fields[1], at place fields[2]; any other type gives none.
                if (fields[0] == 1)
                    return Location{base_ + fields[1], -1, 0};
                if (fields[0] == 2)
                    return Location{-1, fields[1], fields[2]};
                return std::nullopt;
            }
        }
        return std::nullopt;
    }

    // MARK: Objects

    std::optional<Object> object(int64_t number)
    {
        // Every lookup, including those nested in resolving lengths or loading object streams,
        // spends the budget that pageCount and contentSize reset.
        if (++lookups_ > kMostLookups)
            return std::nullopt;
        const std::optional<Location> location = locate(number);
        if (!location)
            return std::nullopt;
        if (location->offset >= 0)
            return objectAt(location->offset, number);
        return objectInStream(location->stream, location->index, number);
    }

    // The object that begins at `offset`, checked to be `number` (-1: any).
    std::optional<Object> objectAt(int64_t offset, int64_t number)
    {
        // The window grows fourfold while the value does not parse, and the object is given up
        // when the file ends inside the window.
        for (int64_t size = kObjectWindow; size <= kLargestObject; size *= 4) {
            const QByteArray bytes = read(offset, size);
            Parser parser(bytes);
            const std::optional<int64_t> found = parser.unsignedInteger();
            // The header must be "number generation obj"; a number of -1 accepts any, as for a
            // cross-reference stream found by its offset.
            if (!found || (number >= 0 && *found != number) || !parser.unsignedInteger() ||
                !parser.keyword("obj"))
                return std::nullopt;
            std::optional<Value> value = parser.value();
            if (!value) {
                // Cut off by the window: read more, unless the file ended.
                if (bytes.size() < size)
                    return std::nullopt;
                continue;
            }
            Object result{std::move(*value), -1};
            if (parser.keyword("stream")) {
                // Stream data starts after the end of line following the keyword: CR LF, LF or a
                // lone CR is skipped.
                qsizetype at = parser.position();
                if (at < bytes.size() && bytes[at] == '\r')
                    ++at;
                if (at < bytes.size() && bytes[at] == '\n')
                    ++at;
                result.streamStart = offset + at;
            }
            return result;
        }
        return std::nullopt;
    }

    std::optional<Object> objectInStream(int64_t stream, int64_t index, int64_t number)
    {
        // Only the last decoded object stream is kept, so consecutive objects from one stream
        // decode it once.
        if (stream != objectStreamNumber_) {
            // Cleared first so that a failed load leaves no stream marked as held.
            objectStreamNumber_ = -1;
            const std::optional<Location> location = locate(stream);
            if (!location || location->offset < 0)
                return std::nullopt;
            const std::optional<Object> holder = objectAt(location->offset, stream);
            if (!holder || holder->streamStart < 0)
                return std::nullopt;
            const Value* first = holder->value.at("First");
            const Value* count = holder->value.at("N");
            if (!first || !first->integer() || !count || !count->integer())
                return std::nullopt;
            std::optional<QByteArray> data = streamData(*holder, kLargestInflatedStream);
            if (!data)
                return std::nullopt;
            objectStream_ = std::move(*data);
            objectStreamFirst_ = *first->integer();
            objectStreamCount_ = *count->integer();
            objectStreamNumber_ = stream;
        }
        if (index < 0 || index >= objectStreamCount_)
            return std::nullopt;
        // The stream opens with N pairs of object number and offset; the pairs up to index are
        // walked, and the last must name the object asked for.
        Parser pairs(objectStream_);
        std::optional<int64_t> offset;
        for (int64_t i = 0; i <= index; ++i) {
            const std::optional<int64_t> found = pairs.unsignedInteger();
            offset = pairs.unsignedInteger();
            if (!found || !offset)
                return std::nullopt;
            if (i == index && *found != number)
                return std::nullopt;
        }
        // Offsets in the pairs count from /First: /First 40 and offset 15 put the object at byte
        // 55 of the decoded data.
        Parser parser(objectStream_, qsizetype(objectStreamFirst_ + *offset));
        if (objectStreamFirst_ + *offset >= objectStream_.size())
            return std::nullopt;
        std::optional<Value> value = parser.value();
        if (!value)
            return std::nullopt;
        return Object{std::move(*value), -1};
    }

    // Follows one reference; a direct value comes back as it is, and a missing key gives none.
    std::optional<Value> resolve(const Value* value)
    {
        if (!value)
            return std::nullopt;
        if (value->type != Value::Type::Reference)
            return *value;
        std::optional<Object> target = object(value->reference);
        if (!target)
            return std::nullopt;
        return std::move(target->value);
    }

    // MARK: Streams

    std::optional<int64_t> streamLength(const Object& stream)
    {
        // /Length may be an indirect object; the data it claims must end within the file.
        const std::optional<Value> length = resolve(stream.value.at("Length"));
        const std::optional<int64_t> value = length ? length->integer() : std::nullopt;
        if (!value || *value < 0 || stream.streamStart + *value > file_.size())
            return std::nullopt;
        return value;
    }

    // Whether the stream is stored plainly or deflated; none for another filter.
    std::optional<bool> isDeflated(const Object& stream)
    {
        const Value* filter = stream.value.at("Filter");
        if (!filter || (filter->type == Value::Type::Array && filter->items.empty()))
            return false;
        if (filter->isName("FlateDecode") || filter->isName("Fl"))
            return true;
        if (filter->type == Value::Type::Array && filter->items.size() == 1 &&
            (filter->items[0].isName("FlateDecode") || filter->items[0].isName("Fl")))
            return true;
        return std::nullopt;
    }

    // An object or cross-reference stream's data, decoded, of at most `limit` bytes.
    std::optional<QByteArray> streamData(const Object& stream, int64_t limit)
    {
        // Only plain or deflated streams of at most kLargestStoredStream stored bytes are read,
        // and the inflater gives up past limit.
        const std::optional<int64_t> length = streamLength(stream);
        const std::optional<bool> deflated = isDeflated(stream);
        if (!length || !deflated || *length > kLargestStoredStream)
            return std::nullopt;
        QByteArray data = read(stream.streamStart, *length);
        if (data.size() != *length)
            return std::nullopt;
        if (*deflated) {
            Inflater inflater;
            if (!inflater.feed(data, limit, true) || inflater.produced() > limit)
                return std::nullopt;
            data = std::move(inflater.output());
        }
        if (data.size() > limit)
            return std::nullopt;
        // A one-element /DecodeParms array, as goes with a one-element /Filter array, is
        // unwrapped.
        const Value* parameters = stream.value.at("DecodeParms");
        if (parameters && parameters->type == Value::Type::Array && parameters->items.size() == 1)
            parameters = &parameters->items[0];
        const Value* predictor = parameters ? parameters->at("Predictor") : nullptr;
        const int64_t kind = predictor && predictor->integer() ? *predictor->integer() : 1;
        // Predictor 1 or none leaves the data as inflated; predictors 2 to 9 are not handled and
        // give none.
        if (kind <= 1)
            return data;
        if (kind < 10)
            return std::nullopt;
        const auto parameter = [&](const char* key, int64_t fallback) {
            const Value* value = parameters->at(key);
            return value && value->integer() ? *value->integer() : fallback;
        };
        const int64_t colors = parameter("Colors", 1);
        const int64_t bits = parameter("BitsPerComponent", 8);
        const int64_t columns = parameter("Columns", 1);
        if (colors <= 0 || colors > 32 || bits <= 0 || bits > 16 || columns <= 0 || columns > 1 << 20)
            return std::nullopt;
        // Row width is rounded up to whole bytes and a pixel counts as at least one byte: /Columns
        // 5 with default colors and bits gives rows of 5 bytes and 1 byte per pixel.
        return unpredict(data, (columns * colors * bits + 7) / 8, std::max<int64_t>(1, colors * bits / 8));
    }

    // What a stream inflates to, counted in chunks up to `limit` (limit + 1
    // when more); a stream of another filter counts its stored bytes.
    std::optional<int64_t> decodedSize(const Object& stream, int64_t limit)
    {
        const std::optional<int64_t> length = streamLength(stream);
        if (!length)
            return std::nullopt;
        const std::optional<bool> deflated = isDeflated(stream);
        // A stream that is not deflated is not decoded, and neither is one with an unknown filter:
        // its stored length is the count, capped at limit + 1.
        if (!deflated || !*deflated)
            return std::min(*length, limit + 1);
        Inflater inflater;
        // Chunks are read until the stored bytes run out or the count passes limit; with keep
        // false only the count grows, no buffer.
        for (int64_t done = 0; done < *length && inflater.produced() <= limit; done += kReadChunk) {
            const QByteArray chunk = read(stream.streamStart + done, std::min(kReadChunk, *length - done));
            // An empty read or damaged data stops the count where it is, and what inflated so far
            // is the answer.
            if (chunk.isEmpty() || !inflater.feed(chunk, limit, false))
                break;
        }
        return std::min(inflater.produced(), limit + 1);
    }

    // MARK: Page tree

    std::optional<Value> pageTreeRoot()
    {
        if (!load())
            return std::nullopt;
        const std::optional<Object> catalog = object(root_);
        if (!catalog || catalog->value.type != Value::Type::Dictionary)
            return std::nullopt;
        std::optional<Value> pages = resolve(catalog->value.at("Pages"));
        if (!pages || pages->type != Value::Type::Dictionary)
            return std::nullopt;
        return pages;
    }

    // The object numbers of the first `wanted` pages, in order.
    void collectPages(int wanted)
    {
        // The list starts empty; when the catalog or a /Pages reference is missing it stays empty
        // and counts as complete.
        pages_.clear();
        pagesComplete_ = true;
        const std::optional<Object> catalog = load() ? object(root_) : std::nullopt;
        const Value* top = catalog ? catalog->value.at("Pages") : nullptr;
        if (!top || top->type != Value::Type::Reference)
            return;
        QSet<int64_t> visited;
        pagesComplete_ = collect(top->reference, wanted, 0, visited);
    }

    // False when it stopped with pages still to come.
    bool collect(int64_t node, int wanted, int depth, QSet<int64_t>& visited)
    {
        // The visited set stops cycles among /Kids and the depth limit stops a tree nested too
        // deep; either ends that branch as if it were done.
        if (depth > kDeepestNesting || visited.contains(node))
            return true;
        visited.insert(node);
        const std::optional<Object> found = object(node);
        if (!found || found->value.type != Value::Type::Dictionary)
            return true;
        const Value* kids = found->value.at("Kids");
        // A node without /Kids is taken for a page, whatever its /Type.
        if (!kids) {
            pages_.push_back(node);
            return true;
        }
        const std::optional<Value> list = resolve(kids);
        if (!list || list->type != Value::Type::Array)
            return true;
        for (const Value& kid : list->items) {
            // Checked before each kid, so a branch with kids left once the target is reached
            // reports pages still to come.
            if (int(pages_.size()) >= wanted)
                return false;
            if (kid.type == Value::Type::Reference && !collect(kid.reference, wanted, depth + 1, visited))
                return false;
        }
        return true;
    }

    const RegularFile& file_;
    // Unset until load runs, then whether it succeeded.
    std::optional<bool> loaded_;
    int64_t base_ = 0;
    // Object number of the catalog; 0 until a trailer gives one.
    int64_t root_ = 0;
    std::vector<Section> sections_;
    int lookups_ = 0;
    // Number of the object stream whose decoded data, /First and /N are held below; -1 when none
    // is held.
    int64_t objectStreamNumber_ = -1;
    QByteArray objectStream_;
    int64_t objectStreamFirst_ = 0;
    int64_t objectStreamCount_ = 0;
    // Object numbers of pages in tree order, as many as the last collectPages reached.
    std::vector<int64_t> pages_;
    bool pagesComplete_ = false;
};

// The Reader holds all state; the wrapper only forwards to it.
PdfStructure::PdfStructure(const RegularFile& file) : reader_(std::make_unique<Reader>(file)) {}

PdfStructure::~PdfStructure() = default;

std::optional<int> PdfStructure::pageCount()
{
    return reader_->pageCount();
}

std::optional<int64_t> PdfStructure::contentSize(int index, int64_t limit)
{
    return reader_->contentSize(index, limit);
}
