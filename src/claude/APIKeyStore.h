#pragma once

#include "platform/UserError.h"

#include <QString>

#include <mutex>
#include <optional>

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
// Safe to use from any thread; one lock guards the cache and every keyring call.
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
    APIKeyStore(const APIKeyStore&) = delete;
    APIKeyStore& operator=(const APIKeyStore&) = delete;

    // The current key or nothing. The first call reads the keyring, then the
    // environment; later calls read neither.
    std::optional<QString> key();

    // Saves the key, trimmed of white space at both ends; a key that is absent
    // or empty once trimmed removes it. From now on key() gives the saved key
    // (or nothing, even when the environment holds one) for the rest of the
    // run, whether or not the keyring kept it. Returns the keyring's failure
    // when it could not save or remove the key.
    std::optional<KeyringError> setKey(const std::optional<QString>& key);

    // The text of the last keyring failure of this store, for the settings screen.
    std::optional<QString> lastError() const;

private:
    // Each called with mutex_ held. The "keychain" here is the Secret Service.
    std::optional<QString> load();
    void store(const QString& trimmedKey);
    std::optional<QString> readKeychain();
    void writeKeychain(const QString& key);
    void deleteKeychain();

    Options options_;
    mutable std::mutex mutex_;
    std::optional<std::optional<QString>> cached_;
    std::optional<QString> lastError_;
};
