#include "NameTypes.h"

#include "ContentTypes.h"

#include <QFile>
#include <QHash>
#include <QMimeDatabase>
#include <QRegularExpression>
#include <QStandardPaths>

NameTypes& NameTypes::shared()
{
    static NameTypes instance;
    return instance;
}

NameTypes::Answer NameTypes::of(const QString& name)
{
    const qsizetype dot = name.indexOf(QLatin1Char('.'), 1);
    QString matched;
    const Other other = otherPatterns(name, matched);
    if (other == Other::Literal)
        return ask(name);
    // Each thread keeps the answers it used, so the lanes of a walk do not
    // queue on the shared map's lock for every file.
    thread_local QHash<QString, Answer> local;
    // A name without an extension is its own key ("/" is in no name):
    // copyright and the like come back a thousand times. A name that also
    // matches patterns ("readme*", "*.[1-9]") is keyed by those too, after
    // a "//" that no other key begins with.
    QString suffix = dot < 0 ? QLatin1Char('/') + name : name.mid(dot + 1);
    if (other == Other::Patterns)
        suffix = QStringLiteral("//") + matched + QLatin1Char('/') + suffix;
    if (const auto found = local.constFind(suffix); found != local.constEnd())
        return *found;
    Answer answer = answers_.get(suffix, [&] { return ask(name); });
    if (local.size() >= kLocalAnswers)
        local.clear();
    local.insert(std::move(suffix), answer);
    return answer;
}

NameTypes::NameTypes()
{
    // The glob list of the shared MIME database is read as text when it is
    // there: asking Qt for every type's globs loads each type's whole
    // description, which costs a tenth of a second before the first record.
    const QStringList globs = sharedGlobs();
    if (!globs.isEmpty()) {
        for (const QString& glob : globs)
            addGlob(glob);
        return;
    }
    for (const QMimeType& type : QMimeDatabase().allMimeTypes())
        for (const QString& glob : type.globPatterns())
            addGlob(glob);
}

QStringList NameTypes::sharedGlobs()
{
    QStringList globs;
    const QStringList files =
        QStandardPaths::locateAll(QStandardPaths::GenericDataLocation, QStringLiteral("mime/globs2"));
    for (const QString& path : files) {
        QFile file(path);
        if (!file.open(QIODevice::ReadOnly))
            continue;
        while (!file.atEnd()) {
            const QByteArray line = file.readLine().trimmed();
            if (line.isEmpty() || line.startsWith('#'))
                continue;
            const QList<QByteArray> fields = line.split(':');
            if (fields.size() < 3 || fields[2] == "__NOGLOBS__")
                continue;
            globs.append(QString::fromUtf8(fields[2]));
        }
    }
    return globs;
}

void NameTypes::addGlob(const QString& glob)
{
    static const QRegularExpression plainSuffix(QStringLiteral("^\\*\\.[^*?\\[\\]]+$"));
    static const QRegularExpression wild(QStringLiteral("[*?\\[]"));
    static const QRegularExpression wildEnd(QStringLiteral("[*?\\]]"));
    if (plainSuffix.match(glob).hasMatch())
        return;
    const QString lowered = glob.toLower();
    const qsizetype firstWild = lowered.indexOf(wild);
    if (firstWild < 0) {
        literals_.insert(lowered);
        literalLengths_.insert(lowered.size());
        return;
    }
    if (!seen_.contains(lowered)) {
        seen_.insert(lowered);
        const qsizetype lastWild = lowered.lastIndexOf(wildEnd);
        Pattern pattern{lowered.left(firstWild), lowered.mid(lastWild + 1), lowered, {}, {}};
        // Plain runs lie between wildcards and classes.
        qsizetype runStart = 0;
        for (qsizetype i = 0; i <= lowered.size(); ++i) {
            const bool wildHere = i == lowered.size() || lowered[i] == QLatin1Char('*') ||
                                  lowered[i] == QLatin1Char('?') || lowered[i] == QLatin1Char('[');
            if (!wildHere)
                continue;
            if (i - runStart > pattern.inner.size())
                pattern.inner = lowered.sliced(runStart, i - runStart);
            if (i < lowered.size() && lowered[i] == QLatin1Char('[')) {
                const qsizetype after = classEnd(lowered, i);
                if (after == 0) {
                    // An unclosed "[" stands for itself: no runs past it are trusted.
                    pattern.inner.clear();
                    pattern.lastClass.clear();
                    break;
                }
                if (after == lowered.size())
                    pattern.lastClass = lowered.sliced(i + 1, after - i - 2);
                i = after - 1;
            }
            runStart = i + 1;
        }
        patterns_.append(std::move(pattern));
    }
}

namespace {
// Most names are ASCII: lowering those needs no look at the Unicode tables,
// and every name of a walk passes through here.
inline QChar lowered(QChar ch)
{
    const char16_t code = ch.unicode();
    if (code < 0x80)
        return QChar(code >= u'A' && code <= u'Z' ? char16_t(code + 32) : code);
    return ch.toLower();
}

// Whether `name`, lowered as globMatches lowers it, holds `run` (lowercase).
bool holdsLowered(QStringView name, QStringView run)
{
    for (qsizetype start = 0; start + run.size() <= name.size(); ++start) {
        qsizetype i = 0;
        while (i < run.size() && lowered(name[start + i]) == run[i])
            ++i;
        if (i == run.size())
            return true;
    }
    return false;
}
} // namespace

bool NameTypes::globMatches(QStringView glob, QStringView name)
{
    qsizetype g = 0;
    qsizetype n = 0;
    qsizetype starGlob = -1;
    qsizetype starName = 0;
    while (n < name.size()) {
        if (g < glob.size()) {
            const QChar c = glob[g];
            if (c == QLatin1Char('*')) {
                starGlob = ++g;
                starName = n;
                continue;
            }
            const QChar ch = lowered(name[n]);
            if (c == QLatin1Char('?')) {
                ++g;
                ++n;
                continue;
            }
            if (c == QLatin1Char('[')) {
                if (const qsizetype after = classEnd(glob, g); after > 0) {
                    if (inClass(glob.sliced(g + 1, after - g - 2), ch)) {
                        g = after;
                        ++n;
                        continue;
                    }
                } else if (ch == c) { // an unclosed "[" stands for itself
                    ++g;
                    ++n;
                    continue;
                }
            } else if (ch == c) {
                ++g;
                ++n;
                continue;
            }
        }
        if (starGlob < 0)
            return false;
        g = starGlob;
        n = ++starName;
    }
    while (g < glob.size() && glob[g] == QLatin1Char('*'))
        ++g;
    return g == glob.size();
}

qsizetype NameTypes::classEnd(QStringView glob, qsizetype open)
{
    qsizetype i = open + 1;
    if (i < glob.size() && (glob[i] == QLatin1Char('!') || glob[i] == QLatin1Char('^')))
        ++i;
    if (i < glob.size() && glob[i] == QLatin1Char(']'))
        ++i; // a "]" first is one of the class
    for (; i < glob.size(); ++i)
        if (glob[i] == QLatin1Char(']'))
            return i + 1;
    return 0;
}

bool NameTypes::inClass(QStringView set, QChar ch)
{
    bool negated = false;
    if (!set.isEmpty() && (set[0] == QLatin1Char('!') || set[0] == QLatin1Char('^'))) {
        negated = true;
        set = set.sliced(1);
    }
    bool found = false;
    for (qsizetype i = 0; i < set.size() && !found; ++i) {
        if (i + 2 < set.size() && set[i + 1] == QLatin1Char('-')) {
            found = ch >= set[i] && ch <= set[i + 2];
            i += 2;
        } else {
            found = ch == set[i];
        }
    }
    return found != negated;
}

NameTypes::Other NameTypes::otherPatterns(const QString& name, QString& matched) const
{
    if (literalLengths_.contains(name.size()) && literals_.contains(name.toLower()))
        return Other::Literal;
    matched.clear();
    for (qsizetype i = 0; i < patterns_.size(); ++i) {
        const Pattern& pattern = patterns_[i];
        if (!name.startsWith(pattern.prefix, Qt::CaseInsensitive) ||
            !name.endsWith(pattern.suffix, Qt::CaseInsensitive))
            continue;
        if (!pattern.lastClass.isEmpty() &&
            (name.isEmpty() || !inClass(pattern.lastClass, lowered(name.back()))))
            continue;
        if (!pattern.inner.isEmpty() && !holdsLowered(name, pattern.inner))
            continue;
        if (globMatches(pattern.glob, name))
            matched += QString::number(i) + QLatin1Char(',');
    }
    return matched.isEmpty() ? Other::None : Other::Patterns;
}

NameTypes::Answer NameTypes::ask(const QString& name)
{
    Answer answer = answerFor(ContentTypes::forFileName(name));
    answer.rivals = ContentTypes::rivalsForFileName(name);
    return answer;
}

NameTypes::Answer NameTypes::answerFor(std::optional<QString> contentType)
{
    Answer answer;
    answer.contentType = std::move(contentType);
    answer.kind = FileKinds::fromContentType(answer.contentType);
    return answer;
}
