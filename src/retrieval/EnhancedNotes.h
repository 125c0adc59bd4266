#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QLocale>
#include <QString>
#include <QStringList>
#include <QTimeZone>

class JSONReader;
class JSONValue;

// Notes that Claude wrote for a meeting. Stored as JSON whose keys are the
// field names ("actionItems"); Claude's replies name them in snake case
// ("action_items") and are read with `fromJSON`.
struct EnhancedNotes {
    struct Bullet {
        QString text;
        // "user" for a point from the user's own notes, "ai" for one from the
        // transcript; any other text is kept as it is.
        QString origin;

        bool operator==(const Bullet& other) const = default;
        JSONValue toJSON() const;
        static Bullet fromJSON(const JSONReader& json);
    };

    struct Section {
        QString heading;
        QList<Bullet> bullets;

        bool operator==(const Section& other) const = default;
        JSONValue toJSON() const;
        static Section fromJSON(const JSONReader& json);
    };

    struct ActionItem {
        QString task;
        QString owner; // may be empty
        QString due;   // free text, may be empty

        bool operator==(const ActionItem& other) const = default;
        JSONValue toJSON() const;
        static ActionItem fromJSON(const JSONReader& json);

        // "- [ ] task", then " — owner" and " (due …)" when they are not blank.
        QString markdownLine() const;
    };

    static constexpr const char* typeName = "EnhancedNotes";

    QString title;
    QString summary;
    QList<Section> sections;
    QStringList decisions;
    QList<ActionItem> actionItems;

    bool operator==(const EnhancedNotes& other) const = default;

    JSONValue toJSON() const;
    // Every field must be present and not null; extra keys are ignored.
    // Throws JSONDecodeError.
    static EnhancedNotes fromJSON(const JSONReader& json);

    // The compact JSON stored with a meeting.
    QByteArray jsonData() const;
    // Stored JSON, read by exact key names. Throws JSONDecodeError.
    static EnhancedNotes fromJSONData(const QByteArray& utf8);

    // The notes as a Markdown document dated `date` (the meeting's start)
    // in the user's locale and time zone; ends with one line feed.
    QString markdown(const QDateTime& date) const;
    QString markdown(const QDateTime& date, const QLocale& locale, const QTimeZone& zone) const;
};

size_t qHash(const EnhancedNotes::Bullet& bullet, size_t seed = 0);
size_t qHash(const EnhancedNotes::Section& section, size_t seed = 0);
size_t qHash(const EnhancedNotes::ActionItem& item, size_t seed = 0);
size_t qHash(const EnhancedNotes& notes, size_t seed = 0);
