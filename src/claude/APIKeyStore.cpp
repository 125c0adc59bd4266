/*
 * Keeps the API key for the run. The first read asks the keyring, through a module loaded at need,
 * then the environment, and caches the result under mutex_. Setting a key has two halves: keep
 * changes the cache at once, and write makes the keyring follow unless a newer key was kept since.
 * Keyring calls run one at a time under keyringMutex_, each carrying a stop that the destructor
 * raises so a call waiting on the keyring returns.
 */
#include "APIKeyStore.h"

#include "KeyringCalls.h"
#include "platform/ModuleLoader.h"

#include <QDBusConnection>
#include <QDBusConnectionInterface>

#ifndef ONDREL_KEYRING_MODULE_BUILD_PATH
#define ONDREL_KEYRING_MODULE_BUILD_PATH ""
#endif

namespace {
// Why the keyring could not be used when its calls cannot be loaded.
QString unloaded()
{
    return QStringLiteral("the keyring library could not be loaded");
}
} // namespace

const KeyringCalls* KeyringCalls::get()
{
    // A function-local static: the module is looked up once, by the first thread to get here, and
    // a failed load stays null for the rest of the run.
    static const KeyringCalls* calls = ModuleLoader::calls<KeyringCalls>(
        "ONDREL_KEYRING_MODULE", QStringLiteral("ondrel-keyring.so"),
        QStringLiteral(ONDREL_KEYRING_MODULE_BUILD_PATH), "ondrel_keyring_calls");
    return calls;
}

APIKeyStore::APIKeyStore() : APIKeyStore(Options()) {}

APIKeyStore::APIKeyStore(Options options) : options_(std::move(options)) {}

APIKeyStore::~APIKeyStore()
{
    // Either this sees the stop of a call that has begun, or that call sees the end and stops itself.
    ending_ = true;
    if (void* stop = stop_.load())
        KeyringCalls::get()->stop(stop);
    // The call under way, if any, returns once it sees the stop.
    std::lock_guard keyring(keyringMutex_);
    // Freed only once keyringMutex_ is held, so no keyring call can still be using the stop.
    if (void* stop = stop_.load())
        KeyringCalls::get()->freeStop(stop);
}

const KeyringCalls* APIKeyStore::keyring()
{
    // The module is loaded by the first call that needs the keyring, never before.
    const KeyringCalls* calls = KeyringCalls::get();
    // The stop is made once, with the first keyring call. If the destructor has already set
    // ending_, the stop is raised at once, so this call returns instead of waiting.
    if (calls && !stop_.load()) {
        stop_ = calls->newStop();
        if (ending_)
            calls->stop(stop_.load());
    }
    return calls;
}

std::optional<QString> APIKeyStore::key()
{
    return loaded().key;
}

APIKeyStore::Source APIKeyStore::source()
{
    return loaded().source;
}

std::optional<QString> APIKeyStore::knownKey() const
{
    std::lock_guard lock(mutex_);
    // cached_ stays empty until the keyring has been read or a key kept; after that it may hold a
    // known absence, which comes back as nullopt.
    return cached_ ? *cached_ : std::nullopt;
}

APIKeyStore::Loaded APIKeyStore::loaded()
{
    {
        std::lock_guard lock(mutex_);
        if (cached_)
            return {*cached_, source_};
    }
    // One reader asks the keyring; the others wait here and find its answer.
    std::lock_guard keyring(keyringMutex_);
    {
        std::lock_guard lock(mutex_);
        // Checked again: another reader may have filled the cache while this one waited for
        // keyringMutex_.
        if (cached_)
            return {*cached_, source_};
    }
    QString failure;
    std::optional<QString> found = readKeychain(&failure);
    Source source = found ? Source::Keyring : Source::None;
    // The variable is read only when the keyring gave no key. A variable that is set but empty
    // still gives Source::Environment, with an empty key.
    if (!found && qEnvironmentVariableIsSet(options_.environmentVariable.toUtf8().constData())) {
        found = qEnvironmentVariable(options_.environmentVariable.toUtf8().constData());
        source = Source::Environment;
    }
    std::lock_guard lock(mutex_);
    // A key kept while the keyring was read wins over what it held.
    if (!cached_) {
        cached_ = found;
        source_ = source;
        // A failed keyring read is kept as the last error even when the environment then supplied
        // a key.
        if (!failure.isEmpty())
            lastError_ = failure;
    }
    return {*cached_, source_};
}

std::optional<KeyringError> APIKeyStore::setKey(const std::optional<QString>& key)
{
    return write(keep(key));
}

APIKeyStore::Pending APIKeyStore::keep(const std::optional<QString>& key)
{
    // Absent and blank keys both become an empty string, which stands for removal.
    const QString trimmed = key.value_or(QString()).trimmed();
    std::lock_guard lock(mutex_);
    // The cache changes whatever the keyring does, so the key is used (or
    // not) for the rest of the run either way.
    cached_ = trimmed.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmed);
    source_ = trimmed.isEmpty() ? Source::None : Source::ThisRun;
    // Each keep takes a new generation, and write compares its own against the latest one.
    return {trimmed, ++generation_};
}

std::optional<KeyringError> APIKeyStore::write(const Pending& pending)
{
    std::lock_guard keyring(keyringMutex_);
    const auto latest = [&] {
        std::lock_guard lock(mutex_);
        return pending.generation == generation_;
    };
    // A write overtaken by a later keep never touches the keyring and reports no failure.
    if (!latest())
        return std::nullopt;
    std::optional<KeyringError> failure;
    try {
        if (pending.key.isEmpty())
            deleteKeychain();
        else
            writeKeychain(pending.key);
    } catch (const KeyringError& error) {
        failure = error;
    }
    std::lock_guard lock(mutex_);
    // Checked again once the keyring has returned: a keep made during the call leaves lastError_
    // and source_ to its own write.
    if (pending.generation == generation_) {
        if (failure) {
            lastError_ = failure->errorDescription();
        } else {
            lastError_.reset();
            // A successful removal leaves source_ at None, as keep set it.
            if (!pending.key.isEmpty())
                source_ = Source::Keyring;
        }
    }
    return failure;
}

bool APIKeyStore::keyringRuns()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    const QString service = QStringLiteral("org.freedesktop.secrets");
    if (daemon->isServiceRegistered(service).value())
        return true;
    // Not running now, but it still counts when the bus can start it on demand.
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

std::optional<QString> APIKeyStore::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<QString> APIKeyStore::readKeychain(QString* failure)
{
    const KeyringCalls* calls = keyring();
    if (!calls) {
        *failure = QStringLiteral("Couldn't read your Claude API key from the keyring: %1.").arg(unloaded());
        return std::nullopt;
    }
    // The item is found by service and account, and the stop lets the destructor end a lookup that
    // is still waiting.
    const KeyringCalls::Lookup found = calls->lookup(stop_.load(), {options_.service.toUtf8(), options_.account.toUtf8()});
    // A lookup ended by the stop is reported as a keyring that stayed locked.
    if (found.stopped) {
        *failure = QStringLiteral("Couldn't read your Claude API key from the keyring: the keyring stayed locked.");
        return std::nullopt;
    }
    if (found.failure) {
        *failure = QStringLiteral("Couldn't read your Claude API key from the keyring: %1.").arg(*found.failure);
        return std::nullopt;
    }
    return found.value;
}

void APIKeyStore::writeKeychain(const QString& key)
{
    const KeyringCalls* calls = keyring();
    const std::optional<QString> failure =
        calls ? calls->store(stop_.load(), {options_.service.toUtf8(), options_.account.toUtf8()},
                             options_.collection.toUtf8(), options_.label.toUtf8(), key.toUtf8())
              : std::optional<QString>(unloaded());
    // Thrown rather than returned, so write() catches a save failure and a removal failure in the
    // same way.
    if (failure)
        throw KeyringError(QStringLiteral("Couldn't save your Claude API key in the keyring: %1. Ondrel will use it "
                                          "until you quit and ask for it again at the next start.")
                               .arg(*failure));
}

void APIKeyStore::deleteKeychain()
{
    const KeyringCalls* calls = keyring();
    const std::optional<QString> failure =
        calls ? calls->clear(stop_.load(), {options_.service.toUtf8(), options_.account.toUtf8()})
              : std::optional<QString>(unloaded());
    if (failure)
        throw KeyringError(QStringLiteral("Couldn't remove your Claude API key from the keyring: %1.").arg(*failure));
}
