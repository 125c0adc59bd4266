#pragma once

#include <QLoggingCategory>
#include <QString>
#include <QStringList>

#include <mutex>

// Collects what the indexer writes to its log category while it lives, from
// any thread. `enable` false leaves the category as it is by default.
class IndexLogCapture {
public:
    explicit IndexLogCapture(bool enable = true)
    {
        if (enable)
            QLoggingCategory::setFilterRules(QStringLiteral("ondrel.index=true"));
        std::lock_guard guard(mutex());
        lines().clear();
        previous() = qInstallMessageHandler(collect);
    }
    ~IndexLogCapture()
    {
        qInstallMessageHandler(previous());
        QLoggingCategory::setFilterRules(QString());
    }
    IndexLogCapture(const IndexLogCapture&) = delete;
    IndexLogCapture& operator=(const IndexLogCapture&) = delete;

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
        if (!context.category || QLatin1String(context.category) != QLatin1String("ondrel.index")) {
            if (previous())
                previous()(type, context, text);
            return;
        }
        std::lock_guard guard(mutex());
        lines().append(text);
    }
    static std::mutex& mutex()
    {
        static std::mutex instance;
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
