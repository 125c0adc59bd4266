/*
 * Builds scripted streaming replies for the fake Messages server. toolReply sends an optional text
 * block and then one tool_use block per call, and textReply sends one text block made of its
 * pieces. Block indexes count up from 0 in the order the blocks are sent. Each reply ends with a
 * message delta that carries the stop reason, then a message stop. search builds the input for a
 * search_library call.
 */
#include "AskScripts.h"

#include <QJsonDocument>
#include <QJsonObject>

namespace AskScripts {

FakeMessagesServer::Reply toolReply(const QList<Call>& calls, const QString& text, const QString& stopReason)
{
    using Server = FakeMessagesServer;
    QList<QByteArray> events{Server::messageStart(QStringLiteral("msg_tools"), QStringLiteral("claude-opus-5"))};
    int index = 0;
    // The text block, when there is one, takes index 0, so the first tool block then gets index 1.
    if (!text.isEmpty()) {
        events.append(Server::textBlockStart(index));
        events.append(Server::textDelta(index, text));
        events.append(Server::contentBlockStop(index));
        ++index;
    }
    // This counter is shared by every call in the process, so generated ids keep counting across
    // replies and tests (toolu_1, toolu_2, …). A call that brings its own id uses it and leaves
    // the counter alone.
    static int serial = 0;
    for (const Call& call : calls) {
        const QString id = call.id.isEmpty() ? QStringLiteral("toolu_%1").arg(++serial) : call.id;
        events.append(Server::toolUseBlockStart(index, id, call.name));
        // An empty input sends no input delta at all, only the block's start and stop.
        if (!call.inputJSON.isEmpty())
            events.append(Server::inputJSONDelta(index, call.inputJSON));
        events.append(Server::contentBlockStop(index));
        ++index;
    }
    events.append(Server::messageDelta(stopReason, 20));
    events.append(Server::messageStop());
    return Server::Reply::events(events);
}

FakeMessagesServer::Reply textReply(const QStringList& pieces, const QString& stopReason,
                                    const QByteArray& stopDetailsJSON)
{
    using Server = FakeMessagesServer;
    QList<QByteArray> events{Server::messageStart(QStringLiteral("msg_text"), QStringLiteral("claude-opus-5")),
                             Server::textBlockStart(0)};
    for (const QString& piece : pieces)
        events.append(Server::textDelta(0, piece));
    events.append(Server::contentBlockStop(0));
    events.append(Server::messageDelta(stopReason, 15, stopDetailsJSON));
    events.append(Server::messageStop());
    return Server::Reply::events(events);
}

Call search(const QString& query, const QString& scope)
{
    const QJsonObject input{{QStringLiteral("query"), query}, {QStringLiteral("scope"), scope}};
    // The input is compact JSON text, for example {"query":"lease","scope":"all"}, and the id is
    // left empty so toolReply generates one.
    return {QStringLiteral("search_library"), QString::fromUtf8(QJsonDocument(input).toJson(QJsonDocument::Compact)),
            QString()};
}

} // namespace AskScripts
