#pragma once

#include "app/AppModel.h"
#include "platform/BackgroundTask.h"

#include <QList>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QUrl>
#include <QVariantList>
#include <QtQml/qqmlregistration.h>

class ClaudeClient;

// The state and actions of the settings window's Claude tab: the key field
// and its check, and the table of selectable models. The key is never shown
// back: the field starts empty and a stored key shows only in the prompt.
// One per tab view, over the root model it is given. Main thread.
class ClaudeSettingsModel : public QObject {
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(AppModel* app READ app WRITE setApp NOTIFY appChanged)
    Q_PROPERTY(QString key READ key WRITE setKey NOTIFY keyChanged)
    Q_PROPERTY(Status status READ status NOTIFY statusChanged)
    Q_PROPERTY(QString statusText READ statusText NOTIFY statusChanged)
    Q_PROPERTY(bool canSave READ canSave NOTIFY canSaveChanged)
    Q_PROPERTY(QString keyPrompt READ keyPrompt NOTIFY keyPromptChanged)

public:
    // The state of the last key check, in this order.
    enum class Status { Invalid, Idle, Checking, Valid };
    Q_ENUM(Status)

    // One row of the model table.
    struct Choice {
        QString id;
        QString title;
        QString detail;
    };
    // The program's one list of selectable models.
    static const QList<Choice>& choices();
    // The rows of a model picker bound to `selected`: "<title> — <detail>" per
    // choice, then the raw id itself when it is none of them. Each row is a
    // map with "id" and "text".
    Q_INVOKABLE static QVariantList pickerRows(const QString& selected);

    static inline const QString keyBullets = QStringLiteral(
        "\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022\u2022");
    // The prompt while a key is present says where it is kept; only a key the
    // keyring holds reads as saved.
    static inline const QString storedKeyPrompt = keyBullets + QStringLiteral("  (saved in your keyring)");
    static inline const QString newKeyPrompt = QStringLiteral("sk-ant-\u2026");
    // Where keys are made: the console's API-keys page.
    static QUrl consoleKeysURL()
    {
        return QUrl(QStringLiteral("https://console.anthropic.com/settings/keys"));
    }

    explicit ClaudeSettingsModel(QObject* parent = nullptr);
    ~ClaudeSettingsModel() override;

    AppModel* app() const { return app_; }
    void setApp(AppModel* app);
    // The client that checks keys: the root model's unless one is given.
    void setClient(const ClaudeClient* client) { client_ = client; }

    const QString& key() const { return key_; }
    void setKey(const QString& key);
    Status status() const { return status_; }
    // The text of a failed check; empty in every other state.
    const QString& statusText() const { return statusText_; }
    // A key with something besides spaces and tabs, and no check running.
    bool canSave() const;
    QString keyPrompt() const;
    Q_INVOKABLE QUrl keysURL() const { return consoleKeysURL(); }

    // "Save & Verify": checks the field's key, trimmed of white space and
    // line breaks, in the background; a key that passed is stored and the
    // field cleared, a failure shows its text and keeps the field.
    Q_INVOKABLE void saveAndVerify();
    // "Remove Key": forgets the stored key, asking nothing.
    Q_INVOKABLE void removeKey();

signals:
    void appChanged();
    void keyChanged();
    void statusChanged();
    void canSaveChanged();
    void keyPromptChanged();

private:
    void setStatus(Status status, const QString& text = QString());

    QPointer<AppModel> app_;
    const ClaudeClient* client_ = nullptr;
    QString key_;
    Status status_ = Status::Idle;
    QString statusText_;
    TaskHandle check_;
};
