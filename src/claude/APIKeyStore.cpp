#include "APIKeyStore.h"

#include "KeyringSchema.h"

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <memory>

namespace {

struct ErrorDeleter {
    void operator()(GError* error) const { g_error_free(error); }
};
struct ValueDeleter {
    void operator()(SecretValue* value) const { secret_value_unref(value); }
};
using ErrorHandle = std::unique_ptr<GError, ErrorDeleter>;
using ValueHandle = std::unique_ptr<SecretValue, ValueDeleter>;


// What went wrong, in words for the user. GLib's messages name addresses and
// objects, never the secret.
QString reason(const GError* error)
{
    if (!error)
        return QStringLiteral("the keyring gave no reason");
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return QStringLiteral("the keyring is locked");
    if (error->domain == G_IO_ERROR)
        return QStringLiteral("no keyring service is running (%1)").arg(QString::fromUtf8(error->message));
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return QStringLiteral("no keyring service is running (%1)").arg(QString::fromUtf8(error->message));
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
            return QStringLiteral("the keyring has no default collection (%1)").arg(QString::fromUtf8(error->message));
        default:
            break;
        }
    }
    return QString::fromUtf8(error->message);
}

} // namespace

const SecretSchema* apiKeySchema()
{
    static const SecretSchema keySchema = {
        "com.corvath.ondrel.APIKey",
        SECRET_SCHEMA_DONT_MATCH_NAME,
        {
            {"service", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {"account", SECRET_SCHEMA_ATTRIBUTE_STRING},
            {nullptr, SECRET_SCHEMA_ATTRIBUTE_STRING},
        },
        0, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
    };
    return &keySchema;
}

APIKeyStore::APIKeyStore() : APIKeyStore(Options()) {}

APIKeyStore::APIKeyStore(Options options) : options_(std::move(options)) {}

std::optional<QString> APIKeyStore::key()
{
    std::lock_guard lock(mutex_);
    return load();
}

std::optional<KeyringError> APIKeyStore::setKey(const std::optional<QString>& key)
{
    const QString trimmed = key.value_or(QString()).trimmed();
    std::lock_guard lock(mutex_);
    try {
        store(trimmed);
    } catch (const KeyringError& error) {
        lastError_ = error.errorDescription();
        return error;
    }
    lastError_.reset();
    return std::nullopt;
}

void APIKeyStore::store(const QString& trimmedKey)
{
    // The cache changes whatever the keyring does, so the key is used (or
    // not) for the rest of the run either way.
    if (trimmedKey.isEmpty()) {
        cached_ = std::optional<QString>();
        deleteKeychain();
    } else {
        cached_ = std::optional<QString>(trimmedKey);
        writeKeychain(trimmedKey);
    }
}

std::optional<QString> APIKeyStore::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<QString> APIKeyStore::load()
{
    if (cached_)
        return *cached_;
    std::optional<QString> found = readKeychain();
    if (!found && qEnvironmentVariableIsSet(options_.environmentVariable.toUtf8().constData()))
        found = qEnvironmentVariable(options_.environmentVariable.toUtf8().constData());
    cached_ = found;
    return found;
}

std::optional<QString> APIKeyStore::readKeychain()
{
    const QByteArray service = options_.service.toUtf8();
    const QByteArray account = options_.account.toUtf8();
    GError* rawError = nullptr;
    ValueHandle value(secret_password_lookup_binary_sync(apiKeySchema(), nullptr, &rawError, "service", service.constData(), "account",
                                                         account.constData(), nullptr));
    ErrorHandle error(rawError);
    if (error) {
        lastError_ = QStringLiteral("Couldn't read your Claude API key from the keyring: %1.").arg(reason(error.get()));
        return std::nullopt;
    }
    if (!value)
        return std::nullopt;
    gsize length = 0;
    const gchar* bytes = secret_value_get(value.get(), &length);
    if (!bytes && length > 0)
        return std::nullopt;
    if (length > 0 && !g_utf8_validate(bytes, static_cast<gssize>(length), nullptr))
        return std::nullopt;
    return QString::fromUtf8(bytes, static_cast<qsizetype>(length));
}

void APIKeyStore::writeKeychain(const QString& key)
{
    const QByteArray service = options_.service.toUtf8();
    const QByteArray account = options_.account.toUtf8();
    const QByteArray label = options_.label.toUtf8();
    const QByteArray collection = options_.collection.toUtf8();
    const QByteArray secret = key.toUtf8();
    ValueHandle value(secret_value_new(secret.constData(), secret.size(), "text/plain"));
    GError* rawError = nullptr;
    // Replaces the item with the same attributes, or creates it.
    const gboolean stored = secret_password_store_binary_sync(apiKeySchema(), collection.constData(), label.constData(), value.get(), nullptr,
                                                              &rawError, "service", service.constData(), "account",
                                                              account.constData(), nullptr);
    ErrorHandle error(rawError);
    if (!stored || error)
        throw KeyringError(QStringLiteral("Couldn't save your Claude API key in the keyring: %1. Ondrel will use it until you quit.")
                               .arg(reason(error.get())));
}

void APIKeyStore::deleteKeychain()
{
    const QByteArray service = options_.service.toUtf8();
    const QByteArray account = options_.account.toUtf8();
    GError* rawError = nullptr;
    secret_password_clear_sync(apiKeySchema(), nullptr, &rawError, "service", service.constData(), "account", account.constData(), nullptr);
    ErrorHandle error(rawError);
    if (error)
        throw KeyringError(QStringLiteral("Couldn't remove your Claude API key from the keyring: %1.").arg(reason(error.get())));
}
