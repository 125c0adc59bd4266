/*
 * Drives one first-run sheet through its steps, the key field, a background key check and a
 * background keyring probe. Host supplies the settings and the callbacks the sheet needs. finish()
 * either completes straight away, when nothing is typed, or runs validateKey in the background. A
 * key is stored only after that check passes, then complete() marks onboarding done, closes the
 * sheet and starts indexing. Both background tasks are held in TaskHandles and cancelled on
 * destruction.
 */
#include "Onboarding.h"
#include "HomeTexts.h"

#include "platform/SetIfChanged.h"
#include "platform/StandardLocations.h"
#include "platform/UserError.h"
#include "settings/AppSettings.h"
#include "settings/IndexedFolders.h"

#include <QDir>

Onboarding::Onboarding(Host host, QObject* parent) : QObject(parent), host_(std::move(host))
{
    // Forwarding the settings' signal lets the folders property re-read whenever the stored list
    // changes.
    connect(&host_.settings, &AppSettings::indexedFoldersChanged, this, &Onboarding::foldersChanged);
    // The probe runs only when the host supplied keyringRuns. Without it, keyringRuns_ stays
    // unknown and the plain instruction is shown. The lambda captures the function itself, not
    // this.
    if (host_.keyringRuns)
        keyringProbe_ = runInBackground(
            this, [runs = host_.keyringRuns](const CancellationToken&) { return runs(); },
            [this](TaskOutcome<bool>& outcome) {
                // A probe that failed says nothing either way: the plain instruction stays.
                if (!outcome.ok())
                    return;
                keyringRuns_ = outcome.get();
                emit keyPlaceTextChanged();
            });
}

Onboarding::~Onboarding()
{
    // Both completion handlers capture this, so both tasks are cancelled here before the object
    // goes.
    check_.cancel();
    keyringProbe_.cancel();
}

void Onboarding::setKey(const QString& key)
{
    // finishTitle is notified through keyChanged, so typing also updates the button's title.
    setIfChanged(this, key_, key, &Onboarding::keyChanged);
}

QStringList Onboarding::folders() const
{
    QStringList shown;
    const QString home = QDir::homePath();
    for (const QString& folder : host_.settings.indexedFolders())
        shown.append(StandardLocations::abbreviatingHome(folder, home));
    return shown;
}

QString Onboarding::finishTitle() const
{
    return key_.isEmpty() ? QStringLiteral("Skip for Now") : QStringLiteral("Finish");
}

QString Onboarding::sourcesPromise()
{
    return HomeTexts::downloadSourcesPromise();
}

QString Onboarding::keyPlaceText() const
{
    // Three states: unknown (probe pending, failed or absent), running, or not running.
    if (!keyringRuns_)
        return QStringLiteral("Paste it here.");
    if (*keyringRuns_)
        return QStringLiteral("Paste it here. It's stored in your keyring.");
    return QStringLiteral("Paste it here. No keyring is running, so it's kept for this run only, not saved.");
}

void Onboarding::setStep(int step)
{
    setIfChanged(this, step_, step, &Onboarding::stepChanged);
}

void Onboarding::setChecking(bool value)
{
    setIfChanged(this, checking_, value, &Onboarding::checkingChanged);
}

void Onboarding::setKeyError(const std::optional<QString>& text)
{
    setIfChanged(this, keyError_, text, &Onboarding::keyErrorChanged);
}

void Onboarding::advance()
{
    // advance and back keep step_ within 0 to lastStep. Calls at either end are ignored.
    if (step_ < lastStep)
        setStep(step_ + 1);
}

void Onboarding::back()
{
    if (step_ > 0)
        setStep(step_ - 1);
}

void Onboarding::defaultAction()
{
    if (step_ < lastStep)
        advance();
    else
        finish();
}

void Onboarding::complete()
{
    // Onboarding is marked complete before closing and before indexing starts.
    host_.settings.setOnboardingComplete(true);
    host_.close();
    host_.startIndexing();
}

void Onboarding::finish()
{
    // A check is already under way, so repeated presses are ignored until it ends.
    if (checking_)
        return;
    const QString key = key_.trimmed();
    // A whitespace-only key counts as skipping. Nothing is validated or stored.
    if (key.isEmpty()) {
        complete();
        return;
    }
    // checking is set before the task starts, so the guard above holds for its whole run.
    setChecking(true);
    check_ = runInBackground(
        this, [validate = host_.validateKey, key](const CancellationToken& token) { validate(key, token); },
        [this, key](TaskOutcome<std::monostate>& outcome) {
            // outcome.get() rethrows the task's failure. A UserError shows its description and any
            // other exception its what() text. Either way checking ends and the sheet stays open
            // without storing the key.
            try {
                outcome.get();
            } catch (const UserError& error) {
                setKeyError(error.errorDescription());
                setChecking(false);
                return;
            } catch (const std::exception& error) {
                setKeyError(QString::fromUtf8(error.what()));
                setChecking(false);
                return;
            }
            // Reached only when validation threw nothing. The trimmed key is stored, then the
            // sheet completes.
            host_.storeKey(key);
            setChecking(false);
            complete();
        });
}

void Onboarding::addFolders(const QStringList& paths)
{
    const QStringList current = host_.settings.indexedFolders();
    // Settings are written only when merging actually changes the list. Re-adding folders already
    // covered triggers no write.
    const QStringList next = IndexedFolders::adding(current, paths);
    if (next != current)
        host_.settings.setIndexedFolders(next);
}
