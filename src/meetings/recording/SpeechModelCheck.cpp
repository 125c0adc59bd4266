#include "SpeechModelCheck.h"

#include "MeetingsLog.h"

#include "platform/BoundedProcess.h"
#include "platform/HelperProgram.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QHash>
#include <QSet>

#include <mutex>

namespace {

// The helper's exit statuses that say it could not try the model at all
// (SpeechModelCheckMain.cpp). Any other failure is the model's: the helper's
// own verdicts, and the engine ending the process on a damaged file (with
// status 1 or a signal).
constexpr int kUsage = 64;
constexpr int kNoClip = 70;

// The files the recogniser reads: the acoustic model's folder, the language
// model and the dictionary, in a fixed order.
QStringList modelFiles(const SpeechModel& model)
{
    QDirIterator files(model.acousticModel, QDir::Files);
    QStringList paths;
    while (files.hasNext())
        paths.append(files.next());
    paths.sort();
    paths.append(model.languageModel);
    paths.append(model.dictionary);
    return paths;
}

// The model's files with their sizes and times: a changed file is checked again.
QString fingerprint(const QStringList& files)
{
    QStringList parts;
    for (const QString& path : files) {
        const QFileInfo info(path);
        parts.append(path + QLatin1Char(':') + QString::number(info.size()) + QLatin1Char(':') +
                     QString::number(info.lastModified().toMSecsSinceEpoch()));
    }
    return parts.join(QLatin1Char('\n'));
}

std::mutex& checkedMutex()
{
    static std::mutex mutex;
    return mutex;
}

QSet<QString>& checked()
{
    static QSet<QString> set;
    return set;
}

QString damagedText()
{
    return QStringLiteral("The English speech model is damaged and can't transcribe speech. "
                          "Reinstall the pocketsphinx-en-us package to transcribe meetings.");
}

QString uncheckedText()
{
    return QStringLiteral("The English speech model couldn't be checked because Ondrel's speech check "
                          "program is missing or broken. Reinstall Ondrel to transcribe meetings.");
}

// The MD5 sums the package manager lists for the files of the speech model
// packages, by path without the leading "/", as its lists write them.
QHash<QString, QByteArray> packagedChecksums()
{
    QHash<QString, QByteArray> sums;
    const QDir info(SpeechModelCheck::packageDatabase() + QStringLiteral("/info"));
    for (const QString& name : info.entryList({QStringLiteral("pocketsphinx*.md5sums")}, QDir::Files)) {
        QFile list(info.filePath(name));
        if (!list.open(QIODevice::ReadOnly))
            continue;
        while (!list.atEnd()) {
            const QByteArray line = list.readLine().trimmed();
            // "<32 hex digits>  <path>"
            const qsizetype gap = line.indexOf(' ');
            if (gap != 32)
                continue;
            sums.insert(QString::fromUtf8(line.mid(gap).trimmed()), line.left(gap).toLower());
        }
    }
    return sums;
}

enum class Packaged { Intact, Damaged, Unlisted };

// Whether every file of the model is one the package manager lists, and
// whether each still holds what the package shipped. Links are followed: a
// folder of links to a package's files reads the package's bytes.
Packaged packagedState(const QStringList& files, QString& differing)
{
    const QHash<QString, QByteArray> sums = packagedChecksums();
    if (sums.isEmpty())
        return Packaged::Unlisted;
    QList<std::pair<QString, QByteArray>> expected;
    for (const QString& path : files) {
        const QString real = QFileInfo(path).canonicalFilePath();
        const auto sum = sums.constFind(real.mid(1));
        if (!real.startsWith(QLatin1Char('/')) || sum == sums.cend())
            return Packaged::Unlisted;
        expected.append({path, *sum});
    }
    for (const auto& [path, sum] : std::as_const(expected)) {
        QFile file(path);
        QCryptographicHash hash(QCryptographicHash::Md5);
        if (!file.open(QIODevice::ReadOnly) || !hash.addData(&file) || hash.result().toHex() != sum) {
            differing = path;
            return Packaged::Damaged;
        }
    }
    return Packaged::Intact;
}

void remember(const QString& key)
{
    std::lock_guard lock(checkedMutex());
    checked().insert(key);
}

// Runs the helper on a model the package manager cannot vouch for.
void tryInHelper(const SpeechModel& model, const CancellationToken* token)
{
    BoundedProcess::Limits limits;
    limits.timeout = std::chrono::seconds(60);
    limits.maxOutputBytes = 4096;
    const QString helper = SpeechModelCheck::helperPath();
    const BoundedProcess::Result result =
        BoundedProcess::run(helper, {model.acousticModel, model.languageModel, model.dictionary}, limits, {}, token);
    const QString said = QString::fromUtf8(result.output).trimmed();
    switch (result.status) {
    case BoundedProcess::Status::Finished:
        if (result.exitCode == 0)
            return;
        if (result.exitCode != kUsage && result.exitCode != kNoClip)
            break;
        qCWarning(meetingsLog).noquote() << "The speech model check" << helper << "could not check the model;"
                                         << "exit code" << result.exitCode << ":" << said;
        throw SpeechModelError(uncheckedText());
    case BoundedProcess::Status::Cancelled:
        // Not a verdict on the model: the next start checks it again.
        throw TaskCancelled();
    case BoundedProcess::Status::NotStarted:
        qCWarning(meetingsLog).noquote()
            << "The speech model check could not run" << helper << "; the model is not loaded unchecked.";
        throw SpeechModelError(uncheckedText());
    case BoundedProcess::Status::Crashed:
    case BoundedProcess::Status::TimedOut:
    case BoundedProcess::Status::OutputCapped:
        // The recogniser ends the process on some damaged files.
        break;
    }
    qCWarning(meetingsLog).noquote() << "The speech model in" << QFileInfo(model.acousticModel).path()
                                     << "failed the check; exit code" << result.exitCode << ":" << said;
    throw SpeechModelError(damagedText());
}

} // namespace

QString SpeechModelCheck::helperPath()
{
    return HelperProgram::locate("ONDREL_SPEECH_CHECK_HELPER", QStringLiteral("ondrel-speech-check"),
                                 QStringLiteral(ONDREL_SPEECH_CHECK_BUILD_PATH));
}

QString SpeechModelCheck::packageDatabase()
{
    const QString set = qEnvironmentVariable("DPKG_ADMINDIR");
    return set.isEmpty() ? QStringLiteral("/var/lib/dpkg") : set;
}

void SpeechModelCheck::verify(const SpeechModel& model, const CancellationToken* token)
{
    const QStringList files = modelFiles(model);
    const QString key = fingerprint(files);
    {
        std::lock_guard lock(checkedMutex());
        if (checked().contains(key))
            return;
    }
    QString differing;
    switch (packagedState(files, differing)) {
    case Packaged::Intact:
        remember(key);
        return;
    case Packaged::Damaged:
        qCWarning(meetingsLog).noquote()
            << "The speech model file" << differing << "differs from what its package installed.";
        throw SpeechModelError(damagedText());
    case Packaged::Unlisted:
        break;
    }
    tryInHelper(model, token);
    remember(key);
}
