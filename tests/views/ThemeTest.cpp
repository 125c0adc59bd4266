#include "support/ChildTest.h"
#include "support/QtPrinters.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"
#include "views/Appearance.h"
#include "views/Theme.h"

#include <QDirIterator>
#include <QFile>
#include <QLocale>
#include <QProcess>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <poll.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

namespace {
QString shortTime(const QDateTime& date) { return QLocale().toString(date.toLocalTime().time(), QLocale::ShortFormat); }

TEST(ThemeTest, RelativeDateOfLists)
{
    // A Wednesday afternoon.
    const QDateTime now(QDate(2025, 3, 12), QTime(15, 0), Qt::LocalTime);
    EXPECT_EQ(Theme::relativeDate(std::nullopt, now), QStringLiteral("\u2014"));

    const QDateTime tenMinutes = now.addSecs(-600);
    EXPECT_EQ(Theme::relativeDate(tenMinutes, now), QStringLiteral("Today, ") + shortTime(tenMinutes));
    EXPECT_EQ(shortTime(tenMinutes).remove(QChar(0x202F)).remove(QLatin1Char(' ')), QStringLiteral("2:50PM"));

    const QDateTime hours36 = now.addSecs(-36 * 3600);
    EXPECT_EQ(Theme::relativeDate(hours36, now), QStringLiteral("Yesterday, ") + shortTime(hours36));

    // Under seven days of time, but a week ago by the calendar.
    const QDateTime sixDays = now.addSecs(-(6 * 86400 + 20 * 3600));
    EXPECT_EQ(Theme::relativeDate(sixDays, now), QStringLiteral("Mar 5, 2025"));
    const QDateTime sixCalendarDays = now.addDays(-6);
    EXPECT_EQ(Theme::relativeDate(sixCalendarDays, now), QStringLiteral("Thursday ") + shortTime(sixCalendarDays));

    EXPECT_EQ(Theme::relativeDate(now.addDays(-7), now), QStringLiteral("Mar 5, 2025"));
    EXPECT_EQ(Theme::relativeDate(now.addYears(-1), now), QStringLiteral("Mar 12, 2024"));
}

TEST(ThemeTest, WeekdayNamesStandForTwoToSixCalendarDaysBack)
{
    // New York, whose clocks went forward on Sunday 9 March 2025. Now is
    // Tuesday 11 March, 9:00 in the morning.
    ScopedEnvironment zone("TZ", "America/New_York");
    const QDateTime now(QDate(2025, 3, 11), QTime(9, 0), Qt::LocalTime);
    ASSERT_EQ(now.offsetFromUtc(), -4 * 3600);
    struct Case {
        QDate date;
        QTime time;
        const char* text; // "%t" stands for the short time
    };
    const Case cases[] = {
        {{2025, 3, 11}, {0, 1}, "Today, %t"},
        {{2025, 3, 10}, {23, 59}, "Yesterday, %t"},
        {{2025, 3, 10}, {0, 0}, "Yesterday, %t"},
        {{2025, 3, 9}, {23, 0}, "Sunday %t"},
        {{2025, 3, 9}, {1, 30}, "Sunday %t"}, // before the clocks moved
        {{2025, 3, 5}, {23, 30}, "Wednesday %t"},
        {{2025, 3, 5}, {0, 0}, "Wednesday %t"},
        // A week ago, less than seven days of time: the date, not today's weekday.
        {{2025, 3, 4}, {10, 0}, "Mar 4, 2025"},
        {{2025, 3, 4}, {8, 0}, "Mar 4, 2025"},
        {{2025, 3, 3}, {23, 59}, "Mar 3, 2025"},
        // Days to come have no weekday that could be read as a past one.
        {{2025, 3, 12}, {8, 0}, "Mar 12, 2025"},
        {{2025, 3, 14}, {9, 0}, "Mar 14, 2025"},
    };
    for (const Case& c : cases) {
        const QDateTime date(c.date, c.time, Qt::LocalTime);
        const QString expected = QString::fromUtf8(c.text).replace(QStringLiteral("%t"), shortTime(date));
        EXPECT_EQ(Theme::relativeDate(date, now), expected) << qPrintable(date.toString(Qt::ISODate));
        // The same instants given in UTC read the same.
        EXPECT_EQ(Theme::relativeDate(date.toUTC(), now.toUTC()), expected) << qPrintable(date.toString(Qt::ISODate));
    }
}

TEST(ThemeTest, DurationText)
{
    const std::vector<std::pair<double, const char*>> cases = {
        {59.4, "0:59"}, {59.5, "1:00"}, {3599.6, "1:00:00"}, {0, "0:00"},      {3725, "1:02:05"},
        {5, "0:05"},    {247, "4:07"},  {3599, "59:59"},     {43389, "12:03:09"},
    };
    for (const auto& [seconds, text] : cases)
        EXPECT_EQ(Theme::durationText(seconds), QString::fromUtf8(text)) << seconds;
    EXPECT_EQ(Theme::durationText(std::numeric_limits<double>::quiet_NaN()), QStringLiteral("\u2014"));
    EXPECT_EQ(Theme::durationText(1e300), QStringLiteral("\u2014"));
}

// The WCAG contrast ratio of `text` drawn over the opaque `background`.
double contrast(const QColor& text, const QColor& background)
{
    const auto channel = [](double c) { return c <= 0.03928 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); };
    const auto luminance = [&](double r, double g, double b) {
        return 0.2126 * channel(r) + 0.7152 * channel(g) + 0.0722 * channel(b);
    };
    const double a = text.alphaF();
    const auto mix = [a](double front, double back) { return front * a + back * (1 - a); };
    const double lit = luminance(mix(text.redF(), background.redF()), mix(text.greenF(), background.greenF()),
                                 mix(text.blueF(), background.blueF()));
    const double ground = luminance(background.redF(), background.greenF(), background.blueF());
    return (std::max(lit, ground) + 0.05) / (std::min(lit, ground) + 0.05);
}

TEST(ThemeTest, SecondaryTextIsReadableOnEveryBackgroundInBothAppearances)
{
    const std::pair<const char*, ThemeColor> inks[] = {{"secondaryInk", Theme::secondaryInk()},
                                                       {"tertiaryInk", Theme::tertiaryInk()}};
    const std::pair<const char*, ThemeColor> grounds[] = {
        {"background", Theme::background()}, {"surface", Theme::surface()}, {"surfaceRaised", Theme::surfaceRaised()}};
    for (const bool dark : {false, true})
        for (const auto& [inkName, ink] : inks)
            for (const auto& [groundName, ground] : grounds)
                EXPECT_GE(contrast(ink.resolved(dark), ground.resolved(dark)), 4.5)
                    << inkName << " on " << groundName << (dark ? " (dark)" : " (light)");
    // The ratio itself, against the two ends of the scale.
    EXPECT_NEAR(contrast(Qt::black, Qt::white), 21, 1e-9);
    EXPECT_NEAR(contrast(QColor(0x76, 0x76, 0x76), Qt::white), 4.54, 0.01);
}

// Every coloured ink a screen draws text with, on the tint wash behind it
// where there is one (none: opacity 0), over each ground a screen may sit on.
TEST(ThemeTest, ColouredTextIsReadableWhereTheScreensDrawIt)
{
    struct Use {
        std::string what;
        ThemeColor ink;
        ThemeColor wash;
        double washOpacity;
    };
    std::vector<Use> uses = {
        {"Claude badges (Understood by Claude, Ranked by Claude)", Theme::accentInk(), Theme::accent(), 0.12},
        {"links, Retry, Claude's reasons and progress", Theme::accentInk(), Theme::accent(), 0},
        {"citation and live-answer marks", Theme::accentInk(), Theme::accent(), 0.12},
        {"the Meetings warning banner", Theme::warningInk(), Theme::amber(), 0.1},
        {"warnings of Search, Ask and the meeting list", Theme::warningInk(), Theme::amber(), 0},
        {"failures and destructive menu items", Theme::failureInk(), Theme::recording(), 0},
        {"links that leave the app", Theme::linkInk(), Theme::blue(), 0},
        {"the transcript speaker You", Theme::speakerMeInk(), Theme::speakerMe(), 0},
        {"the transcript speaker Them", Theme::speakerThemInk(), Theme::speakerThem(), 0},
    };
    // Glass buttons, chips and badges draw their title in the text ink of
    // their tint, on a wash of it: any named, kind or source colour.
    const std::pair<const char*, ThemeColor> tints[] = {
        {"accent", Theme::accent()}, {"recording", Theme::recording()}, {"green", Theme::green()},
        {"brand", Theme::dynamicColor(Theme::brand(), Theme::brand())}, {"coral", Theme::coral()},
        {"violet", Theme::violet()}, {"pink", Theme::pink()}, {"blue", Theme::blue()}, {"amber", Theme::amber()},
        {"teal", Theme::teal()}, {"gray", Theme::gray()}, {"clay", Theme::clay()}, {"slate", Theme::slate()},
        {"cyan", Theme::cyan()}, {"sky", Theme::sky()}, {"ink", Theme::ink()}};
    for (const auto& [name, tint] : tints)
        uses.push_back({std::string("a title tinted ") + name, Theme::textInk(tint), tint, Theme::tintWash});
    for (const char* source : {"gmail", "drive", "chatgpt", "claude", "canva", "x", "slack", "whatsapp", "github",
                               "dropbox", "notion", "figma", "outlook", "telegram", "discord", "airdrop", "icloud",
                               "messages", "web:example.com"})
        uses.push_back({std::string("the source badge of ") + source,
                        Theme::textInk(Theme::sourceColor(QString::fromUtf8(source))),
                        Theme::sourceColor(QString::fromUtf8(source)), 0.12});

    const std::pair<const char*, ThemeColor> grounds[] = {
        {"background", Theme::background()}, {"surface", Theme::surface()}, {"surfaceRaised", Theme::surfaceRaised()}};
    for (const bool dark : {false, true})
        for (const Use& use : uses)
            for (const auto& [groundName, ground] : grounds) {
                const QColor bare = ground.resolved(dark);
                const QColor wash = use.wash.resolved(dark);
                const double a = use.washOpacity;
                const QColor washed = QColor::fromRgbF(float(wash.redF() * a + bare.redF() * (1 - a)),
                                                       float(wash.greenF() * a + bare.greenF() * (1 - a)),
                                                       float(wash.blueF() * a + bare.blueF() * (1 - a)));
                EXPECT_GE(contrast(use.ink.resolved(dark), washed), 4.5)
                    << use.what << " on " << groundName << (dark ? " (dark)" : " (light)");
            }

    // A tint that reads already is drawn as it is; the others keep their hue.
    EXPECT_EQ(Theme::accentInk().dark, Theme::accent().dark);
    EXPECT_EQ(Theme::textInk(Theme::ink()), Theme::ink());
    EXPECT_NEAR(Theme::warningInk().light.hslHueF(), Theme::amber().light.hslHueF(), 0.02);
    // What QML asks of a tint is the same ink.
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    EXPECT_EQ(theme.inkOf(Theme::amber().light, false), Theme::warningInk().light);
    EXPECT_EQ(theme.inkOf(Theme::amber().dark, true), Theme::warningInk().dark);
}

// The label of every filled button, on its fill and on the darker fill of
// the button held down: the prominent glass buttons and the confirmation's
// "Move to Trash" take their tint's button fill; the sheets, empty states,
// Ask's send and Home's return fill with the accent (the application's
// palette highlight is the accent) as it is.
TEST(ThemeTest, LabelsOnFilledButtonsReadInBothAppearances)
{
    std::vector<std::pair<std::string, ThemeColor>> fills = {
        {"Move to Trash (Duplicates, Clean Up and the confirmation)", Theme::buttonFill(Theme::recording())},
        {"Record Meeting, Stop Recording, Stop and Delete Meeting", Theme::buttonFill(Theme::recording())},
        {"Enhance notes", Theme::buttonFill(Theme::accent())},
        {"sheet and empty-state buttons, Ask's send, Home's return", Theme::accent()},
    };
    const std::pair<const char*, ThemeColor> tints[] = {
        {"accent", Theme::accent()}, {"recording", Theme::recording()}, {"green", Theme::green()},
        {"coral", Theme::coral()},   {"violet", Theme::violet()},       {"pink", Theme::pink()},
        {"blue", Theme::blue()},     {"amber", Theme::amber()},         {"teal", Theme::teal()},
        {"gray", Theme::gray()},     {"clay", Theme::clay()},           {"slate", Theme::slate()},
        {"cyan", Theme::cyan()},     {"sky", Theme::sky()},             {"ink", Theme::ink()}};
    for (const auto& [name, tint] : tints)
        fills.push_back({std::string("a prominent button tinted ") + name, Theme::buttonFill(tint)});
    for (const bool dark : {false, true})
        for (const auto& [what, fill] : fills) {
            const QColor ground = fill.resolved(dark);
            const QColor label = Theme::labelOn(ground);
            EXPECT_GE(contrast(label, ground), 4.5) << what << (dark ? " (dark)" : " (light)");
            EXPECT_GE(contrast(label, ground.darker(Theme::pressedDarker)), 4.5)
                << what << ", held down" << (dark ? " (dark)" : " (light)");
        }

    // The light red read at 4.37:1 under the ink and 3.9:1 under white: it
    // deepens, keeping its hue, under a white label. A fill that reads
    // already is the tint itself.
    const QColor red = Theme::buttonFill(Theme::recording()).light;
    EXPECT_EQ(Theme::labelOn(red), QColor(Qt::white));
    EXPECT_NEAR(red.hslHueF(), Theme::recording().light.hslHueF(), 0.02);
    EXPECT_LT(red.lightnessF(), Theme::recording().light.lightnessF());
    EXPECT_EQ(Theme::buttonFill(Theme::recording()).dark, Theme::recording().dark);
    EXPECT_EQ(Theme::buttonFill(Theme::accent()), Theme::accent());
    // What QML asks of a tint is the same fill.
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    EXPECT_EQ(theme.fillOf(Theme::recording().light, false), red);
    EXPECT_EQ(theme.fillOf(Theme::recording().dark, true), Theme::recording().dark);
}

// The colour bindings of text in the screens' QML that name a Theme colour
// other than an ink (the tints are for fills and symbols). Text drawn on a
// fill takes Views.textOn; a tint drawn as text goes through Theme.inkOf.
QStringList nonInksInTextColours(const QString& qml)
{
    static const QSet<QString> textTypes = {"Text", "Label", "TightLabel", "TextField", "TextArea", "TextEdit", "TextInput"};
    static const QSet<QString> inks = {"ink", "secondaryInk", "tertiaryInk", "accentInk", "warningInk",
                                       "failureInk", "linkInk", "speakerMeInk", "speakerThemInk", "dark"};
    static const QRegularExpression token(QStringLiteral(R"(([A-Za-z_][A-Za-z0-9_.]*)\s*\{|\{|\})"));
    static const QRegularExpression binding(
        QStringLiteral(R"(^(color|palette\.(?:text|windowText|buttonText|highlightedText|brightText|link))\s*:\s*(.*)$)"));
    static const QRegularExpression readableCall(QStringLiteral(R"((Views\.textOn|Theme\.inkOf)\([^()]*(\([^()]*\))?[^()]*\))"));
    static const QRegularExpression themeColour(QStringLiteral(R"(Theme\.([A-Za-z]+)\b(?!\s*\())"));
    QStringList found;
    QStringList stack;
    int number = 0;
    for (const QString& raw : qml.split(QLatin1Char('\n'))) {
        ++number;
        const QString line = raw.trimmed();
        if (line.startsWith(QStringLiteral("//")))
            continue;
        const QRegularExpressionMatch bound = binding.match(line);
        if (bound.hasMatch()) {
            QString type;
            for (auto it = stack.crbegin(); it != stack.crend() && type.isEmpty(); ++it)
                if (!it->isEmpty() && it->at(0).isUpper())
                    type = *it;
            const bool palette = bound.captured(1).startsWith(QStringLiteral("palette."));
            if (palette || textTypes.contains(type)) {
                const QString value = QString(bound.captured(2)).remove(readableCall);
                for (auto it = themeColour.globalMatch(value); it.hasNext();) {
                    const QString name = it.next().captured(1);
                    if (!inks.contains(name))
                        found.append(QStringLiteral("%1: %2 Theme.%3").arg(number).arg(type, name));
                }
            }
        }
        for (auto it = token.globalMatch(line); it.hasNext();) {
            const QRegularExpressionMatch m = it.next();
            if (m.captured(0) == QStringLiteral("}")) {
                if (!stack.isEmpty())
                    stack.removeLast();
            } else {
                stack.append(m.captured(1));
            }
        }
    }
    return found;
}

TEST(ThemeTest, TheTextColourCheckFindsTintsDrawnAsText)
{
    EXPECT_EQ(nonInksInTextColours(QStringLiteral("Item {\n Text {\n  color: Theme.amber\n }\n}")),
              QStringList{QStringLiteral("3: Text Theme.amber")});
    EXPECT_EQ(nonInksInTextColours(QStringLiteral("Label {\n color: x ? Qt.darker(Theme.accent, 1.2) : Theme.accentInk\n}")),
              QStringList{QStringLiteral("2: Label Theme.accent")});
    EXPECT_EQ(nonInksInTextColours(QStringLiteral("Button {\n palette.buttonText: Theme.recording\n}")),
              QStringList{QStringLiteral("2: Button Theme.recording")});
    // Fills, symbols and readable forms of a tint pass.
    EXPECT_TRUE(nonInksInTextColours(QStringLiteral("Rectangle {\n color: Theme.amber\n Text {\n  color: Theme.warningInk\n }\n}"))
                    .isEmpty());
    EXPECT_TRUE(nonInksInTextColours(QStringLiteral("Text {\n color: Theme.inkOf(chip.tint, Theme.dark)\n}")).isEmpty());
    EXPECT_TRUE(nonInksInTextColours(QStringLiteral("Text {\n color: Views.textOn(Theme.systemAccent)\n}")).isEmpty());
    EXPECT_TRUE(nonInksInTextColours(QStringLiteral("Text {\n onClicked: {\n  go()\n }\n SymbolImage {\n  tint: Theme.amber\n }\n}"))
                    .isEmpty());
}

TEST(ThemeTest, EveryTextInTheScreensIsDrawnInAnInk)
{
    const QString root = qEnvironmentVariable("ONDREL_SOURCE_DIR", QStringLiteral(ONDREL_SOURCE_DIR));
    ASSERT_TRUE(QFile::exists(root + QStringLiteral("/src"))) << root.toStdString();
    int files = 0;
    QDirIterator it(root + QStringLiteral("/src"), {QStringLiteral("*.qml")}, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly)) << path.toStdString();
        ++files;
        for (const QString& use : nonInksInTextColours(QString::fromUtf8(file.readAll())))
            ADD_FAILURE() << path.toStdString() << ":" << use.toStdString()
                          << ": text in a tint; draw it in a Theme ink (or Theme.inkOf the tint)";
    }
    EXPECT_GT(files, 50);
}

TEST(ThemeTest, KindAndSourceColours)
{
    EXPECT_EQ(Theme::sourceColor(QStringLiteral("slack")).light, QColor(0x61, 0x1F, 0x69));
    EXPECT_EQ(Theme::sourceColor(QStringLiteral("slack")).dark, QColor(0xC2, 0x7B, 0xCB));
    EXPECT_EQ(Theme::sourceColor(QStringLiteral("Slack")), Theme::gray());
    EXPECT_EQ(Theme::sourceColor(QStringLiteral("web:example.com")), Theme::gray());
    EXPECT_EQ(Theme::kindColor(FileKind::Other), Theme::sourceColor(QStringLiteral("nobody")));
    EXPECT_EQ(Theme::sourceColor(QStringLiteral("claude")), Theme::speakerMe());
    EXPECT_EQ(Theme::sourceColor(QStringLiteral("airdrop")), Theme::sourceColor(QStringLiteral("icloud")));
    EXPECT_EQ(Theme::kindColor(FileKind::Image), Theme::coral());
    EXPECT_EQ(Theme::kindColor(FileKind::App), Theme::teal());
}

TEST(ThemeTest, BorderFollowsTheAppearance)
{
    const QColor dark = Theme::border().resolved(true);
    EXPECT_EQ(dark.rgb() & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_NEAR(dark.alphaF(), 0.08, 0.003);
    const QColor light = Theme::border().resolved(false);
    EXPECT_EQ(light.rgb() & 0xFFFFFF, 0x000000u);
    EXPECT_NEAR(light.alphaF(), 0.07, 0.003);
}

TEST(ThemeTest, QmlColoursFollowThePortalColourScheme)
{
    qunsetenv("ONDREL_APPEARANCE");
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    QSignalSpy changed(&theme, &Theme::darkChanged);
    appearance.applyColorScheme(1);
    EXPECT_TRUE(theme.dark());
    EXPECT_EQ(theme.property("background").value<QColor>(), QColor(0x1A, 0x18, 0x16));
    appearance.applyColorScheme(1);
    appearance.applyColorScheme(2);
    EXPECT_FALSE(theme.dark());
    EXPECT_EQ(theme.property("background").value<QColor>(), QColor(0xFA, 0xF7, 0xF3));
    EXPECT_EQ(changed.count(), 2);
    EXPECT_EQ(appearance.source(), Appearance::Source::Portal);
}

// Run by the test below in a process of its own: the session bus this one
// makes never answers, and a process keeps the bus it first reached.
TEST(AppearanceOnASilentBus, AsksTheDesktopWithoutWaitingForTheBus)
{
    if (qEnvironmentVariableIsEmpty("ONDREL_TEST_SILENT_BUS"))
        GTEST_SKIP() << "run by ThemeTest.TheDesktopIsAskedWithoutHoldingUpTheCaller";
    qunsetenv("ONDREL_APPEARANCE");
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QByteArray path = QFile::encodeName(dir.filePath(QStringLiteral("bus")));
    // A bus that takes the connection and never says a word.
    const int listener = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    ASSERT_GE(listener, 0);
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    ASSERT_LT(size_t(path.size()), sizeof(address.sun_path));
    std::copy(path.begin(), path.end(), address.sun_path);
    ASSERT_EQ(bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof(address)), 0);
    ASSERT_EQ(listen(listener, 4), 0);
    qputenv("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + path);
    int connection = -1;
    {
        Appearance appearance(nullptr, true);
        // Made before the bus has answered: it reads the palette meanwhile.
        EXPECT_EQ(appearance.source(), Appearance::Source::Palette);
        pollfd waiting{listener, POLLIN, 0};
        ASSERT_TRUE(waitUntil([&] { return poll(&waiting, 1, 0) == 1; }));
        connection = accept(listener, nullptr, nullptr);
        ASSERT_GE(connection, 0);
        // The bus's client has spoken and still waits for the answer: it has
        // not given up on the bus, as it would have had the caller waited for it.
        QByteArray heard;
        bool gaveUp = false;
        ASSERT_TRUE(waitUntil([&] {
            pollfd readable{connection, POLLIN, 0};
            while (poll(&readable, 1, 0) == 1) {
                char buffer[256];
                const ssize_t got = read(connection, buffer, sizeof(buffer));
                if (got <= 0) {
                    gaveUp = true;
                    return true;
                }
                heard.append(buffer, got);
            }
            return heard.contains("AUTH");
        }));
        EXPECT_FALSE(gaveUp);
        // The bus goes away: the waiting thread ends, and the appearance with it.
        close(connection);
    }
    close(listener);
    qunsetenv("DBUS_SESSION_BUS_ADDRESS");
}

TEST(ThemeTest, TheDesktopIsAskedWithoutHoldingUpTheCaller)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ONDREL_TEST_SILENT_BUS"), QStringLiteral("1"));
    EXPECT_TRUE(passesInChild(QStringLiteral("AppearanceOnASilentBus.*"), environment));
}

TEST(ThemeTest, EnvironmentOverrideWins)
{
    qputenv("ONDREL_APPEARANCE", "dark");
    Appearance appearance(nullptr, false);
    qunsetenv("ONDREL_APPEARANCE");
    EXPECT_TRUE(appearance.dark());
    appearance.applyColorScheme(2);
    EXPECT_TRUE(appearance.dark());
    EXPECT_EQ(appearance.source(), Appearance::Source::Override);
}

TEST(ThemeTest, QmlHelpersFormat)
{
    Appearance appearance(nullptr, false);
    Theme theme(appearance);
    EXPECT_EQ(theme.fileSize(1'200'000), QStringLiteral("1.2 MB"));
    EXPECT_EQ(theme.compactCount(1234), QStringLiteral("1.2K"));
    EXPECT_EQ(theme.kindColor(QStringLiteral("image"), true), QColor(0xFF, 0x8A, 0x66));
    EXPECT_EQ(theme.relativeDateText(QVariant()), QStringLiteral("\u2014"));
    EXPECT_TRUE(theme.symbol(QStringLiteral("house.fill"), Qt::red).startsWith(QStringLiteral("image://symbol/house.fill/")));
}
} // namespace
