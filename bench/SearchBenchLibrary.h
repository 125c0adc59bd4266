#pragma once

#include "index/IndexStore.h"

#include <QDateTime>
#include <QString>

#include <algorithm>
#include <random>
#include <vector>

// The library the timing run searches: made once, of pseudo-words, shaped
// roughly as a person's folders are.
namespace SearchBenchLibrary {
constexpr int kFiles = 100'000;
constexpr int kPassagesPerFile = 10;
constexpr int kWordsPerPassage = 20;
constexpr int kVocabulary = 30'000;

// Pseudo-words with a Zipf-like spread: a few are in most passages, most are
// rare. Made of syllables, so the stemmer leaves them alone.
class Vocabulary {
public:
    Vocabulary();
    const QString& pick(std::mt19937& rng) const;
    const QString& at(size_t rank) const { return words_[std::min(rank, words_.size() - 1)]; }

private:
    std::vector<QString> words_;
};

FileRecord makeRecord(int i, const Vocabulary& words, std::mt19937& rng, const QDateTime& now);
// Fills `store` with kFiles files of kPassagesPerFile passages each, saying so.
void generate(IndexStore& store, const Vocabulary& words);
} // namespace SearchBenchLibrary
