#include "APIKeyStore.h"

#include "KeyringSchema.h"

// GLib names struct members "signals", which Qt defines as a keyword.
#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <QDBusConnection>
#include <QDBusConnectionInterface>
#include <QLoggingCategory>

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


Q_LOGGING_CATEGORY(keyringLog, "ondrel.keyring", QtCriticalMsg)

// What went wrong, in plain words for the user; GLib's own message (which
// names D-Bus objects, never the secret) goes to the log.
QString reason(const GError* error)
{
    if (!error)
        return QStringLiteral("the keyring stayed locked");
    qCWarning(keyringLog) << "Secret Service:" << g_quark_to_string(error->domain) << error->code << error->message;
    if (error->domain == SECRET_ERROR && error->code == SECRET_ERROR_IS_LOCKED)
        return QStringLiteral("the keyring is locked");
    if (error->domain == G_IO_ERROR && error->code == G_IO_ERROR_CANCELLED)
        return QStringLiteral("the keyring stayed locked");
    if (error->domain == G_IO_ERROR)
        return QStringLiteral("no keyring is running");
    if (error->domain == G_DBUS_ERROR) {
        switch (error->code) {
        case G_DBUS_ERROR_SERVICE_UNKNOWN:
        case G_DBUS_ERROR_NAME_HAS_NO_OWNER:
        case G_DBUS_ERROR_NO_SERVER:
        case G_DBUS_ERROR_SPAWN_EXEC_FAILED:
        case G_DBUS_ERROR_SPAWN_FAILED:
        case G_DBUS_ERROR_SPAWN_CHILD_EXITED:
        case G_DBUS_ERROR_SPAWN_SERVICE_NOT_FOUND:
            return QStringLiteral("no keyring is running");
        case G_DBUS_ERROR_UNKNOWN_OBJECT:
        case G_DBUS_ERROR_UNKNOWN_METHOD:
            return QStringLiteral("the keyring has no collection to keep it in");
        default:
            break;
        }
    }
    return QStringLiteral("the keyring refused it");
}

// A libsecret call run on a main context of the calling thread's own until
// it has its result, or given up as soon as `stop` is cancelled. libsecret's
// own cancel of an unlock prompt waits for the keyring to close the prompt,
// which a keyring waiting for its password never does.
struct AsyncCall {
    GMainContext* context = g_main_context_new();
    GAsyncResult* result = nullptr;
};

void keepResult(GObject*, GAsyncResult* result, gpointer data)
{
    static_cast<AsyncCall*>(data)->result = G_ASYNC_RESULT(g_object_ref(result));
}

gboolean wake(GCancellable*, gpointer)
{
    return G_SOURCE_REMOVE;
}

// The call's result (to be unreferenced), or nullptr when stopped first.
template <typename Start> GAsyncResult* untilStopped(GCancellable* stop, Start start)
{
    auto* call = new AsyncCall;
    g_main_context_push_thread_default(call->context);
    start(&keepResult, call);
    GSource* stopped = g_cancellable_source_new(stop);
    g_source_set_callback(stopped, G_SOURCE_FUNC(&wake), nullptr, nullptr);
    g_source_attach(stopped, call->context);
    while (!call->result && !g_cancellable_is_cancelled(stop))
        g_main_context_iteration(call->context, TRUE);
    g_source_destroy(stopped);
    g_source_unref(stopped);
    g_main_context_pop_thread_default(call->context);
    GAsyncResult* result = call->result;
    // Given up: the call keeps its context and may still report to it.
    if (!result)
        return nullptr;
    g_main_context_unref(call->context);
    delete call;
    return result;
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

APIKeyStore::APIKeyStore(Options options) : options_(std::move(options)), stop_(g_cancellable_new()) {}

APIKeyStore::~APIKeyStore()
{
    g_cancellable_cancel(stop_);
    // The call under way, if any, returns once it sees the cancel.
    std::lock_guard keyring(keyringMutex_);
    g_object_unref(stop_);
}

std::optional<QString> APIKeyStore::key()
{
    return loaded().key;
}

APIKeyStore::Source APIKeyStore::source()
{
    return loaded().source;
}

std::optional<QString> APIKeyStore::knownKey() const
{
    std::lock_guard lock(mutex_);
    return cached_ ? *cached_ : std::nullopt;
}

APIKeyStore::Loaded APIKeyStore::loaded()
{
    {
        std::lock_guard lock(mutex_);
        if (cached_)
            return {*cached_, source_};
    }
    // One reader asks the keyring; the others wait here and find its answer.
    std::lock_guard keyring(keyringMutex_);
    {
        std::lock_guard lock(mutex_);
        if (cached_)
            return {*cached_, source_};
    }
    QString failure;
    std::optional<QString> found = readKeychain(&failure);
    Source source = found ? Source::Keyring : Source::None;
    if (!found && qEnvironmentVariableIsSet(options_.environmentVariable.toUtf8().constData())) {
        found = qEnvironmentVariable(options_.environmentVariable.toUtf8().constData());
        source = Source::Environment;
    }
    std::lock_guard lock(mutex_);
    // A key kept while the keyring was read wins over what it held.
    if (!cached_) {
        cached_ = found;
        source_ = source;
        if (!failure.isEmpty())
            lastError_ = failure;
    }
    return {*cached_, source_};
}

std::optional<KeyringError> APIKeyStore::setKey(const std::optional<QString>& key)
{
    return write(keep(key));
}

APIKeyStore::Pending APIKeyStore::keep(const std::optional<QString>& key)
{
    const QString trimmed = key.value_or(QString()).trimmed();
    std::lock_guard lock(mutex_);
    // The cache changes whatever the keyring does, so the key is used (or
    // not) for the rest of the run either way.
    cached_ = trimmed.isEmpty() ? std::optional<QString>() : std::optional<QString>(trimmed);
    source_ = trimmed.isEmpty() ? Source::None : Source::ThisRun;
    return {trimmed, ++generation_};
}

std::optional<KeyringError> APIKeyStore::write(const Pending& pending)
{
    std::lock_guard keyring(keyringMutex_);
    const auto latest = [&] {
        std::lock_guard lock(mutex_);
        return pending.generation == generation_;
    };
    if (!latest())
        return std::nullopt;
    std::optional<KeyringError> failure;
    try {
        if (pending.key.isEmpty())
            deleteKeychain();
        else
            writeKeychain(pending.key);
    } catch (const KeyringError& error) {
        failure = error;
    }
    std::lock_guard lock(mutex_);
    if (pending.generation == generation_) {
        if (failure) {
            lastError_ = failure->errorDescription();
        } else {
            lastError_.reset();
            if (!pending.key.isEmpty())
                source_ = Source::Keyring;
        }
    }
    return failure;
}

bool APIKeyStore::keyringRuns()
{
    const QDBusConnection bus = QDBusConnection::sessionBus();
    const QDBusConnectionInterface* daemon = bus.isConnected() ? bus.interface() : nullptr;
    if (!daemon)
        return false;
    const QString service = QStringLiteral("org.freedesktop.secrets");
    if (daemon->isServiceRegistered(service).value())
        return true;
    const QDBusReply<QStringList> activatable = daemon->activatableServiceNames();
    return activatable.isValid() && activatable.value().contains(service);
}

std::optional<QString> APIKeyStore::lastError() const
{
    std::lock_guard lock(mutex_);
    return lastError_;
}

std::optional<QString> APIKeyStore::readKeychain(QString* failure)
{
    const QByteArray service = options_.service.toUtf8();
    const QByteArray account = options_.account.toUtf8();
    GAsyncResult* done = untilStopped(stop_, [&](GAsyncReadyCallback callback, gpointer data) {
        secret_password_lookup(apiKeySchema(), stop_, callback, data, "service", service.constData(), "account",
                               account.constData(), nullptr);
    });
    if (!done) {
        *failure = QStringLiteral("Couldn't read your Claude API key from the keyring: the keyring stayed locked.");
        return std::nullopt;
    }
    GError* rawError = nullptr;
    ValueHandle value(secret_password_lookup_binary_finish(done, &rawError));
    g_object_unref(done);
    ErrorHandle error(rawError);
    if (error) {
        *failure = QStringLiteral("Couldn't read your Claude API key from the keyring: %1.").arg(reason(error.get()));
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
    const gboolean stored = secret_password_store_binary_sync(apiKeySchema(), collection.constData(), label.constData(), value.get(), stop_,
                                                              &rawError, "service", service.constData(), "account",
                                                              account.constData(), nullptr);
    ErrorHandle error(rawError);
    if (!stored || error)
        throw KeyringError(QStringLiteral("Couldn't save your Claude API key in the keyring: %1. Ondrel will use it "
                                          "until you quit and ask for it again at the next start.")
                               .arg(reason(error.get())));
}

void APIKeyStore::deleteKeychain()
{
    const QByteArray service = options_.service.toUtf8();
    const QByteArray account = options_.account.toUtf8();
    GError* rawError = nullptr;
    secret_password_clear_sync(apiKeySchema(), stop_, &rawError, "service", service.constData(), "account", account.constData(), nullptr);
    ErrorHandle error(rawError);
    if (error)
        throw KeyringError(QStringLiteral("Couldn't remove your Claude API key from the keyring: %1.").arg(reason(error.get())));
}
