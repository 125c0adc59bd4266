#pragma once

#include <QList>
#include <QObject>
#include <QStringList>
#include <QUrl>

// Takes the addresses of `schemes` that the code under test hands to the
// desktop, in order, for the life of the object: nothing opens for real.
class CaughtLinks : public QObject {
    Q_OBJECT
public:
    explicit CaughtLinks(const QStringList& schemes = {QStringLiteral("file")});
    ~CaughtLinks() override;

    QList<QUrl> urls;

public slots:
    void open(const QUrl& url);

private:
    QStringList schemes_;
};
