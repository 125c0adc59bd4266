#pragma once

#include "Citation.h"

#include <QDateTime>
#include <QList>
#include <QString>
#include <QUuid>

// An answer to a question heard during a meeting, with its sources in the
// order the answer gave them, each source once.
struct LiveAnswer {
    QString id = QUuid::createUuid().toString(QUuid::WithoutBraces);
    QString meetingID;
    QString question;
    QString answer;
    QList<Citation> citations;
    QDateTime created = QDateTime::currentDateTimeUtc();

    bool operator==(const LiveAnswer& other) const = default;
};

size_t qHash(const LiveAnswer& answer, size_t seed = 0);
