#include "platform/TextRecognizer.h"

#include "Fixtures.h"
#include "Photos.h"
#include "support/Waiting.h"

#include <gtest/gtest.h>

#include <QPainter>

#include <atomic>
#include <thread>

namespace {
QString joined(const QList<RecognizedLine>& lines)
{
    QStringList texts;
    for (const RecognizedLine& line : lines)
        texts.append(line.text);
    return texts.join(QLatin1Char('\n'));
}

// Recognition's time limit is not what these tests are about: a busy
// machine must not fail them.
constexpr std::chrono::milliseconds kDeadline = Waiting::kPatience;
} // namespace

TEST(TextRecognizer, ReadsClearTextInBothModes)
{
    const QImage picture =
        Fixtures::textPicture(QStringLiteral("INVOICE 4521\nACME WIDGETS"), QSize(700, 260));
    for (const TextRecognizer::Mode mode : {TextRecognizer::Mode::Accurate, TextRecognizer::Mode::Fast}) {
        TextRecognizer* engine = TextRecognizer::forCurrentThread(mode);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(engine, TextRecognizer::forCurrentThread(mode));
        const std::optional<QList<RecognizedLine>> lines = engine->recognize(picture, kDeadline);
        ASSERT_TRUE(lines);
        ASSERT_EQ(lines->size(), 2) << joined(*lines).toStdString();
        EXPECT_EQ(lines->at(0).text, QStringLiteral("INVOICE 4521"));
        EXPECT_EQ(lines->at(1).text, QStringLiteral("ACME WIDGETS"));
        for (const RecognizedLine& line : *lines) {
            EXPECT_GT(line.confidence, 0.3);
            EXPECT_LE(line.confidence, 1.0);
        }
    }
    EXPECT_NE(TextRecognizer::forCurrentThread(TextRecognizer::Mode::Accurate),
              TextRecognizer::forCurrentThread(TextRecognizer::Mode::Fast));
}

TEST(TextRecognizer, FindsNothingOnABlankPictureAndStopsWhenAsked)
{
    TextRecognizer* engine = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Fast);
    ASSERT_NE(engine, nullptr);
    QImage blank(400, 200, QImage::Format_RGB32);
    blank.fill(Qt::white);
    const std::optional<QList<RecognizedLine>> nothing = engine->recognize(blank, kDeadline);
    ASSERT_TRUE(nothing);
    EXPECT_TRUE(nothing->isEmpty());
    EXPECT_FALSE(engine->recognize(QImage(), kDeadline));

    const QImage picture = Fixtures::textPicture(QStringLiteral("CANCELLED"), QSize(600, 200));
    CancellationToken token;
    token.cancel();
    EXPECT_FALSE(engine->recognize(picture, kDeadline, &token));
    // The engine is fine afterwards.
    EXPECT_EQ(joined(*engine->recognize(picture, kDeadline)), QStringLiteral("CANCELLED"));
}

TEST(TextRecognizer, EachThreadHasItsOwnEngine)
{
    const QImage first = Fixtures::textPicture(QStringLiteral("FIRST THREAD"), QSize(600, 160));
    const QImage second = Fixtures::textPicture(QStringLiteral("SECOND THREAD"), QSize(600, 160));
    QString a, b;
    TextRecognizer* engineA = nullptr;
    TextRecognizer* engineB = nullptr;
    std::thread one([&] {
        engineA = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Fast);
        a = joined(engineA->recognize(first, kDeadline).value_or(QList<RecognizedLine>{}));
    });
    std::thread two([&] {
        engineB = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Fast);
        b = joined(engineB->recognize(second, kDeadline).value_or(QList<RecognizedLine>{}));
    });
    one.join();
    two.join();
    EXPECT_NE(engineA, engineB);
    EXPECT_EQ(a, QStringLiteral("FIRST THREAD"));
    EXPECT_EQ(b, QStringLiteral("SECOND THREAD"));
}

TEST(TextRecognizer, ReadsEveryLineInOrderWhenTwoPicturesAreReadAtOnce)
{
    // A picture's lines are read on several threads; two pictures at once
    // share them, and each still gets all of its own lines in order.
    const QString first =
        QStringLiteral("ALPHA 101\nBRAVO 202\nCHARLIE 303\nDELTA 404\nECHO 505\nFOXTROT 606");
    const QString second = QStringLiteral("GOLF 717\nHOTEL 828\nINDIA 939\nJULIET 141\nKILO 252\nLIMA 363");
    QString a, b;
    std::thread one([&] {
        TextRecognizer* engine = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Accurate);
        a = joined(engine->recognize(Fixtures::textPicture(first, QSize(700, 700)), kDeadline)
                       .value_or(QList<RecognizedLine>{}));
    });
    std::thread two([&] {
        TextRecognizer* engine = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Accurate);
        b = joined(engine->recognize(Fixtures::textPicture(second, QSize(700, 700)), kDeadline)
                       .value_or(QList<RecognizedLine>{}));
    });
    one.join();
    two.join();
    EXPECT_EQ(a.toStdString(), first.toStdString());
    EXPECT_EQ(b.toStdString(), second.toStdString());
}

TEST(TextRecognizer, FastModeReadsALargePhotosCaption)
{
    // Fast reading works on a smaller copy of a tall picture; a caption of a
    // sixteenth of its height is still read.
    QImage photo(2400, 1800, QImage::Format_RGB32);
    photo.fill(QColor(90, 120, 60));
    QPainter painter(&photo);
    painter.drawImage(QPoint(300, 1500),
                      Fixtures::textPicture(QStringLiteral("HARBOUR LIGHTS 1987"), QSize(1500, 120)));
    painter.end();
    TextRecognizer* engine = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Fast);
    ASSERT_NE(engine, nullptr);
    EXPECT_EQ(joined(engine->recognize(photo, kDeadline).value_or(QList<RecognizedLine>{})),
              QStringLiteral("HARBOUR LIGHTS 1987"));
}

TEST(TextRecognizer, ReadsLinesOnTheEdgesOfTheBandsItsLayoutIsFoundOnOnce)
{
    // The layout of a tall picture is found on a few bands at once. Lines lie
    // across every place where two, three or four bands meet, and each is
    // read once, in order.
    constexpr int kHeight = 1200;
    const QStringList texts = {QStringLiteral("ANCHOR 110"), QStringLiteral("BASKET 300"),
                               QStringLiteral("CANDLE 400"), QStringLiteral("DONKEY 600"),
                               QStringLiteral("EMBER 790"),  QStringLiteral("FOREST 910"),
                               QStringLiteral("GARDEN 1100")};
    const QList<int> middles = {110, 300, 400, 600, 790, 910, 1100};
    QImage picture(1000, kHeight, QImage::Format_RGB32);
    picture.fill(Qt::white);
    QPainter painter(&picture);
    for (qsizetype i = 0; i < texts.size(); ++i)
        painter.drawImage(QPoint(60, middles[i] - 26), Fixtures::textPicture(texts[i], QSize(700, 52)));
    painter.end();
    for (const TextRecognizer::Mode mode : {TextRecognizer::Mode::Accurate, TextRecognizer::Mode::Fast}) {
        TextRecognizer* engine = TextRecognizer::forCurrentThread(mode);
        ASSERT_NE(engine, nullptr);
        EXPECT_EQ(joined(engine->recognize(picture, kDeadline).value_or(QList<RecognizedLine>{})),
                  texts.join(QLatin1Char('\n')));
    }
}

TEST(TextRecognizer, ReadsPicturesOfSixteenBitsAChannel)
{
    // Opaque ones are made grey apart from the general conversion; a
    // transparent one still goes through it.
    const QImage picture = Fixtures::textPicture(QStringLiteral("DEEP COLOUR 16"), QSize(700, 160));
    QImage transparent = picture.convertToFormat(QImage::Format_RGBA64);
    transparent.setPixelColor(0, 0, QColor(255, 255, 255, 0));
    TextRecognizer* engine = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Accurate);
    ASSERT_NE(engine, nullptr);
    for (const QImage& image : {picture.convertToFormat(QImage::Format_RGBX64),
                                picture.convertToFormat(QImage::Format_RGBA64), transparent})
        EXPECT_EQ(joined(engine->recognize(image, kDeadline).value_or(QList<RecognizedLine>{})),
                  QStringLiteral("DEEP COLOUR 16"))
            << image.format();
}

TEST(TextRecognizer, ItsDeadlineCountsWorkNotWaitingForTheProcessor)
{
    using namespace std::chrono_literals;
    const QImage picture = Fixtures::textPicture(QStringLiteral("WAITED ITS TURN"), QSize(600, 160));
    TextRecognizer* engine = TextRecognizer::forCurrentThread(TextRecognizer::Mode::Accurate);
    ASSERT_NE(engine, nullptr);

    // On a busy machine a reading thread waits for its turn. Here the first
    // one to look is held up for longer than the whole deadline, doing
    // nothing meanwhile; the picture is still read.
    constexpr std::chrono::milliseconds kShortDeadline = 3s;
    std::atomic<bool> heldUp = false;
    const auto holdUp = [&] {
        if (!heldUp.exchange(true))
            std::this_thread::sleep_for(kShortDeadline + 1s);
    };
    EXPECT_EQ(
        joined(engine->recognize(picture, kShortDeadline, nullptr, holdUp).value_or(QList<RecognizedLine>{})),
        QStringLiteral("WAITED ITS TURN"));
    EXPECT_TRUE(heldUp);

    // Work still counts: a millisecond of it reads no picture of text.
    const QImage page = Fixtures::textPicture(
        QStringLiteral("ALPHA 101\nBRAVO 202\nCHARLIE 303\nDELTA 404\nECHO 505"), QSize(700, 600));
    EXPECT_FALSE(engine->recognize(page, 1ms));
    EXPECT_EQ(joined(engine->recognize(picture, kDeadline).value_or(QList<RecognizedLine>{})),
              QStringLiteral("WAITED ITS TURN"));
}

TEST(TextRecognizer, AnAccurateReadingAsksTheDictionariesOnlyAboutTheLinesReadUnsureWithoutThem)
{
    using Mode = TextRecognizer::Mode;
    TextRecognizer* engine = TextRecognizer::forCurrentThread(Mode::Accurate);
    ASSERT_NE(engine, nullptr);
    // Lines read and layouts found by each mode's engines.
    struct Work {
        int64_t fastLines = TextRecognizer::linesRead(Mode::Fast);
        int64_t accurateLines = TextRecognizer::linesRead(Mode::Accurate);
        int64_t fastLayouts = TextRecognizer::layoutsFound(Mode::Fast);
        int64_t accurateLayouts = TextRecognizer::layoutsFound(Mode::Accurate);
    };

    // Clear print is laid out and read without the dictionaries alone, and read right.
    const QImage clear = Fixtures::textPicture(QStringLiteral("INVOICE 4521\nACME WIDGETS"), QSize(700, 260));
    Work before;
    const std::optional<QList<RecognizedLine>> lines = engine->recognize(clear, kDeadline);
    Work after;
    ASSERT_TRUE(lines);
    EXPECT_EQ(joined(*lines), QStringLiteral("INVOICE 4521\nACME WIDGETS"));
    EXPECT_TRUE(TextRecognizer::isSure(*lines));
    EXPECT_GE(after.fastLines - before.fastLines, 1);
    EXPECT_EQ(after.accurateLines - before.accurateLines, 0);
    EXPECT_GE(after.fastLayouts - before.fastLayouts, 1);
    EXPECT_EQ(after.accurateLayouts - before.accurateLayouts, 0);

    // Letters of another script make the reading unsure: that line is read
    // again with the dictionaries, the clear one is not.
    QImage mixed(900, 260, QImage::Format_RGB32);
    mixed.fill(Qt::white);
    QPainter painter(&mixed);
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(40);
    painter.setFont(font);
    painter.setPen(Qt::black);
    painter.drawText(QPoint(60, 90), QStringLiteral("DELIVERY 7730"));
    painter.drawText(QPoint(60, 200), QStringLiteral("ΦΨΩ ЖЯЮ"));
    painter.end();
    before = Work();
    const std::optional<QList<RecognizedLine>> read = engine->recognize(mixed, kDeadline);
    after = Work();
    ASSERT_TRUE(read);
    ASSERT_FALSE(read->isEmpty());
    EXPECT_EQ(read->first().text, QStringLiteral("DELIVERY 7730"));
    EXPECT_EQ(after.fastLines - before.fastLines, 2) << joined(*read).toStdString();
    EXPECT_EQ(after.accurateLines - before.accurateLines, 1) << joined(*read).toStdString();
    EXPECT_EQ(after.accurateLayouts - before.accurateLayouts, 0);

    // Fast reading never asks the dictionaries, sure or not.
    TextRecognizer* fast = TextRecognizer::forCurrentThread(Mode::Fast);
    ASSERT_NE(fast, nullptr);
    before = Work();
    ASSERT_TRUE(fast->recognize(mixed, kDeadline));
    after = Work();
    EXPECT_EQ(after.accurateLines, before.accurateLines);
    EXPECT_EQ(after.accurateLayouts, before.accurateLayouts);
}

TEST(TextRecognizer, APictureWithoutTextIsNeitherLaidOutNorRead)
{
    using Mode = TextRecognizer::Mode;
    for (const Mode mode : {Mode::Accurate, Mode::Fast}) {
        TextRecognizer* engine = TextRecognizer::forCurrentThread(mode);
        ASSERT_NE(engine, nullptr);
        for (int seed = 1; seed <= 3; ++seed) {
            const QImage photo = Photos::photo(seed, QSize(1600, 1200));
            const int64_t layouts =
                TextRecognizer::layoutsFound(Mode::Fast) + TextRecognizer::layoutsFound(Mode::Accurate);
            const int64_t lines =
                TextRecognizer::linesRead(Mode::Fast) + TextRecognizer::linesRead(Mode::Accurate);
            const int64_t passedOver = TextRecognizer::picturesPassedOver();
            const std::optional<QList<RecognizedLine>> read = engine->recognize(photo, kDeadline);
            ASSERT_TRUE(read) << "seed " << seed;
            EXPECT_TRUE(read->isEmpty()) << joined(*read).toStdString();
            EXPECT_EQ(TextRecognizer::layoutsFound(Mode::Fast) + TextRecognizer::layoutsFound(Mode::Accurate),
                      layouts)
                << "seed " << seed;
            EXPECT_EQ(TextRecognizer::linesRead(Mode::Fast) + TextRecognizer::linesRead(Mode::Accurate),
                      lines);
            EXPECT_EQ(TextRecognizer::picturesPassedOver(), passedOver + 1);
        }
    }
}

TEST(TextRecognizer, APhotoWithALittleTextStillGivesItsWords)
{
    using Mode = TextRecognizer::Mode;
    // A sign of one short word, and a small caption, on a photo a camera's
    // size: fast reading looks at it 768 rows tall.
    const struct {
        QString text;
        QSize size;
    } signs[] = {{QStringLiteral("EXIT"), QSize(300, 90)}, {QStringLiteral("BUS STOP 42"), QSize(420, 90)}};
    for (const auto& sign : signs) {
        QImage photo = Photos::photo(7, QSize(2000, 1500));
        QPainter painter(&photo);
        painter.drawImage(QPoint(1200, 300), Fixtures::textPicture(sign.text, sign.size));
        painter.end();
        for (const Mode mode : {Mode::Fast, Mode::Accurate}) {
            TextRecognizer* engine = TextRecognizer::forCurrentThread(mode);
            ASSERT_NE(engine, nullptr);
            const int64_t passedOver = TextRecognizer::picturesPassedOver();
            EXPECT_EQ(joined(engine->recognize(photo, kDeadline).value_or(QList<RecognizedLine>{})),
                      sign.text)
                << (mode == Mode::Fast ? "fast" : "accurate");
            EXPECT_EQ(TextRecognizer::picturesPassedOver(), passedOver);
        }
    }
}

TEST(TextRecognizer, ThePictureIsLaidOutOnlyWhereTheFirstLookFoundText)
{
    using Mode = TextRecognizer::Mode;
    // A caption on a large photo, then a note in its far corner as well:
    // each is read, and the layout is sought on far less than the whole
    // picture. (Read without the rest of the photo, a speck of it beside
    // the caption may come out as a line of its own, after the caption.)
    const auto firstLines = [](const QImage& picture, Mode mode, qsizetype count) {
        TextRecognizer* engine = TextRecognizer::forCurrentThread(mode);
        const QList<RecognizedLine> lines =
            engine->recognize(picture, kDeadline).value_or(QList<RecognizedLine>{});
        return joined(lines.mid(0, count)).toStdString();
    };
    QImage photo = Photos::photo(3, QSize(2000, 1500));
    QPainter painter(&photo);
    painter.drawImage(QPoint(500, 1250),
                      Fixtures::textPicture(QStringLiteral("HARBOUR LIGHTS 1987"), QSize(1200, 110)));
    painter.end();
    for (const Mode mode : {Mode::Fast, Mode::Accurate}) {
        ASSERT_NE(TextRecognizer::forCurrentThread(mode), nullptr);
        // Fast reading reads it 768 rows tall.
        const int64_t pixels = mode == Mode::Fast ? int64_t(1024) * 768 : int64_t(2000) * 1500;
        const int64_t before = TextRecognizer::pixelsLaidOut();
        EXPECT_EQ(firstLines(photo, mode, 1), "HARBOUR LIGHTS 1987")
            << (mode == Mode::Fast ? "fast" : "accurate");
        const int64_t laidOut = TextRecognizer::pixelsLaidOut() - before;
        EXPECT_GT(laidOut, 0);
        EXPECT_LT(laidOut, pixels / 5) << (mode == Mode::Fast ? "fast" : "accurate");
    }

    QImage noted = photo;
    painter.begin(&noted);
    painter.drawImage(QPoint(60, 60), Fixtures::textPicture(QStringLiteral("NOTE 42"), QSize(500, 110)));
    painter.end();
    for (const Mode mode : {Mode::Fast, Mode::Accurate})
        EXPECT_EQ(firstLines(noted, mode, 2), "NOTE 42\nHARBOUR LIGHTS 1987")
            << (mode == Mode::Fast ? "fast" : "accurate");
}
