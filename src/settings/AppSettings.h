#pragma once

#include "PreferencesStore.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <memory>
#include <optional>

// The user's preferences. Each is read from the store once, in the
// constructor, with its default; from then on this object is the source of
// truth and every assignment writes the key straight back, also when the
// value did not change (readers are told only about real changes). Three
// override keys, "OndrelDatabase", "OndrelIndexRoots" and
// "OndrelClaudeBaseURL", are read on demand and never written. Main thread only.
class AppSettings : public QObject {
    Q_OBJECT
    QML_ANONYMOUS
    Q_PROPERTY(QStringList indexedFolders READ indexedFolders WRITE setIndexedFolders NOTIFY indexedFoldersChanged)
    Q_PROPERTY(QStringList pinnedFolders READ pinnedFolders WRITE setPinnedFolders NOTIFY pinnedFoldersChanged)
    Q_PROPERTY(QString fastModel READ fastModel WRITE setFastModel NOTIFY fastModelChanged)
    Q_PROPERTY(QString smartModel READ smartModel WRITE setSmartModel NOTIFY smartModelChanged)
    Q_PROPERTY(bool aiSearchEnabled READ aiSearchEnabled WRITE setAiSearchEnabled NOTIFY aiSearchEnabledChanged)
    Q_PROPERTY(bool aiRerankEnabled READ aiRerankEnabled WRITE setAiRerankEnabled NOTIFY aiRerankEnabledChanged)
    Q_PROPERTY(bool liveAnswersEnabled READ liveAnswersEnabled WRITE setLiveAnswersEnabled NOTIFY
                   liveAnswersEnabledChanged)
    Q_PROPERTY(bool autoEnhance READ autoEnhance WRITE setAutoEnhance NOTIFY autoEnhanceChanged)
    Q_PROPERTY(QString transcriptionLocale READ transcriptionLocale WRITE setTranscriptionLocale NOTIFY
                   transcriptionLocaleChanged)
    Q_PROPERTY(bool onboardingComplete READ onboardingComplete WRITE setOnboardingComplete NOTIFY
                   onboardingCompleteChanged)
    Q_PROPERTY(QString viewMode READ viewMode WRITE setViewMode NOTIFY viewModeChanged)
    Q_PROPERTY(double thumbnailSize READ thumbnailSize WRITE setThumbnailSize NOTIFY thumbnailSizeChanged)
    Q_PROPERTY(double usableThumbnailSize READ usableThumbnailSize NOTIFY thumbnailSizeChanged)

public:
    static inline const QString defaultFastModel = QStringLiteral("claude-haiku-5-5");
    static inline const QString defaultSmartModel = QStringLiteral("claude-opus-5");
    static constexpr double defaultThumbnailSize = 128;
    // The range a thumbnail size is drawn within, whatever was stored.
    static constexpr double minimumThumbnailSize = 32;
    static constexpr double maximumThumbnailSize = 512;

    explicit AppSettings(std::shared_ptr<PreferencesStore> defaults, QObject* parent = nullptr);

    PreferencesStore& defaults() const { return *defaults_; }
    const std::shared_ptr<PreferencesStore>& sharedDefaults() const { return defaults_; }

    // The XDG Desktop, Documents, Downloads, Pictures, Videos and Music folders,
    // then "/usr/share/applications". A user folder that the desktop points at
    // the home folder itself (its way of turning one off) is left out, so that
    // the whole home folder is never indexed by default.
    static QStringList defaultIndexedFolders();

    // "OndrelDatabase" when it holds non-empty text (a relative path is taken
    // from the working folder), else the library's default location.
    QString databasePath() const;
    // "OndrelIndexRoots" cut at ":" without empty pieces when it holds non-empty
    // text (":" alone gives none), else `indexedFolders`; each folder once,
    // absolute and cleaned (IndexedFolders::listed()).
    QStringList indexRoots() const;
    // The folders whose rows the library keeps when it opens (the rows of
    // any other folder go): the indexed folders, and this run's
    // "OndrelIndexRoots" besides, so that a run over other roots drops neither
    // theirs nor the person's own. None while the indexed folders were never
    // stored (a first run, or preferences lost or set aside as damaged): no
    // list anybody chose tells what to drop then, and the library keeps all.
    std::optional<QStringList> libraryFolders() const;

    // The folders "OndrelIndexRoots" gives in place of `indexedFolders`, as
    // `indexRoots` reads them; none when it gives none.
    std::optional<QStringList> launchIndexRoots() const;

    // "OndrelClaudeBaseURL" when it is an address the API key may travel to
    // (`isSafeClaudeBaseURL`), without a trailing "/"; else none, and the
    // client uses the service's own address. Pointed at a local stand-in for
    // the service, the program can be seen in Claude's phases without it.
    std::optional<QByteArray> claudeBaseURL() const;
    // Whether the key may be sent to `text`: an https address with a host, or
    // plain http to this machine's loopback (127.0.0.1, localhost or [::1]),
    // where it never crosses a network in clear. Never with user information,
    // a query or a fragment, nor with spaces around it.
    static bool isSafeClaudeBaseURL(const QString& text);

    // A stored size as something safe to draw with: 128 for a value that is
    // not finite, else clamped to the drawable range.
    static double usableThumbnailSize(double size);
    double usableThumbnailSize() const { return usableThumbnailSize(thumbnailSize_); }

    const QStringList& indexedFolders() const { return indexedFolders_; }
    const QStringList& pinnedFolders() const { return pinnedFolders_; }
    const QString& fastModel() const { return fastModel_; }
    const QString& smartModel() const { return smartModel_; }
    bool aiSearchEnabled() const { return aiSearchEnabled_; }
    bool aiRerankEnabled() const { return aiRerankEnabled_; }
    bool liveAnswersEnabled() const { return liveAnswersEnabled_; }
    bool autoEnhance() const { return autoEnhance_; }
    const QString& transcriptionLocale() const { return transcriptionLocale_; }
    bool onboardingComplete() const { return onboardingComplete_; }
    const QString& viewMode() const { return viewMode_; }
    double thumbnailSize() const { return thumbnailSize_; }

    void setIndexedFolders(const QStringList& value);
    void setPinnedFolders(const QStringList& value);
    void setFastModel(const QString& value);
    void setSmartModel(const QString& value);
    void setAiSearchEnabled(bool value);
    void setAiRerankEnabled(bool value);
    void setLiveAnswersEnabled(bool value);
    void setAutoEnhance(bool value);
    void setTranscriptionLocale(const QString& value);
    void setOnboardingComplete(bool value);
    void setViewMode(const QString& value);
    void setThumbnailSize(double value);

    // The identifier of the current locale ("en_US"), as DisplayLocale takes
    // it: a "C" or "POSIX" process locale counts as en_US.
    static QString currentLocaleIdentifier();

signals:
    void indexedFoldersChanged();
    void pinnedFoldersChanged();
    void fastModelChanged();
    void smartModelChanged();
    void aiSearchEnabledChanged();
    void aiRerankEnabledChanged();
    void liveAnswersEnabledChanged();
    void autoEnhanceChanged();
    void transcriptionLocaleChanged();
    void onboardingCompleteChanged();
    void viewModeChanged();
    void thumbnailSizeChanged();

private:
    std::shared_ptr<PreferencesStore> defaults_;
    QStringList indexedFolders_;
    // Read from the store or assigned since: a list somebody chose.
    bool indexedFoldersStored_ = false;
    QStringList pinnedFolders_;
    QString fastModel_;
    QString smartModel_;
    bool aiSearchEnabled_ = true;
    bool aiRerankEnabled_ = true;
    bool liveAnswersEnabled_ = true;
    bool autoEnhance_ = true;
    QString transcriptionLocale_;
    bool onboardingComplete_ = false;
    QString viewMode_;
    double thumbnailSize_ = defaultThumbnailSize;
};
