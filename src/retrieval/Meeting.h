#pragma once

#include "EnhancedNotes.h"

#include <QDateTime>
#include <QString>
#include <optional>

// One meeting. Its times are instants in UTC, stored as seconds since 1970.
struct Meeting {
    QString id; // a random UUID's text, made once
    QString title;
    QDateTime started;
    std::optional<QDateTime> ended;
    QString userNotes;
    std::optional<EnhancedNotes> enhanced;
    std::optional<QDateTime> enhancedAt;
    // The transcription locale when the meeting was made; kept, never used.
    std::optional<QString> locale;

    // A new meeting with a fresh id, started at `started`: no title, notes or end.
    static Meeting create(const QDateTime& started, const std::optional<QString>& locale);

    // The title its passages and citations carry: its title, or "Untitled meeting".
    QString passageTitle() const;

    bool operator==(const Meeting& other) const = default;
};

size_t qHash(const Meeting& meeting, size_t seed = 0);
