#pragma once

#include "support/FakeMessagesServer.h"

#include <QByteArray>
#include <QList>
#include <QString>
#include <QStringList>

// Streamed replies of the Messages API as the Ask tests script them.
namespace AskScripts {

struct Call {
    QString name;
    // The input as Claude streams it: normally a JSON object's text.
    QString inputJSON;
    QString id;
};

// A reply that says `text` (when not empty) and then asks for the calls, with
// stop reason `stopReason` ("tool_use" unless told).
FakeMessagesServer::Reply toolReply(const QList<Call>& calls, const QString& text = QString(),
                                    const QString& stopReason = QStringLiteral("tool_use"));
// A reply of text pieces that ends with `stopReason`.
FakeMessagesServer::Reply textReply(const QStringList& pieces, const QString& stopReason = QStringLiteral("end_turn"),
                                    const QByteArray& stopDetailsJSON = QByteArray());
// A search_library call.
Call search(const QString& query, const QString& scope = QStringLiteral("all"));

} // namespace AskScripts
