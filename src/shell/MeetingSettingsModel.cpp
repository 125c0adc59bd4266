/*
 * Lists the transcription languages the installed speech models support and turns them into picker
 * rows named in the display language. Loading runs in the background: `loadLocales` copies the
 * model folder and the stored language, and the worker sorts the supported identifiers by their
 * own names. When the stored language is not among them, the worker also asks for an equivalent.
 * The main side then publishes the list and may replace the stored preference. The rows and the
 * selected row are read from that list and the stored language, and are announced again whenever
 * either changes.
 */
#include "MeetingSettingsModel.h"

#include "platform/DisplayLocale.h"
#include "platform/SetIfChanged.h"
#include "platform/SpeechDecoder.h"

#include <QVariantMap>

#include <algorithm>

namespace {
// False for the C and Any languages. A QLocale built from an identifier Qt cannot parse falls back
// to the C locale, so such identifiers count as naming no language.
bool namesLanguage(const QLocale& locale)
{
    return locale.language() != QLocale::C && locale.language() != QLocale::AnyLanguage;
}

// Whether the identifier names a territory ("en-US", "es_419"), not only a language.
bool namesTerritory(const QString& identifier)
{
    // Drops a modifier after '@' and a codeset after '.', and makes both separators the same:
    // "de_DE.UTF-8" becomes "de-DE".
    QString name = identifier.section(QLatin1Char('@'), 0, 0).section(QLatin1Char('.'), 0, 0);
    name.replace(QLatin1Char('_'), QLatin1Char('-'));
    const QStringList parts = name.split(QLatin1Char('-'), Qt::SkipEmptyParts);
    // The first part is the language and is skipped; the min keeps an empty list from stepping
    // past its end. A later part counts as a region when it has two characters starting with a
    // letter, or three starting with a digit. So "en-US" and "es-419" match, and "zh-Hant" does
    // not.
    return std::any_of(
        parts.begin() + std::min<qsizetype>(1, parts.size()), parts.end(), [](const QString& part) {
            return (part.size() == 2 && part.at(0).isLetter()) || (part.size() == 3 && part.at(0).isDigit());
        });
}

// What the worker hands back: the sorted list, the language it was asked about, and an equivalent
// only when that language was not listed and one was found.
struct Loaded {
    QStringList locales;
    QString asked;
    std::optional<QString> equivalent;
};
} // namespace

MeetingSettingsModel::MeetingSettingsModel(QObject* parent)
    : QObject(parent), folder_(SpeechModel::defaultFolder())
{}

MeetingSettingsModel::~MeetingSettingsModel()
{
    // The completion in `loadLocales` captures `this`, so the pending load is cancelled before the
    // object goes.
    load_.cancel();
}

void MeetingSettingsModel::setApp(AppModel* app)
{
    if (app_ == app)
        return;
    // The old settings' signals are dropped, so a replaced root model no longer drives
    // `rowsChanged`.
    if (app_)
        disconnect(&app_->settings(), nullptr, this, nullptr);
    app_ = app;
    if (app_)
        connect(&app_->settings(), &AppSettings::transcriptionLocaleChanged, this,
                &MeetingSettingsModel::rowsChanged);
    emit appChanged();
    // The rows and the selected row both read the stored language, so they are announced again
    // with the new model.
    emit rowsChanged();
}

QString MeetingSettingsModel::displayName(const QString& identifier, const QLocale& current)
{
    const QLocale locale(identifier);
    if (identifier.trimmed().isEmpty() || !namesLanguage(locale))
        return identifier;
    // Native names are used only when the display language matches the locale's and is not
    // English; otherwise Qt's English names are used. Under French, "fr-CA" reads "français
    // (Canada)"; under German it reads "French (Canada)".
    const bool ownLanguage =
        current.language() == locale.language() && current.language() != QLocale::English;
    QString name = ownLanguage ? locale.nativeLanguageName() : QLocale::languageToString(locale.language());
    if (name.isEmpty())
        name = QLocale::languageToString(locale.language());
    // The territory is added only when the identifier spells one out, so "fr" stays "French" even
    // though QLocale fills in a default territory.
    if (namesTerritory(identifier) && locale.territory() != QLocale::AnyTerritory) {
        QString territory =
            ownLanguage ? locale.nativeTerritoryName() : QLocale::territoryToString(locale.territory());
        if (territory.isEmpty())
            territory = QLocale::territoryToString(locale.territory());
        name += QStringLiteral(" (") + territory + QLatin1Char(')');
    }
    return name;
}

QString MeetingSettingsModel::selfName(const QString& identifier)
{
    const QLocale locale(identifier);
    if (identifier.trimmed().isEmpty() || !namesLanguage(locale))
        return QString();
    QString name = locale.nativeLanguageName();
    // With no native language name the result stays empty, and no territory is added to it.
    if (!name.isEmpty() && namesTerritory(identifier) && !locale.nativeTerritoryName().isEmpty())
        name += QStringLiteral(" (") + locale.nativeTerritoryName() + QLatin1Char(')');
    return name;
}

QStringList MeetingSettingsModel::sortedBySelfName(QStringList identifiers)
{
    // The sort is stable, so equal names keep their input order, and identifiers without a
    // self-name compare as empty and come first. Comparing scalar values rather than UTF-16 units
    // orders characters outside the Basic Multilingual Plane by their code points.
    std::stable_sort(identifiers.begin(), identifiers.end(), [](const QString& a, const QString& b) {
        const QList<uint> left = selfName(a).toUcs4();
        const QList<uint> right = selfName(b).toUcs4();
        return std::lexicographical_compare(left.begin(), left.end(), right.begin(), right.end());
    });
    return identifiers;
}

QVariantList MeetingSettingsModel::rows() const
{
    const QLocale current = DisplayLocale::current();
    auto row = [&](const QString& id) {
        return QVariantMap{{QStringLiteral("id"), id}, {QStringLiteral("name"), displayName(id, current)}};
    };
    QVariantList result;
    // Before a load the picker still shows the stored language as its only row, or nothing at all
    // without a root model.
    if (locales_.isEmpty()) {
        if (app_)
            result.append(row(app_->settings().transcriptionLocale()));
        return result;
    }
    for (const QString& id : locales_)
        result.append(row(id));
    return result;
}

int MeetingSettingsModel::selectedRow() const
{
    if (!app_)
        return -1;
    const QString stored = app_->settings().transcriptionLocale();
    // With no locales loaded, the single row from `rows` is the stored language, hence row 0.
    // Otherwise the result is -1 when the stored language is not listed.
    if (locales_.isEmpty())
        return 0;
    return int(locales_.indexOf(stored));
}

void MeetingSettingsModel::choose(const QString& identifier)
{
    // An empty identifier is ignored. The settings' change signal then refreshes the rows through
    // the connection made in `setApp`.
    if (app_ && !identifier.isEmpty())
        app_->settings().setTranscriptionLocale(identifier);
}

void MeetingSettingsModel::loadLocales()
{
    if (!app_)
        return;
    // A load that has started runs to its end; a newer one only follows it.
    const QString folder = folder_;
    const QString asked = app_->settings().transcriptionLocale();
    load_ = runInBackground(
        this,
        [folder, asked](const CancellationToken&) {
            Loaded loaded;
            loaded.locales = sortedBySelfName(SpeechModel::supportedLocales(folder));
            loaded.asked = asked;
            // Only a language missing from the list is looked up, for example a stored "en_US"
            // beside a listed "en-US".
            if (!loaded.locales.contains(asked))
                loaded.equivalent = SpeechModel::supportedLocale(asked, folder);
            return loaded;
        },
        [this](TaskOutcome<Loaded>& outcome) {
            const Loaded& loaded = outcome.get();
            // `rowsChanged` follows only when the list actually differs.
            if (setIfChanged(this, locales_, loaded.locales, &MeetingSettingsModel::localesChanged))
                emit rowsChanged();
            // Replacing the stored language emits its change signal, which announces the rows
            // again through the connection made in `setApp`.
            if (app_) {
                AppSettings& settings = app_->settings();
                // The equivalent was asked for the language stored when the load began.
                if (!locales_.contains(settings.transcriptionLocale()) &&
                    settings.transcriptionLocale() == loaded.asked && loaded.equivalent)
                    settings.setTranscriptionLocale(*loaded.equivalent);
            }
            // Sent after every load, also when nothing changed.
            emit localesLoaded();
        });
}
