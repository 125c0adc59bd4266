#pragma once

#include "platform/UserError.h"

#include <QString>

#include <atomic>
#include <cstdint>
#include <mutex>
#include <optional>

class KeyringCalls;

// The keyring could not keep, give back or forget the key.
class KeyringError : public UserError {
public:
    using UserError::UserError;
};

// The user's Anthropic API key for the whole run. It is read once from the
// keyring (the Secret Service), falling back to the environment, and cached;
// saving or removing a key writes the keyring and the cache. The key is never
// written anywhere else, and never appears in an error text.
//
// Safe to use from any thread. The cache has a lock of its own, apart from
// the keyring's: reading the key never waits for a keyring that waits for
// the user.
class APIKeyStore {
public:
    struct Options {
        // The item's identity in the keyring.
        QString service = QStringLiteral("com.corvath.ondrel");
        QString account = QStringLiteral("anthropic-api-key");
        QString label = QStringLiteral("Ondrel \u2013 Claude API key");
        // The collection new items go to: the default one ("default"), or in
        // tests "session".
        QString collection = QStringLiteral("default");
        // Read when the keyring holds no key.
        QString environmentVariable = QStringLiteral("ANTHROPIC_API_KEY");
    };

    APIKeyStore();
    explicit APIKeyStore(Options options);
    // Stops a keyring call still under way (a read waiting for the user to
    // unlock the keyring, or for a keyring that does not answer) and waits
    // for it to return: the run ends without waiting for the keyring.
    ~APIKeyStore();
    APIKeyStore(const APIKeyStore&) = delete;
    APIKeyStore& operator=(const APIKeyStore&) = delete;

    // Where the key of this run comes from.
    enum class Source {
        None,        // no key
        Keyring,     // read from the keyring, or saved in it this run
        Environment, // the environment variable, the keyring holding none
        ThisRun,     // given this run and not (yet) kept by the keyring
    };

    // A key handed to keep(), for the keyring to follow with write().
    struct Pending {
        QString key; // trimmed; empty removes the item
        uint64_t generation = 0;
    };

    // The current key or nothing. The first call reads the keyring, then the
    // environment; later calls read neither.
    std::optional<QString> key();
    // Where that key comes from (loading it as key() does).
    Source source();
    // The key and where it comes from, read together in one call.
    struct Loaded {
        std::optional<QString> key;
        Source source = Source::None;
    };
    Loaded loaded();
    // The key as far as this run knows it, never waiting: nothing while the
    // keyring has not yet been read (or is being read, perhaps waiting for the
    // user to unlock it). For whether a key is present, asked on the GUI thread.
    std::optional<QString> knownKey() const;

    // Saves the key, trimmed of white space at both ends; a key that is absent
    // or empty once trimmed removes it. From now on key() gives the saved key
    // (or nothing, even when the environment holds one) for the rest of the
    // run, whether or not the keyring kept it. Returns the keyring's failure
    // when it could not save or remove the key. Waits for the keyring, which
    // may wait for the user to unlock it: keep() and write() split the two.
    std::optional<KeyringError> setKey(const std::optional<QString>& key);

    // The first half of setKey(): the key (or its absence) for the rest of
    // the run, at once, never waiting for the keyring.
    Pending keep(const std::optional<QString>& key);
    // The second half: makes the keyring follow `pending`, waiting for it as
    // long as it takes, off the GUI thread. Does nothing when a later key was
    // kept meanwhile (its own write follows). Returns the keyring's failure.
    std::optional<KeyringError> write(const Pending& pending);

    // The text of the last keyring failure of this store, for the settings screen.
    std::optional<QString> lastError() const;

    // Whether a keyring (the Secret Service) runs on the session bus, or
    // would be started by it. Asks the bus: call it off the GUI thread.
    static bool keyringRuns();

private:
    // Each called with keyringMutex_ held, never mutex_. The "keychain" here
    // is the Secret Service.
    std::optional<QString> readKeychain(QString* failure);
    void writeKeychain(const QString& key);
    void deleteKeychain();
    // The keyring's calls, with the stop made at the first; null when they cannot be loaded.
    const KeyringCalls* keyring();

    Options options_;
    // Guards the fields below; never held while the keyring is asked.
    mutable std::mutex mutex_;
    std::optional<std::optional<QString>> cached_;
    Source source_ = Source::None;
    uint64_t generation_ = 0;
    std::optional<QString> lastError_;
    // Held for every keyring call, one at a time (taken before mutex_ when both are).
    std::mutex keyringMutex_;
    // Every keyring call can be stopped through it; made (under keyringMutex_) with the first.
    std::atomic<void*> stop_ = nullptr;
    std::atomic<bool> ending_ = false;
};
