// The words of this platform: no screen and no instruction sent to Claude
// speaks of another one's computer, file manager or password store.
#include "ask/AskAgent.h"
#include "search/SearchPlanner.h"
#include "search/SearchReranker.h"

#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>
#include <gtest/gtest.h>

namespace {
TEST(PlatformWordsTest, NoScreenOrInstructionNamesAnotherPlatform)
{
    struct Text {
        QString where;
        QString text;
    };
    QList<Text> texts{
        {QStringLiteral("Ask's instructions"), AskAgent::systemPrompt(QDateTime(QDate(2026, 3, 5), QTime(9, 0)))},
        {QStringLiteral("the search plan's instructions"), SearchPlanner::systemPrompt()},
        {QStringLiteral("the ranking's instructions"), SearchReranker::systemPrompt()},
    };
    // Every screen's source, as the program carries it.
    int screens = 0;
    QDirIterator files(QStringLiteral(":/"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (files.hasNext()) {
        QFile file(files.next());
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << qPrintable(file.fileName());
        texts.append({file.fileName(), QString::fromUtf8(file.readAll())});
        ++screens;
    }
    EXPECT_GT(screens, 50) << "the screens' sources were not found in the resources";

    static const QRegularExpression foreign(QStringLiteral("\\b(Mac|Macs|Mac's|macOS|Finder|Keychain|keychain)\\b"));
    for (const Text& text : std::as_const(texts)) {
        const QStringList lines = text.text.split(QLatin1Char('\n'));
        for (qsizetype i = 0; i < lines.size(); ++i) {
            const QRegularExpressionMatch found = foreign.match(lines[i]);
            EXPECT_FALSE(found.hasMatch()) << qPrintable(text.where) << ":" << i + 1 << " says \""
                                           << qPrintable(found.captured(1)) << "\": " << qPrintable(lines[i].trimmed());
        }
    }
}
} // namespace
