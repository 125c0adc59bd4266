// The About window: version text, links, the maker's applications and the
// third-party notices, with and without them and with version keys missing.
#include "support/ShellFixture.h"

#include "shell/AboutModel.h"
#include "shell/CorvathSuite.h"

#include <QCoreApplication>
#include <QQmlComponent>
#include <QTest>
#include <QUrlQuery>

namespace {
// Sets the application's version and build for one test, as the program's
// entry does, and puts back what was there.
class ScopedVersion {
public:
    // The old version and "build" property are saved before being overwritten, so the destructor
    // puts them back even when an assertion ends the test early.
    ScopedVersion(const QString& version, const QVariant& build)
        : version_(QCoreApplication::applicationVersion()), build_(qApp->property("build"))
    {
        QCoreApplication::setApplicationVersion(version);
        qApp->setProperty("build", build);
    }
    ~ScopedVersion()
    {
        QCoreApplication::setApplicationVersion(version_);
        qApp->setProperty("build", build_);
    }

private:
    QString version_;
    QVariant build_;
};

class AboutWindowTest : public ShellTest {
protected:
    // The ASSERT_NE below returns only from click, not from the calling test, so later checks
    // there still run.
    void click(QQuickWindow* window, const QString& name)
    {
        QQuickItem* item = find(window, name);
        ASSERT_NE(item, nullptr) << name.toStdString();
        // Scrolled into view first: the content is taller than the window.
        if (QQuickItem* scroll = find(window, QStringLiteral("aboutScroll"))) {
            QObject* flickable = scroll->property("contentItem").value<QObject*>();
            const QPointF inContent =
                item->mapToItem(find(window, QStringLiteral("aboutContent")), QPointF());
            // Scrolls so the item sits 100 pixels below the top of the view, clamped at zero for
            // items near the start; settle lets the layout move before the position is read.
            flickable->setProperty("contentY", std::max(0.0, inContent.y() - 100));
            settle();
        }
        // The click point is taken after scrolling, because scrolling changes where the item is in
        // the scene.
        const QPointF centre = item->mapToScene(QPointF(item->width() / 2, item->height() / 2));
        QTest::mouseClick(window, Qt::LeftButton, Qt::NoModifier, centre.toPoint());
        settle();
    }
    // Returns null when showAbout gives no window. Otherwise it waits for activation and settles
    // so items are laid out before tests query them.
    QQuickWindow* openAbout()
    {
        QQuickWindow* window = ondrel->showAbout();
        if (window) {
            window->requestActivate();
            waitForActive(window);
            settle();
        }
        return window;
    }
};

TEST_F(AboutWindowTest, ShowsTheVersionLinksAndNotices)
{
    ScopedVersion version(QStringLiteral("1.2.3"), QStringLiteral("45"));
    QQuickWindow* window = openAbout();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(window, QStringLiteral("aboutVersion")), QStringLiteral("Version 1.2.3 (45)"));
    // For a QML Image, status 0 is Null, so any higher value means a source was set on the icon.
    EXPECT_GT(find(window, QStringLiteral("aboutIcon"))->property("status").toInt(), 0);

    // The notices ship with the application and start folded.
    ASSERT_TRUE(find(window, QStringLiteral("notices"))->isVisible());
    EXPECT_FALSE(find(window, QStringLiteral("noticesText"))->isVisible());
    click(window, QStringLiteral("noticesToggle"));
    EXPECT_TRUE(find(window, QStringLiteral("noticesText"))->isVisible());
    // The shown text must match the stored notices exactly; the dereference relies on the notices
    // section having been asserted visible.
    EXPECT_EQ(textOf(window, QStringLiteral("noticesText")), *AboutModel::noticesText());

    // Every link row hands its address to the desktop.
    const QStringList titles{QStringLiteral("Corvath Ondrel website"), QStringLiteral("Support"),
                             QStringLiteral("Send feedback"), QStringLiteral("Privacy policy"),
                             QStringLiteral("Terms of use")};
    for (const QString& title : titles) {
        QQuickItem* row = find(window, QStringLiteral("aboutLink.") + title);
        ASSERT_NE(row, nullptr) << title.toStdString();
        click(window, QStringLiteral("aboutLink.") + title);
    }
    for (const CorvathSuite::Product& product : CorvathSuite::products())
        click(window, QStringLiteral("aboutProduct.") + product.name);
    // opened collects every address handed to the desktop, in click order: the five link rows
    // first, then one per product.
    ASSERT_EQ(opened.size(), 5 + CorvathSuite::products().size());
    EXPECT_EQ(opened.mid(0, 5), (QList<QUrl>{CorvathSuite::productURL(), CorvathSuite::supportURL(),
                                             CorvathSuite::feedbackURL(), CorvathSuite::privacyURL(),
                                             CorvathSuite::termsURL()}));
    // The feedback subject carries the version the header shows.
    EXPECT_EQ(opened[2].scheme(), QStringLiteral("mailto"));
    // FullyDecoded turns percent-encoded spaces back into plain text before comparing.
    EXPECT_EQ(QUrlQuery(opened[2]).queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
              QStringLiteral("Corvath Ondrel 1.2.3 (45) feedback"));
    EXPECT_EQ(opened.last(), CorvathSuite::products().last().url);

    // Closed and opened again, the notices are folded again.
    window->close();
    settle();
    // Opening again returns the same window object, and its notices are folded once more.
    EXPECT_EQ(openAbout(), window);
    EXPECT_FALSE(find(window, QStringLiteral("noticesText"))->isVisible());
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(AboutWindowTest, TheLinksLeadToTheCompanysPages)
{
    const QList<std::pair<QUrl, const char*>> links{
        {CorvathSuite::homeURL(), "https://corvath.com"},
        {CorvathSuite::productURL(), "https://corvath.com/ondrel"},
        {CorvathSuite::supportURL(), "https://corvath.com/support"},
        {CorvathSuite::privacyURL(), "https://corvath.com/privacy"},
        {CorvathSuite::termsURL(), "https://corvath.com/terms"}};
    for (const auto& [url, written] : links)
        EXPECT_EQ(url.toString(), QString::fromUtf8(written));
}

TEST_F(AboutWindowTest, MissingVersionKeysReadAsQuestionMarks)
{
    struct Case {
        QString version;
        QVariant build;
        const char* text;
    };
    // A build given as the integer 45 still reads "?", so only a string build counts. For example,
    // {"2.0", QVariant(45)} gives "2.0 (?)", and {"", "7"} gives "? (7)".
    for (const Case& c : std::vector<Case>{{QStringLiteral("2.0"), QVariant(), "2.0 (?)"},
                                           {QStringLiteral("2.0"), QVariant(45), "2.0 (?)"},
                                           {QString(), QVariant(), "? (?)"},
                                           {QString(), QStringLiteral("7"), "? (7)"}}) {
        // Scoped inside the loop so each case restores the version before the next one sets its
        // own.
        ScopedVersion version(c.version, c.build);
        EXPECT_EQ(CorvathSuite::appVersion(), QString::fromUtf8(c.text));
        EXPECT_EQ(QUrlQuery(CorvathSuite::feedbackURL())
                      .queryItemValue(QStringLiteral("subject"), QUrl::FullyDecoded),
                  QStringLiteral("Corvath Ondrel ") + QString::fromUtf8(c.text) +
                      QStringLiteral(" feedback"));
    }
    ScopedVersion version{QString(), QVariant()};
    QQuickWindow* window = openAbout();
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(textOf(window, QStringLiteral("aboutVersion")), QStringLiteral("Version ? (?)"));
    EXPECT_NO_SHELL_WARNINGS();
}

TEST_F(AboutWindowTest, WithoutNoticesTheirDisclosureIsLeftOut)
{
    // Called only for its side effect on the engine; the window it returns is not used.
    ondrel->showAbout(); // makes the engine ready for the shell's types
    QQuickWindow window;
    window.resize(480, 700);
    QQmlComponent component(&ondrel->engine(), OndrelApp::shellURL(QStringLiteral("AboutContent.qml")));
    ASSERT_TRUE(component.isReady()) << component.errorString().toStdString();
    // A null noticesText stands for the case where no notices could be read; the content is built
    // alone so that value can be passed in.
    std::unique_ptr<QObject> object(component.createWithInitialProperties({{"noticesText", QVariant()}}));
    auto* content = qobject_cast<QQuickItem*>(object.get());
    ASSERT_NE(content, nullptr) << component.errorString().toStdString();
    // Parented to the window's content item with the window's width, so visibility is judged
    // inside a laid-out scene.
    content->setParentItem(window.contentItem());
    content->setWidth(480);
    window.show();
    settle();
    EXPECT_FALSE(find(&window, QStringLiteral("notices"))->isVisible());
    EXPECT_FALSE(find(&window, QStringLiteral("noticesText"))->isVisible());
    // Destroyed before the warnings check, so anything logged during teardown is counted.
    object.reset();
    EXPECT_NO_SHELL_WARNINGS();
}

TEST(AboutModelTest, NoticesAreReadOnlyAsWholeUTF8Text)
{
    TempDir dir;
    // A missing path, a folder, Latin-1 bytes that are not valid UTF-8 and a multibyte sequence
    // cut short all give no value.
    EXPECT_FALSE(AboutModel::readNotices(dir.file(QStringLiteral("missing.txt"))).has_value());
    EXPECT_FALSE(AboutModel::readNotices(dir.path()).has_value());
    EXPECT_FALSE(
        AboutModel::readNotices(dir.write(QStringLiteral("latin1.txt"), "Caf\xe9 \xa9 2024")).has_value());
    EXPECT_FALSE(AboutModel::readNotices(dir.write(QStringLiteral("cut.txt"), "ok \xe2\x82")).has_value());
    // Carriage returns, tabs, a multibyte dash and trailing blank lines come back unchanged. An
    // empty file gives an empty string, not an empty optional.
    const QByteArray text = "Libraries\r\n\tsqlite \xe2\x80\x94 public domain\n\n";
    EXPECT_EQ(AboutModel::readNotices(dir.write(QStringLiteral("good.txt"), text)),
              std::optional<QString>(QString::fromUtf8(text)));
    EXPECT_EQ(AboutModel::readNotices(dir.write(QStringLiteral("empty.txt"), "")),
              std::optional<QString>(QString()));
    // The application's own notices are there, and read once.
    ASSERT_TRUE(AboutModel::noticesText().has_value());
    EXPECT_TRUE(AboutModel::noticesText()->startsWith(QStringLiteral("Corvath Ondrel is built on")));
    // Equal addresses show that noticesText returns a reference to one stored value rather than
    // reading the file on each call.
    EXPECT_EQ(&AboutModel::noticesText(), &AboutModel::noticesText());
}
} // namespace
