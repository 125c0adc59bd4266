// The home dashboard's words and figures, rule by rule.
#include "home/HomeTexts.h"
#include "index/DownloadSource.h"
#include "platform/AccountName.h"

#include <gtest/gtest.h>

#include <QLocale>
#include <QRegularExpression>

namespace {
// Turns a QString into a std::string so each EXPECT_EQ compares it with a UTF-8 literal and prints
// both sides readably on failure.
std::string s(const QString& text) { return text.toStdString(); }

struct GreetingCase {
    int hour;
    const char* name;
    const char* greeting;
};

TEST(HomeTextsTest, TheGreetingFollowsTheHourAndTheFirstWordOfTheName)
{
    // The cases pin the edges of each part of the day: 4 is still evening, 5 is already morning,
    // 12 starts the afternoon, 18 starts the evening and 0 is evening. Only the first word of the
    // name is used, whatever spaces surround it, and a blank name drops the comma and the name.
    const GreetingCase cases[] = {
        {4, "", "Good evening"},
        {5, "", "Good morning"},
        {11, "Ann Lee", "Good morning, Ann"},
        {12, "Ann Lee", "Good afternoon, Ann"},
        {17, "  Ann   Lee ", "Good afternoon, Ann"},
        {18, "Ann", "Good evening, Ann"},
        {23, "   ", "Good evening"},
        {0, "\u00c9lodie Durand", "Good evening, \u00c9lodie"},
    };
    for (const GreetingCase& c : cases)
        EXPECT_EQ(s(HomeTexts::greeting(c.hour, QString::fromUtf8(c.name))), c.greeting) << c.hour << " " << c.name;
}

TEST(HomeTextsTest, TheFullNameIsTheFirstFieldOfTheGecosEntry)
{
    // The name is everything before the first comma, so an empty first field gives an empty name.
    // The escaped bytes must come back as the accented letters of the expected text.
    const std::pair<QByteArray, const char*> cases[] = {
        {"Ann Lee,Room 4,555-1234,,", "Ann Lee"},
        {"Ann Lee", "Ann Lee"},
        {",Room 4", ""},
        {"", ""},
        {"Jos\xc3\xa9 Garc\xc3\xad" "a,,,", "Jos\u00e9 Garc\u00eda"},
    };
    for (const auto& [gecos, name] : cases)
        EXPECT_EQ(s(AccountName::fromGecos(gecos)), name) << gecos.toStdString();
    // The real account reads without failing, whatever it holds.
    (void)AccountName::fullName();
}

TEST(HomeTextsTest, TheSubtitleSaysHowMuchIsIndexedOrWhatIndexingDoes)
{
    // With nothing counted, only the flag picks the text. Once items are counted the flag changes
    // nothing, as the last case with true shows. Sizes step by 1000: 4000 reads 4 KB and 1,200,000
    // reads 1.2 MB.
    EXPECT_EQ(s(HomeTexts::subtitle(0, 0, true)), "Getting to know your computer\u2026");
    EXPECT_EQ(s(HomeTexts::subtitle(0, 0, false)), "Your files, beautifully organised.");
    EXPECT_EQ(s(HomeTexts::subtitle(1, 4000, false)), "1 item \u00b7 4 KB across your computer");
    EXPECT_EQ(s(HomeTexts::subtitle(12345, 1'200'000, true)), "12,345 items \u00b7 1.2 MB across your computer");
}

TEST(HomeTextsTest, ATileReadsItsKindsCountAndSize)
{
    struct Case {
        std::optional<KindStat> stat;
        const char* count;
        const char* size;
        bool filled;
    };
    // A count of zero reads the same as no stat at all. Sizes below 1000 stay in bytes, and
    // 3,000,000,000 checks that a size past the 32-bit range reads 3 GB.
    const Case cases[] = {
        {std::nullopt, "No files yet", "\u2014", false},
        {KindStat{FileKind::Image, 0, 0}, "No files yet", "\u2014", false},
        {KindStat{FileKind::Image, 1, 532}, "1 item", "532 bytes", true},
        {KindStat{FileKind::Image, 2, 4000}, "2 items", "4 KB", true},
        {KindStat{FileKind::Image, 20480, 3'000'000'000}, "20,480 items", "3 GB", true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(s(HomeTexts::tileCountLine(c.stat)), c.count);
        EXPECT_EQ(s(HomeTexts::tileSizeLine(c.stat)), c.size);
        EXPECT_EQ(HomeTexts::tileFilled(c.stat), c.filled);
    }
    // The grid lists six kinds in a fixed order without Other, which still has a label.
    QStringList labels;
    for (FileKind kind : HomeTexts::gridKinds())
        labels << HomeTexts::kindLabel(kind);
    EXPECT_EQ(labels, QStringList({"Images", "Videos", "Music", "Documents", "Archives", "Apps"}));
    EXPECT_EQ(s(HomeTexts::kindLabel(FileKind::Other)), "Other");
}

TEST(HomeTextsTest, StorageSegmentsAreTheKindsWithBytesLargestFirst)
{
    QMap<FileKind, KindStat> stats;
    stats.insert(FileKind::Image, {FileKind::Image, 3, 300});
    stats.insert(FileKind::Video, {FileKind::Video, 1, 600});
    stats.insert(FileKind::Audio, {FileKind::Audio, 2, 0});
    stats.insert(FileKind::Other, {FileKind::Other, 1, 100});
    stats.insert(FileKind::Document, {FileKind::Document, 5, 300});
    using Segment = HomeTexts::StorageSegment;
    // The total is 1200, so 600 bytes give 0.5 and 300 bytes give 0.25. Audio, with no bytes, gets
    // no segment. Other is kept and comes last as the smallest, and Image stays ahead of Document
    // at an equal 300.
    const QList<Segment> expected = {{FileKind::Video, 600, 0.5},
                                     {FileKind::Image, 300, 0.25},
                                     {FileKind::Document, 300, 0.25},
                                     {FileKind::Other, 100, 100.0 / 1200}};
    EXPECT_EQ(HomeTexts::storageSegments(stats, 1200), expected);
    // An empty library has no segments and reads the formatter's zero.
    EXPECT_TRUE(HomeTexts::storageSegments({}, 0).isEmpty());
    EXPECT_EQ(s(HomeTexts::storageSubtitle(0)), "0 bytes indexed");
    // Only bytes of kind other: one segment, and the total counted as at least one byte.
    QMap<FileKind, KindStat> other;
    other.insert(FileKind::Other, {FileKind::Other, 1, 50});
    // With a total of 0 the fraction is 50 over 1, which is 50.0, not clamped to one.
    EXPECT_EQ(HomeTexts::storageSegments(other, 0), QList<Segment>({{FileKind::Other, 50, 50.0}}));
}

TEST(HomeTextsTest, TheInsightCardsReadTheirModels)
{
    // A zero size to free reads as words, not as a formatted size.
    EXPECT_EQ(s(HomeTexts::cleanUpValue(0)), "All tidy");
    EXPECT_EQ(s(HomeTexts::cleanUpDetail(0)), "Nothing obvious to remove");
    EXPECT_EQ(s(HomeTexts::cleanUpValue(2'500'000)), "2.5 MB");
    EXPECT_EQ(s(HomeTexts::cleanUpDetail(2'500'000)), "you could free up safely");

    // The card says what the Duplicates screen offers: the similar photos
    // are named once no copies are left, not hidden behind "0 bytes".
    const QDateTime scanned = QDateTime::currentDateTimeUtc();
    // Without a last scan, the counts are ignored and the card asks for a scan. After a scan, the
    // value shows the bytes of copies, unless there are none and similar photos have bytes, in
    // which case it shows those. When both have bytes, the detail adds the similar photos' size.
    const struct {
        std::optional<QDateTime> lastScan;
        int64_t copies;
        int64_t similar;
        const char* value;
        const char* detail;
    } duplicates[] = {
        {std::nullopt, 5000, 3000, "Scan", "Find identical files and similar photos"},
        {scanned, 0, 0, "0 bytes", "taken up by copies"},
        {scanned, 5000, 0, "5 KB", "taken up by copies"},
        {scanned, 0, 153'000, "153 KB", "in similar photos"},
        {scanned, 2'800'000, 153'000, "2.8 MB", "taken up by copies, 153 KB more in similar photos"},
    };
    for (const auto& c : duplicates) {
        SCOPED_TRACE(testing::Message() << c.copies << " " << c.similar);
        EXPECT_EQ(s(HomeTexts::duplicatesValue(c.lastScan, c.copies, c.similar)), c.value);
        EXPECT_EQ(s(HomeTexts::duplicatesDetail(c.lastScan, c.copies, c.similar)), c.detail);
    }

    EXPECT_EQ(s(HomeTexts::meetingsValue(false)), "Record");
    EXPECT_EQ(s(HomeTexts::meetingsValue(true)), "Recording");
    // No meeting at all reads the general description, while a meeting with an empty title reads
    // as untitled.
    EXPECT_EQ(s(HomeTexts::meetingsDetail(std::nullopt)), "Transcribed on your computer, written up by Claude");
    EXPECT_EQ(s(HomeTexts::meetingsDetail(QString())), "Last: Untitled meeting");
    EXPECT_EQ(s(HomeTexts::meetingsDetail(QStringLiteral("Budget review"))), "Last: Budget review");
}

TEST(HomeTextsTest, RecentsAndSourcesSayWhatTheyHold)
{
    EXPECT_EQ(s(HomeTexts::recentsEmptyText(true)), "Your recent files will appear here in a moment.");
    EXPECT_EQ(s(HomeTexts::recentsEmptyText(false)), "No recent files yet.");
    EXPECT_EQ(s(HomeTexts::sourceCountLine(1)), "1 file");
    // Zero takes the plural, like counts above one.
    EXPECT_EQ(s(HomeTexts::sourceCountLine(0)), "0 files");
    EXPECT_EQ(s(HomeTexts::sourceCountLine(2048)), "2,048 files");
}

// The welcome promises only sources this computer can tell: a site known by
// the web address a browser records, never one known only by the program
// that saved the file, which nothing here records.
TEST(HomeTextsTest, TheWelcomeNamesOnlySourcesABrowsersAddressTells)
{
    const QString promise = HomeTexts::downloadSourcesPromise();
    EXPECT_EQ(s(promise), "Gmail, Slack, ChatGPT and other sites, when your browser records a download's address.");
    int named = 0;
    for (const KnownSource& source : KnownSource::all()) {
        // The title is escaped and bounded by word edges, so it counts only as a whole word and
        // none of its characters act as pattern syntax.
        const QRegularExpression title(QStringLiteral("\\b") + QRegularExpression::escape(source.title) +
                                       QStringLiteral("\\b"));
        if (!promise.contains(title))
            continue;
        ++named;
        EXPECT_FALSE(source.hosts.isEmpty()) << s(source.title) << " is known only by the program that saved it";
    }
    // Requiring three named sources keeps the loop above from passing by matching none.
    EXPECT_GE(named, 3);
    EXPECT_TRUE(promise.contains(QStringLiteral("browser")));
}

TEST(HomeTextsTest, ASearchRequestIsTheTrimmedTextOrNothing)
{
    // Spaces, tabs and newlines are trimmed at both ends. Text of only whitespace, and a null
    // string, give no request rather than an empty one.
    EXPECT_EQ(HomeTexts::searchRequest(QStringLiteral("  invoices from gmail \n")), QStringLiteral("invoices from gmail"));
    EXPECT_EQ(HomeTexts::searchRequest(QStringLiteral("   ")), std::nullopt);
    EXPECT_EQ(HomeTexts::searchRequest(QStringLiteral("\t\n")), std::nullopt);
    EXPECT_EQ(HomeTexts::searchRequest(QString()), std::nullopt);
}
} // namespace
