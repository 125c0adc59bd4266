/*
 * Checks FileRecord::isScreenshotName against a table of names and their expected answers.
 */
#include "index/FileRecord.h"
#include "support/TestText.h"

#include <gtest/gtest.h>

TEST(FileRecord, ScreenshotNames)
{
    struct Case {
        QString name;
        bool screenshot;
    };
    // Case is ignored, and é may be composed or decomposed. The prefix must open the name, the
    // apostrophe must be the typographic one, and a combining mark on the space or on the last
    // letter spoils the match. The NUL case passes an explicit length of 17 so that the NUL stays
    // inside the name.
    const QList<Case> cases{
        {q("Screenshot 2024-05-01 at 10.00.00.png"), true},
        {q("SCREEN SHOT 1.png"), true},
        {q("CleanShot 2024-01-02.png"), true},
        {q("Screen Recording 2024-03-04 at 09.15.mov"), true},
        {q("screenshot_20240101.png"), true},
        {q("Capture d\u2019\u00e9cran 2024.png"), true},
        {q("Capture d\u2019e\u0301cran 2024.png"), true}, // é stored decomposed
        {q("CAPTURE D\u2019\u00c9CRAN.png"), true},
        {q("Capture d\u2019\u00e9cran"), true},
        {q("Screenshot.png"), false},
        {q("screenshots folder.png"), false},
        {q("my screenshot .png"), false},
        {q("Capture d'\u00e9cran 2024.png"), false},            // straight apostrophe
        {q("Capture d\u2019\u00e9cran\u0301 2024.png"), false}, // the last letter is another letter
        {q("Screenshot \u0301x.png"), false},                   // the space carries a mark: not a plain space
        {q(""), false},
        {q("📸 Screenshot 1.png"), false},
        {QString::fromUtf8("Screenshot\0 1.png", 17), false},
        {QString::fromUtf8("Screenshot \xff.png"), true},
    };
    for (const Case& c : cases)
        EXPECT_EQ(FileRecord::isScreenshotName(c.name), c.screenshot) << c.name.toStdString();
}
