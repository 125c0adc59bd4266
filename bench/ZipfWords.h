#pragma once

#include <QString>
#include <QStringList>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

// A Zipf-like vocabulary of 30,000 made-up words: a few words are everywhere,
// most are rare. Words from rank 20 to 300 are each in roughly 3 % to 40 % of
// the passages written from it. Each word spells a number in base 12, one
// syllable a digit, from `firstNumber` on.
class ZipfWords {
public:
    ZipfWords(std::mt19937& rng, int firstNumber) : rng_(rng)
    {
        const char* syllables[] = {"ka", "lo", "mi", "nu", "pe", "ra", "si", "to", "ve", "zu", "an", "or"};
        for (int i = 0; i < 30000; ++i) {
            QString word;
            for (int n = i + firstNumber; n > 0; n /= 12)
                word += QLatin1String(syllables[n % 12]);
            words_.push_back(word);
        }
    }
    const QString& pick()
    {
        const double u = std::uniform_real_distribution<double>(0, 1)(rng_);
        const size_t index = std::min(words_.size() - 1, size_t(std::pow(double(words_.size()), u)) - 1);
        return words_[index];
    }
    const QString& at(size_t i) const { return words_[i]; }
    // One of the common words of questions.
    const QString& common() { return words_[std::uniform_int_distribution<size_t>(20, 300)(rng_)]; }
    QString sentence(int count)
    {
        QStringList parts;
        for (int i = 0; i < count; ++i)
            parts << pick();
        return parts.join(QLatin1Char(' '));
    }

private:
    std::mt19937& rng_;
    std::vector<QString> words_;
};
