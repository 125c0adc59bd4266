#pragma once

#include "platform/BackgroundTask.h"
#include "platform/Cancellation.h"

#include <QObject>
#include <QString>
#include <QStringList>
#include <QtQml/qqmlregistration.h>

#include <functional>
#include <optional>

class AppSettings;

// The state of one first-run sheet: its step, the key typed so far, the key
// check under way and its last failure. A sheet made anew starts at the
// welcome step with an empty field; nothing here is pre-filled with a stored
// key. Finishing skips the key (nothing typed but white space) or checks it
// with Claude first, and only a key that passed is stored, trimmed; then
// onboarding is marked complete, the sheet is closed and indexing starts.
// Main thread.
class Onboarding : public QObject {
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the home screen")
    Q_PROPERTY(int step READ step NOTIFY stepChanged)
    Q_PROPERTY(int stepCount READ stepCount CONSTANT)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(bool checking READ checking NOTIFY checkingChanged)
    Q_PROPERTY(QString keyError READ keyError NOTIFY keyErrorChanged)
    Q_PROPERTY(QStringList folders READ folders NOTIFY foldersChanged)
    Q_PROPERTY(QString finishTitle READ finishTitle NOTIFY keyChanged)
    Q_PROPERTY(QString keyPlaceText READ keyPlaceText NOTIFY keyPlaceTextChanged)
    Q_PROPERTY(QString sourcesPromise READ sourcesPromise CONSTANT)

public:
    // What the sheet does to the application.
    struct Host {
        AppSettings& settings;
        // Asks Claude whether it accepts the key; throws UserError (ClaudeError)
        // when not. Blocks: runs off the main thread.
        std::function<void(const QString& key, const CancellationToken& token)> validateKey;
        // Stores the key (already trimmed) and refreshes whether one is present.
        std::function<void(const QString& key)> storeKey;
        // Closes the sheet.
        std::function<void()> close;
        std::function<void()> startIndexing;
        // Whether a keyring runs to keep the key. Blocks: runs off the main thread.
        std::function<bool()> keyringRuns{};
    };

    explicit Onboarding(Host host, QObject* parent = nullptr);
    ~Onboarding() override;

    static constexpr int lastStep = 2;

    int step() const { return step_; }
    int stepCount() const { return lastStep + 1; }
    const QString& key() const { return key_; }
    void setKey(const QString& key);
    bool checking() const { return checking_; }
    QString keyError() const { return keyError_.value_or(QString()); }
    // The indexed-folders preference as stored, with the home folder as "~".
    QStringList folders() const;
    // "Skip for Now" while the field is empty, else "Finish".
    QString finishTitle() const;
    // The key step's last instruction, saying where a pasted key will be
    // kept: in the keyring, or, with none running, for this run only.
    QString keyPlaceText() const;
    static QString sourcesPromise();

    Q_INVOKABLE void advance();
    Q_INVOKABLE void back();
    // What Return does: the next step, or finishing on the last one (not
    // while a check runs).
    Q_INVOKABLE void defaultAction();
    // "Skip for Now" or "Finish". Ignored while a check runs.
    Q_INVOKABLE void finish();
    // Adds chosen folders to the indexed folders; one already listed, or
    // inside a listed one, or chosen twice, is added once.
    Q_INVOKABLE void addFolders(const QStringList& paths);

signals:
    void stepChanged();
    void keyChanged();
    void checkingChanged();
    void keyErrorChanged();
    void foldersChanged();
    void keyPlaceTextChanged();

private:
    void setStep(int step);
    void setChecking(bool value);
    void setKeyError(const std::optional<QString>& text);
    void complete();

    Host host_;
    int step_ = 0;
    QString key_;
    bool checking_ = false;
    std::optional<QString> keyError_;
    // Unknown until the keyring has been asked.
    std::optional<bool> keyringRuns_;
    TaskHandle check_;
    TaskHandle keyringProbe_;
};
