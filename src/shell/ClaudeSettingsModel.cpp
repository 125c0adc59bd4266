#include "ClaudeSettingsModel.h"

#include "claude/ClaudeClient.h"
#include "platform/SetIfChanged.h"
#include "platform/UserError.h"

#include <QVariantMap>

namespace {
bool isSpaceOrTab(QChar c)
{
    return c == QLatin1Char(' ') || c == QLatin1Char('\t');
}

QString trimmedOfSpacesAndTabs(const QString& text)
{
    qsizetype start = 0;
    qsizetype end = text.size();
    while (start < end && isSpaceOrTab(text.at(start)))
        ++start;
    while (end > start && isSpaceOrTab(text.at(end - 1)))
        --end;
    return text.mid(start, end - start);
}
} // namespace

const QList<ClaudeSettingsModel::Choice>& ClaudeSettingsModel::choices()
{
    static const QList<Choice> table{
        {QStringLiteral("claude-haiku-5-5"), QStringLiteral("Claude Haiku 5.5"),
         QStringLiteral("Fastest, lowest cost")},
        {QStringLiteral("claude-sonnet-5"), QStringLiteral("Claude Sonnet 5"),
         QStringLiteral("Balanced speed and depth")},
        {QStringLiteral("claude-opus-5"), QStringLiteral("Claude Opus 5"),
         QStringLiteral("Deepest reasoning")},
    };
    return table;
}

QVariantList ClaudeSettingsModel::pickerRows(const QString& selected)
{
    QVariantList rows;
    bool listed = false;
    for (const Choice& choice : choices()) {
        rows.append(
            QVariantMap{{QStringLiteral("id"), choice.id},
                        {QStringLiteral("text"), choice.title + QStringLiteral(" \u2014 ") + choice.detail}});
        listed = listed || choice.id == selected;
    }
    if (!listed)
        rows.append(QVariantMap{{QStringLiteral("id"), selected}, {QStringLiteral("text"), selected}});
    return rows;
}

ClaudeSettingsModel::ClaudeSettingsModel(QObject* parent) : QObject(parent) {}

ClaudeSettingsModel::~ClaudeSettingsModel()
{
    check_.cancel();
}

void ClaudeSettingsModel::setApp(AppModel* app)
{
    if (app_ == app)
        return;
    if (app_)
        disconnect(app_, nullptr, this, nullptr);
    app_ = app;
    if (app_) {
        connect(app_, &AppModel::hasAPIKeyChanged, this, &ClaudeSettingsModel::keyPromptChanged);
        connect(app_, &AppModel::apiKeyPlaceChanged, this, &ClaudeSettingsModel::keyPromptChanged);
    }
    emit appChanged();
    emit keyPromptChanged();
}

void ClaudeSettingsModel::setKey(const QString& key)
{
    const bool could = canSave();
    if (setIfChanged(this, key_, key, &ClaudeSettingsModel::keyChanged) && could != canSave())
        emit canSaveChanged();
}

bool ClaudeSettingsModel::canSave() const
{
    return !trimmedOfSpacesAndTabs(key_).isEmpty() && status_ != Status::Checking;
}

QString ClaudeSettingsModel::keyPrompt() const
{
    if (!app_ || !app_->hasAPIKey())
        return newKeyPrompt;
    return app_->apiKeyPlace().isEmpty() ? keyBullets : keyBullets + QStringLiteral("  (") + app_->apiKeyPlace() + QLatin1Char(')');
}

void ClaudeSettingsModel::setStatus(Status status, const QString& text)
{
    const bool could = canSave();
    if (setIfChanged(this, std::tie(status_, statusText_), std::tie(status, text),
                     &ClaudeSettingsModel::statusChanged) &&
        could != canSave())
        emit canSaveChanged();
}

void ClaudeSettingsModel::saveAndVerify()
{
    if (!app_ || !canSave())
        return;
    const QString candidate = key_.trimmed();
    setStatus(Status::Checking);
    const ClaudeClient* client = client_ ? client_ : &app_->claude();
    check_ = runInBackground(
        this, [client, candidate](const CancellationToken& token) { client->validateKey(candidate, token); },
        [this, candidate](TaskOutcome<std::monostate>& outcome) {
            try {
                outcome.get();
            } catch (const UserError& error) {
                setStatus(Status::Invalid, error.errorDescription());
                return;
            } catch (const std::exception& error) {
                setStatus(Status::Invalid, QString::fromUtf8(error.what()));
                return;
            }
            if (app_)
                app_->setAPIKey(candidate);
            setKey(QString());
            setStatus(Status::Valid);
        });
}

void ClaudeSettingsModel::removeKey()
{
    if (app_)
        app_->setAPIKey(std::nullopt);
    setStatus(Status::Idle);
}
