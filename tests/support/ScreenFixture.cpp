/*
 * Builds each screen fixture over a temporary folder: the environment, a quiet preferences file,
 * settings read from it and the root model on top; record and loadLibrary then seed rows and
 * reload the library.
 */
#include "support/ScreenFixture.h"

#include "support/QuietPreferences.h"
#include "support/TestRecords.h"
#include "support/Waiting.h"

#include <QJsonDocument>
#include <QSignalSpy>
#include <gtest/gtest.h>

// Members initialise in their order in the class, so dir exists before its paths are used, the
// preferences file is written before the store reads it, and the appearance is set before the
// theme reads it.
ScreenFixture::ScreenFixture(const APIKeyStore::Options& keyOptions, const QByteArray& appearanceName)
    : dataHome("XDG_DATA_HOME", dir.file(QStringLiteral("data")).toUtf8()),
      appearanceOverride("ONDREL_APPEARANCE", appearanceName),
      defaults(std::make_shared<PreferencesStore>(dir.write(
          QStringLiteral("config/Ondrel.json"),
          QJsonDocument(quietPreferences(dir.file(QStringLiteral("db/Library.sqlite")))).toJson()))),
      settings(std::make_unique<AppSettings>(defaults)), keys(keyOptions),
      app(std::make_unique<AppModel>(*settings, keys)), appearance(nullptr, false), theme(appearance),
      folder(dir.mkdir(QStringLiteral("library")))
{}

FileRecord ScreenFixture::record(const QString& name, FileKind kind, int64_t size, int daysOld,
                                 std::optional<QString> source) const
{
    FileRecord r = recordAt(folder + QLatin1Char('/') + name, kind, size);
    r.modified = QDateTime::currentDateTimeUtc().addDays(-daysOld);
    r.sourceID = std::move(source);
    return r;
}

void ScreenFixture::loadLibrary()
{
    const uint64_t before = app->library().loadGeneration();
    // The spy is attached before load() so a signal sent during the call is still caught; waiting
    // on the generation too rules out a finish left from an earlier load.
    QSignalSpy finished(&app->library(), &LibraryModel::loadFinished);
    app->library().load();
    ASSERT_TRUE(waitUntil([&] { return app->library().loadGeneration() > before && !finished.isEmpty(); }));
}
