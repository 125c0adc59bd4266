/*
 * Builds the benchmark's fixed library: a vocabulary of syllable words, file records shaped by a
 * cycle of extensions, and passages of words drawn with a skew toward common ones. Vocabulary owns
 * the words. makeRecord turns an index into one file record using them. generate clears the store,
 * writes all records in batches, reads them back for their ids, then writes each file's passages.
 * One generator seeded in generate feeds every draw in a fixed order, so the same vocabulary gives
 * the same library on each run.
 */
#include "SearchBenchLibrary.h"

#include <QElapsedTimer>

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SearchBenchLibrary {

Vocabulary::Vocabulary()
{
    const char* syllables[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "to", "ve", "zu", "an", "or"};
    // Each word spells i + 1 in base 12, least digit first, one syllable per digit: i = 0 gives
    // "lo" and i = 11 gives "kalo". Every syllable is two letters, so each word reads back to one
    // number and all kVocabulary words differ.
    for (int i = 0; i < kVocabulary; ++i) {
        QString word;
        for (int n = i + 1; n > 0; n /= 12)
            word += QLatin1String(syllables[n % 12]);
        words_.push_back(word);
    }
}

const QString& Vocabulary::pick(std::mt19937& rng) const
{
    const double u = std::uniform_real_distribution<double>(0, 1)(rng);
    // Because u is uniform, the rank is log-uniform. Rank 0 comes up with chance log 2 / log
    // 30000, about 6.7%, while ranks 999 and above together get log 30 / log 30000, about a third.
    // at clamps any rank past the end to the last word.
    return at(size_t(std::pow(double(words_.size()), u)) - 1);
}

namespace {
struct Shape {
    const char* ext;
    FileKind kind;
};
// Roughly what a person's folders hold.
const Shape kShapes[] = {
    {"pdf", FileKind::Document}, {"pdf", FileKind::Document}, {"docx", FileKind::Document},
    {"txt", FileKind::Document}, {"md", FileKind::Document},  {"xlsx", FileKind::Document},
    {"jpg", FileKind::Image},    {"png", FileKind::Image},    {"heic", FileKind::Image},
    {"mp4", FileKind::Video},    {"mp3", FileKind::Audio},    {"zip", FileKind::Archive},
    {"dmg", FileKind::Other},    {"app", FileKind::App},      {"json", FileKind::Other},
};
const char* const kSources[] = {"gmail", "slack", "drive", "web:example.com"};
} // namespace

FileRecord makeRecord(int i, const Vocabulary& words, std::mt19937& rng, const QDateTime& now)
{
    // Kinds cycle with i over the fifteen shapes, so two files in every fifteen are PDFs.
    const Shape& shape = kShapes[size_t(i) % std::size(kShapes)];
    FileRecord r;
    // The index in the name keeps every name distinct, however often the picked words repeat.
    r.name = words.pick(rng) + QLatin1Char('-') + words.pick(rng) + QStringLiteral("-%1.").arg(i) +
             QLatin1String(shape.ext);
    r.path =
        QStringLiteral("/home/me/%1/%2/%3")
            .arg(QLatin1String(i % 3 ? "Documents" : "Downloads"), words.at(size_t(i % 400) + 50), r.name);
    r.ext = QLatin1String(shape.ext);
    r.kind = shape.kind;
    // Sizes are log-normal, with a median of e^12.5, about 268,000.
    r.size = int64_t(std::exp(std::normal_distribution<double>(12.5, 2.5)(rng)));
    // Modified times fall within three years before now, and added is set to the same time.
    r.modified = now.addSecs(-int64_t(std::uniform_int_distribution<int>(0, 3 * 365 * 24 * 3600)(rng)));
    r.added = r.modified;
    // Every fourth file gets a source, cycling through the list: i = 0 gets gmail, 4 slack, 8
    // drive, 12 the web source, and 16 gmail again.
    if (i % 4 == 0)
        r.sourceID = QLatin1String(kSources[size_t(i / 4) % std::size(kSources)]);
    return r;
}

void generate(IndexStore& store, const Vocabulary& words)
{
    std::printf("generating %d files and %d passages (once)...\n", kFiles, kFiles * kPassagesPerFile);
    std::fflush(stdout);
    QElapsedTimer timer;
    timer.start();
    std::mt19937 rng(7);
    // The tables are emptied first so that a rerun starts from nothing instead of adding to old
    // rows.
    store.db().exec(QStringLiteral("DELETE FROM passages; DELETE FROM passage_titles; DELETE FROM files;"));
    const QDateTime now = QDateTime::currentDateTimeUtc();
    for (int start = 0; start < kFiles; start += 2000) {
        QList<FileRecord> batch;
        for (int i = start; i < std::min(kFiles, start + 2000); ++i)
            batch.append(makeRecord(i, words, rng, now));
        store.fileRows().upsert(batch, QStringLiteral("/home/me"), 1);
    }
    // Records are read back so that each file has the id the store gave it. A limit of kFiles + 1
    // leaves room for all of them.
    const QList<FileRecord> files = store.fileRows().files(FileFilter(), FileSort::Name, kFiles + 1);
    for (qsizetype start = 0; start < files.size(); start += 2000) {
        // The passages of each 2000 files go in one transaction rather than one per file.
        store.db().transaction([&] {
            for (qsizetype i = start; i < std::min(files.size(), start + 2000); ++i) {
                QStringList bodies;
                for (int p = 0; p < kPassagesPerFile; ++p) {
                    QStringList passage;
                    for (int w = 0; w < kWordsPerPassage; ++w)
                        passage.append(words.pick(rng));
                    bodies.append(passage.join(QLatin1Char(' ')));
                }
                store.passages().replacePassages(QStringLiteral("file"), QString::number(files[i].id),
                                                 PassageStore::searchableTitle(files[i]), bodies);
            }
        });
    }
    // The full-text table's 'optimize' command merges its index into one segment, so search
    // timings do not depend on how the inserts left it.
    store.db().exec(QStringLiteral("INSERT INTO passages(passages) VALUES('optimize')"));
    std::printf("generated in %.0f s\n", double(timer.elapsed()) / 1000);
}
} // namespace SearchBenchLibrary
