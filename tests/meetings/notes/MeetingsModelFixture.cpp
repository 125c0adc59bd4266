#include "MeetingsModelFixture.h"

#include <QTest>

using Reply = FakeMessagesServer::Reply;
using FMS = FakeMessagesServer;

namespace {
ClaudeClient::Options loopbackOptions(const FakeMessagesServer& server)
{
    ClaudeClient::Options options;
    options.baseURL = server.baseURL();
    options.retryDelay = [](int) { return std::chrono::milliseconds(1); };
    return options;
}
} // namespace

MeetingsModelTest::MeetingsModelTest()
    : client(
          [box = key_] {
              std::lock_guard lock(box->mutex);
              return box->key;
          },
          loopbackOptions(loopback.server)),
      settings(std::make_shared<PreferencesStore>(library.dir.file(q("config/Ondrel.json"))))
{
    settings.setTranscriptionLocale(q("en_US"));
    model_ = std::make_unique<MeetingsModel>(library.meetings, library.index, recorder, client, settings);
}

MeetingsModelTest::~MeetingsModelTest()
{
    model_.reset();
    // What the model's last jobs handed back lets go of their sessions.
    idle(0);
}

void MeetingsModelTest::restartModel()
{
    model_.reset();
    idle(0);
    model_ = std::make_unique<MeetingsModel>(library.meetings, library.index, recorder, client, settings);
}

MeetingRecorder::Options MeetingsModelTest::recorderOptions()
{
    MeetingRecorder::Options options;
    options.now = [this] { return frozenNow.value_or(MeetingRecorder::Clock::now()); };
    return options;
}

void MeetingsModelTest::setKey(const std::optional<QString>& key)
{
    std::lock_guard lock(key_->mutex);
    key_->key = key;
}

MeetingSession& MeetingsModelTest::session()
{
    EXPECT_TRUE(model_->session());
    return *model_->session();
}

Meeting MeetingsModelTest::addMeeting(const QString& id, const QString& title, const QDateTime& started)
{
    Meeting meeting = Meeting::create(started, q("en_US"));
    meeting.id = id;
    meeting.title = title;
    library.meetings.insert(meeting);
    return meeting;
}

Meeting MeetingsModelTest::addOwedWriteUp()
{
    for (Meeting seeded : library.meetings.unfinishedRecordings()) {
        seeded.ended = seeded.started;
        library.meetings.update(seeded);
    }
    Meeting recorded =
        addMeeting(q("recorded"), q("Weekly sync"), QDateTime::currentDateTimeUtc().addSecs(-3600));
    recorded.ended = recorded.started.addSecs(1800);
    library.meetings.update(recorded);
    library.meetings.insertSegment({0, recorded.id, Speaker::Them, 1, 4, q("The launch moves to May.")});
    library.meetings.recordingFinished(recorded.id, true);
    return recorded;
}

Meeting MeetingsModelTest::stored(const QString& id)
{
    const std::optional<Meeting> meeting = library.meetings.meeting(id);
    EXPECT_TRUE(meeting) << id.toStdString();
    return meeting.value_or(Meeting{});
}

void MeetingsModelTest::replyWith(const QString& json, std::chrono::milliseconds delay)
{
    Reply reply = Reply::json(200, FMS::textMessage(json));
    reply.delayHeaders = delay;
    loopback.server.enqueue(reply);
}

void MeetingsModelTest::replyWithNotes(const QString& json, std::chrono::milliseconds delay)
{
    Reply reply = Reply::events(FMS::textReplyEvents({json.left(20), json.mid(20)}));
    reply.delayHeaders = delay;
    loopback.server.enqueue(reply);
}

QString MeetingsModelTest::notesJSON(const QString& title)
{
    return q(R"({"title":"%1","summary":"The launch moved to May.","sections":[{"heading":"Launch","bullets":[)"
             R"({"text":"Launch moves to May","origin":"user"}]}],"decisions":["Launch in May"],)"
             R"("action_items":[{"task":"Send the deck","owner":"You","due":""}]})")
        .arg(title);
}

bool MeetingsModelTest::waitFor(const std::function<bool()>& done)
{
    return waitUntil(done, [this] { return loopback.server.requestCount(); });
}

void MeetingsModelTest::idle(int ms)
{
    QTest::qWait(ms);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

bool MeetingsModelTest::waitUntilQuiet(MeetingSession& session)
{
    return waitFor([&] { return !session.isAnswering() && !session.enhancing(); });
}
