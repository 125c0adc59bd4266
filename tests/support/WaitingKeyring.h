#pragma once

#include <QByteArray>
#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>

// A Secret Service whose keyring is locked and waits for its owner to type
// the password, for as long as nobody does: it holds the service's name on
// the bus at `address`, answers the first calls at once (a session, a search
// that finds the key's item locked, an unlock that needs a prompt) and then
// shows a prompt that never completes until `dismiss()`. Whoever reads the
// key through it waits with no end of its own, as for a user away from the
// unlock dialog. Lives on the thread that made it, whose event loop answers.
class WaitingKeyring : public QDBusVirtualObject {
    Q_OBJECT

public:
    explicit WaitingKeyring(const QByteArray& address);
    ~WaitingKeyring() override;

    // Whether it holds the Secret Service's name.
    bool isRegistered() const { return registered_; }
    // Whether someone is waiting at the prompt now.
    bool prompting() const { return !prompter_.isEmpty(); }
    // How many prompts were opened so far.
    int prompts() const { return prompts_; }
    // The user closes the prompt without unlocking: whoever waited is told.
    void dismiss();

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QString name_;
    QDBusConnection bus_;
    bool registered_ = false;
    // The caller waiting for the prompt's end, and how many prompts were opened.
    QString prompter_;
    int prompts_ = 0;
};
