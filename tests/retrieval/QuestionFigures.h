#pragma once

#include "retrieval/TranscriptHeuristics.h"
#include "support/QtPrinters.h"

#include <QFile>
#include <QList>
#include <QString>
#include <gtest/gtest.h>

#include <string>

// A transcript line and whether a live answer is wanted for it.
struct MarkedLine {
    QString line;
    bool question;
};

// How often a live answer is asked for when none is wanted (precision) and
// how many questions get none (recall) over a set of lines; the lines judged
// wrong are listed, or only counted where `listWrong` is false, so that a set
// kept aside stays unseen by whoever changes the rules next.
struct Figures {
    int lines = 0;
    int questions = 0;
    double precision = 0;
    double recall = 0;
    std::string wrong;
};

template <typename Lines> Figures figuresOver(const Lines& lines, bool listWrong = true)
{
    int found = 0;
    int right = 0;
    int wrongCount = 0;
    Figures figures;
    for (const auto& l : lines) {
        const bool asked = TranscriptHeuristics::question(QString(l.line)).has_value();
        ++figures.lines;
        figures.questions += l.question ? 1 : 0;
        found += asked ? 1 : 0;
        right += asked && l.question ? 1 : 0;
        if (asked != l.question) {
            ++wrongCount;
            if (listWrong)
                figures.wrong +=
                    std::string(asked ? "\nfalse alarm: " : "\nmissed: ") + QString(l.line).toStdString();
        }
    }
    if (!listWrong)
        figures.wrong = std::to_string(wrongCount) + " lines judged wrong";
    figures.precision = found == 0 ? 0 : double(right) / found;
    figures.recall = figures.questions == 0 ? 0 : double(right) / figures.questions;
    return figures;
}

// The lines of a set kept as a file: "? " before a question, ". " before a
// line that asks nothing; other lines are comments.
inline QList<MarkedLine> linesOf(const QString& path)
{
    QList<MarkedLine> lines;
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return lines;
    for (const QByteArray& raw : file.readAll().split('\n')) {
        const QString text = QString::fromUtf8(raw);
        if (text.startsWith(QStringLiteral("? ")) || text.startsWith(QStringLiteral(". ")))
            lines.append({text.mid(2), text.startsWith(QLatin1Char('?'))});
    }
    return lines;
}

// A line and the question to be found in it ("" for none).
struct ExpectedQuestion {
    const char* line;
    const char* question;
};

// Checks the question found in each line of a table of cases.
template <typename Cases> void expectQuestions(const Cases& cases)
{
    for (const auto& c : cases) {
        const std::optional<QString> found = TranscriptHeuristics::question(QString::fromUtf8(c.line));
        const QString expected = QString::fromUtf8(c.question);
        if (expected.isEmpty())
            EXPECT_FALSE(found) << c.line << " gave " << found.value_or(QString()).toStdString();
        else
            EXPECT_EQ(found.value_or(QString()), expected) << c.line;
    }
}
