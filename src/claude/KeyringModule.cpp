// The keyring module, "ondrel-keyring.so": the Secret Service calls of
// APIKeyStore over libsecret, which only this module links.
#include "KeyringCalls.h"
#include "KeyringSchema.h"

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

namespace {

class LinkedKeyring final : public KeyringCalls {
public:
    void* newStop() const override { return g_cancellable_new(); }
    void stop(void* stop) const override { g_cancellable_cancel(G_CANCELLABLE(stop)); }
    void freeStop(void* stop) const override { g_object_unref(stop); }

    Lookup lookup(void* stop, const Item& item) const override
    {
        auto* cancellable = G_CANCELLABLE(stop);
        GAsyncResult* done = untilStopped(cancellable, [&](GAsyncReadyCallback callback, gpointer data) {
            secret_password_lookup(apiKeySchema(), cancellable, callback, data, "service", item.service.constData(),
                                   "account", item.account.constData(), nullptr);
        });
        Lookup found;
        if (!done) {
            found.stopped = true;
            return found;
        }
        GError* rawError = nullptr;
        ValueHandle value(secret_password_lookup_binary_finish(done, &rawError));
        g_object_unref(done);
        ErrorHandle error(rawError);
        if (error) {
            found.failure = reason(error.get());
            return found;
        }
        if (!value)
            return found;
        gsize length = 0;
        const gchar* bytes = secret_value_get(value.get(), &length);
        if (!bytes && length > 0)
            return found;
        if (length > 0 && !g_utf8_validate(bytes, static_cast<gssize>(length), nullptr))
            return found;
        found.value = QString::fromUtf8(bytes, static_cast<qsizetype>(length));
        return found;
    }

    std::optional<QString> store(void* stop, const Item& item, const QByteArray& collection, const QByteArray& label,
                                 const QByteArray& secret) const override
    {
        ValueHandle value(secret_value_new(secret.constData(), secret.size(), "text/plain"));
        GError* rawError = nullptr;
        // Replaces the item with the same attributes, or creates it.
        const gboolean stored = secret_password_store_binary_sync(
            apiKeySchema(), collection.constData(), label.constData(), value.get(), G_CANCELLABLE(stop), &rawError,
            "service", item.service.constData(), "account", item.account.constData(), nullptr);
        ErrorHandle error(rawError);
        if (!stored || error)
            return reason(error.get());
        return std::nullopt;
    }

    std::optional<QString> clear(void* stop, const Item& item) const override
    {
        GError* rawError = nullptr;
        secret_password_clear_sync(apiKeySchema(), G_CANCELLABLE(stop), &rawError, "service", item.service.constData(),
                                   "account", item.account.constData(), nullptr);
        ErrorHandle error(rawError);
        if (error)
            return reason(error.get());
        return std::nullopt;
    }
};

} // namespace

extern "C" __attribute__((visibility("default"))) const KeyringCalls* ondrel_keyring_calls()
{
    static const LinkedKeyring calls;
    return &calls;
}
