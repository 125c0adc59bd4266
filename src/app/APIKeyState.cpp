#include "APIKeyState.h"

#include "platform/SetIfChanged.h"

#include <utility>

APIKeyState::APIKeyState(Host host, QObject* parent) : QObject(parent), host_(std::move(host)) {}

void APIKeyState::readNow()
{
    setIfChanged(this, hasKey_, present(host_.keys.key()), &APIKeyState::hasKeyChanged);
    setPlace(hasKey_ ? host_.keys.source() : APIKeyStore::Source::None, false);
}

void APIKeyState::read()
{
    readTask_ = runInBackground(
        this,
        [keys = &host_.keys](const CancellationToken&) {
            // One call: once it returns, the store may go (a quit stops a
            // keyring still waiting to be unlocked, and then the store).
            const APIKeyStore::Loaded loaded = keys->loaded();
            return std::pair(present(loaded.key), loaded.source);
        },
        [this](TaskOutcome<std::pair<bool, APIKeyStore::Source>>& outcome) {
            if (!outcome.ok())
                return;
            const auto [found, source] = outcome.get();
            setIfChanged(this, hasKey_, found, &APIKeyState::hasKeyChanged);
            setPlace(found ? source : APIKeyStore::Source::None, false);
            if (found)
                host_.keyArrived();
        });
}

void APIKeyState::set(const std::optional<QString>& key)
{
    // A read still running would bring back the key this replaces.
    readTask_.cancel();
    // The store keeps (or forgets) the key for this run at once, whatever the
    // keyring does; a save still running is superseded and stays quiet.
    saveTask_.cancel();
    const APIKeyStore::Pending pending = host_.keys.keep(key);
    setIfChanged(this, hasKey_, !pending.key.isEmpty(), &APIKeyState::hasKeyChanged);
    setPlace(pending.key.isEmpty() ? APIKeyStore::Source::None : APIKeyStore::Source::ThisRun, true);
    saveTask_ = runInBackground(
        this, [keys = &host_.keys, pending](const CancellationToken&) { return keys->write(pending); },
        [this](TaskOutcome<std::optional<KeyringError>>& outcome) {
            // The user learns that the keyring did not follow, and what that means.
            if (!outcome.ok())
                host_.keyringFailed(QStringLiteral("Couldn't save your Claude API key in the keyring."));
            else if (const std::optional<KeyringError>& failure = outcome.get())
                host_.keyringFailed(failure->errorDescription());
            setPlace(host_.keys.source(), false);
        });
}

ClaudeClient::KeyProvider APIKeyState::provider() const
{
    APIKeyStore* keys = &host_.keys;
    return [keys] { return keys->key(); };
}

ClaudeClient::KeyProvider APIKeyState::knownKey() const
{
    APIKeyStore* keys = &host_.keys;
    return [keys] { return keys->knownKey(); };
}

void APIKeyState::setPlace(APIKeyStore::Source source, bool saving)
{
    QString place;
    switch (source) {
    case APIKeyStore::Source::None:
        break;
    case APIKeyStore::Source::Keyring:
        place = QStringLiteral("saved in your keyring");
        break;
    case APIKeyStore::Source::Environment:
        place = QStringLiteral("from ANTHROPIC_API_KEY");
        break;
    case APIKeyStore::Source::ThisRun:
        place = saving ? QStringLiteral("saving in your keyring\u2026")
                       : QStringLiteral("this run only, not saved");
        break;
    }
    setIfChanged(this, place_, std::move(place), &APIKeyState::placeChanged);
}
