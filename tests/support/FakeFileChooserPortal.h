#pragma once

#include <QDBusConnection>
#include <QDBusVirtualObject>
#include <QString>
#include <QStringList>
#include <QVariantMap>

#include <optional>

// The desktop portal's file chooser on the test's session bus, on a
// connection of its own: each OpenFile call is recorded and answered at once
// on its request object, with the folders it was told to pick or, when told
// none, as a cancel. Register it before the chooser asks; it leaves the bus
// when it goes.
class FakeFileChooserPortal : public QDBusVirtualObject {
    Q_OBJECT

public:
    FakeFileChooserPortal();
    ~FakeFileChooserPortal() override;

    // Whether it holds the portal's name (the tests run on a private session bus).
    bool isRegistered() const { return registered_; }
    // The next answers: these folders (as "file://" addresses), or a cancel.
    void pick(const std::optional<QStringList>& folders) { folders_ = folders; }
    // Makes the next calls fail, as a portal without a chooser backend does.
    void failCalls(bool fail) { fail_ = fail; }

    struct Call {
        QString parentWindow;
        QString title;
        QVariantMap options;
    };
    const QList<Call>& calls() const { return calls_; }

    QString introspect(const QString& path) const override;
    bool handleMessage(const QDBusMessage& message, const QDBusConnection& connection) override;

private:
    QDBusConnection bus_;
    bool registered_ = false;
    std::optional<QStringList> folders_;
    bool fail_ = false;
    QList<Call> calls_;
};
