/*
 * Each preference is read from the PreferencesStore once, in the constructor, and then held in a
 * field that the getters return. Every setter goes through `assign`, which writes the key back and
 * emits the change signal only when the comparison says the value differs. Strings and string
 * lists are compared after NFC normalization, so a differently composed but identical-looking text
 * causes no signal. The database, index-root and base-URL keys are read from the store on each
 * call and never written. Folder lists pass through IndexedFolders::listed, which cleans them and
 * drops duplicates.
 */
#include "AppSettings.h"
#include "IndexedFolders.h"

#include "index/IndexStore.h"
#include "platform/DisplayLocale.h"

#include <QDir>
#include <QFileInfo>
#include <QStandardPaths>
#include <QUrl>

#include <cmath>

namespace {
// Store keys for the preferences; the last three are the override keys, which are only ever read.
const QString kIndexedFolders = QStringLiteral("indexedFolders");
const QString kPinnedFolders = QStringLiteral("pinnedFolders");
const QString kFastModel = QStringLiteral("fastModel");
const QString kSmartModel = QStringLiteral("smartModel");
const QString kAiSearchEnabled = QStringLiteral("aiSearchEnabled");
const QString kAiRerankEnabled = QStringLiteral("aiRerankEnabled");
const QString kLiveAnswersEnabled = QStringLiteral("liveAnswersEnabled");
const QString kAutoEnhance = QStringLiteral("autoEnhance");
const QString kTranscriptionLocale = QStringLiteral("transcriptionLocale");
const QString kOnboardingComplete = QStringLiteral("onboardingComplete");
const QString kViewMode = QStringLiteral("viewMode");
const QString kThumbnailSize = QStringLiteral("thumbnailSize");
const QString kDatabase = QStringLiteral("OndrelDatabase");
const QString kIndexRoots = QStringLiteral("OndrelIndexRoots");
const QString kClaudeBaseURL = QStringLiteral("OndrelClaudeBaseURL");

// Texts are equal when they are canonically equivalent, as the user reads them.
bool sameText(const QString& a, const QString& b)
{
    // The plain `==` catches the common case without normalizing; "é" stored as one code point and
    // "e" plus a combining accent differ by `==` but are equal after NFC.
    return a == b || a.normalized(QString::NormalizationForm_C) == b.normalized(QString::NormalizationForm_C);
}

// Order matters: the same folders in a different order count as a change and emit the signal.
bool sameList(const QStringList& a, const QStringList& b)
{
    if (a.size() != b.size())
        return false;
    for (qsizetype i = 0; i < a.size(); ++i) {
        if (!sameText(a[i], b[i]))
            return false;
    }
    return true;
}

// Stores, writes the key on every call, and notifies only on a real change.
template <typename T, typename Same>
void assign(T& field, const T& value, Same same, PreferencesStore& defaults, const QString& key,
            const QVariant& stored, AppSettings* owner, void (AppSettings::*changed)())
{
    // `differs` must be computed before the field is overwritten; comparing afterwards would
    // always find the two equal and never notify.
    const bool differs = !same(field, value);
    field = value;
    // The write happens even when nothing differs, so a value that was only a default until now
    // lands in the store on any assignment.
    defaults.setValue(key, stored);
    if (differs)
        emit(owner->*changed)();
}
} // namespace

// Each `value_or` supplies the default used when the store has no value for the key.
AppSettings::AppSettings(std::shared_ptr<PreferencesStore> defaults, QObject* parent)
    : QObject(parent), defaults_(std::move(defaults))
{
    PreferencesStore& d = *defaults_;
    const std::optional<QStringList> indexedFolders = d.stringList(kIndexedFolders);
    indexedFolders_ = indexedFolders.value_or(defaultIndexedFolders());
    // Only a list that came from the store counts as chosen; the computed default leaves this
    // false, and `libraryFolders()` then returns none.
    indexedFoldersStored_ = indexedFolders.has_value();
    pinnedFolders_ = d.stringList(kPinnedFolders).value_or(QStringList());
    fastModel_ = d.string(kFastModel).value_or(defaultFastModel);
    smartModel_ = d.string(kSmartModel).value_or(defaultSmartModel);
    aiSearchEnabled_ = d.booleanObject(kAiSearchEnabled).value_or(true);
    aiRerankEnabled_ = d.booleanObject(kAiRerankEnabled).value_or(true);
    liveAnswersEnabled_ = d.booleanObject(kLiveAnswersEnabled).value_or(true);
    autoEnhance_ = d.booleanObject(kAutoEnhance).value_or(true);
    transcriptionLocale_ = d.string(kTranscriptionLocale).value_or(currentLocaleIdentifier());
    onboardingComplete_ = d.boolean(kOnboardingComplete);
    viewMode_ = d.string(kViewMode).value_or(QStringLiteral("grid"));
    thumbnailSize_ = d.number(kThumbnailSize).value_or(defaultThumbnailSize);
}

QStringList AppSettings::defaultIndexedFolders()
{
    const QString home = QDir::cleanPath(QDir::homePath());
    QStringList folders;
    for (const auto location : {QStandardPaths::DesktopLocation, QStandardPaths::DocumentsLocation,
                                QStandardPaths::DownloadLocation, QStandardPaths::PicturesLocation,
                                QStandardPaths::MoviesLocation, QStandardPaths::MusicLocation}) {
        const QString path = QStandardPaths::writableLocation(location);
        if (path.isEmpty())
            continue;
        const QString clean = QDir::cleanPath(path);
        // Both sides are cleaned before comparing, so a Music location that resolves to the home
        // folder is skipped, and two locations that name one folder appear once.
        if (clean == home || folders.contains(clean))
            continue;
        folders.append(clean);
    }
    // Appended after the user folders, whether or not that folder exists.
    folders.append(QStringLiteral("/usr/share/applications"));
    return folders;
}

QString AppSettings::databasePath() const
{
    const std::optional<QString> path = defaults_->string(kDatabase);
    // An empty value counts as unset, so clearing the key restores the default location.
    if (path && !path->isEmpty())
        return QFileInfo(*path).absoluteFilePath();
    return IndexStore::defaultPath();
}

QStringList AppSettings::indexRoots() const
{
    // The override wins whenever it has a value, even an empty list: "OndrelIndexRoots" set to ":"
    // gives no roots at all rather than `indexedFolders_`.
    return IndexedFolders::listed(launchIndexRoots().value_or(indexedFolders_));
}

std::optional<QStringList> AppSettings::launchIndexRoots() const
{
    const std::optional<QString> roots = defaults_->string(kIndexRoots);
    // Empty pieces are skipped, so "/a::/b" gives "/a" and "/b".
    if (roots && !roots->isEmpty())
        return IndexedFolders::listed(roots->split(QLatin1Char(':'), Qt::SkipEmptyParts));
    return std::nullopt;
}

std::optional<QStringList> AppSettings::libraryFolders() const
{
    if (!indexedFoldersStored_)
        return std::nullopt;
    // The roots of this run are the indexed folders unless overridden.
    return IndexedFolders::listed(indexedFolders_ + indexRoots());
}

bool AppSettings::isSafeClaudeBaseURL(const QString& text)
{
    const QUrl url(text, QUrl::StrictMode);
    // Comparing with `trimmed()` rejects leading or trailing whitespace, whatever QUrl makes of
    // it, and the userInfo, query and fragment checks reject those parts even in an otherwise
    // valid address.
    if (!url.isValid() || text.trimmed() != text || !url.userInfo().isEmpty() || url.hasQuery() || url.hasFragment())
        return false;
    // QUrl writes the scheme and host in lower case and an IPv6 host without brackets.
    const QString host = url.host();
    if (url.scheme() == QLatin1String("https"))
        return !host.isEmpty();
    return url.scheme() == QLatin1String("http") &&
           (host == QLatin1String("127.0.0.1") || host == QLatin1String("localhost") || host == QLatin1String("::1"));
}

std::optional<QByteArray> AppSettings::claudeBaseURL() const
{
    const std::optional<QString> text = defaults_->string(kClaudeBaseURL);
    if (!text || text->isEmpty())
        return std::nullopt;
    if (!isSafeClaudeBaseURL(*text)) {
        qWarning("Ignoring OndrelClaudeBaseURL: the API key goes only over https, or over http to this machine");
        return std::nullopt;
    }
    QByteArray url = QUrl(*text, QUrl::StrictMode).toEncoded();
    while (url.endsWith('/'))
        url.chop(1);
    return url;
}

double AppSettings::usableThumbnailSize(double size)
{
    // `std::clamp` returns a NaN unchanged, so non-finite values are caught first; a finite 1000
    // becomes 512 and 10 becomes 32.
    if (!std::isfinite(size))
        return defaultThumbnailSize;
    return std::clamp(size, minimumThumbnailSize, maximumThumbnailSize);
}

QString AppSettings::currentLocaleIdentifier()
{
    return DisplayLocale::current().name();
}

// The flag is set even when the value equals the default list, so that from now on
// `libraryFolders()` returns a list.
void AppSettings::setIndexedFolders(const QStringList& value)
{
    indexedFoldersStored_ = true;
    assign(indexedFolders_, value, sameList, *defaults_, kIndexedFolders, value, this,
           &AppSettings::indexedFoldersChanged);
}

void AppSettings::setPinnedFolders(const QStringList& value)
{
    assign(pinnedFolders_, value, sameList, *defaults_, kPinnedFolders, value, this,
           &AppSettings::pinnedFoldersChanged);
}

void AppSettings::setFastModel(const QString& value)
{
    assign(fastModel_, value, sameText, *defaults_, kFastModel, value, this, &AppSettings::fastModelChanged);
}

void AppSettings::setSmartModel(const QString& value)
{
    assign(smartModel_, value, sameText, *defaults_, kSmartModel, value, this, &AppSettings::smartModelChanged);
}

void AppSettings::setAiSearchEnabled(bool value)
{
    assign(aiSearchEnabled_, value, std::equal_to<bool>(), *defaults_, kAiSearchEnabled, value, this,
           &AppSettings::aiSearchEnabledChanged);
}

void AppSettings::setAiRerankEnabled(bool value)
{
    assign(aiRerankEnabled_, value, std::equal_to<bool>(), *defaults_, kAiRerankEnabled, value, this,
           &AppSettings::aiRerankEnabledChanged);
}

void AppSettings::setLiveAnswersEnabled(bool value)
{
    assign(liveAnswersEnabled_, value, std::equal_to<bool>(), *defaults_, kLiveAnswersEnabled, value, this,
           &AppSettings::liveAnswersEnabledChanged);
}

void AppSettings::setAutoEnhance(bool value)
{
    assign(autoEnhance_, value, std::equal_to<bool>(), *defaults_, kAutoEnhance, value, this,
           &AppSettings::autoEnhanceChanged);
}

void AppSettings::setTranscriptionLocale(const QString& value)
{
    assign(transcriptionLocale_, value, sameText, *defaults_, kTranscriptionLocale, value, this,
           &AppSettings::transcriptionLocaleChanged);
}

void AppSettings::setOnboardingComplete(bool value)
{
    assign(onboardingComplete_, value, std::equal_to<bool>(), *defaults_, kOnboardingComplete, value, this,
           &AppSettings::onboardingCompleteChanged);
}

void AppSettings::setViewMode(const QString& value)
{
    assign(viewMode_, value, sameText, *defaults_, kViewMode, value, this, &AppSettings::viewModeChanged);
}

void AppSettings::setThumbnailSize(double value)
{
    // A NaN never equals anything, so assigning one always notifies.
    assign(thumbnailSize_, value, std::equal_to<double>(), *defaults_, kThumbnailSize, value, this,
           &AppSettings::thumbnailSizeChanged);
}
