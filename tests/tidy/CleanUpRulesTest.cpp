// Which files the clean-up suggests, under which heading, at the edges of
// every threshold, with the present time fixed.
#include "tidy/CleanUpRules.h"
#include "support/QtPrinters.h"
#include "support/TestRecords.h"

#include <QGuiApplication>
#include <gtest/gtest.h>

#include <optional>

namespace {
using Kind = CleanUpCategory::Kind;

// Fixed present time: every age below is counted back from it, so each threshold is tested
// exactly.
const QDateTime kNow = QDateTime(QDate(2025, 6, 1), QTime(12, 0), Qt::UTC);
const QString kHome = QStringLiteral("/home/me");
// No trailing slash, the form downloadsFolderFor returns.
const QString kDownloads = QStringLiteral("/home/me/Downloads");
const QString kOwnID = QStringLiteral("com.corvath.ondrel.desktop");

std::optional<QDateTime> daysAgo(double days)
{
    // Fractional days become milliseconds before kNow: 8 days is 691,200,000 ms.
    return kNow.addMSecs(-qint64(days * 86'400'000.0));
}

CleanUpRules rules()
{
    // Every field is fixed, so kindOf depends on nothing but the record.
    CleanUpRules r;
    r.now = kNow;
    r.downloadsFolder = kDownloads;
    r.homeFolder = kHome;
    r.ownBundleID = kOwnID;
    return r;
}

// Each field is a number of days before kNow. An unset field leaves that date unset, which the
// fallback cases need.
struct Dates {
    std::optional<double> created = std::nullopt;
    std::optional<double> modified = std::nullopt;
    std::optional<double> added = std::nullopt;
    std::optional<double> opened = std::nullopt;
};

// Defaults are 1000 bytes, not a screenshot, and no bundle id.
FileRecord file(const QString& path, FileKind kind, const Dates& dates, int64_t size = 1000,
                bool screenshot = false, std::optional<QString> bundleID = std::nullopt)
{
    // Name and extension come from the path, as the scanner sets them.
    FileRecord r = recordAt(path, kind, size);
    r.isScreenshot = screenshot;
    r.bundleID = std::move(bundleID);
    // Maps an unset day count to an unset date, and passes any other through daysAgo.
    auto date = [](std::optional<double> days) -> std::optional<QDateTime> {
        return days ? daysAgo(*days) : std::nullopt;
    };
    r.created = date(dates.created);
    r.modified = date(dates.modified);
    r.added = date(dates.added);
    r.opened = date(dates.opened);
    return r;
}

struct Case {
    const char* name;
    FileRecord record;
    // nullopt means the file belongs to no category.
    std::optional<Kind> expected;
};

// Lets gtest show a failing case by its name.
void PrintTo(const Case& c, std::ostream* os)
{
    *os << c.name;
}

class CleanUpRulesCase : public ::testing::TestWithParam<Case> {};

TEST_P(CleanUpRulesCase, PutsTheFileInItsCategory)
{
    const Case& c = GetParam();
    // kindOf and categorize must agree: either one category holding exactly this record, or none.
    EXPECT_EQ(rules().kindOf(c.record), c.expected);
    const QList<CleanUpCategory> categories = rules().categorize({c.record});
    if (c.expected) {
        ASSERT_EQ(categories.size(), 1);
        EXPECT_EQ(categories.first().kind, *c.expected);
        // Compares whole records, so the category holds the record unchanged.
        EXPECT_EQ(categories.first().files, QList<FileRecord>{c.record});
    } else {
        EXPECT_TRUE(categories.isEmpty());
    }
}

const QString kDoc = QStringLiteral("/home/me/Documents/");
const QString kDl = QStringLiteral("/home/me/Downloads/");

// Every time threshold is strict: a case exactly at 7, 30, 90 or 180 days gets nothing, while one
// day more qualifies. The size bound is inclusive: 500,000,000 bytes qualifies and 499,999,999
// does not. Installers win over Downloads, as with the mpkg added 100 days ago there. A 6-day-old
// installer last opened a year ago stays, and a later added or opened date keeps a download.
// Folder tests match whole names, so Downloads2 and me2 are outside. Apps in Downloads need 180
// days, not 90. Apps outside home, or with the own id, are not suggested.
INSTANTIATE_TEST_SUITE_P(
    Rules, CleanUpRulesCase,
    ::testing::Values(
        // Installers: 7 days of installer age (added, else modified); nothing else ever.
        Case{"dmg added 8 days ago", file(kDoc + "Setup.dmg", FileKind::Archive, {.added = 8}),
             Kind::Installers},
        Case{"dmg added 6 days ago in Downloads, opened a year ago",
             file(kDl + "Setup.dmg", FileKind::Archive, {.added = 6, .opened = 365}), std::nullopt},
        Case{"pkg without added or modified", file(kDoc + "Tool.pkg", FileKind::Other, {.created = 400}),
             std::nullopt},
        Case{"mpkg in Downloads added 100 days ago",
             file(kDl + "Suite.mpkg", FileKind::Other, {.added = 100}), Kind::Installers},
        Case{"dmg falls back to modified", file(kDoc + "Old.dmg", FileKind::Archive, {.modified = 10}),
             Kind::Installers},
        Case{"dmg exactly 7 days old", file(kDoc + "Edge.dmg", FileKind::Archive, {.added = 7}),
             std::nullopt},
        // The installers and disk images of this computer, on the same terms.
        Case{"deb added 8 days ago", file(kDoc + "tool_1.0_amd64.deb", FileKind::Archive, {.added = 8}),
             Kind::Installers},
        Case{"rpm added 8 days ago", file(kDoc + "tool-1.0.x86_64.rpm", FileKind::Other, {.added = 8}),
             Kind::Installers},
        Case{"AppImage added 8 days ago", file(kDoc + "Tool-x86_64.AppImage", FileKind::App, {.added = 8}),
             Kind::Installers},
        Case{"flatpak added 8 days ago", file(kDoc + "tool.flatpak", FileKind::Other, {.added = 8}),
             Kind::Installers},
        Case{"flatpakref added 8 days ago", file(kDoc + "tool.flatpakref", FileKind::Other, {.added = 8}),
             Kind::Installers},
        Case{"snap added 8 days ago", file(kDoc + "tool_1.0_amd64.snap", FileKind::Other, {.added = 8}),
             Kind::Installers},
        Case{"run installer added 8 days ago", file(kDoc + "driver.run", FileKind::Other, {.added = 8}),
             Kind::Installers},
        Case{"iso added 8 days ago", file(kDoc + "debian-12.iso", FileKind::Archive, {.added = 8}),
             Kind::Installers},
        Case{"img falls back to modified", file(kDoc + "raspios.img", FileKind::Other, {.modified = 8}),
             Kind::Installers},
        Case{"deb added 6 days ago in Downloads, opened a year ago",
             file(kDl + "tool.deb", FileKind::Archive, {.added = 6, .opened = 365}), std::nullopt},
        Case{"AppImage without added or modified", file(kDoc + "Tool.AppImage", FileKind::App, {.created = 400}),
             std::nullopt},
        Case{"iso exactly 7 days old", file(kDoc + "Edge.iso", FileKind::Archive, {.added = 7}), std::nullopt},
        // Screenshots: 30 days of screenshot age (created, else modified).
        Case{"screenshot created 31 days ago",
             file(kDoc + "Shot.png", FileKind::Image, {.created = 31}, 10, true), Kind::Screenshots},
        Case{"screenshot exactly 30 days old",
             file(kDoc + "Shot.png", FileKind::Image, {.created = 30}, 10, true), std::nullopt},
        Case{"screenshot without created date falls back to modified",
             file(kDoc + "Shot.png", FileKind::Image, {.modified = 40}, 10, true), Kind::Screenshots},
        Case{"young screenshot in Downloads unused for 100 days",
             file(kDl + "Shot.png", FileKind::Image, {.created = 10, .added = 100}, 10, true),
             Kind::Downloads},
        Case{"young screenshot in Downloads used lately",
             file(kDl + "Shot.png", FileKind::Image, {.created = 10, .added = 100, .opened = 5}, 10, true),
             std::nullopt},
        // Large videos: at least 500,000,000 bytes, last use 180 days back.
        Case{"video of exactly 500 MB opened 200 days ago",
             file(kDoc + "Film.mov", FileKind::Video, {.opened = 200}, 500'000'000), Kind::Videos},
        Case{"video one byte short", file(kDoc + "Film.mov", FileKind::Video, {.opened = 200}, 499'999'999),
             std::nullopt},
        Case{"video one byte short in Downloads",
             file(kDl + "Film.mov", FileKind::Video, {.opened = 200}, 499'999'999), Kind::Downloads},
        Case{"large video exactly 180 days unused",
             file(kDoc + "Film.mov", FileKind::Video, {.opened = 180}, 600'000'000), std::nullopt},
        Case{"large video judged by modified when never opened nor added",
             file(kDoc + "Film.mov", FileKind::Video, {.modified = 181}, 600'000'000), Kind::Videos},
        // Downloads: inside the folder, last use 90 days back.
        Case{"download unused 91 days", file(kDl + "report.pdf", FileKind::Document, {.opened = 91}),
             Kind::Downloads},
        Case{"download exactly 90 days unused", file(kDl + "report.pdf", FileKind::Document, {.opened = 90}),
             std::nullopt},
        Case{"opened recently though added long ago",
             file(kDl + "report.pdf", FileKind::Document, {.added = 300, .opened = 10}), std::nullopt},
        Case{"sibling folder that starts like Downloads",
             file(QStringLiteral("/home/me/Downloads2/report.pdf"), FileKind::Document, {.opened = 300}),
             std::nullopt},
        Case{"file without any date", file(kDl + "report.pdf", FileKind::Document, {}), std::nullopt},
        // Apps: 180 days unused, never the system's or this application.
        Case{"app without id unused 200 days",
             file(QStringLiteral("/home/me/.local/share/applications/tool.desktop"), FileKind::App,
                  {.opened = 200}),
             Kind::Apps},
        Case{"app exactly 180 days unused",
             file(QStringLiteral("/home/me/Applications/tool.desktop"), FileKind::App, {.opened = 180}),
             std::nullopt},
        Case{"system app outside the home folder",
             file(QStringLiteral("/usr/share/applications/gimp.desktop"), FileKind::App, {.opened = 400}, 10,
                  false, QStringLiteral("gimp.desktop")),
             std::nullopt},
        Case{"this application",
             file(QStringLiteral("/home/me/.local/share/applications/com.corvath.ondrel.desktop"),
                  FileKind::App, {.opened = 400}, 10, false, kOwnID),
             std::nullopt},
        Case{"app in Downloads unused 100 days", file(kDl + "tool.desktop", FileKind::App, {.opened = 100}),
             std::nullopt},
        Case{"app in Downloads unused 200 days", file(kDl + "tool.desktop", FileKind::App, {.opened = 200}),
             Kind::Apps},
        Case{"app in a sibling of the home folder",
             file(QStringLiteral("/home/me2/tool.desktop"), FileKind::App, {.opened = 400}), std::nullopt}));

TEST(CleanUpRulesTest, OrdersCategoriesAndFilesLargestFirstKeepingTies)
{
    const FileRecord video = file(kDoc + "Film.mov", FileKind::Video, {.opened = 300}, 700'000'000);
    // Its path is under /home/me, so it counts as the user's app once it is 180 days unused.
    const FileRecord app =
        file(QStringLiteral("/home/me/Apps/a.desktop"), FileKind::App, {.opened = 300}, 5);
    const FileRecord small = file(kDl + "a.txt", FileKind::Document, {.opened = 100}, 10);
    const FileRecord tieA = file(kDl + "b.txt", FileKind::Document, {.opened = 100}, 20);
    const FileRecord tieB = file(kDl + "c.txt", FileKind::Document, {.opened = 100}, 20);
    const FileRecord big = file(kDl + "d.txt", FileKind::Document, {.opened = 100}, 99);

    // Videos, at 700,000,000 bytes, come before Apps, at 5 bytes.
    const QList<CleanUpCategory> onlyAppsAndVideos = rules().categorize({app, video});
    ASSERT_EQ(onlyAppsAndVideos.size(), 2);
    EXPECT_EQ(onlyAppsAndVideos[0].kind, Kind::Videos);
    EXPECT_EQ(onlyAppsAndVideos[1].kind, Kind::Apps);

    const QList<CleanUpCategory> downloads = rules().categorize({small, tieA, big, tieB});
    ASSERT_EQ(downloads.size(), 1);
    // Files run largest first, and the two 20-byte files keep their input order, tieA before tieB.
    EXPECT_EQ(downloads[0].files, (QList<FileRecord>{big, tieA, tieB, small}));
    // 10 + 20 + 20 + 99 = 149.
    EXPECT_EQ(downloads[0].bytes(), 149);
    // No records give no categories, not empty ones.
    EXPECT_TRUE(rules().categorize({}).isEmpty());
}

TEST(CleanUpRulesTest, NoDownloadsFolderTurnsOnlyThatRuleOff)
{
    CleanUpRules r = rules();
    r.downloadsFolder.clear();
    // Clearing the folder turns off the downloads rule, so a 300-day-old report there gets
    // nothing.
    EXPECT_EQ(r.kindOf(file(kDl + "report.pdf", FileKind::Document, {.opened = 300})), std::nullopt);
    // The installer rule ignores the folder, so the 30-day dmg still qualifies.
    EXPECT_EQ(r.kindOf(file(kDl + "Setup.dmg", FileKind::Archive, {.added = 30})), Kind::Installers);
    // Without a home folder no application counts as the user's own.
    r.homeFolder.clear();
    // With no home folder, even an app under /home/me is not the user's own, so it is not
    // suggested.
    EXPECT_EQ(r.kindOf(file(QStringLiteral("/home/me/Apps/a.desktop"), FileKind::App, {.opened = 300})),
              std::nullopt);
}

TEST(CleanUpRulesTest, DownloadsFolderIsCleanedAndNeverTheHomeFolder)
{
    // A trailing slash is dropped. The home folder itself, with or without a slash, the root and
    // an empty path all give an empty folder, the value that turns the Downloads rule off in the
    // test above.
    EXPECT_EQ(CleanUpRules::downloadsFolderFor(QStringLiteral("/home/me/Downloads/"), kHome), kDownloads);
    EXPECT_EQ(CleanUpRules::downloadsFolderFor(QStringLiteral("/home/me/Downloads"), kHome), kDownloads);
    EXPECT_EQ(CleanUpRules::downloadsFolderFor(QStringLiteral("/home/me/"), kHome), QString());
    EXPECT_EQ(CleanUpRules::downloadsFolderFor(QStringLiteral("/home/me"), kHome), QString());
    EXPECT_EQ(CleanUpRules::downloadsFolderFor(QStringLiteral("/"), kHome), QString());
    EXPECT_EQ(CleanUpRules::downloadsFolderFor(QString(), kHome), QString());

    // These come from the running system, so only their shape is checked: no trailing slash, a
    // home and an own id, and a present within 60 seconds of the current UTC time.
    const CleanUpRules current = CleanUpRules::current();
    EXPECT_FALSE(current.downloadsFolder.endsWith(QLatin1Char('/')));
    EXPECT_FALSE(current.homeFolder.isEmpty());
    EXPECT_FALSE(current.ownBundleID.isEmpty());
    EXPECT_LE(qAbs(current.now.secsTo(QDateTime::currentDateTimeUtc())), 60);
}

TEST(CleanUpRulesTest, TheAppsOwnIdIsKnownWhetherOrNotTheDesktopNamesIt)
{
    // The desktop file name is process-wide, so it is restored after the loop for the tests that
    // follow.
    const QString saved = QGuiApplication::desktopFileName();
    for (const QString& name : {QString(), QStringLiteral("com.corvath.ondrel")}) {
        QGuiApplication::setDesktopFileName(name);
        const CleanUpRules current = CleanUpRules::current();
        // The own id is the same with no desktop name and with a name that lacks the .desktop
        // suffix.
        EXPECT_EQ(current.ownBundleID, kOwnID) << qPrintable(name);
        CleanUpRules fixed = rules();
        fixed.ownBundleID = current.ownBundleID;
        FileRecord self =
            file(QStringLiteral("/home/me/.local/share/applications/com.corvath.ondrel.desktop"),
                 FileKind::App, {.opened = 400});
        self.bundleID = kOwnID;
        // An app carrying the own id is not suggested, though it was last opened 400 days ago.
        EXPECT_EQ(fixed.kindOf(self), std::nullopt) << qPrintable(name);
    }
    QGuiApplication::setDesktopFileName(saved);
}

TEST(CleanUpRulesTest, KindsHaveTheirStoredNames)
{
    const QStringList names = {QStringLiteral("installers"), QStringLiteral("downloads"),
                               QStringLiteral("screenshots"), QStringLiteral("videos"),
                               QStringLiteral("apps")};
    // Five kinds, in this order.
    ASSERT_EQ(CleanUpKinds::all().size(), names.size());
    for (int i = 0; i < names.size(); ++i) {
        EXPECT_EQ(CleanUpKinds::toString(CleanUpKinds::all()[i]), names[i]);
        EXPECT_EQ(CleanUpKinds::fromString(names[i]), CleanUpKinds::all()[i]);
    }
    // fromString matches exactly: a capitalised name is not a kind.
    EXPECT_EQ(CleanUpKinds::fromString(QStringLiteral("Apps")), std::nullopt);
    // As records keep extensions: lower case, without the dot.
    for (const QString& ext : CleanUpRules::installerExtensions())
        EXPECT_EQ(ext, ext.toLower().remove(QLatin1Char('.')));
}
} // namespace
