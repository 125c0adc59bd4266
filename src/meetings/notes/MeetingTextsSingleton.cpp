/*
 * Hands QML's citation calls to MeetingTexts; a citation number below 1 gives an empty string, so
 * no number shows.
 */
#include "MeetingTextsSingleton.h"

#include "MeetingTexts.h"

MeetingTextsSingleton::MeetingTextsSingleton(QObject* parent) : QObject(parent) {}

QString MeetingTextsSingleton::citationSymbol(const QString& kind) const
{
    return MeetingTexts::citationSymbol(kind);
}

QString MeetingTextsSingleton::citationNumber(int number) const
{
    return number >= 1 ? QString::number(number) : QString();
}
