// The Quick Look panel over real files: what each kind of file shows,
// paging with the arrow keys, and closing with Space, Escape or the window.
#include "app/AppModel.h"
#include "index/IsolatedExtractor.h"
#include "library/LibraryBrowserModel.h"
#include "library/LibraryScreens.h"
#include "shell/QuickLookModel.h"
#include "support/ChildTest.h"
#include "support/PrivatePulseServer.h"
#include "support/ShellFixture.h"
#include "support/Waiting.h"

#include <QCoreApplication>
#include <QImage>
#include <QPainter>
#include <QPdfWriter>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>
#include <QTest>

#include <atomic>
#include <memory>
#include <thread>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {
class QuickLookTest : public ShellTest {
protected:
    QuickLookTest()
    {
        QByteArray text = "Lease ends on 31 May.\n";
        textFile = dir.write(QStringLiteral("files/notes.txt"), text);
        picture = dir.file(QStringLiteral("files/garden.png"));
        QImage image(320, 200, QImage::Format_RGB32);
        image.fill(QColor(0x4C, 0xAF, 0x50));
        image.save(picture);
        pdf = dir.file(QStringLiteral("files/report.pdf"));
        {
            QPdfWriter writer(pdf);
            QPainter painter(&writer);
            painter.drawText(200, 200, QStringLiteral("Page one"));
            writer.newPage();
            painter.drawText(200, 200, QStringLiteral("Page two"));
        }
        binary = dir.write(QStringLiteral("files/<img src=x>.bin"), QByteArray("\x00\x01\x02\x03", 4));
        missing = dir.file(QStringLiteral("files/gone.txt"));
    }

    QList<FileRecord> list() const
    {
        return {record(textFile, FileKind::Document), record(picture, FileKind::Image),
                record(pdf, FileKind::Document), record(binary, FileKind::Other),
                record(missing, FileKind::Document)};
    }
    bool showing(const QString& kind)
    {
        return waitFor([&] { return ondrel->quickLook().previewKind() == kind; });
    }
    void press(Qt::Key key)
    {
        QTest::keyClick(ondrel->quickLookWindow(), key);
        settle(20);
    }

    void playsAMovieAndASound(bool soundDevice);

    QString textFile, picture, pdf, binary, missing;
};

TEST_F(QuickLookTest, PreviewsEachKindAndPagesWithTheArrowKeys)
{
    ondrel->showMainWindow();
    const QList<FileRecord> files = list();
    app().fileActions().preview(files[0], files);
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLookWindow() && ondrel->quickLookWindow()->isVisible(); }));
    QQuickWindow* panel = ondrel->quickLookWindow();
    panel->requestActivate();
    EXPECT_TRUE(waitForActive(panel));
    QuickLookModel& look = ondrel->quickLook();

    ASSERT_TRUE(showing(QStringLiteral("text")));
    EXPECT_EQ(look.text(), QStringLiteral("Lease ends on 31 May.\n"));
    EXPECT_EQ(look.index(), 0);
    EXPECT_EQ(look.count(), 5);
    EXPECT_FALSE(look.canGoBack());
    EXPECT_EQ(textOf(panel, QStringLiteral("quickLookName")), QStringLiteral("notes.txt"));

    press(Qt::Key_Right);
    ASSERT_TRUE(showing(QStringLiteral("image")));
    EXPECT_EQ(app().previewURL(), QUrl::fromLocalFile(picture));
    auto* image = find<QQuickItem>(panel, QStringLiteral("quickLookPicture"));
    ASSERT_NE(image, nullptr);
    ASSERT_TRUE(waitFor([&] { return image->property("status").toInt() == 1; })); // Image.Ready

    press(Qt::Key_Right);
    ASSERT_TRUE(showing(QStringLiteral("pdf")));
    EXPECT_EQ(look.pageCount(), 2);
    EXPECT_NE(find<QQuickItem>(panel, QStringLiteral("quickLookPages")), nullptr);

    press(Qt::Key_Right);
    ASSERT_TRUE(showing(QStringLiteral("other")));
    EXPECT_EQ(textOf(panel, QStringLiteral("quickLookName")), QStringLiteral("<img src=x>.bin"));
    press(Qt::Key_Right);
    ASSERT_TRUE(showing(QStringLiteral("missing")));
    EXPECT_FALSE(look.canGoForward());
    press(Qt::Key_Right);
    EXPECT_EQ(look.index(), 4);
    press(Qt::Key_Left);
    ASSERT_TRUE(showing(QStringLiteral("other")));

    // Escape closes; a new preview opens it again; Space closes too.
    press(Qt::Key_Escape);
    EXPECT_EQ(app().previewURL(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }));
    app().fileActions().preview(files[1], {});
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    EXPECT_EQ(look.count(), 1);
    panel->requestActivate();
    EXPECT_TRUE(waitForActive(panel));
    press(Qt::Key_Space);
    EXPECT_EQ(app().previewURL(), std::nullopt);

    // Closing the window ends the preview as well.
    app().fileActions().preview(files[0], {});
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    panel->close();
    settle();
    EXPECT_EQ(app().previewURL(), std::nullopt);
    EXPECT_NO_SHELL_WARNINGS();
}

// Without a sound device a movie plays its picture and time; a sound, which
// would show a clock stuck at 0:00, does not play, and the panel says why.
// Qt keeps the sound devices it found for the life of the process: this
// test runs in a process of its own, whose sound server is nowhere, so that
// the other tests still find theirs.
TEST_F(QuickLookTest, PlaysAMovieAndASoundWithoutASoundDevice)
{
    const char* marker = "ONDREL_TEST_WITHOUT_SOUND_DEVICE";
    if (qEnvironmentVariableIsSet(marker)) {
        playsAMovieAndASound(false);
        return;
    }
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QString::fromLatin1(marker), QStringLiteral("1"));
    environment.insert(QStringLiteral("PULSE_SERVER"), QStringLiteral("unix:") + dir.file(QStringLiteral("no-pulse")));
    EXPECT_TRUE(passesInChild(QStringLiteral("QuickLookTest.PlaysAMovieAndASoundWithoutASoundDevice"), environment));
}

TEST_F(QuickLookTest, PlaysAMovieAndASoundThroughASoundDevice)
{
    const PrivatePulseServer& pulse = PrivatePulseServer::ready();
    ASSERT_TRUE(pulse.error().isEmpty())
        << "no PulseAudio server (scripts/setup installs it): " << pulse.error().toStdString();
    playsAMovieAndASound(true);
}

void QuickLookTest::playsAMovieAndASound(bool soundDevice)
{
    // Made here by the ffmpeg program: one second of moving picture with a
    // tone, and a tone alone.
    const QString movie = dir.file(QStringLiteral("files/clip.mp4"));
    const QString sound = dir.file(QStringLiteral("files/tone.mp3"));
    const auto make = [](const QStringList& arguments) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{QStringLiteral("-nostdin"), QStringLiteral("-loglevel"),
                                                           QStringLiteral("error"), QStringLiteral("-y")} +
                                                   arguments);
        return ffmpeg.waitForFinished(60000) && ffmpeg.exitStatus() == QProcess::NormalExit && ffmpeg.exitCode() == 0;
    };
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg is not installed (scripts/setup installs it)";
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "testsrc=size=160x120:rate=15:duration=2", "-f", "lavfi", "-i",
                      "sine=frequency=440:duration=2", "-c:v", "libx264", "-pix_fmt", "yuv420p", "-c:a", "aac",
                      "-shortest", movie}));
    ASSERT_TRUE(make({"-f", "lavfi", "-i", "sine=frequency=440:duration=2", "-c:a", "libmp3lame", sound}));

    ondrel->showMainWindow();
    const QList<FileRecord> files{record(movie, FileKind::Video), record(sound, FileKind::Audio)};
    app().fileActions().preview(files[0], files);
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLookWindow() && ondrel->quickLookWindow()->isVisible(); }));
    QQuickWindow* panel = ondrel->quickLookWindow();
    constexpr int playing = 1, stopped = 0, endOfMedia = 6;
    for (const QString& name : {QStringLiteral("clip.mp4"), QStringLiteral("tone.mp3")}) {
        SCOPED_TRACE(name.toStdString());
        const bool isMovie = name.endsWith(QStringLiteral(".mp4"));
        ASSERT_TRUE(showing(QStringLiteral("media")));
        ASSERT_TRUE(waitFor([&] { return textOf(panel, QStringLiteral("quickLookName")) == name; }));
        QObject* player = nullptr;
        ASSERT_TRUE(waitFor([&] { return (player = findObject(panel, QStringLiteral("quickLookPlayer"))) != nullptr; }));
        QObject* button = findObject(panel, QStringLiteral("quickLookPlayPause"));
        ASSERT_NE(button, nullptr);
        if (isMovie || soundDevice) {
            // Playing, and the time moves: the picture and the sound are read.
            ASSERT_TRUE(waitFor([&] {
                return player->property("playbackState").toInt() == playing && player->property("position").toLongLong() > 0;
            })) << "state " << player->property("playbackState").toInt() << ", error "
                << qPrintable(player->property("errorString").toString());
            EXPECT_EQ(button->property("symbol").toString(), QStringLiteral("pause.fill"));
            EXPECT_GT(player->property("duration").toLongLong(), 1000);
            EXPECT_EQ(player->property("hasVideo").toBool(), isMovie);
            EXPECT_TRUE(player->property("hasAudio").toBool());
            EXPECT_EQ(textOf(panel, QStringLiteral("quickLookMediaNotice")), QString());
            // At the end of the clip the button offers to play it again.
            ASSERT_TRUE(waitFor([&] { return player->property("mediaStatus").toInt() == endOfMedia; }));
            EXPECT_EQ(button->property("symbol").toString(), QStringLiteral("play.fill"));
        } else {
            // The player is stopped right after the notice shows, not with it.
            ASSERT_TRUE(waitFor([&] {
                return textOf(panel, QStringLiteral("quickLookMediaNotice")) ==
                           QStringLiteral("This computer has no sound output.") &&
                       player->property("playbackState").toInt() == stopped;
            })) << "state " << player->property("playbackState").toInt() << ", error "
                << qPrintable(player->property("errorString").toString());
            EXPECT_EQ(button->property("symbol").toString(), QStringLiteral("play.fill"));
            EXPECT_FALSE(button->property("enabled").toBool());
        }
        panel->requestActivate();
        ASSERT_TRUE(waitForActive(panel));
        press(Qt::Key_Right);
    }
    press(Qt::Key_Escape);
    EXPECT_EQ(app().previewURL(), std::nullopt);
}

// A WebM clip written by a recorder keeps its length in its segment's
// header, where Qt 6.4's player does not look: the headers tell it. One a
// browser recorded as it went has none there: its last packets tell it.
TEST_F(QuickLookTest, AClipWhoseLengthThePlayerDoesNotKnowShowsTheLengthItsHeadersTell)
{
    // The player opens the sound output even for a clip without sound.
    const PrivatePulseServer& pulse = PrivatePulseServer::ready();
    ASSERT_TRUE(pulse.error().isEmpty())
        << "no PulseAudio server (scripts/setup installs it): " << pulse.error().toStdString();
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg is not installed (scripts/setup installs it)";
    const QString clip = dir.file(QStringLiteral("files/clip.webm"));
    const QString recorded = dir.file(QStringLiteral("files/recorded.webm"));
    for (const QString& path : {clip, recorded}) {
        QProcess ffmpeg;
        ffmpeg.start(QStringLiteral("ffmpeg"),
                     QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i",
                                 "testsrc=size=160x120:rate=15:duration=4", "-c:v", "libvpx", "-b:v",
                                 "200k"} +
                         (path == recorded ? QStringList{"-live", "1", "-f", "webm"} : QStringList{}) +
                         QStringList{path});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().constData();
        EXPECT_NEAR(QuickLookModel::read(path).duration, 4, 0.1) << path.toStdString();
    }
    EXPECT_EQ(QuickLookModel::read(textFile).duration, 0);

    ondrel->showMainWindow();
    const FileRecord file = record(clip, FileKind::Video);
    app().fileActions().preview(file, {file});
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLookWindow() && ondrel->quickLookWindow()->isVisible(); }));
    QQuickWindow* panel = ondrel->quickLookWindow();
    ASSERT_TRUE(showing(QStringLiteral("media")));
    QObject* player = nullptr;
    ASSERT_TRUE(waitFor([&] { return (player = findObject(panel, QStringLiteral("quickLookPlayer"))) != nullptr; }));
    ASSERT_TRUE(waitFor([&] { return player->property("position").toLongLong() > 0; }))
        << qPrintable(player->property("errorString").toString());
    EXPECT_TRUE(textOf(panel, QStringLiteral("quickLookTime")).endsWith(QStringLiteral(" / 0:04")))
        << textOf(panel, QStringLiteral("quickLookTime")).toStdString() << ", the player's length "
        << player->property("duration").toLongLong();
    press(Qt::Key_Escape);
    EXPECT_NO_SHELL_WARNINGS();
}

// The toolbar's buttons are Tab stops that show their ring; Return or Space
// presses the one with the keys. A button that goes dim hands the keys back
// to the panel, and so does opening the panel again, so that the arrows
// page and Space closes.
TEST_F(QuickLookTest, TabReachesTheToolbarsButtonsAndTheKeysPressThem)
{
    QList<FileRecord> files;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        files.append(record(dir.write(QStringLiteral("tabbed/") + QLatin1String(name), "words"), FileKind::Document));
    ondrel->showMainWindow();
    app().fileActions().preview(files[0], files);
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLookWindow() && ondrel->quickLookWindow()->isVisible(); }));
    QQuickWindow* panel = ondrel->quickLookWindow();
    panel->requestActivate();
    ASSERT_TRUE(waitForActive(panel));
    QuickLookModel& look = ondrel->quickLook();
    auto* back = find<QQuickItem>(panel, QStringLiteral("quickLookBack"));
    auto* forward = find<QQuickItem>(panel, QStringLiteral("quickLookForward"));
    auto* close = find<QQuickItem>(panel, QStringLiteral("quickLookClose"));
    ASSERT_TRUE(back && forward && close);

    // Back is dim on the first file: Tab goes on to Next.
    press(Qt::Key_Tab);
    ASSERT_EQ(panel->activeFocusItem(), forward);
    EXPECT_TRUE(showsFocus(forward));
    press(Qt::Key_Return);
    EXPECT_EQ(look.index(), 1);
    press(Qt::Key_Space);
    EXPECT_EQ(look.index(), 2) << "Space pressed no button";
    EXPECT_TRUE(app().previewURL().has_value());
    // Next went dim on the last file: the arrows page again, from the panel.
    EXPECT_FALSE(forward->hasActiveFocus());
    press(Qt::Key_Left);
    EXPECT_EQ(look.index(), 1);
    // Lit again, Next does not take the keys back behind the panel's back.
    EXPECT_FALSE(forward->hasActiveFocus());

    press(Qt::Key_Tab);
    ASSERT_EQ(panel->activeFocusItem(), back);
    EXPECT_TRUE(showsFocus(back));
    press(Qt::Key_Enter);
    EXPECT_EQ(look.index(), 0);
    press(Qt::Key_Right);
    EXPECT_EQ(look.index(), 1);

    // Tab round to Close, which shows its ring and closes on Return.
    for (int tab = 0; tab < 4 && panel->activeFocusItem() != close; ++tab)
        press(Qt::Key_Tab);
    ASSERT_EQ(panel->activeFocusItem(), close);
    EXPECT_TRUE(showsFocus(close));
    press(Qt::Key_Return);
    EXPECT_EQ(app().previewURL(), std::nullopt);
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }));

    // Open again, the panel has the keys: Space closes, not a button.
    app().fileActions().preview(files[1], files);
    ASSERT_TRUE(waitFor([&] { return panel->isVisible(); }));
    panel->requestActivate();
    ASSERT_TRUE(waitForActive(panel));
    EXPECT_FALSE(close->hasActiveFocus());
    press(Qt::Key_Right);
    EXPECT_EQ(look.index(), 2);
    press(Qt::Key_Space);
    EXPECT_EQ(app().previewURL(), std::nullopt);
    EXPECT_NO_SHELL_WARNINGS();
}

// A WebM that holds sound alone is a sound in the panel as in the library:
// its kind and its description say so, while a movie stays a movie.
TEST_F(QuickLookTest, AWebMHoldingSoundAloneIsCalledASound)
{
    ASSERT_FALSE(QStandardPaths::findExecutable(QStringLiteral("ffmpeg")).isEmpty())
        << "ffmpeg is not installed (scripts/setup installs it)";
    struct Case {
        const char* name;
        QStringList input;
        QStringList codec;
        const char* kind;
        const char* described;
    };
    const Case cases[] = {
        {"voice.webm", {"sine=frequency=440:duration=3"}, {"-c:a", "libopus"}, "audio", "WebM audio"},
        {"screen.webm", {"testsrc=size=160x120:rate=15:duration=3"}, {"-c:v", "libvpx"}, "video", "WebM video"},
    };
    for (const Case& c : cases) {
        const QString path = dir.file(QStringLiteral("files/") + QLatin1String(c.name));
        QProcess ffmpeg;
        // Written as it went, as a browser's recorder does: no length in its header.
        ffmpeg.start(QStringLiteral("ffmpeg"), QStringList{"-nostdin", "-loglevel", "error", "-y", "-f", "lavfi", "-i"} +
                                                   c.input + c.codec + QStringList{"-live", "1", "-f", "webm", path});
        ASSERT_TRUE(ffmpeg.waitForFinished(60000) && ffmpeg.exitCode() == 0)
            << ffmpeg.readAllStandardError().constData();
        const QuickLookModel::Content content = QuickLookModel::read(path);
        EXPECT_EQ(content.previewKind, QStringLiteral("media")) << c.name;
        EXPECT_EQ(content.fileKind, QLatin1String(c.kind)) << c.name;
        EXPECT_TRUE(content.detail.startsWith(QLatin1String(c.described))) << c.name << ": " << content.detail.toStdString();
        EXPECT_NEAR(content.duration, 3, 0.1) << c.name;
    }
}

// Files deleted while the panel is open leave its list as the library
// notices; the shown one gives way to the next file left, and the panel
// closes once none is.
TEST_F(QuickLookTest, FilesThatLeaveTheDiskLeaveItsList)
{
    QList<FileRecord> files;
    for (const char* name : {"a.txt", "b.txt", "c.txt", "d.txt"})
        files.append(record(dir.write(QStringLiteral("leaving/") + QLatin1String(name), "words"), FileKind::Document));
    ondrel->showMainWindow();
    app().fileActions().preview(files[1], files);
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLookWindow() && ondrel->quickLookWindow()->isVisible(); }));
    QQuickWindow* panel = ondrel->quickLookWindow();
    QuickLookModel& look = ondrel->quickLook();
    EXPECT_EQ(textOf(panel, QStringLiteral("quickLookPlace")), QStringLiteral("2 of 4"));
    const auto remove = [&](int i) {
        ASSERT_TRUE(QFile::remove(files[i].path));
        app().indexing().increaseRevision();
    };
    const auto url = [&](int i) { return QUrl::fromLocalFile(files[i].path); };

    remove(3);
    ASSERT_TRUE(waitFor([&] { return look.count() == 3; }));
    EXPECT_EQ(look.url(), url(1));
    EXPECT_EQ(textOf(panel, QStringLiteral("quickLookPlace")), QStringLiteral("2 of 3"));
    // A change that takes nothing away leaves the list as it is.
    app().indexing().increaseRevision();
    settle(100);
    EXPECT_EQ(look.count(), 3);

    remove(1);
    ASSERT_TRUE(waitFor([&] { return look.count() == 2; }));
    EXPECT_EQ(look.url(), url(2));
    EXPECT_EQ(app().previewURL(), std::optional<QUrl>(url(2)));
    EXPECT_EQ(textOf(panel, QStringLiteral("quickLookPlace")), QStringLiteral("2 of 2"));
    remove(2);
    ASSERT_TRUE(waitFor([&] { return look.count() == 1; }));
    EXPECT_EQ(look.url(), url(0));
    remove(0);
    ASSERT_TRUE(waitFor([&] { return !app().previewURL().has_value(); }));
    ASSERT_TRUE(waitFor([&] { return !panel->isVisible(); }));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(QuickLookTest, PagingMovesTheSelectionOfTheListItCameFrom)
{
    QList<FileRecord> records;
    for (const char* name : {"a.txt", "b.txt", "c.txt"})
        records.append(record(dir.write(QStringLiteral("paged/") + QLatin1String(name), "words"), FileKind::Document));
    seed(records);
    ondrel->showMainWindow();
    std::unique_ptr<LibraryBrowserModel> browser(app().libraryScreens().browser(QStringLiteral("kind:document")));
    ASSERT_TRUE(waitFor([&] { return browser->rowCount() == 3; }));
    const auto selected = [&] { return browser->selectedFiles().size() == 1 ? browser->selectedFiles().first().path : QString(); };

    browser->click(0, 0);
    ASSERT_TRUE(browser->previewSelected());
    ASSERT_TRUE(waitFor([&] { return ondrel->quickLookWindow() && ondrel->quickLookWindow()->isVisible(); }));
    ondrel->quickLookWindow()->requestActivate();
    EXPECT_TRUE(waitForActive(ondrel->quickLookWindow()));
    press(Qt::Key_Right);
    EXPECT_EQ(selected(), browser->files().at(1).path);
    press(Qt::Key_Right);
    EXPECT_EQ(selected(), browser->files().at(2).path);
    press(Qt::Key_Left);
    EXPECT_EQ(selected(), browser->files().at(1).path);
    EXPECT_EQ(browser->currentRow(), 1);

    // A list whose selection the preview did not start from keeps it.
    browser->click(0, 0);
    press(Qt::Key_Right);
    EXPECT_EQ(selected(), browser->files().at(0).path);
    press(Qt::Key_Escape);
    EXPECT_EQ(selected(), browser->files().at(0).path);
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(QuickLookTest, APdfThatHangsOrCrashesItsParserShowsItsIconAndCostsTheAppNothing)
{
    IsolatedExtractor::Options options;
    options.helperPath = QStringLiteral(ONDREL_FAULTY_EXTRACT_HELPER);
    options.previewTimeout = std::chrono::milliseconds(500);
    IsolatedExtractor faulty(options);
    QuickLookImageProvider pages(faulty);
    for (const QString& name : {QStringLiteral("hang.pdf"), QStringLiteral("crash.pdf")}) {
        const QString path = dir.file(QStringLiteral("files/") + name);
        ASSERT_TRUE(QFile::copy(pdf, path));
        EXPECT_EQ(QuickLookModel::read(path, faulty).previewKind, QStringLiteral("other"))
            << qPrintable(name);
        QSize size;
        const QImage page =
            pages.requestImage(QStringLiteral("pdf/0/") + QString::fromLatin1(QUrl::toPercentEncoding(path)),
                               &size, QSize(300, 0));
        EXPECT_TRUE(page.isNull()) << qPrintable(name);
        EXPECT_EQ(size, QSize(0, 0));
    }

    // The same helper program serves a sound PDF as the real one does.
    IsolatedExtractor::Options patient = options;
    patient.previewTimeout = IsolatedExtractor::Options().previewTimeout;
    IsolatedExtractor sound(patient);
    const QuickLookModel::Content content = QuickLookModel::read(pdf, sound);
    EXPECT_EQ(content.previewKind, QStringLiteral("pdf"));
    EXPECT_EQ(content.pageCount, 2);
    QSize size;
    const QImage page = QuickLookImageProvider(sound).requestImage(
        QStringLiteral("pdf/1/") + QString::fromLatin1(QUrl::toPercentEncoding(pdf)), &size, QSize(300, 0));
    EXPECT_EQ(std::max(page.width(), page.height()), 300);
    EXPECT_EQ(size, page.size());
}

TEST_F(QuickLookTest, ReadsOnlyTheBeginningOfALongTextWholeCharactersOnly)
{
    // Three-byte characters, so the cut falls inside one.
    QByteArray text;
    while (text.size() < QuickLookModel::textLimit + 3000)
        text += "\xE2\x82\xAC";
    const QString path = dir.write(QStringLiteral("files/euros.txt"), text);
    const QuickLookModel::Content content = QuickLookModel::read(path);
    EXPECT_EQ(content.previewKind, QStringLiteral("text"));
    EXPECT_TRUE(content.textCut);
    EXPECT_FALSE(content.text.isEmpty());
    EXPECT_FALSE(content.text.contains(QChar::ReplacementCharacter));
    EXPECT_LE(content.text.toUtf8().size(), QuickLookModel::textLimit);

    EXPECT_EQ(QuickLookModel::read(missing).previewKind, QStringLiteral("missing"));
    EXPECT_EQ(QuickLookModel::read(dir.path()).previewKind, QStringLiteral("other"));
    // A file that only claims to be a PDF gets its icon.
    EXPECT_EQ(
        QuickLookModel::read(dir.write(QStringLiteral("files/fake.pdf"), "%PDF-1.4 nothing")).previewKind,
        QStringLiteral("other"));
}
TEST_F(QuickLookTest, ReadsNothingThroughALinkAndNeverOpensAFifo)
{
    const QString secret = dir.write(QStringLiteral("elsewhere/secret.txt"), "not for this preview");
    const QString link = dir.file(QStringLiteral("files/link.txt"));
    ASSERT_TRUE(QFile::link(secret, link));
    const QString fifo = dir.file(QStringLiteral("files/fifo.txt"));
    const QByteArray fifoName = QFile::encodeName(fifo);
    ASSERT_EQ(::mkfifo(fifoName.constData(), 0644), 0);
    const QString linkToFifo = dir.file(QStringLiteral("files/to-fifo.txt"));
    ASSERT_TRUE(QFile::link(fifo, linkToFifo));
    // A read that blocked on the FIFO would hang the test: a writer that comes
    // and goes lets it end, and fail.
    std::atomic_bool done = false;
    std::thread writer([&] {
        while (!done) {
            const int fd = ::open(fifoName.constData(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
            if (fd >= 0)
                ::close(fd);
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    });
    for (const QString& path : {link, fifo, linkToFifo}) {
        const QuickLookModel::Content content = QuickLookModel::read(path);
        EXPECT_EQ(content.previewKind, QStringLiteral("other")) << path.toStdString();
        EXPECT_TRUE(content.text.isEmpty()) << path.toStdString();
    }
    done = true;
    writer.join();
}
} // namespace
