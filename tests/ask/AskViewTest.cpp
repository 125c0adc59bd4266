// The Ask screen offscreen: its empty state and starters, an answered chat
// whose citation links and chips are clicked, and links that must not
// leave the application. With ONDREL_ASK_SCREENSHOTS set to a folder, the
// answered chat is also saved there as a picture.
#include "AskScripts.h"
#include "support/NotesFixture.h"

#include "ask/AskScreens.h"
#include "search/SearchEngine.h"
#include "support/QmlTestLoader.h"
#include "support/Waiting.h"
#include "views/Appearance.h"
#include "views/QmlSingleton.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSet>
#include <QTest>

using namespace AskScripts;

namespace {
QQuickItem* findItem(QQuickItem* item, const QString& name)
{
    if (!item)
        return nullptr;
    if (item->objectName() == name && item->isVisible())
        return item;
    for (QQuickItem* child : item->childItems()) {
        if (QQuickItem* found = findItem(child, name))
            return found;
    }
    return nullptr;
}
} // namespace

class AskViewTest : public ::testing::Test {
protected:
    AskViewTest()
        : appearanceName(qEnvironmentVariableIsSet("ONDREL_ASK_APPEARANCE") ? qgetenv("ONDREL_ASK_APPEARANCE")
                                                                              : QByteArray("light")),
          forced("ONDREL_APPEARANCE", appearanceName), appearance(nullptr, false), theme(appearance),
          client(claude.client()),
          model(std::make_unique<AskAgent>(client, [] { return QStringLiteral("claude-opus-5"); }, lib.retriever(),
                                           engine, lib.meetings)),
          screens(AskScreens::Host{model,
                                   [this] { return hasKey; },
                                   [this](const Citation& citation) { opened.append(citation); },
                                   [this](const QUrl& url) { external.append(url); }})
    {
        SharedViews::install(loader.engine(), theme, nullptr);
        QmlSingleton::provide(loader.engine(), screens);
    }

    void open()
    {
        window = qobject_cast<QQuickWindow*>(
            loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/ask/qml/AskWindow.qml"))));
        ASSERT_NE(window, nullptr) << loader.warnings().join('\n').toStdString();
        loader.settle();
    }

    QQuickItem* item(const QString& name, QQuickItem* within = nullptr)
    {
        return findItem(within ? within : window->contentItem(), name);
    }

    void click(QQuickWindow* target, QPointF scenePoint)
    {
        QTest::mouseClick(target, Qt::LeftButton, {}, scenePoint.toPoint());
        loader.settle(20);
    }
    void click(QQuickItem* target)
    {
        ASSERT_NE(target, nullptr);
        click(window, target->mapToScene(QPointF(target->width() / 2, target->height() / 2)));
    }

    // Where each link of a text item lies, found by asking the item at points of a grid.
    QHash<QString, QPointF> links(QQuickItem* text)
    {
        QHash<QString, QPointF> found;
        for (qreal y = 2; y < text->height(); y += 3) {
            for (qreal x = 1; x < text->width(); x += 2) {
                QString link;
                QMetaObject::invokeMethod(text, "linkAt", Q_RETURN_ARG(QString, link), Q_ARG(qreal, x), Q_ARG(qreal, y));
                if (!link.isEmpty() && !found.contains(link))
                    found.insert(link, text->mapToScene(QPointF(x, y)));
            }
        }
        return found;
    }

    void saveShot(const QString& name)
    {
        const QString folder = qEnvironmentVariable("ONDREL_ASK_SCREENSHOTS");
        if (folder.isEmpty())
            return;
        QDir().mkpath(folder);
        window->grabWindow().save(folder + QStringLiteral("/%1-%2.png").arg(name, QString::fromLatin1(appearanceName)));
    }

    bool waitForAnswer()
    {
        return waitUntil([this] { return !model.isBusy() && model.isIdle(); },
                         [this] { return claude.server.requestCount(); });
    }

    QByteArray appearanceName;
    ScopedEnvironment forced;
    Appearance appearance;
    Theme theme;
    SeededLibrary lib;
    SearchEngine engine{lib.index};
    ClaudeLoopback claude;
    ClaudeClient client;
    AskModel model;
    bool hasKey = false;
    QList<Citation> opened;
    QList<QUrl> external;
    AskScreens screens;
    QmlTestLoader loader;
    QQuickWindow* window = nullptr;
};

TEST_F(AskViewTest, EmptyChatOffersTheStartersAndTheKeyLink)
{
    open();
    saveShot(QStringLiteral("ask-empty"));
    EXPECT_TRUE(item(QStringLiteral("askEmptyState")));
    EXPECT_FALSE(item(QStringLiteral("turnList")));
    EXPECT_FALSE(item(QStringLiteral("newChatButton"))->property("enabled").toBool());
    ASSERT_TRUE(item(QStringLiteral("addKeyLink")));
    click(item(QStringLiteral("addKeyLink")));
    EXPECT_EQ(window->property("settingsRequests").toInt(), 1);
    hasKey = true;
    screens.notifyAPIKey();
    loader.settle();
    EXPECT_FALSE(item(QStringLiteral("addKeyLink")));
    EXPECT_FALSE(item(QStringLiteral("sendButton"))->property("enabled").toBool());

    // A line break alone enables the button, but sends nothing.
    model.setInput(QStringLiteral("\n"));
    loader.settle();
    EXPECT_TRUE(item(QStringLiteral("sendButton"))->property("enabled").toBool());
    click(item(QStringLiteral("sendButton")));
    EXPECT_EQ(model.turnCount(), 0);

    using Server = FakeMessagesServer;
    FakeMessagesServer::Reply hanging = FakeMessagesServer::Reply::events(
        {Server::messageStart(), Server::textBlockStart(0), Server::textDelta(0, QStringLiteral("Your lease"))});
    hanging.holdOpen = std::chrono::seconds(60);
    claude.server.enqueue(hanging);
    model.setInput(QStringLiteral("something else"));
    click(item(QStringLiteral("starter:2")));
    ASSERT_EQ(model.turnCount(), 1);
    EXPECT_EQ(model.turns().first().question, QStringLiteral("When does my lease end?"));
    EXPECT_EQ(model.input(), QString());
    ASSERT_TRUE(waitUntil([this] { return model.turns().first().draft == QStringLiteral("Your lease"); },
                          [this] { return claude.server.requestCount(); }));
    loader.settle();
    click(item(QStringLiteral("stopButton")));
    EXPECT_FALSE(model.isBusy());
    EXPECT_EQ(model.turns().first().answer, QStringLiteral("Your lease"));
    ASSERT_TRUE(waitForAnswer());
    loader.settle();
    EXPECT_TRUE(item(QStringLiteral("turnList")));
    EXPECT_TRUE(item(QStringLiteral("newChatButton"))->property("enabled").toBool());
    click(item(QStringLiteral("newChatButton")));
    EXPECT_EQ(model.turnCount(), 0);
    EXPECT_TRUE(item(QStringLiteral("askEmptyState")));
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(AskViewTest, CitationLinksAndChipsOpenTheirSources)
{
    hasKey = true;
    open();
    claude.server.enqueue(
        {toolReply({search(QStringLiteral("lease")), search(QStringLiteral("electricity"))}, QStringLiteral("Looking.")),
         textReply({QStringLiteral("Your lease ends on **31 March 2027** [S1][S9]; the usage rate is *28.4p* [S2].\n\n"),
                    QStringLiteral("- See [the portal](https://example.com/portal)\n- not [this](file:///etc/passwd) "
                                   "nor [that](javascript:alert(1))\n\n[S99999999999999999999]")}),
         toolReply({search(QStringLiteral("deposit"))}), textReply({QStringLiteral("The deposit is 2,900 [S1].")})});
    model.send(QStringLiteral("When does my lease end, and what's my usage rate?"));
    ASSERT_TRUE(waitForAnswer());
    loader.settle(100);
    saveShot(QStringLiteral("ask-answered"));

    QQuickItem* turn = item(QStringLiteral("turn:0"));
    ASSERT_NE(turn, nullptr);
    QQuickItem* answer = item(QStringLiteral("answer"), turn);
    ASSERT_NE(answer, nullptr);
    const QHash<QString, QPointF> found = links(answer);
    EXPECT_EQ(QSet<QString>(found.keyBegin(), found.keyEnd()),
              (QSet<QString>{QStringLiteral("ondrel-cite://1"), QStringLiteral("ondrel-cite://9"),
                             QStringLiteral("ondrel-cite://2"), QStringLiteral("https://example.com/portal"),
                             QStringLiteral("ondrel-cite://99999999999999999999")}));

    click(window, found.value(QStringLiteral("ondrel-cite://1")));
    ASSERT_EQ(opened.size(), 1);
    EXPECT_EQ(opened[0].title, QStringLiteral("lease-agreement.pdf"));
    click(window, found.value(QStringLiteral("ondrel-cite://2")));
    ASSERT_EQ(opened.size(), 2);
    EXPECT_EQ(opened[1].title, QStringLiteral("electricity-plan.pdf"));
    // Numbers without a source of this turn do nothing.
    click(window, found.value(QStringLiteral("ondrel-cite://9")));
    click(window, found.value(QStringLiteral("ondrel-cite://99999999999999999999")));
    EXPECT_EQ(opened.size(), 2);
    EXPECT_TRUE(external.isEmpty());
    click(window, found.value(QStringLiteral("https://example.com/portal")));
    EXPECT_EQ(external, QList<QUrl>{QUrl(QStringLiteral("https://example.com/portal"))});

    // One chip per cited number that has a source, in the order cited.
    QQuickItem* chips = item(QStringLiteral("chips"), turn);
    ASSERT_NE(chips, nullptr);
    EXPECT_TRUE(item(QStringLiteral("chip:1"), chips));
    EXPECT_TRUE(item(QStringLiteral("chip:2"), chips));
    EXPECT_FALSE(item(QStringLiteral("chip:9"), chips));
    EXPECT_LT(item(QStringLiteral("chip:1"), chips)->x(), item(QStringLiteral("chip:2"), chips)->x());
    click(item(QStringLiteral("chip:2"), chips));
    ASSERT_EQ(opened.size(), 3);
    EXPECT_EQ(opened[2].title, QStringLiteral("electricity-plan.pdf"));

    // Links that are not the web's or mail's never reach the desktop.
    for (const QString& link : {QStringLiteral("file:///etc/passwd"), QStringLiteral("javascript:alert(1)"),
                                QStringLiteral("ondrel-cite://x"), QStringLiteral("ONDREL-CITE://7")})
        EXPECT_FALSE(screens.openLink(0, link)) << link.toStdString();
    EXPECT_EQ(external.size(), 1);
    EXPECT_EQ(opened.size(), 3);

    // A later question citing a source numbered before: the link shows, but
    // this turn has no chip for it and its link does nothing.
    model.send(QStringLiteral("And the deposit?"));
    ASSERT_TRUE(waitForAnswer());
    loader.settle(100);
    QQuickItem* second = item(QStringLiteral("turn:1"));
    ASSERT_NE(second, nullptr);
    EXPECT_FALSE(item(QStringLiteral("chips"), second));
    const QHash<QString, QPointF> secondLinks = links(item(QStringLiteral("answer"), second));
    ASSERT_TRUE(secondLinks.contains(QStringLiteral("ondrel-cite://1")));
    click(window, secondLinks.value(QStringLiteral("ondrel-cite://1")));
    EXPECT_EQ(opened.size(), 3);
    saveShot(QStringLiteral("ask-followup"));
    EXPECT_NO_QML_WARNINGS(loader);
}
