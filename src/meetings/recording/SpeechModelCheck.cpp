#include "SpeechModelCheck.h"

#include "MeetingsLog.h"

#include "platform/BoundedProcess.h"
#include "platform/HelperProgram.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QSet>

#include <mutex>

namespace {


// The model's files with their sizes and times: a changed file is checked again.
QString fingerprint(const SpeechModel& model)
{
    QStringList parts;
    const auto add = [&](const QString& path) {
        const QFileInfo info(path);
        parts.append(path + QLatin1Char(':') + QString::number(info.size()) + QLatin1Char(':') +
                     QString::number(info.lastModified().toMSecsSinceEpoch()));
    };
    QDirIterator files(model.acousticModel, QDir::Files);
    QStringList acoustic;
    while (files.hasNext())
        acoustic.append(files.next());
    acoustic.sort();
    for (const QString& path : std::as_const(acoustic))
        add(path);
    add(model.languageModel);
    add(model.dictionary);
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

} // namespace

QString SpeechModelCheck::helperPath()
{
    return HelperProgram::locate("ONDREL_SPEECH_CHECK_HELPER", QStringLiteral("ondrel-speech-check"),
                                 QStringLiteral(ONDREL_SPEECH_CHECK_BUILD_PATH));
}

void SpeechModelCheck::verify(const SpeechModel& model, const CancellationToken* token)
{
    const QString key = fingerprint(model);
    {
        std::lock_guard lock(checkedMutex());
        if (checked().contains(key))
            return;
    }
    BoundedProcess::Limits limits;
    limits.timeout = std::chrono::seconds(60);
    limits.maxOutputBytes = 4096;
    const BoundedProcess::Result result = BoundedProcess::run(
        helperPath(), {model.acousticModel, model.languageModel, model.dictionary}, limits, {}, token);
    switch (result.status) {
    case BoundedProcess::Status::Finished:
        if (result.exitCode == 0) {
            std::lock_guard lock(checkedMutex());
            checked().insert(key);
            return;
        }
        break;
    case BoundedProcess::Status::NotStarted:
        qCWarning(meetingsLog).noquote() << "The speech model check could not run" << helperPath()
                                         << "; the model is loaded unchecked.";
        return;
    case BoundedProcess::Status::Cancelled:
        // Not a verdict on the model: the next start checks it again.
        throw TaskCancelled();
    case BoundedProcess::Status::Crashed:
    case BoundedProcess::Status::TimedOut:
    case BoundedProcess::Status::OutputCapped:
        break;
    }
    qCWarning(meetingsLog).noquote() << "The speech model in" << QFileInfo(model.acousticModel).path()
                                     << "failed the check; exit code" << result.exitCode << ":"
                                     << QString::fromUtf8(result.output).trimmed();
    throw SpeechModelError(
        QStringLiteral("The English speech model is damaged and can't transcribe speech. "
                       "Reinstall the pocketsphinx-en-us package to transcribe meetings."));
}
