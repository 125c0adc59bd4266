#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>

// Collects what one logging category writes while it lives, from any thread,
// with that category turned on: every subsystem's log is off by default.
// One capture at a time.
class LogCapture {
public:
    explicit LogCapture(const char* category)
    {
        std::lock_guard guard(mutex());
        name() = QString::fromLatin1(category);
        lines().clear();
        QLoggingCategory::setFilterRules(name() + QStringLiteral("=true"));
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
    // Whether a line holds every one of `parts`.
    bool contains(const QStringList& parts) const
    {
        for (const QString& line : captured()) {
            bool all = true;
            for (const QString& part : parts)
                all = all && line.contains(part);
            if (all)
                return true;
        }
        return false;
    }

private:
    static void collect(QtMsgType type, const QMessageLogContext& context, const QString& text)
    {
        {
            std::lock_guard guard(mutex());
            if (context.category && QLatin1String(context.category) == name()) {
                lines().append(text);
                return;
            }
        }
        if (previous())
            previous()(type, context, text);
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
        return instance;
    }
    static QString& name()
    {
        static QString instance;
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
