#pragma once

#include "claude/APIKeyStore.h"
#include "claude/ClaudeClient.h"
#include "platform/BackgroundTask.h"

#include <QObject>
#include <QString>

#include <functional>
#include <optional>

// Whether a Claude key is there and where it is kept, as the screens show
// it, with the key store's reads and writes behind it. The keyring may wait
// for the user to unlock it, so its reads and writes run in the background:
// a key saved or removed serves at once, for this run, and the keyring
// follows. Main thread only.
class APIKeyState : public QObject {
    Q_OBJECT
public:
    struct Host {
        // Outlives the state.
        APIKeyStore& keys;
        // The keyring did not follow a save or a removal: what the user is told.
        std::function<void(const QString& text)> keyringFailed;
        // The start-up's read found a key: what waited for one may go on.
        std::function<void()> keyArrived;
    };

    explicit APIKeyState(Host host, QObject* parent = nullptr);

    // Reads the key store here and now (a start that does not wait for its
    // first frame); quiet about what it finds.
    void readNow();
    // Reads the key store in the background, once, for the start-up after
    // the first frame; a key found is announced (Host::keyArrived).
    void read();
    // Saves (trimmed) or removes the key and refreshes `hasKey` at once; the
    // keyring follows in the background. A keyring that refused is named
    // (Host::keyringFailed): the key is kept for this run only.
    void set(const std::optional<QString>& key);

    bool hasKey() const { return hasKey_; }
    // Where the present key is kept, for the key field: "saved in your
    // keyring", "saving in your keyring…", "from ANTHROPIC_API_KEY" or "this
    // run only, not saved"; empty without a key.
    const QString& place() const { return place_; }

    // The Claude client's key source: the key store's key, read per request.
    ClaudeClient::KeyProvider provider() const;
    // Whether a key is known without asking the keyring: asked on the GUI
    // thread (a keystroke in the search field), it never waits for a read
    // under way.
    ClaudeClient::KeyProvider knownKey() const;

signals:
    void hasKeyChanged();
    void placeChanged();

private:
    static bool present(const std::optional<QString>& key) { return key && !key->isEmpty(); }
    void setPlace(APIKeyStore::Source source, bool saving);

    Host host_;
    bool hasKey_ = false;
    QString place_;
    TaskHandle readTask_;
    TaskHandle saveTask_;
};
