/*
 * Seeds a library index with files and meetings for tests, and wraps a fake messages server in a
 * client set up for tests. `addFile` stores each file row, reads it back to learn its id, then
 * stores any text; `addMeeting` stores each meeting and its lines, then reindexes it. The
 * remaining helpers turn a test's single request, or its thrown error, into a value the test can
 * check, and record a failure when the count or kind is wrong.
 */
#include "support/NotesFixture.h"

#include <QTimeZone>

QDateTime noonUTC(int year, int month, int day)
{
    // Noon UTC keeps the calendar day the same in any zone less than twelve hours from UTC.
    return QDateTime(QDate(year, month, day), QTime(12, 0), Qt::UTC);
}

SeededLibrary::SeededLibrary() : index(dir.file(QStringLiteral("Ondrel/Library.sqlite"))), meetings(index)
{
    lease = addFile(QStringLiteral("/home/tester/Documents/Housing/lease-agreement.pdf"), noonUTC(2026, 12, 13),
                    QStringLiteral("The lease on the flat at 4 Elm Row ends on 31 March 2027. The monthly rent is "
                                   "1,450 and the deposit is 2,900."));
    electricity = addFile(QStringLiteral("/home/tester/Documents/electricity-plan.pdf"), std::nullopt,
                          QStringLiteral("Fixed Saver tariff: the usage rate is 28.4 pence per kWh and the "
                                         "standing charge is 53 pence per day."));
    quarterPlan = addFile(QStringLiteral("/srv/shared/q3-2024-plan.txt"), noonUTC(2026, 7, 1),
                          QStringLiteral("Q3 2024 plan: hire two engineers and ship the kestrel beta."));
    // With no text given, only the file row is stored and no passage text is kept for it.
    zephyrLogo = addFile(QStringLiteral("/home/tester/Pictures/zephyr-logo.png"), noonUTC(2026, 3, 4), std::nullopt);
    homeNotes = addFile(QStringLiteral("/home/tester/scratch.txt"), noonUTC(2026, 5, 6),
                        QStringLiteral("Birch quoted 12 weeks for the quarry survey."));

    kestrelSync = addMeeting(QStringLiteral("meeting-kestrel"), QStringLiteral("Kestrel launch sync"),
                             noonUTC(2026, 11, 2), QStringLiteral("kestrel launch moved to May; budget 40k approved"),
                             {QStringLiteral("We agreed the kestrel launch is in May.")});
    // An empty title here and a blank one below seed both kinds of untitled meeting.
    vendorCall = addMeeting(QStringLiteral("meeting-vendor"), QString(), noonUTC(2026, 10, 1),
                            QStringLiteral("kestrel vendor shortlist: Acme and Birch"),
                            {QStringLiteral("Acme can start the quarry survey in June.")});
    spacedTitle = addMeeting(QStringLiteral("meeting-spaces"), QStringLiteral("   "), noonUTC(2026, 9, 15),
                             QStringLiteral("zephyr renewal due in June"), {});
}

FileRecord SeededLibrary::addFile(const QString& path, std::optional<QDateTime> modified,
                                  const std::optional<QString>& text)
{
    FileRecord record;
    record.path = path;
    // For a path such as /a/b/c/d.pdf, name is d.pdf, ext is pdf, the root passed to upsert is
    // /a/b and the folder filter is /a/b/c.
    record.name = path.section(QLatin1Char('/'), -1);
    record.ext = record.name.section(QLatin1Char('.'), -1);
    record.kind = FileKind::Document;
    record.size = 1000;
    record.modified = modified;
    index.fileRows().upsert({record}, path.section(QLatin1Char('/'), 0, 2), 1);
    FileFilter filter;
    filter.folder = path.section(QLatin1Char('/'), 0, -2);
    // Reads the row back from its folder, so the returned record carries the id and the fields the
    // index set.
    for (const FileRecord& stored : index.fileRows().files(filter, FileSort::Name, 100)) {
        if (stored.path == path)
            record = stored;
    }
    EXPECT_NE(record.id, 0) << path.toStdString();
    if (text) {
        EXPECT_TRUE(index.passages().storeText(record.id, record, *text, std::nullopt));
    }
    return record;
}

Meeting SeededLibrary::addMeeting(const QString& id, const QString& title, const QDateTime& started,
                                  const QString& notes, const QStringList& theirLines)
{
    Meeting meeting = Meeting::create(started, QStringLiteral("en_US"));
    meeting.id = id;
    meeting.title = title;
    meeting.userNotes = notes;
    meetings.insert(meeting);
    meetings.update(meeting);
    double start = 0;
    for (const QString& line : theirLines) {
        // Lines are 4 long and 5 apart: the first spans 0 to 4, the second 5 to 9.
        meetings.insertSegment({0, id, Speaker::Them, start, start + 4, line});
        start += 5;
    }
    meetings.reindex(meeting);
    return meeting;
}

ClaudeClient ClaudeLoopback::client()
{
    ClaudeClient::Options options;
    options.baseURL = server.baseURL();
    options.retryDelay = [](int) { return std::chrono::milliseconds(1); };
    options.sendTimeout = std::chrono::seconds(30);
    options.streamTimeout = std::chrono::seconds(30);
    // The lambda reads `key` from this fixture each time it runs, so the fixture must outlive the
    // client.
    return ClaudeClient([this] { return key; }, options);
}

QByteArray ClaudeLoopback::onlyRequestBody() const
{
    const QList<FakeMessagesServer::Request> requests = server.requests();
    EXPECT_EQ(requests.size(), 1);
    // With no request the body is empty; with more than one, the first one's body is returned
    // after the failure is recorded.
    return requests.isEmpty() ? QByteArray() : requests.first().body;
}

// Any other exception, or none at all, records a test failure and returns a placeholder error, so
// the caller's checks still run.
ClaudeError claudeErrorOf(const std::function<void()>& call)
{
    try {
        call();
    } catch (const ClaudeError& error) {
        return error;
    } catch (const std::exception& error) {
        ADD_FAILURE() << "unexpected failure: " << error.what();
        return ClaudeError::invalidResponse(QStringLiteral("<other failure>"));
    }
    ADD_FAILURE() << "no failure";
    return ClaudeError::invalidResponse(QStringLiteral("<none>"));
}
