// The citation chip: numbered for the Ask screen, plain for live answers,
// its symbol by the source's kind and its title on one line.
#include "meetings/notes/MeetingTexts.h"
#include "support/QmlTestLoader.h"
#include "views/Appearance.h"
#include "views/QmlSingleton.h"
#include "views/SharedViews.h"
#include "views/Theme.h"

#include <QQuickItem>
#include <gtest/gtest.h>

namespace {
// The chip component under test, loaded from the application's resource tree.
const QUrl chipURL(QStringLiteral("qrc:/qt/qml/Ondrel/Meetings/CitationChip.qml"));

class CitationChipTest : public ::testing::Test {
protected:
    // Members are built in declaration order, so appearance and theme exist before the body
    // installs the shared views into the loader's engine.
    CitationChipTest() : appearance(nullptr, false), theme(appearance)
    {
        SharedViews::install(loader.engine(), theme, nullptr);
    }

    Appearance appearance;
    Theme theme;
    QmlTestLoader loader;
};

// One parameter row: the source kind, the number given to the chip, whether the number label
// should be visible, and the symbol name expected for that kind.
struct ChipCase {
    Citation::Kind kind;
    int number;
    bool numberShown;
    const char* symbol;
};

// Shares the fixture's engine setup and adds the ChipCase parameter.
class CitationChipCaseTest : public CitationChipTest, public ::testing::WithParamInterface<ChipCase> {};

TEST_P(CitationChipCaseTest, ShowsNumberSymbolAndTitle)
{
    // The title mixes Latin and non-Latin text, to check that it reaches the title label
    // unchanged.
    const Citation citation{GetParam().kind, "7", "Quarterly plan \u05e9\u05dc\u05d5\u05dd", "~/Documents", "..."};
    // citationItem turns the Citation into the value the QML `citation` property takes; the cases
    // with number 0 pass that 0 as the chip's number.
    QObject* chip = loader.load(chipURL, {{"citation", MeetingTexts::citationItem(citation)},
                                          {"number", GetParam().number}});
    // On a failed load the loader's warnings are printed, since they hold the QML error.
    ASSERT_NE(chip, nullptr) << loader.warnings().join('\n').toStdString();
    // settle lets bindings and layout finish before any property is read.
    loader.settle();
    QQuickItem* number = findItem(chip, "citationNumber");
    ASSERT_NE(number, nullptr);
    EXPECT_EQ(number->isVisible(), GetParam().numberShown);
    if (GetParam().numberShown) {
        // The label shows the number as plain decimal text, e.g. 12 as "12".
        EXPECT_EQ(number->property("text").toString(), QString::number(GetParam().number));
    }
    QQuickItem* symbol = findItem(chip, "citationSymbol");
    ASSERT_NE(symbol, nullptr);
    EXPECT_EQ(symbol->property("name").toString(), GetParam().symbol);
    EXPECT_EQ(findItem(chip, "citationTitle")->property("text").toString(), citation.title);
    EXPECT_NO_QML_WARNINGS(loader);
}

// A number of 0 hides the label, which is the plain form. File kinds use "doc.text", and both Note
// and Transcript use "waveform".
INSTANTIATE_TEST_SUITE_P(Cases, CitationChipCaseTest,
                         ::testing::Values(ChipCase{Citation::Kind::File, 3, true, "doc.text"},
                                           ChipCase{Citation::Kind::File, 0, false, "doc.text"},
                                           ChipCase{Citation::Kind::Note, 12, true, "waveform"},
                                           ChipCase{Citation::Kind::Transcript, 0, false, "waveform"}));

TEST_F(CitationChipTest, ALongTitleIsCutToOneLineWithinTheWidestChip)
{
    // A 500-character title with no spaces cannot wrap, so it can fit only by being cut.
    const Citation citation{Citation::Kind::File, "7", QString(500, QLatin1Char('w')), "~/Documents", ""};
    QObject* chip = loader.load(chipURL, {{"citation", MeetingTexts::citationItem(citation)}});
    ASSERT_NE(chip, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    auto* item = qobject_cast<QQuickItem*>(chip);
    // 280 is the widest the chip may grow, even with this title.
    EXPECT_LE(item->implicitWidth(), 280);
    QQuickItem* title = findItem(chip, "citationTitle");
    EXPECT_TRUE(title->property("truncated").toBool());
    EXPECT_EQ(title->property("lineCount").toInt(), 1);
    EXPECT_NO_QML_WARNINGS(loader);
}

TEST_F(CitationChipTest, AClickRunsItsActionAndAnEmptyCitationDrawsNothingWrong)
{
    // The helper scene comes from the source tree. The test relies on it holding a "numbered" chip
    // whose action increments the root's `runs` and a "plain" chip with no action.
    QObject* root =
        loader.load(QUrl::fromLocalFile(QStringLiteral(ONDREL_SOURCE_DIR "/tests/meetings/notes/qml/ChipClicks.qml")));
    ASSERT_NE(root, nullptr) << loader.warnings().join('\n').toStdString();
    loader.settle();
    QQuickItem* numbered = findItem(root, "numbered");
    ASSERT_NE(numbered, nullptr);
    // Two clicks give two runs, so each click runs the action exactly once.
    QMetaObject::invokeMethod(numbered, "clicked");
    QMetaObject::invokeMethod(numbered, "clicked");
    EXPECT_EQ(root->property("runs").toInt(), 2);
    // The plain chip has no action: a click does nothing.
    QMetaObject::invokeMethod(findItem(root, "plain"), "clicked");
    EXPECT_EQ(root->property("runs").toInt(), 2);

    // A null citation must still load, fall back to the file symbol and raise no QML warning.
    QObject* empty = loader.load(chipURL, {{"citation", QVariant()}});
    ASSERT_NE(empty, nullptr);
    loader.settle();
    EXPECT_EQ(findItem(empty, "citationSymbol")->property("name").toString(), "doc.text");
    EXPECT_NO_QML_WARNINGS(loader);
}
} // namespace
