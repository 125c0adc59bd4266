#pragma once

#include <QDBusConnection>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

class QFileDialog;

// Lets the person pick several folders at once: through the desktop portal's
// file chooser when the session has one, else through Qt's own folder dialog
// with several rows selectable. The folders come back by `chosen`, as local
// paths; a chooser closed without a choice says nothing. One choice at a
// time: asking again while one is open does nothing. Main thread.
class FolderChooser : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QString title READ title WRITE setTitle NOTIFY titleChanged)
    Q_PROPERTY(bool busy READ busy NOTIFY busyChanged)

public:
    explicit FolderChooser(QObject* parent = nullptr);
    // The bus the portal is asked on (tests give a private one).
    FolderChooser(QDBusConnection bus, QObject* parent);
    ~FolderChooser() override;

    QString title() const { return title_; }
    void setTitle(const QString& title);
    bool busy() const { return busy_; }

    Q_INVOKABLE void open();

    // The local paths of the portal's file URIs; other schemes are left out.
    static QStringList localPaths(const QStringList& uris);

signals:
    void chosen(const QStringList& paths);
    void titleChanged();
    void busyChanged();

private slots:
    void portalResponse(uint response, const QVariantMap& results);

private:
    void openDialog();
    void finish(const QStringList& paths);
    void setBusy(bool value);
    QString requestPath(const QString& token) const;

    QDBusConnection bus_;
    QString title_;
    bool busy_ = false;
    QString request_;
    QPointer<QFileDialog> dialog_;
};
