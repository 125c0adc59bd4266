/*
 * GoogleTest finds these PrintTo overloads by argument-dependent lookup, hence Qt's namespace;
 * lists print as quoted items, bytes as hex, so "hi" prints as bytes(6869).
 */
#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>
#include <ostream>

// Readable GoogleTest failure messages for Qt values.
QT_BEGIN_NAMESPACE
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }
inline void PrintTo(const QByteArray& bytes, std::ostream* os) { *os << "bytes(" << bytes.toHex().toStdString() << ')'; }
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "[\"" << list.join(QStringLiteral("\", \"")).toStdString() << "\"]";
}
QT_END_NAMESPACE
