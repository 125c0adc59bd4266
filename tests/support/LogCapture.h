/*
 * Routes Qt's messages through one handler for the whole process while a capture lives: the
 * constructor records the category and chains in front of whatever handler was installed,
 * `collect` keeps that category's texts and passes every other message on, and the destructor puts
 * the earlier handler back. All of this state sits in function-local statics behind one mutex,
 * which is why only one capture may exist at a time.
 */
#pragma once

#include <QByteArray>
#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>

// Collects what is written to one logging category (e.g. "ondrel.index")
// while it lives, from any thread. `enable` false leaves the category as it
// is by default. One capture at a time.
class LogCapture {
public:
    explicit LogCapture(const char* category, bool enable = true)
    {
        // setFilterRules replaces every rule set this way, and the destructor clears them all, not
        // only this category's.
        if (enable)
            QLoggingCategory::setFilterRules(QString::fromLatin1(category) + QStringLiteral("=true"));
        std::lock_guard guard(mutex());
        capturedCategory() = category;
        lines().clear();
        previous() = qInstallMessageHandler(collect);
    }
    ~LogCapture()
    {
        qInstallMessageHandler(previous());
        QLoggingCategory::setFilterRules(QString());
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

    QStringList captured() const
    {
        std::lock_guard guard(mutex());
        return lines();
    }
    bool contains(const QString& text) const
    {
        for (const QString& line : captured())
            if (line.contains(text))
                return true;
        return false;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        std::unique_lock guard(mutex());
        // Messages with no category are passed on too, and the lock is dropped before the next
        // handler runs, so a handler that logs again cannot deadlock on this mutex.
        if (!context.category || capturedCategory() != context.category) {
            const QtMessageHandler next = previous();
            guard.unlock();
            if (next)
                next(type, context, text);
            return;
        }
        lines().append(text);
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static QByteArray& capturedCategory()
    {
        static QByteArray instance;
        return instance;
    }
    static QStringList& lines()
    {
        static QStringList instance;
        return instance;
    }
    static QtMessageHandler& previous()
    {
        static QtMessageHandler instance = nullptr;
        return instance;
    }
};
