#pragma once

#include "app/AppModel.h"
#include "platform/BackgroundTask.h"

#include <QLocale>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

// The state of the settings window's Meetings tab: the transcription
// languages the installed speech models offer and the picker's rows over the
// stored language. Loading the languages also moves a stored language that
// only amounts to a supported one ("en_US") to that one's identifier
// ("en-US"). One per tab view, over the root model it is given. Main thread.
class MeetingSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QStringList locales READ locales NOTIFY localesChanged)
    Q_PROPERTY(QVariantList rows READ rows NOTIFY rowsChanged)
    Q_PROPERTY(int selectedRow READ selectedRow NOTIFY rowsChanged)

public:
    explicit MeetingSettingsModel(QObject* parent = nullptr);
    ~MeetingSettingsModel() override;

    AppModel* app() const { return app_; }
    void setApp(AppModel* app);
    // Where the speech models are looked for (the packages' folder unless set).
    void setSpeechModelFolder(const QString& folder) { folder_ = folder; }

    // The supported locale identifiers once loaded, in the order of each
    // language's name for itself; empty before.
    const QStringList& locales() const { return locales_; }
    // The picker's rows, maps with "id" and "name": the stored language
    // alone while no locales are loaded, else one per locale.
    QVariantList rows() const;
    // The row of the stored language; -1 when no row has it.
    int selectedRow() const;

    // Asks for the installed languages in the background; see the class comment.
    Q_INVOKABLE void loadLocales();
    // Stores the language of a row.
    Q_INVOKABLE void choose(const QString& identifier);

    // A locale identifier's name in the language of `current` (English names
    // where Qt has none in that language); the identifier itself when it
    // names no language.
    static QString displayName(const QString& identifier, const QLocale& current);
    // A locale's name for itself, in its own language; empty when it has none.
    static QString selfName(const QString& identifier);
    // `identifiers` in the order of their names for themselves, compared as
    // sequences of Unicode scalar values.
    static QStringList sortedBySelfName(QStringList identifiers);

signals:
    void appChanged();
    void localesChanged();
    void rowsChanged();
    // A load has ended (locales published, preference replaced or not).
    void localesLoaded();

private:
    QPointer<AppModel> app_;
    QString folder_;
    QStringList locales_;
    TaskHandle load_;
};
