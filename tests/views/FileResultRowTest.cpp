/*
 * Tests the text helpers behind a file search result row. `snippetRuns` cuts a snippet at the ⟦
 * and ⟧ markers into plain and emphasised runs. `snippetText` turns the same marked snippet into
 * escaped HTML with the matches bolded in a given colour. The row's subtitle joins the folder
 * (with the home folder shortened to ~), the size and the modification time, judged against a
 * fixed "now".
 */
#include "views/FileResultRow.h"
#include "ViewFixtures.h"
#include "platform/StandardLocations.h"
#include "support/QtPrinters.h"

#include <gtest/gtest.h>

// Lets gtest print a run in failure messages: a star marks an emphasised run, followed by the text
// in quotes.
inline void PrintTo(const SnippetRun& run, std::ostream* os)
{
    *os << (run.emphasized ? "*" : "") << '"' << run.text.toStdString() << '"';
}

namespace {
SnippetRun plain(const char* text) { return SnippetRun{QString::fromUtf8(text), false}; }
SnippetRun bold(const char* text) { return SnippetRun{QString::fromUtf8(text), true}; }

struct SnippetCase {
    const char* name;
    const char* snippet;
    QList<SnippetRun> runs;
};

class SnippetRunsTest : public ::testing::TestWithParam<SnippetCase> {};

TEST_P(SnippetRunsTest, CutsAtTheMarkers)
{
    EXPECT_EQ(FileResultRow::snippetRuns(QString::fromUtf8(GetParam().snippet)), GetParam().runs);
}

// Newlines become spaces, even inside a match. An unclosed marker bolds the rest, and empty marked
// parts give no runs. A stray close only splits the text, and a second open starts a new bold run.
// Markup is kept as literal text.
INSTANTIATE_TEST_SUITE_P(
    Cases, SnippetRunsTest,
    ::testing::Values(
        SnippetCase{"marked", "A ⟦B⟧ C", {plain("A "), bold("B"), plain(" C")}},
        SnippetCase{"newlines", "one\ntwo ⟦th\nree⟧", {plain("one two "), bold("th ree")}},
        SnippetCase{"openAtTheEnd", "see ⟦the rest", {plain("see "), bold("the rest")}},
        SnippetCase{"onlyMarkers", "⟦⟧⟦⟧", {}},
        SnippetCase{"empty", "", {}},
        SnippetCase{"strayClose", "⟧plain⟧ text", {plain("plain"), plain(" text")}},
        SnippetCase{"repeatedOpen", "⟦a⟦b⟧c", {bold("a"), bold("b"), plain("c")}},
        SnippetCase{"markup", "<b>x</b> ⟦&amp;⟧", {plain("<b>x</b> "), bold("&amp;")}},
        SnippetCase{"noMarkers", "just text", {plain("just text")}}),
    [](const ::testing::TestParamInfo<SnippetCase>& info) { return std::string(info.param.name); });

TEST(FileResultRowTest, SnippetTextIsEscapedAndBoldsMatchesInThePrimaryColour)
{
    const QColor primary(0x1F, 0x1B, 0x18);
    // The colour is written as lowercase #rrggbb, inside a bold tag, around the matched text only.
    EXPECT_EQ(FileResultRow::snippetText(QStringLiteral("A ⟦B⟧ C"), primary),
              QStringLiteral("A <b><font color=\"#1f1b18\">B</font></b> C"));
    // Escapes <, >, & and double quotes, and turns the newline into a space, both inside and
    // outside a match.
    EXPECT_EQ(FileResultRow::snippetText(QStringLiteral("<img src=x> & ⟦<script>⟧\n\"q\""), primary),
              QStringLiteral("&lt;img src=x&gt; &amp; <b><font color=\"#1f1b18\">&lt;script&gt;</font></b> &quot;q&quot;"));
    EXPECT_EQ(FileResultRow::snippetText(QStringLiteral("⟦⟧"), primary), QString());
}

TEST(FileResultRowTest, FoldersAbbreviateTheHomeFolder)
{
    const QString home = QStringLiteral("/home/ana");
    EXPECT_EQ(StandardLocations::folderOf(QStringLiteral("/home/ana/Documents/a.pdf")),
              QStringLiteral("/home/ana/Documents"));
    // A file at the root has "/" as its folder, and a bare name with no slash has no folder.
    EXPECT_EQ(StandardLocations::folderOf(QStringLiteral("/a.pdf")), QStringLiteral("/"));
    EXPECT_EQ(StandardLocations::folderOf(QStringLiteral("a.pdf")), QString());
    EXPECT_EQ(FileResultRow::abbreviatingWithTilde(QStringLiteral("/home/ana"), home), QStringLiteral("~"));
    EXPECT_EQ(FileResultRow::abbreviatingWithTilde(QStringLiteral("/home/ana/Documents"), home),
              QStringLiteral("~/Documents"));
    // A sibling whose name merely begins with the home folder's name is left whole, because the
    // prefix must end at a path boundary.
    EXPECT_EQ(FileResultRow::abbreviatingWithTilde(QStringLiteral("/home/anabel/x"), home), QStringLiteral("/home/anabel/x"));
    EXPECT_EQ(FileResultRow::abbreviatingWithTilde(QStringLiteral("/srv/x"), home), QStringLiteral("/srv/x"));
    // A home folder given with a trailing slash still abbreviates.
    EXPECT_EQ(FileResultRow::abbreviatingWithTilde(QStringLiteral("/home/ana/x"), QStringLiteral("/home/ana/")),
              QStringLiteral("~/x"));
}

struct SubtitleCase {
    const char* name;
    const char* path;
    int64_t size;
    std::optional<QDateTime> modified;
    const char* expected;
};

class SubtitleTest : public ::testing::TestWithParam<SubtitleCase> {};

TEST_P(SubtitleTest, NamesFolderSizeAndDate)
{
    const SubtitleCase& c = GetParam();
    FileRecord file = ViewFixtures::record(1, QString::fromUtf8(c.path), FileKind::Document, c.size);
    file.modified = c.modified;
    // A fixed "now" keeps the Today and Yesterday labels stable.
    const QDateTime now(QDate(2025, 3, 14), QTime(15, 0), Qt::LocalTime);
    EXPECT_EQ(FileResultRow::subtitle(file, QStringLiteral("/home/ana"), now), QString::fromUtf8(c.expected));
}

// Sizes use decimal units (4000 is "4 KB" and 1,200,000 is "1.2 MB"), and zero reads "0 bytes". A
// time on the same day reads "Today", one on the day before reads "Yesterday", and an older one
// shows month, day and year. No time gives a dash. The right-to-left name does not appear, because
// the subtitle shows the folder rather than the name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SubtitleTest,
    ::testing::Values(
        SubtitleCase{"inHome", "/home/ana/notes.txt", 4000, QDateTime(QDate(2025, 3, 14), QTime(9, 5), Qt::LocalTime),
                     "~  ·  4 KB  ·  Today, 9:05 AM"},
        SubtitleCase{"inDocuments", "/home/ana/Documents/plan.pdf", 1'200'000,
                     QDateTime(QDate(2025, 3, 13), QTime(18, 30), Qt::LocalTime), "~/Documents  ·  1.2 MB  ·  Yesterday, 6:30 PM"},
        SubtitleCase{"outsideHome", "/srv/share/a.zip", 0, QDateTime(QDate(2024, 3, 5), QTime(1, 0), Qt::LocalTime),
                     "/srv/share  ·  0 bytes  ·  Mar 5, 2024"},
        SubtitleCase{"noDate", "/home/ana/Music/song.mp3", 3'400'000, std::nullopt, "~/Music  ·  3.4 MB  ·  —"},
        SubtitleCase{"rightToLeftName", "/home/ana/\u202Egnp.exe", 10, std::nullopt, "~  ·  10 bytes  ·  —"}),
    [](const ::testing::TestParamInfo<SubtitleCase>& info) { return std::string(info.param.name); });
} // namespace
