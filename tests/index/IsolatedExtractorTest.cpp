#include "index/IsolatedExtractor.h"
#include "HelperProcesses.h"
#include "index/ContentTypes.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "support/Waiting.h"

#include "platform/Fixtures.h"

#include <QDir>
#include <QFile>
#include <QPainter>
#include <QScopeGuard>
#include <QSet>
#include <gtest/gtest.h>

#include <atomic>
#include <latch>
#include <mutex>
#include <csignal>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

using Status = ExtractionOutcome::Status;
using namespace std::chrono_literals;

namespace {
FileRecord recordFor(const QString& path, FileKind kind)
{
    FileRecord record;
    record.path = path;
    record.name = path.section(QLatin1Char('/'), -1);
    record.ext = record.name.section(QLatin1Char('.'), -1).toLower();
    record.uti = ContentTypes::forFileName(record.name);
    record.kind = kind;
    record.size = QFileInfo(path).size();
    return record;
}

// The folders helpers made for the RTF converter in `temporary`.
QStringList converterFolders(const QString& temporary)
{
    return QDir(temporary).entryList({QStringLiteral("ondrel-unrtf-*")}, QDir::Dirs | QDir::System);
}

// The number of a process that has ended.
qint64 endedProcess()
{
    const pid_t pid = ::fork();
    if (pid == 0)
        ::_exit(0);
    int status = 0;
    ::waitpid(pid, &status, 0);
    return pid;
}

struct ReadsTogether {
    int texts = 0;       // reads that gave the PDF's text
    int helpersSeen = 0; // helpers running besides those of `before`, over all the reads
};

// `readers` threads that start together, each reading `pdf` `each` times.
ReadsTogether readTogether(IsolatedExtractor& extractor, const QString& pdf, int readers, int each,
                           const QSet<qint64>& before)
{
    std::mutex mutex;
    QSet<qint64> seen;
    std::atomic<int> texts{0};
    std::latch together(readers);
    const auto reader = [&] {
        together.arrive_and_wait();
        for (int i = 0; i < each; ++i) {
            if (extractor.extract(recordFor(pdf, FileKind::Document)).text.contains(QStringLiteral("Shared")))
                ++texts;
            std::lock_guard lock(mutex);
            seen += extractionHelpers() - before;
        }
    };
    std::vector<std::thread> threads;
    for (int i = 0; i < readers; ++i)
        threads.emplace_back(reader);
    for (std::thread& thread : threads)
        thread.join();
    return {texts.load(), int(seen.size())};
}
} // namespace

TEST(IsolatedExtractor, ExtractsInAHelperProcess)
{
    TempDir dir;
    IsolatedExtractor extractor;
    const QString pdf = dir.file(QStringLiteral("a.pdf"));
    Fixtures::writeTextPdf(pdf, {QStringLiteral("Helper extracted this sentence from the page")});
    const ExtractionOutcome text = extractor.extract(recordFor(pdf, FileKind::Document));
    EXPECT_EQ(text.status, Status::Text);
    EXPECT_TRUE(text.text.contains(QStringLiteral("Helper extracted this sentence")));
    EXPECT_EQ(text.pages, 1);

    const ExtractionOutcome none =
        extractor.extract(recordFor(dir.write(QStringLiteral("b.bin"), "x"), FileKind::Other));
    EXPECT_EQ(none.status, Status::NoText);

    const QString png = dir.file(QStringLiteral("sign.png"));
    Fixtures::writePicture(png, Fixtures::textPicture(QStringLiteral("EXIT ONLY"), QSize(500, 160)), "PNG");
    const ExtractionOutcome picture = extractor.extract(recordFor(png, FileKind::Image));
    EXPECT_EQ(picture.status, Status::Text);
    EXPECT_EQ(picture.text, QStringLiteral("EXIT ONLY"));

    const std::optional<HeaderFacts> headers = extractor.readHeaders(png, FileKind::Image, false);
    ASSERT_TRUE(headers);
    EXPECT_EQ(headers->width, 500);
    EXPECT_EQ(headers->height, 160);
    EXPECT_EQ(extractor.readHeaders(pdf, FileKind::Document, true)->pages, 1);
}

namespace {
// The threads of a process, by /proc; 0 once it is gone.
int threadsOf(qint64 pid)
{
    return int(
        QDir(QStringLiteral("/proc/%1/task").arg(pid)).entryList(QDir::Dirs | QDir::NoDotAndDotDot).size());
}
} // namespace

// A helper that is one of as many recognising at once as there are cores
// is told how many threads are to help it with a picture, and starts no
// more; what it reads is the same whatever the count.
TEST(IsolatedExtractor, AHelperStartsTheThreadsItIsToldToHelpWithAPictureAndReadsTheSame)
{
    TempDir dir;
    const QStringList texts = {QStringLiteral("ANCHOR STREET"), QStringLiteral("BASKET MARKET"),
                               QStringLiteral("CANDLE HOUSE")};
    QImage sign(900, 600, QImage::Format_RGB32);
    sign.fill(Qt::white);
    QPainter painter(&sign);
    for (qsizetype i = 0; i < texts.size(); ++i)
        painter.drawImage(QPoint(60, 60 + int(i) * 180), Fixtures::textPicture(texts[i], QSize(700, 60)));
    painter.end();
    const QString png = dir.file(QStringLiteral("signs.png"));
    Fixtures::writePicture(png, sign, "PNG");

    // The threads of a helper that has read the picture, told `helping`.
    const auto threadsAfterReading = [&](int helping) {
        const QSet<qint64> before = extractionHelpers();
        IsolatedExtractor extractor(IsolatedExtractor::Options{.recognitionHelpers = helping});
        const ExtractionOutcome picture = extractor.extract(recordFor(png, FileKind::Image));
        EXPECT_EQ(picture.status, Status::Text) << helping;
        EXPECT_EQ(picture.text, texts.join(QLatin1Char('\n'))) << helping;
        const QSet<qint64> started = extractionHelpers() - before;
        EXPECT_EQ(started.size(), 1) << helping;
        return started.isEmpty() ? 0 : threadsOf(*started.begin());
    };
    const int alone = threadsAfterReading(0);
    const int helped = threadsAfterReading(2);
    const int byDefault = threadsAfterReading(-1);
    ASSERT_GT(alone, 0);
    EXPECT_EQ(helped - alone, 2);
    EXPECT_GE(byDefault, alone);
}

// A helper holds its readers in memory while it waits: ending those that
// wait lets that go, and the next request has one again.
TEST(IsolatedExtractor, HelpersWaitingForWorkEndWhenToldAndTheNextRequestStartsOne)
{
    TempDir dir;
    const QSet<qint64> before = extractionHelpers();
    IsolatedExtractor extractor;
    const QString text = dir.write(QStringLiteral("note.txt"), "words to read");
    ASSERT_EQ(extractor.extract(recordFor(text, FileKind::Document)).status, Status::Text);
    const QSet<qint64> waiting = extractionHelpers() - before;
    ASSERT_FALSE(waiting.isEmpty());

    EXPECT_EQ(extractor.endWaitingHelpers(), 1);
    EXPECT_TRUE(waitUntil([&] { return !extractionHelpers().intersects(waiting); }));
    EXPECT_EQ(extractor.endWaitingHelpers(), 0);

    const ExtractionOutcome again = extractor.extract(recordFor(text, FileKind::Document));
    EXPECT_EQ(again.status, Status::Text);
    EXPECT_EQ(again.text, QStringLiteral("words to read"));
    EXPECT_FALSE((extractionHelpers() - before).isEmpty());
}

TEST(IsolatedExtractor, AFileThatRunsTooLongFailsAndTheNextOneWorks)
{
    TempDir dir;
    IsolatedExtractor::Options options;
    options.extractionTimeout = 50ms;
    IsolatedExtractor hasty(options);
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(
        scan, {QStringLiteral("SLOW PAGE ONE"), QStringLiteral("SLOW PAGE TWO"), QStringLiteral("THREE")});
    EXPECT_EQ(hasty.extract(recordFor(scan, FileKind::Document)).status, Status::Failed);

    IsolatedExtractor patient;
    const ExtractionOutcome read = patient.extract(recordFor(scan, FileKind::Document));
    EXPECT_EQ(read.status, Status::Text);
    EXPECT_TRUE(read.text.contains(QStringLiteral("SLOW PAGE ONE")));
}

TEST(IsolatedExtractor, AFileAReaderGaveUpOnFailsInsteadOfHoldingNoText)
{
    // Each reader in the helper, a converter or a recognition pass, has a
    // budget of its own; one that reaches it leaves nothing, which says
    // nothing of the file: it failed, and is tried again later.
    TempDir dir;
    QString words;
    for (int i = 0; words.size() < 1'000'000; ++i)
        words += QStringLiteral("Paragraph %1 of the long minutes\n").arg(i);
    const QString rtf = dir.write(QStringLiteral("minutes.rtf"), Fixtures::rtf(words));
    const QString png = dir.file(QStringLiteral("sign.png"));
    Fixtures::writePicture(png, Fixtures::textPicture(QStringLiteral("EXIT ONLY"), QSize(500, 160)), "PNG");
    const FileRecord files[] = {recordFor(rtf, FileKind::Document), recordFor(png, FileKind::Image)};

    IsolatedExtractor::Options options;
    options.readerWork = 1ms;
    IsolatedExtractor stingy(options);
    IsolatedExtractor patient;
    for (const FileRecord& file : files) {
        SCOPED_TRACE(file.name.toStdString());
        EXPECT_EQ(stingy.extract(file).status, Status::Failed);
        EXPECT_EQ(patient.extract(file).status, Status::Text);
    }
}

TEST(IsolatedExtractor, AHelperKeptWaitingForTheProcessorIsNotCutShort)
{
    // A machine busy with other work keeps a helper waiting for its turn at
    // the processor. Here the helper is stopped outright for longer than its
    // whole time limit, from before the request is sent; once it goes on, it
    // reads the file.
    TempDir dir;
    IsolatedExtractor::Options options;
    // Enough processor time for the helper's start and a page's recognition
    // under the sanitizers while other suites keep every core busy (the
    // recogniser's threads spin while they wait, which counts as work).
    options.extractionTimeout = 8s;
    IsolatedExtractor extractor(options);
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(scan, {QStringLiteral("KEPT WAITING")});
    const QSet<qint64> before = extractionHelpers();
    ASSERT_EQ(extractor.extract(recordFor(scan, FileKind::Document)).status, Status::Text);
    const QSet<qint64> started = extractionHelpers() - before;
    ASSERT_EQ(started.size(), 1);
    const pid_t helper = pid_t(*started.begin());

    ASSERT_EQ(::kill(helper, SIGSTOP), 0);
    std::thread resume([&] {
        std::this_thread::sleep_for(options.extractionTimeout + 2s);
        ::kill(helper, SIGCONT);
    });
    const ExtractionOutcome read = extractor.extract(recordFor(scan, FileKind::Document));
    resume.join();
    EXPECT_EQ(read.status, Status::Text);
    EXPECT_TRUE(read.text.contains(QStringLiteral("KEPT WAITING")));
}

TEST(IsolatedExtractor, CancellingStopsTheWork)
{
    TempDir dir;
    IsolatedExtractor extractor;
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(scan, {QStringLiteral("CANCEL ME"), QStringLiteral("PLEASE")});
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(extractor.extract(recordFor(scan, FileKind::Document), &token), TaskCancelled);
    EXPECT_EQ(extractor.extract(recordFor(scan, FileKind::Document)).status, Status::Text);
}

TEST(IsolatedExtractor, ServesSeveralThreadsAndFilesChangingMeanwhile)
{
    TempDir dir;
    IsolatedExtractor extractor;
    const QString growing = dir.write(QStringLiteral("growing.txt"), "start ");
    std::atomic<bool> stop{false};
    std::thread writer([&] {
        QFile file(growing);
        if (!file.open(QIODevice::Append))
            return;
        while (!stop.load()) {
            file.write(QByteArray(4096, 'g'));
            file.flush();
            if (file.size() > 2'000'000)
                file.resize(10);
        }
    });
    std::atomic<int> texts{0};
    auto reader = [&] {
        for (int i = 0; i < 10; ++i) {
            const ExtractionOutcome outcome = extractor.extract(recordFor(growing, FileKind::Document));
            if (outcome.status == Status::Text && outcome.text.size() <= 80000)
                ++texts;
        }
    };
    std::thread one(reader);
    std::thread two(reader);
    one.join();
    two.join();
    stop = true;
    writer.join();
    EXPECT_EQ(texts.load(), 20);
}

// Helpers at most as many as asked: several threads share one, each
// request waiting for it to be free, and a wait ends at a cancel.
TEST(IsolatedExtractor, RequestsBeyondTheMostHelpersWaitForOneToBeFree)
{
    TempDir dir;
    const QSet<qint64> before = extractionHelpers();
    IsolatedExtractor::Options options;
    options.mostHelpers = 1;
    IsolatedExtractor extractor(options);
    const QString pdf = dir.file(QStringLiteral("page.pdf"));
    Fixtures::writeTextPdf(pdf, {QStringLiteral("Shared by every reader")});
    const ReadsTogether together = readTogether(extractor, pdf, 4, 3, before);
    EXPECT_EQ(together.texts, 12);
    EXPECT_EQ(together.helpersSeen, 1);

    // The one helper busy with a long read: a cancelled request gives up
    // its wait at once, while the long read goes on.
    const QString scan = dir.file(QStringLiteral("scan.pdf"));
    Fixtures::writeScannedPdf(scan, {QStringLiteral("A LONG READ"), QStringLiteral("OF TWO PAGES")});
    std::atomic<bool> longReadDone{false};
    const int64_t asked = extractor.requestCount();
    std::thread busy([&] {
        EXPECT_EQ(extractor.extract(recordFor(scan, FileKind::Document)).status, Status::Text);
        longReadDone = true;
    });
    ASSERT_TRUE(waitUntil([&] { return extractor.requestCount() > asked; }));
    CancellationToken token;
    token.cancel();
    EXPECT_THROW(extractor.extract(recordFor(pdf, FileKind::Document), &token), TaskCancelled);
    EXPECT_FALSE(longReadDone.load());
    busy.join();
}

// A helper's start costs more than drawing a page: a request that finds the
// helper busy waits for it to come free, and starts a second one only once it
// has waited `spareAfter` (a file that holds the first one up).
TEST(IsolatedExtractor, ASecondHelperStartsOnlyOnceTheFirstHeldARequestBack)
{
    TempDir dir;
    {
        SCOPED_TRACE("requests that come together, each short");
        const QSet<qint64> before = extractionHelpers();
        IsolatedExtractor extractor(IsolatedExtractor::Options{.mostHelpers = 2, .spareAfter = 24h});
        const QString pdf = dir.file(QStringLiteral("page.pdf"));
        Fixtures::writeTextPdf(pdf, {QStringLiteral("Shared by every reader")});
        const ReadsTogether together = readTogether(extractor, pdf, 3, 3, before);
        EXPECT_EQ(together.texts, 9);
        EXPECT_EQ(together.helpersSeen, 1);
    }
    {
        SCOPED_TRACE("a request held up for good");
        // Helpers that never answer, each telling that it started.
        const QString started = dir.file(QStringLiteral("started"));
        const QString standIn =
            dir.write(QStringLiteral("stuck-helper"),
                      QStringLiteral("#!/bin/sh\necho $$ >> '%1'\nexec sleep 100000\n").arg(started).toUtf8());
        ASSERT_TRUE(QFile::setPermissions(standIn, QFileDevice::ReadOwner | QFileDevice::ExeOwner));
        const auto startedCount = [&] {
            QFile file(started);
            return file.open(QIODevice::ReadOnly) ? int(file.readAll().count('\n')) : 0;
        };
        IsolatedExtractor extractor(
            IsolatedExtractor::Options{.helperPath = standIn, .mostHelpers = 2, .spareAfter = 50ms});
        const QString text = dir.write(QStringLiteral("note.txt"), "words");
        CancellationToken first;
        CancellationToken second;
        const auto read = [&](CancellationToken& token) {
            return std::jthread([&] {
                EXPECT_THROW(extractor.extract(recordFor(text, FileKind::Document), &token), TaskCancelled);
            });
        };
        std::jthread held;
        std::jthread next;
        // However the test ends, the requests are let go before their threads are joined.
        const auto ending = qScopeGuard([&] {
            first.cancel();
            second.cancel();
        });
        held = read(first);
        ASSERT_TRUE(waitUntil([&] { return startedCount() == 1; }));
        next = read(second);
        EXPECT_TRUE(waitUntil([&] { return startedCount() == 2; }));
    }
}

TEST(IsolatedExtractor, AMissingHelperFailsEveryFileCleanly)
{
    IsolatedExtractor::Options options;
    options.helperPath = QStringLiteral("/nonexistent/ondrel-extract");
    IsolatedExtractor extractor(options);
    FileRecord record;
    record.path = QStringLiteral("/etc/hostname");
    record.kind = FileKind::Document;
    EXPECT_EQ(extractor.extract(record).status, Status::Failed);
    EXPECT_FALSE(extractor.readHeaders(record.path, FileKind::Image, false));
}

TEST(IsolatedExtractor, AHelperKilledAfterReadingRtfLeavesNoFolderBehind)
{
    TempDir dir;
    const QString temporary = dir.mkdir(QStringLiteral("tmp"));
    ScopedEnvironment temporaryFolder("TMPDIR", QFile::encodeName(temporary));
    // What the next helper must leave alone: the folder of a process still
    // running, a name of another pattern, a link, another user's folder.
    const qint64 ended = endedProcess();
    const QString running = QStringLiteral("ondrel-unrtf-%1-Ab12Cd").arg(::getpid());
    const QString otherName = QStringLiteral("ondrel-unrtf-%1-toolong").arg(ended);
    const QString link = QStringLiteral("ondrel-unrtf-%1-Link00").arg(ended);
    const QString leftover = QStringLiteral("ondrel-unrtf-%1-Gone00").arg(ended);
    const QString foreign = QStringLiteral("ondrel-unrtf-%1-Other0").arg(ended);
    for (const QString& name : {running, otherName, leftover, foreign})
        dir.write(QStringLiteral("tmp/") + name + QStringLiteral("/ondrel.conf"), "x");
    const QString victim = dir.write(QStringLiteral("victim/keep.txt"), "kept");
    ASSERT_TRUE(QFile::link(dir.file(QStringLiteral("victim")), temporary + QLatin1Char('/') + link));
    const bool root = ::geteuid() == 0;
    if (root) {
        ASSERT_EQ(
            ::chown(QFile::encodeName(temporary + QLatin1Char('/') + foreign).constData(), 65534, 65534), 0);
    }

    IsolatedExtractor extractor;
    const QString rtf =
        dir.write(QStringLiteral("letter.rtf"), Fixtures::rtf(QStringLiteral("Read before the kill")));
    const ExtractionOutcome first = extractor.extract(recordFor(rtf, FileKind::Document));
    ASSERT_EQ(first.status, Status::Text);
    EXPECT_TRUE(first.text.contains(QStringLiteral("Read before the kill")));
    QStringList planted{running, otherName, link};
    if (root)
        planted.append(foreign);
    QStringList made = converterFolders(temporary);
    for (const QString& name : planted)
        made.removeOne(name);
    EXPECT_FALSE(made.contains(leftover));
    ASSERT_EQ(made.size(), 1) << qPrintable(made.join(QLatin1Char(' ')));
    const QString killedFolder = made.first();
    const pid_t helper = pid_t(killedFolder.section(QLatin1Char('-'), 2, 2).toLongLong());
    ASSERT_GT(helper, 0);
    ASSERT_EQ(::kill(helper, SIGKILL), 0);
    // Ended, not yet reaped: the extractor notices before its next request.
    siginfo_t info{};
    ASSERT_EQ(::waitid(P_PID, id_t(helper), &info, WEXITED | WNOWAIT), 0);

    // The next helper clears what the killed one left, then makes its own.
    const ExtractionOutcome second = extractor.extract(recordFor(rtf, FileKind::Document));
    ASSERT_EQ(second.status, Status::Text);
    made = converterFolders(temporary);
    for (const QString& name : planted)
        EXPECT_TRUE(made.removeOne(name)) << qPrintable(name);
    ASSERT_EQ(made.size(), 1) << qPrintable(made.join(QLatin1Char(' ')));
    EXPECT_NE(made.first(), killedFolder);
    EXPECT_TRUE(QFile::exists(victim));
}
