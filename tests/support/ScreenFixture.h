#pragma once

#include "app/AppModel.h"
#include "support/QmlTestLoader.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"
#include "views/Appearance.h"
#include "views/QmlSingleton.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <memory>
#include <optional>

class FileActions;

// A real root model over a library file in a temporary folder, with its
// application data there too, and a QML engine to show its screens offscreen
// in a fixed appearance. A suite derives from ::testing::Test (or
// TestWithParam) and from this, then provides its own screens.
class ScreenFixture {
protected:
    // `appearanceName` is "light" or "dark", fixed before the theme is read.
    explicit ScreenFixture(const APIKeyStore::Options& keyOptions,
                           const QByteArray& appearanceName = "light");

    // Makes the shared views and `screens` known to the engine; `actions`
    // stand in for the root model's file actions (none: the views' own).
    template <class Screens> void provide(Screens& screens, FileActions* actions = nullptr)
    {
        SharedViews::install(loader.engine(), theme, actions);
        QmlSingleton::provide(loader.engine(), screens);
    }

    // A row for the library under `folder`, changed `daysOld` days ago.
    FileRecord record(const QString& name, FileKind kind, int64_t size, int daysOld,
                      std::optional<QString> source = {}) const;
    // Loads the library model again and waits until that load has finished.
    void loadLibrary();

    TempDir dir;
    ScopedEnvironment dataHome;
    ScopedEnvironment appearanceOverride;
    std::shared_ptr<PreferencesStore> defaults;
    std::unique_ptr<AppSettings> settings;
    APIKeyStore keys;
    std::unique_ptr<AppModel> app;
    Appearance appearance;
    Theme theme;
    // Where seeded rows live: an empty folder under `dir`.
    QString folder;
    // Declared last: the engine goes before the models it shows.
    QmlTestLoader loader;
};
