#pragma once

#include "support/QtPrinters.h"

#include <QByteArray>
#include <QString>
#include <QTemporaryDir>

// A fresh temporary folder for one test, removed with it.
class TempDir {
public:
    TempDir();
    // Removes what Qt cannot name too (names that are no UTF-8).
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const QString& path() const { return path_; }
    // Absolute path of `relative` inside the folder.
    QString file(const QString& relative) const;
    // Writes `contents` to `relative`, making the folders on the way.
    QString write(const QString& relative, const QByteArray& contents) const;
    QString mkdir(const QString& relative) const;

private:
    QTemporaryDir dir_;
    QString path_;
};
