#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

// The Secret Service calls of APIKeyStore. libsecret, and GIO with the
// libraries behind it, are linked only into the module "ondrel-keyring.so",
// loaded at the first keyring call (see ModuleLoader): the window does not
// load and relocate them at every start, before its first frame.
class KeyringCalls {
public:
    // The calls, the module loaded at the first call; null when it cannot be
    // loaded. Any thread.
    static const KeyringCalls* get();

    // A stop for the calls below: once stopped, a call under way returns at
    // once (as stopped), and so does every later one.
    virtual void* newStop() const = 0;
    virtual void stop(void* stop) const = 0;
    virtual void freeStop(void* stop) const = 0;

    // The item's identity in the keyring.
    struct Item {
        QByteArray service;
        QByteArray account;
    };

    struct Lookup {
        // The item's secret when it is there and is text.
        std::optional<QString> value;
        // Given up by the stop before the keyring answered.
        bool stopped = false;
        // Why the keyring could not be read, in plain words ("no keyring is running").
        std::optional<QString> failure;
    };
    virtual Lookup lookup(void* stop, const Item& item) const = 0;
    // Replaces the item with the same identity, or makes it, in `collection`.
    // Why it could not, in plain words; nothing when it did.
    virtual std::optional<QString> store(void* stop, const Item& item, const QByteArray& collection,
                                         const QByteArray& label, const QByteArray& secret) const = 0;
    // Removes the item. Why it could not, in plain words; nothing when it did.
    virtual std::optional<QString> clear(void* stop, const Item& item) const = 0;

protected:
    ~KeyringCalls() = default;
};
