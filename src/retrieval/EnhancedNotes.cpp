/*
 * Serializes the notes Claude wrote for a meeting to and from JSON, hashes them, and renders them
 * as Markdown. Each nested type (Bullet, Section, ActionItem) writes its own object, and arrayOf
 * turns a list of them into a JSON array; fromJSON reads the same keys back through
 * JSONReader::field, relying on field<QList<T>> for the nested lists. markdown builds the document
 * line by line, with an empty entry after each block to give a blank line between blocks, and
 * skips the parts that are empty.
 */
#include "EnhancedNotes.h"

#include "StoredJSON.h"
#include "TextTrimming.h"

#include "platform/DisplayLocale.h"

#include <QHashFunctions>

namespace {
// Works for any T that has a toJSON() method; used for bullets, sections and action items.
// Decisions are plain strings and go through JSONValue::stringArray instead.
template <typename T> JSONValue arrayOf(const QList<T>& items)
{
    JSONValue::Array elements;
    elements.reserve(size_t(items.size()));
    for (const T& item : items)
        elements.push_back(item.toJSON());
    return JSONValue(std::move(elements));
}

// The same form as everywhere else a meeting's moment is written. A "C"
// or "POSIX" process writes dates as US English does.
QString dateLine(const QDateTime& date, const QLocale& locale, const QTimeZone& zone)
{
    return DisplayLocale::longDateShortTime(date, locale, zone);
}
} // namespace

// Each of these hashes covers exactly the fields that the defaulted operator== compares, so equal
// values hash alike. The nested overloads are what let qHashMulti hash the lists of bullets,
// sections and items.
size_t qHash(const EnhancedNotes::Bullet& bullet, size_t seed)
{
    return qHashMulti(seed, bullet.text, bullet.origin);
}

size_t qHash(const EnhancedNotes::Section& section, size_t seed)
{
    return qHashMulti(seed, section.heading, section.bullets);
}

size_t qHash(const EnhancedNotes::ActionItem& item, size_t seed)
{
    return qHashMulti(seed, item.task, item.owner, item.due);
}

size_t qHash(const EnhancedNotes& notes, size_t seed)
{
    return qHashMulti(seed, notes.title, notes.summary, notes.sections, notes.decisions, notes.actionItems);
}

// MARK: JSON

JSONValue EnhancedNotes::Bullet::toJSON() const
{
    return JSONValue::object({{QStringLiteral("text"), text}, {QStringLiteral("origin"), origin}});
}

EnhancedNotes::Bullet EnhancedNotes::Bullet::fromJSON(const JSONReader& json)
{
    // The braced values follow the struct's field order, text then origin. Reordering the fields
    // would silently swap them.
    return {json.field<QString>(QStringLiteral("text")), json.field<QString>(QStringLiteral("origin"))};
}

JSONValue EnhancedNotes::Section::toJSON() const
{
    return JSONValue::object(
        {{QStringLiteral("heading"), heading}, {QStringLiteral("bullets"), arrayOf(bullets)}});
}

EnhancedNotes::Section EnhancedNotes::Section::fromJSON(const JSONReader& json)
{
    // Any bullet in the array that does not read fails the whole section.
    return {json.field<QString>(QStringLiteral("heading")),
            json.field<QList<Bullet>>(QStringLiteral("bullets"))};
}

JSONValue EnhancedNotes::ActionItem::toJSON() const
{
    return JSONValue::object(
        {{QStringLiteral("task"), task}, {QStringLiteral("owner"), owner}, {QStringLiteral("due"), due}});
}

EnhancedNotes::ActionItem EnhancedNotes::ActionItem::fromJSON(const JSONReader& json)
{
    // As with Bullet, the three values are matched to task, owner and due by position, so they
    // must follow the declaration order.
    return {json.field<QString>(QStringLiteral("task")), json.field<QString>(QStringLiteral("owner")),
            json.field<QString>(QStringLiteral("due"))};
}

JSONValue EnhancedNotes::toJSON() const
{
    return JSONValue::object({{QStringLiteral("title"), title},
                              {QStringLiteral("summary"), summary},
                              {QStringLiteral("sections"), arrayOf(sections)},
                              {QStringLiteral("decisions"), JSONValue::stringArray(decisions)},
                              {QStringLiteral("actionItems"), arrayOf(actionItems)}});
}

EnhancedNotes EnhancedNotes::fromJSON(const JSONReader& json)
{
    EnhancedNotes notes;
    notes.title = json.field<QString>(QStringLiteral("title"));
    notes.summary = json.field<QString>(QStringLiteral("summary"));
    notes.sections = json.field<QList<Section>>(QStringLiteral("sections"));
    notes.decisions = json.field<QList<QString>>(QStringLiteral("decisions"));
    notes.actionItems = json.field<QList<ActionItem>>(QStringLiteral("actionItems"));
    return notes;
}

QByteArray EnhancedNotes::jsonData() const
{
    return toJSON().jsonData();
}

EnhancedNotes EnhancedNotes::fromJSONData(const QByteArray& utf8)
{
    // Stored data uses the camel-case field names that jsonData writes, so this path reads what
    // this struct stored.
    return StoredJSON::decode<EnhancedNotes>(utf8);
}

// MARK: Markdown

QString EnhancedNotes::ActionItem::markdownLine() const
{
    // The task is used as it is, while owner and due are trimmed first and are left out when
    // blank. For example, task "Send draft", owner " legal ", due "" gives "- [ ] Send draft —
    // legal".
    QString line = QStringLiteral("- [ ] ") + task;
    const QString trimmedOwner = TextTrimming::trimmedSpaces(owner);
    if (!trimmedOwner.isEmpty())
        line += QStringLiteral(" \u2014 ") + trimmedOwner;
    const QString trimmedDue = TextTrimming::trimmedSpaces(due);
    if (!trimmedDue.isEmpty())
        line += QStringLiteral(" (due ") + trimmedDue + QLatin1Char(')');
    return line;
}

QString EnhancedNotes::markdown(const QDateTime& date) const
{
    // Uses the default locale and the system time zone.
    return markdown(date, QLocale(), QTimeZone::systemTimeZone());
}

QString EnhancedNotes::markdown(const QDateTime& date, const QLocale& locale, const QTimeZone& zone) const
{
    // The heading and the date in underscores (italic in Markdown), each followed by a blank line.
    // An empty title still writes "# ".
    QStringList lines{QStringLiteral("# ") + title, QString(),
                      QLatin1Char('_') + dateLine(date, locale, zone) + QLatin1Char('_'), QString()};
    if (!summary.isEmpty())
        lines << summary << QString();
    for (const Section& section : sections) {
        // A section with no bullets is left out, heading and all.
        if (section.bullets.isEmpty())
            continue;
        lines << QStringLiteral("## ") + section.heading;
        for (const Bullet& bullet : section.bullets)
            lines << QStringLiteral("- ") + bullet.text;
        lines << QString();
    }
    if (!decisions.isEmpty()) {
        lines << QStringLiteral("## Decisions");
        for (const QString& decision : decisions)
            lines << QStringLiteral("- ") + decision;
        lines << QString();
    }
    if (!actionItems.isEmpty()) {
        lines << QStringLiteral("## Action items");
        for (const ActionItem& item : actionItems)
            lines << item.markdownLine();
        lines << QString();
    }
    // Each block ends with an empty entry, so the join leaves a blank line between blocks. The
    // joined text goes through TextTrimming::trimmed, and then the one final line feed is
    // appended.
    return TextTrimming::trimmed(lines.join(QLatin1Char('\n'))) + QLatin1Char('\n');
}
