#pragma once

#include "FileKind.h"
#include "platform/BoundedCache.h"

#include <QList>
#include <QSet>
#include <QString>
#include <QStringList>

#include <optional>

// The content type and kind of a file name, as ContentTypes::forFileName
// and FileKinds::fromContentType give them, remembered: asking the MIME
// database costs more than the rest of a record together. A name's type
// depends only on what follows its first dot, unless the name matches one of
// the database's few patterns that are no plain "*.ext" (literal names such as
// "Makefile", "README*", "*~"); such names are always asked afresh.
class NameTypes {
public:
    struct Answer {
        std::optional<QString> contentType;
        FileKind kind = FileKind::Other;
        // The types the name gives when it gives several.
        QStringList rivals;
    };

    static NameTypes& shared();

    Answer of(const QString& name);

private:
    NameTypes();

    // The globs of every `mime/globs2` of the data folders ("weight:type:glob[:flags]").
    static QStringList sharedGlobs();

    void addGlob(const QString& glob);

    // Whether `name` matches `glob` (lowercase; "*", "?" and "[...]" with
    // ranges and a leading "!" or "^"), ignoring the case of the name.
    static bool globMatches(QStringView glob, QStringView name);

    // Just past the "]" closing the class opened at `open`, else 0.
    static qsizetype classEnd(QStringView glob, qsizetype open);

    static bool inClass(QStringView set, QChar ch);

    struct Pattern {
        // What every match begins and ends with: most names fail these
        // cheap tests and never reach the expression.
        QString prefix;
        QString suffix;
        QString glob;
        // The longest run of plain characters every match holds, and the
        // class its last character must be in when the glob ends with one
        // ("*.[1-9]"): the tests that turn away most names for the patterns
        // that begin and end with a wildcard.
        QString inner;
        QString lastClass;
    };

    // Which of the globs that are no plain "*.ext" `name` matches: none; one
    // of the literal names (then `name` is asked as itself); or some of the
    // patterns, whose numbers go into `matched`. The database's answer hangs
    // on nothing but the globs a name matches, so names that match the same
    // patterns and end alike share it.
    enum class Other { None, Literal, Patterns };
    Other otherPatterns(const QString& name, QString& matched) const;

    static Answer ask(const QString& name);

    static Answer answerFor(std::optional<QString> contentType);

    static constexpr qsizetype kLocalAnswers = 4096;

    QSet<QString> literals_;
    QSet<qsizetype> literalLengths_;
    QSet<QString> seen_;
    QList<Pattern> patterns_;
    BoundedCache<QString, Answer> answers_{20000};
};
