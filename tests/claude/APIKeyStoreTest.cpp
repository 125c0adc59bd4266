#include "KeyringSession.h"

#include "claude/APIKeyStore.h"
#include "claude/KeyringSchema.h"
#include "support/ChildTest.h"
#include "support/Waiting.h"

#pragma push_macro("signals")
#undef signals
#include <libsecret/secret.h>
#pragma pop_macro("signals")

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QProcess>
#include <QTemporaryDir>

#include <atomic>
#include <memory>
#include <thread>
#include <vector>

namespace {

// The labels of the items stored under a service and account.
QStringList itemLabels(const QString& service, const QString& account)
{
    QStringList labels;
    SecretService* secrets = secret_service_get_sync(SECRET_SERVICE_NONE, nullptr, nullptr);
    if (!secrets)
        return labels;
    GHashTable* attributes = g_hash_table_new(g_str_hash, g_str_equal);
    const QByteArray s = service.toUtf8();
    const QByteArray a = account.toUtf8();
    g_hash_table_insert(attributes, const_cast<char*>("service"), const_cast<char*>(s.constData()));
    g_hash_table_insert(attributes, const_cast<char*>("account"), const_cast<char*>(a.constData()));
    GList* items = secret_service_search_sync(secrets, nullptr, attributes, SECRET_SEARCH_ALL, nullptr, nullptr);
    for (GList* i = items; i; i = i->next) {
        gchar* label = secret_item_get_label(SECRET_ITEM(i->data));
        labels << QString::fromUtf8(label);
        g_free(label);
    }
    g_list_free_full(items, g_object_unref);
    g_hash_table_unref(attributes);
    g_object_unref(secrets);
    return labels;
}

// Writes raw bytes as an item's secret, as another program could.
bool storeRawItem(const QString& collection, const QString& account, const QByteArray& bytes)
{
    SecretValue* value = secret_value_new(bytes.constData(), bytes.size(), "application/octet-stream");
    const QByteArray c = collection.toUtf8();
    const QByteArray a = account.toUtf8();
    const gboolean ok = secret_password_store_binary_sync(apiKeySchema(), c.constData(), "raw", value, nullptr, nullptr, "service",
                                                          "com.corvath.ondrel", "account", a.constData(), nullptr);
    secret_value_unref(value);
    return ok;
}

// Runs one disabled test of this binary in a child process with `environment`
// added, and reports whether it passed.
::testing::AssertionResult passesWithAdded(const QString& test, const QProcessEnvironment& additions)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const QString& key : additions.keys())
        environment.insert(key, additions.value(key));
    environment.remove("DISPLAY");
    environment.remove("WAYLAND_DISPLAY");
    return passesInChild(test, environment, {QStringLiteral("--gtest_also_run_disabled_tests")});
}

} // namespace

class APIKeyStoreTest : public ::testing::Test {
protected:
    static void SetUpTestSuite()
    {
        if (!KeyringSession::daemonInstalled())
            return;
        QString whyNot;
        session() = KeyringSession::start(&whyNot);
        if (!session())
            failure() = whyNot;
    }
    static void TearDownTestSuite() { session().reset(); }

    void SetUp() override
    {
        if (!KeyringSession::daemonInstalled())
            GTEST_SKIP() << "gnome-keyring-daemon is not installed (scripts/setup installs it): keyring tests skipped";
        ASSERT_TRUE(session()) << "the test keyring did not start: " << failure().toStdString();
    }

    // A store of its own account and environment variable, in the test collection.
    APIKeyStore::Options options(const QString& account)
    {
        APIKeyStore::Options o;
        o.account = account;
        o.collection = session()->collection();
        o.environmentVariable = "ONDREL_TEST_KEY_" + account.toUpper().replace('-', '_');
        qunsetenv(o.environmentVariable.toUtf8().constData());
        return o;
    }

    static std::unique_ptr<KeyringSession>& session()
    {
        static std::unique_ptr<KeyringSession> s;
        return s;
    }
    static QString& failure()
    {
        static QString f;
        return f;
    }
};

TEST_F(APIKeyStoreTest, StoresReadsReplacesAndClearsTheItem)
{
    APIKeyStore::Options o = options("anthropic-api-key");
    APIKeyStore store(o);
    EXPECT_EQ(store.key(), std::nullopt);

    EXPECT_EQ(store.setKey(QStringLiteral("  sk-ant-first-key-1111\n")), std::nullopt);
    EXPECT_EQ(store.key(), QStringLiteral("sk-ant-first-key-1111"));
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("sk-ant-first-key-1111")) << "a later run reads the keyring";
    EXPECT_EQ(itemLabels(o.service, o.account), QStringList{QString::fromUtf8("Ondrel – Claude API key")});

    EXPECT_EQ(store.setKey(QStringLiteral("sk-ant-second-key-2222")), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("sk-ant-second-key-2222"));
    EXPECT_EQ(itemLabels(o.service, o.account).size(), 1) << "saving again replaces the item";
    EXPECT_FALSE(anyFileContains(session()->home(), "sk-ant-second-key-2222")) << "the key is in a file in the clear";

    EXPECT_EQ(store.setKey(QStringLiteral(" \t\n ")), std::nullopt);
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), std::nullopt);
    EXPECT_TRUE(itemLabels(o.service, o.account).isEmpty());
    EXPECT_EQ(store.setKey(std::nullopt), std::nullopt) << "removing a key that is not there is fine";
    EXPECT_EQ(store.lastError(), std::nullopt);
}

TEST_F(APIKeyStoreTest, TheEnvironmentIsAFallbackUnchanged)
{
    APIKeyStore::Options o = options("env-fallback");
    qputenv(o.environmentVariable.toUtf8().constData(), "  sk-ant-from-env  ");
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("  sk-ant-from-env  "));
    qputenv(o.environmentVariable.toUtf8().constData(), "");
    EXPECT_EQ(APIKeyStore(o).key(), QString()) << "an empty variable still counts";

    qputenv(o.environmentVariable.toUtf8().constData(), "sk-ant-from-env");
    ASSERT_EQ(APIKeyStore(o).setKey(QStringLiteral("sk-ant-from-keyring")), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("sk-ant-from-keyring")) << "the keyring item wins";
    APIKeyStore(o).setKey(std::nullopt);
}

TEST_F(APIKeyStoreTest, RemovingIgnoresTheEnvironmentUntilTheNextRun)
{
    APIKeyStore::Options o = options("remove");
    qputenv(o.environmentVariable.toUtf8().constData(), "sk-ant-env");
    APIKeyStore store(o);
    EXPECT_EQ(store.key(), QStringLiteral("sk-ant-env"));
    EXPECT_EQ(store.setKey(QString()), std::nullopt);
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("sk-ant-env"));
}

TEST_F(APIKeyStoreTest, ReadsTheKeyringAndEnvironmentOncePerRun)
{
    APIKeyStore::Options o = options("read-once");
    APIKeyStore first(o);
    ASSERT_EQ(first.setKey(QStringLiteral("sk-ant-A")), std::nullopt);
    APIKeyStore reader(o);
    EXPECT_EQ(reader.key(), QStringLiteral("sk-ant-A"));
    first.setKey(QStringLiteral("sk-ant-B"));
    qputenv(o.environmentVariable.toUtf8().constData(), "sk-ant-env");
    EXPECT_EQ(reader.key(), QStringLiteral("sk-ant-A"));
    first.setKey(std::nullopt);
    EXPECT_EQ(reader.key(), QStringLiteral("sk-ant-A"));
}

TEST_F(APIKeyStoreTest, ItemsNotHoldingUTF8TextAreNoKey)
{
    APIKeyStore::Options o = options("raw-bytes");
    ASSERT_TRUE(storeRawItem(o.collection, o.account, QByteArray("\xff\xfe\x00k", 4)));
    qputenv(o.environmentVariable.toUtf8().constData(), "sk-ant-env");
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("sk-ant-env"));

    ASSERT_TRUE(storeRawItem(o.collection, o.account, QByteArray()));
    EXPECT_EQ(APIKeyStore(o).key(), QString()) << "an empty item is a key and keeps the environment out";
    APIKeyStore(o).setKey(std::nullopt);
}

TEST_F(APIKeyStoreTest, ReadsFromManyThreadsWhileSaving)
{
    APIKeyStore::Options o = options("threads");
    APIKeyStore store(o);
    std::atomic_bool stop{false};
    std::atomic_int odd{0};
    std::vector<std::thread> readers;
    for (int i = 0; i < 4; ++i) {
        readers.emplace_back([&] {
            while (!stop) {
                const auto key = store.key();
                if (key && !key->startsWith("sk-ant-"))
                    ++odd;
                std::this_thread::sleep_for(std::chrono::microseconds(100));
            }
        });
    }
    for (int i = 0; i < 5; ++i)
        store.setKey(QStringLiteral("sk-ant-%1").arg(i));
    stop = true;
    for (std::thread& t : readers)
        t.join();
    EXPECT_EQ(odd, 0);
    EXPECT_EQ(store.key(), QStringLiteral("sk-ant-4"));
    store.setKey(std::nullopt);
}

TEST_F(APIKeyStoreTest, AKeptKeyServesAtOnceAndTheKeyringFollowsTheLatestOnly)
{
    APIKeyStore::Options o = options("kept");
    APIKeyStore store(o);
    EXPECT_EQ(store.source(), APIKeyStore::Source::None);

    // Kept for the run before the keyring hears of it.
    const APIKeyStore::Pending first = store.keep(QStringLiteral(" sk-ant-first "));
    EXPECT_EQ(store.key(), QStringLiteral("sk-ant-first"));
    EXPECT_EQ(store.source(), APIKeyStore::Source::ThisRun);
    EXPECT_EQ(APIKeyStore(o).key(), std::nullopt);

    // A later key supersedes the first one's write, which then does nothing.
    const APIKeyStore::Pending second = store.keep(QStringLiteral("sk-ant-second"));
    EXPECT_EQ(store.write(first), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), std::nullopt);
    EXPECT_EQ(store.source(), APIKeyStore::Source::ThisRun);

    EXPECT_EQ(store.write(second), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), QStringLiteral("sk-ant-second"));
    EXPECT_EQ(store.source(), APIKeyStore::Source::Keyring);
    EXPECT_EQ(APIKeyStore(o).source(), APIKeyStore::Source::Keyring);

    // Removing: gone for the run at once, from the keyring with its write.
    const APIKeyStore::Pending removal = store.keep(std::nullopt);
    EXPECT_EQ(store.key(), std::nullopt);
    EXPECT_EQ(store.source(), APIKeyStore::Source::None);
    EXPECT_EQ(store.write(removal), std::nullopt);
    EXPECT_EQ(APIKeyStore(o).key(), std::nullopt);
}

TEST_F(APIKeyStoreTest, WithoutASessionBusTheKeyLivesInMemoryAndStaysOutOfErrors)
{
    QTemporaryDir home;
    QProcessEnvironment environment;
    environment.insert("DBUS_SESSION_BUS_ADDRESS", "unix:path=" + home.path() + "/no-bus-here");
    environment.insert("HOME", home.path());
    environment.insert("XDG_DATA_HOME", home.path() + "/data");
    environment.insert("XDG_CONFIG_HOME", home.path() + "/config");
    environment.insert("XDG_CACHE_HOME", home.path() + "/cache");
    environment.insert("ONDREL_TEST_KEYRING_HOME", home.path());
    EXPECT_TRUE(passesWithAdded("DISABLED_APIKeyStoreChild.NoSessionBus", environment));
    EXPECT_FALSE(anyFileContains(home.path(), "sk-ant-child-secret-4242"));
}

TEST_F(APIKeyStoreTest, ALockedKeyringIsAClearError)
{
    EXPECT_TRUE(passesWithAdded("DISABLED_APIKeyStoreChild.LockedKeyring", QProcessEnvironment()));
}

// ---- Run only in a child process, by the two tests above -----------------

TEST(DISABLED_APIKeyStoreChild, NoSessionBus)
{
    const QString secret = QStringLiteral("sk-ant-child-secret-4242");
    APIKeyStore::Options o;
    o.environmentVariable = "ONDREL_CHILD_ENV_KEY";
    qunsetenv("ONDREL_CHILD_ENV_KEY");
    APIKeyStore store(o);
    EXPECT_EQ(store.key(), std::nullopt);
    ASSERT_TRUE(store.lastError().has_value());
    EXPECT_TRUE(store.lastError()->startsWith("Couldn't read your Claude API key from the keyring: no keyring is running."))
        << store.lastError()->toStdString();

    const std::optional<KeyringError> error = store.setKey("  " + secret + "\n");
    ASSERT_TRUE(error.has_value());
    EXPECT_EQ(error->errorDescription(), "Couldn't save your Claude API key in the keyring: no keyring is running. "
                                         "Ondrel will use it until you quit and ask for it again at the next start.");
    EXPECT_EQ(store.source(), APIKeyStore::Source::ThisRun);
    EXPECT_FALSE(error->errorDescription().contains(secret));
    EXPECT_FALSE(QString::fromUtf8(error->what()).contains(secret));
    EXPECT_FALSE(store.lastError()->contains(secret));
    EXPECT_EQ(store.key(), secret) << "the key lives in memory for this run";

    qputenv("ONDREL_CHILD_ENV_KEY", "sk-ant-env-only");
    APIKeyStore nextRun(o);
    EXPECT_EQ(nextRun.key(), QStringLiteral("sk-ant-env-only"));
    EXPECT_EQ(nextRun.source(), APIKeyStore::Source::Environment);
    const std::optional<KeyringError> removeError = nextRun.setKey(std::nullopt);
    ASSERT_TRUE(removeError.has_value());
    EXPECT_TRUE(removeError->errorDescription().startsWith("Couldn't remove your Claude API key from the keyring: ")) << removeError->what();
    EXPECT_EQ(nextRun.key(), std::nullopt);
}

TEST(DISABLED_APIKeyStoreChild, LockedKeyring)
{
    ASSERT_TRUE(KeyringSession::daemonInstalled());
    QString whyNot;
    const std::unique_ptr<KeyringSession> session = KeyringSession::start(&whyNot);
    ASSERT_TRUE(session) << whyNot.toStdString();
    APIKeyStore::Options o;
    o.collection = session->collection();
    o.environmentVariable = "ONDREL_CHILD_ENV_KEY";
    qunsetenv("ONDREL_CHILD_ENV_KEY");

    SecretService* service = secret_service_get_sync(SECRET_SERVICE_LOAD_COLLECTIONS, nullptr, nullptr);
    ASSERT_NE(service, nullptr);
    SecretCollection* collection = secret_collection_for_alias_sync(service, o.collection.toUtf8().constData(), SECRET_COLLECTION_NONE,
                                                                    nullptr, nullptr);
    ASSERT_NE(collection, nullptr);
    GList* toLock = g_list_append(nullptr, collection);
    ASSERT_EQ(secret_service_lock_sync(service, toLock, nullptr, nullptr, nullptr), 1);
    g_list_free(toLock);
    g_object_unref(collection);
    g_object_unref(service);

    const QString secret = QStringLiteral("sk-ant-locked-secret-7777");
    APIKeyStore store(o);
    const std::optional<KeyringError> error = store.setKey(secret);
    ASSERT_TRUE(error.has_value());
    EXPECT_TRUE(error->errorDescription().startsWith("Couldn't save your Claude API key in the keyring: the keyring is locked"))
        << error->what();
    EXPECT_FALSE(error->errorDescription().contains(secret));
    EXPECT_EQ(store.key(), secret);
    EXPECT_FALSE(anyFileContains(session->home(), secret.toUtf8()));
}
