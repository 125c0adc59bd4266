// The Markdown file of a meeting: its suggested name and the atomic write.
#include "meetings/notes/MeetingExport.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <gtest/gtest.h>

#include <unistd.h>

namespace {
// A meeting title and the file name suggestedFileName should give for it.
struct NameCase {
    QString title;
    QString name;
};

class SuggestedNameTest : public ::testing::TestWithParam<NameCase> {};

TEST_P(SuggestedNameTest, IsOneSafeFileName)
{
    EXPECT_EQ(MeetingExport::suggestedFileName(GetParam().title), GetParam().name);
}

// An empty title gets the fallback name, '/' becomes '-', and line breaks and tabs become spaces.
// A title of only spaces or dots is kept as it is with ".md" added, so ".." gives "...md".
// Non-ASCII text passes through.
INSTANTIATE_TEST_SUITE_P(
    Cases, SuggestedNameTest,
    ::testing::Values(NameCase{"", "Untitled meeting.md"}, NameCase{"Q3 planning", "Q3 planning.md"},
                      NameCase{"  ", "  .md"}, NameCase{"/", "-.md"}, NameCase{"a/b/../c", "a-b-..-c.md"},
                      NameCase{"line\none\ttab", "line one tab.md"}, NameCase{"..", "...md"},
                      NameCase{"\u05e4\u05d2\u05d9\u05e9\u05d4 \u202eabc", "\u05e4\u05d2\u05d9\u05e9\u05d4 \u202eabc.md"}));

TEST(SuggestedNameLengthTest, ALongTitleIsCutToAFileNameWithoutSplittingACharacter)
{
    const QString ascii(500, QLatin1Char('a'));
    // 252 one-byte characters plus ".md" make 255 bytes, the usual file name limit.
    EXPECT_EQ(MeetingExport::suggestedFileName(ascii), QString(252, QLatin1Char('a')) + ".md");
    // Three-byte characters and an emoji with a modifier: cut between whole characters.
    QString wide;
    // Each repetition holds one 3-byte UTF-8 character and two 4-byte code points, so a cut by
    // bytes alone would land inside a character.
    for (int i = 0; i < 100; ++i)
        wide += QStringLiteral("\u4f1a\U0001F44D\U0001F3FD");
    const QString name = MeetingExport::suggestedFileName(wide);
    // The whole name, extension included, stays within 255 UTF-8 bytes.
    EXPECT_LE(name.toUtf8().size(), 255);
    EXPECT_TRUE(name.endsWith(".md"));
    // The name round-trips through UTF-8 unchanged, so no half surrogate pair is left at the cut.
    EXPECT_EQ(QString::fromUtf8(name.toUtf8()), name);
    // The stem is an exact prefix of the title: the name is cut, never rewritten.
    EXPECT_TRUE(wide.startsWith(name.chopped(3)));
    // The stem must not end on the base emoji with its modifier cut off.
    EXPECT_FALSE(name.chopped(3).endsWith(QStringLiteral("\U0001F44D")));
}

TEST(MeetingExportSaveTest, WritesUTF8AndReplacesAnOldFile)
{
    TempDir dir;
    const QString path = dir.file("Notes \u4f1a.md");
    const QString markdown = "# Caf\u00e9 \u05e9\u05dc\u05d5\u05dd\n\n_Monday_\n\n";
    // The first save writes a longer text, so an in-place overwrite would leave old bytes at the
    // end and fail the comparison.
    MeetingExport::save("old text that is longer than the new", path);
    MeetingExport::save(markdown, path);
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_EQ(file.readAll(), markdown.toUtf8());
    // Hidden files are listed too, so a temporary file left behind by the write would fail this.
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList({"Notes \u4f1a.md"}));
}

TEST(MeetingExportSaveTest, AnUnwritableFolderLeavesNoFileAndSaysSo)
{
    // Root ignores the folder's permissions, so the failure cannot be produced.
    if (geteuid() == 0)
        GTEST_SKIP() << "root writes into read-only folders";
    TempDir dir;
    const QString folder = dir.mkdir("locked");
    // With owner read and execute only, the folder can be listed but nothing can be created in it.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner);
    try {
        MeetingExport::save("# Notes\n", folder + "/Notes.md");
        ADD_FAILURE() << "the write should fail";
    } catch (const MeetingExport::ExportError& error) {
        // The description names the file in curly quotes and then gives the reason.
        EXPECT_TRUE(error.errorDescription().startsWith("Couldn't save \u201cNotes.md\u201d: "))
            << error.errorDescription().toStdString();
    }
    // Nothing at all is left in the folder, not even a partial or temporary file.
    EXPECT_TRUE(QDir(folder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot).isEmpty());
    // Write permission is restored so the temporary directory can be removed. A path whose parent
    // folders do not exist must throw as well.
    QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    EXPECT_THROW(MeetingExport::save("x", dir.file("missing/folder/Notes.md")), MeetingExport::ExportError);
}
} // namespace
