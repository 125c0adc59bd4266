/*
 * Keeps preferences in a JSON file through QSettings, with a custom format that is registered
 * once, and lays launch-argument overrides over it. QSettings calls readJson and writeJson to turn
 * the file into a flat key map and back. Every file access goes through settings_ under mutex_.
 * arguments_ is only assigned in the constructor, so it is read without the lock. Each typed
 * getter goes through object(), which checks the arguments first and then the file, and keeps only
 * the types that getter accepts. setValue and remove sync at once.
 */
#include "PreferencesStore.h"

#include "platform/StandardLocations.h"

#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QJsonParseError>
#include <QMetaType>

#include <cmath>

namespace {
// Each top-level key becomes one map entry, and nested objects and arrays become variant maps and
// lists. Returning false makes QSettings report a FormatError, which the constructor checks for.
bool readJson(QIODevice& device, QSettings::SettingsMap& map)
{
    const QByteArray bytes = device.readAll();
    // A new, empty or whitespace-only file reads as an empty store instead of a format error.
    if (bytes.trimmed().isEmpty())
        return true;
    QJsonParseError error;
    const QJsonDocument document = QJsonDocument::fromJson(bytes, &error);
    if (error.error != QJsonParseError::NoError || !document.isObject())
        return false;
    const QJsonObject object = document.object();
    for (auto it = object.begin(); it != object.end(); ++it)
        map.insert(it.key(), it.value().toVariant());
    return true;
}

QJsonValue toJson(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
        // JSON has no NaN or infinity; they are stored as null and read back as absent.
        const double number = value.toDouble();
        return std::isfinite(number) ? QJsonValue(number) : QJsonValue(QJsonValue::Null);
    }
    return QJsonValue::fromVariant(value);
}

// The whole map is written again each time, and success needs every byte written.
bool writeJson(QIODevice& device, const QSettings::SettingsMap& map)
{
    QJsonObject object;
    for (auto it = map.begin(); it != map.end(); ++it)
        object.insert(it.key(), toJson(it.value()));
    const QByteArray bytes = QJsonDocument(object).toJson(QJsonDocument::Indented);
    return device.write(bytes) == bytes.size();
}

// Only integer and floating types count, so Bool, text and lists are not numbers.
bool isNumber(const QVariant& value)
{
    switch (value.typeId()) {
    case QMetaType::Double:
    case QMetaType::Float:
    case QMetaType::Int:
    case QMetaType::UInt:
    case QMetaType::LongLong:
    case QMetaType::ULongLong:
    case QMetaType::Long:
    case QMetaType::ULong:
    case QMetaType::Short:
    case QMetaType::UShort:
        return true;
    default:
        return false;
    }
}

// Integers give their decimal text, for example a LongLong 42 gives "42".
QString numberText(const QVariant& value)
{
    if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float)
        return QString::number(value.toDouble(), 'g', 17).replace(QStringLiteral("e+"), QStringLiteral("e"));
    return value.toString();
}

// For example, 1234.5 at precisions 1 to 4 gives texts such as "1e+03" or a four-digit integer,
// none of which reads back equal, so precision 5 returns "1234.5".
QString shortestNumberText(double number)
{
    // The shortest text that reads back as the same double.
    for (int precision = 1; precision <= 17; ++precision) {
        const QString text = QString::number(number, 'g', precision);
        if (text.toDouble() == number)
            return text;
    }
    return QString::number(number, 'g', 17);
}
} // namespace

// The function-local static registers the format only once per process, even across threads. Keys
// are case-sensitive.
QSettings::Format PreferencesStore::jsonFormat()
{
    static const QSettings::Format format =
        QSettings::registerFormat(QStringLiteral("json"), readJson, writeJson, Qt::CaseSensitive);
    return format;
}

QString PreferencesStore::defaultPath()
{
    return StandardLocations::configHome() + QStringLiteral("/Ondrel/Ondrel.json");
}

// Fallbacks are off, so only this one file is consulted.
PreferencesStore::PreferencesStore(const QString& path, QVariantMap arguments)
    : path_(path), arguments_(std::move(arguments))
{
    settings_ = std::make_unique<QSettings>(path_, jsonFormat());
    settings_->setFallbacksEnabled(false);
    if (settings_->status() == QSettings::FormatError) {
        // Keep what the user had before the first write replaces it.
        const QString aside = path_ + QStringLiteral(".corrupt");
        // QFile::copy does not overwrite an existing file, so an older ".corrupt" copy is removed
        // first.
        QFile::remove(aside);
        QFile::copy(path_, aside);
        qWarning("Preferences file %s is not valid JSON; kept it as %s and started afresh", qPrintable(path_),
                 qPrintable(aside));
    }
}

PreferencesStore::~PreferencesStore() = default;

// Index 0, the program name, is skipped. The bound i + 1 < size makes sure a value follows, so a
// trailing "-Key" with no value is dropped. For example, ["app", "-Debug", "true", "--x", "-Name",
// "a b"] gives Debug = true as a boolean and Name = "a b", and "--x" is skipped. A value that
// itself starts with '-' is still taken as the value.
QVariantMap PreferencesStore::argumentDomain(const QStringList& arguments)
{
    QVariantMap domain;
    for (qsizetype i = 1; i + 1 < arguments.size();) {
        const QString& argument = arguments[i];
        if (argument.size() < 2 || argument[0] != QLatin1Char('-') || argument[1] == QLatin1Char('-')) {
            ++i;
            continue;
        }
        const QString key = argument.mid(1);
        const QString text = arguments[i + 1];
        QVariant value = text;
        QJsonParseError error;
        // The brackets let a bare scalar parse, and requiring exactly one element rejects "1,2".
        // For example, "5" becomes the double 5, while "abc" fails to parse and stays text. Quoted
        // strings, objects and null also stay as raw text.
        const QJsonDocument document = QJsonDocument::fromJson(QByteArray("[") + text.toUtf8() + "]", &error);
        if (error.error == QJsonParseError::NoError && document.array().size() == 1) {
            const QJsonValue json = document.array().first();
            if (json.isBool() || json.isDouble() || json.isArray())
                value = json.toVariant();
        }
        domain.insert(key, value);
        i += 2;
    }
    return domain;
}

// An argument override wins and is read without locking.
QVariant PreferencesStore::object(const QString& key) const
{
    const auto argument = arguments_.constFind(key);
    if (argument != arguments_.constEnd())
        return *argument;
    std::lock_guard guard(mutex_);
    const QVariant value = settings_->value(key);
    // A JSON null (a stored NaN) comes back as an invalid QVariant, so it looks like an absent
    // key.
    return value.isNull() ? QVariant() : value;
}

// A double uses the shortest text that round-trips, so 0.1 gives "0.1" and not a 17-digit text. An
// infinite value or NaN gives none, and so does a boolean.
std::optional<QString> PreferencesStore::string(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QString)
        return value.toString();
    if (isNumber(value)) {
        if (value.typeId() == QMetaType::Double || value.typeId() == QMetaType::Float) {
            const double number = value.toDouble();
            if (!std::isfinite(number))
                return std::nullopt;
            return shortestNumberText(number);
        }
        return numberText(value);
    }
    return std::nullopt;
}

// A QStringList comes back as it is. A JSON array arrives as a QVariantList, and a single non-text
// element such as 1 in ["a", 1] makes the whole result none. An empty list gives an empty list.
std::optional<QStringList> PreferencesStore::stringList(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::QStringList)
        return value.toStringList();
    if (value.typeId() != QMetaType::QVariantList)
        return std::nullopt;
    QStringList list;
    for (const QVariant& element : value.toList()) {
        if (element.typeId() != QMetaType::QString)
            return std::nullopt;
        list.append(element.toString());
    }
    return list;
}

std::optional<bool> PreferencesStore::booleanObject(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    return std::nullopt;
}

std::optional<double> PreferencesStore::number(const QString& key) const
{
    const QVariant value = object(key);
    if (isNumber(value))
        return value.toDouble();
    return std::nullopt;
}

// Text is trimmed and lowercased first. "YES" and "t" give true, "2" parses as a non-zero integer
// and gives true, and "0", "no" and "1.5" give false. Any non-zero number, such as 0.5, is true.
bool PreferencesStore::boolean(const QString& key) const
{
    const QVariant value = object(key);
    if (value.typeId() == QMetaType::Bool)
        return value.toBool();
    if (isNumber(value))
        return value.toDouble() != 0;
    if (value.typeId() == QMetaType::QString) {
        const QString text = value.toString().trimmed().toLower();
        if (text == QLatin1String("yes") || text == QLatin1String("true") || text == QLatin1String("y") ||
            text == QLatin1String("t"))
            return true;
        bool ok = false;
        const long long integer = text.toLongLong(&ok);
        return ok && integer != 0;
    }
    return false;
}

// Syncing at once puts each change in the file straight away. A key that is overridden by an
// argument keeps reading as the argument's value in this process, whatever is written here.
void PreferencesStore::setValue(const QString& key, const QVariant& value)
{
    std::lock_guard guard(mutex_);
    settings_->setValue(key, value);
    settings_->sync();
}

void PreferencesStore::remove(const QString& key)
{
    std::lock_guard guard(mutex_);
    settings_->remove(key);
    settings_->sync();
}

QSettings::Status PreferencesStore::status() const
{
    std::lock_guard guard(mutex_);
    return settings_->status();
}
