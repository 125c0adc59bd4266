#pragma once

#include <QDateTime>
#include <QString>
#include <optional>

class SQLRow;

// One meeting. (Its notes written by Claude arrive with the meetings subsystem.)
struct Meeting {
    QString id;
    QString title;
    QDateTime started;
    std::optional<QDateTime> ended;
    QString userNotes;
    std::optional<QDateTime> enhancedAt;
    std::optional<QString> locale;

    // Reads a `meetings` row; absent columns take their defaults (the current
    // time for `started`).
    static Meeting fromRow(const SQLRow& row);

    bool operator==(const Meeting& other) const = default;
};
