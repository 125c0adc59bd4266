#pragma once

#include <QSettings>
#include <QString>
#include <QStringList>
#include <QVariant>
#include <QVariantMap>

#include <memory>
#include <mutex>
#include <optional>

// The user's preferences: a JSON file (so lists, booleans and numbers keep
// their types) under string keys, with the launch arguments layered on top.
// A pair "-Key value" on the command line overrides that key for this process
// only; it is never written. Every member may be called from any thread.
class PreferencesStore {
public:
    // <XDG config home>/Ondrel/Ondrel.json
    static QString defaultPath();

    // The store of the file at `path` (made on the first write), overridden by
    // `arguments`. A file that is not a JSON object is kept aside as
    // "<path>.corrupt" and the store starts empty.
    explicit PreferencesStore(const QString& path, QVariantMap arguments = {});
    ~PreferencesStore();
    PreferencesStore(const PreferencesStore&) = delete;
    PreferencesStore& operator=(const PreferencesStore&) = delete;

    // The overrides of a process's arguments (the program name first): each
    // "-Key value" pair, the value read as JSON when it is a boolean, a number
    // or an array, otherwise as text. Arguments of another shape are skipped.
    static QVariantMap argumentDomain(const QStringList& arguments);

    // The stored object: the argument's value, else the file's; invalid when absent.
    QVariant object(const QString& key) const;
    // A text, or a number as its text; none for anything else.
    std::optional<QString> string(const QString& key) const;
    // A list whose every element is a text; none for anything else.
    std::optional<QStringList> stringList(const QString& key) const;
    // The object when it is a boolean.
    std::optional<bool> booleanObject(const QString& key) const;
    // The object when it is a number.
    std::optional<double> number(const QString& key) const;
    // The loose boolean reading: a boolean, a non-zero number, or a text such
    // as "YES", "true" or "1"; false for anything else and when absent.
    bool boolean(const QString& key) const;

    // Writes the key to the file at once. The outcome is not reported: an
    // unwritable folder leaves the value in this process only.
    void setValue(const QString& key, const QVariant& value);
    void remove(const QString& key);

    QString path() const { return path_; }
    // Whether the last read or write of the file failed.
    QSettings::Status status() const;

    // The JSON file format registered with QSettings.
    static QSettings::Format jsonFormat();

private:
    QString path_;
    QVariantMap arguments_;
    mutable std::mutex mutex_;
    std::unique_ptr<QSettings> settings_;
};
