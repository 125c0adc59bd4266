// Marks too small for the detail a print keeps (a page number, a count on a
// badge, the filled dot of a carousel) tell two pictures apart once both are
// read again at a finer detail, while every copy of them is still confirmed.
#include "tidy/CopyCheck.h"
#include "tidy/DuplicateScanner.h"
#include "tidy/FineMarks.h"

#include "IndexedFolder.h"
#include "LookAlikePictures.h"
#include "platform/Photos.h"

#include <QFile>
#include <QPainter>
#include <gtest/gtest.h>

#include <string>

namespace {
using LookAlikePictures::Filter;
using LookAlikePictures::filtered;

void write(QPainter& p, int pixels, const QColor& colour, const QPointF& at, const QString& text)
{
    QFont font(QStringLiteral("DejaVu Sans"));
    font.setPixelSize(pixels);
    p.setFont(font);
    p.setPen(colour);
    p.drawText(at, text);
}

// A page of a book: lines of small grey text, and its number at the foot.
QImage page(int number)
{
    QImage image(900, 1100, QImage::Format_RGB32);
    image.fill(QColor(250, 249, 244));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);
    const QString words = QStringLiteral("the quiet harbour lay under a long grey sky while boats came in one by one");
    for (int line = 0; line < 30; ++line)
        write(p, 17, QColor(60, 60, 60), {90, 110.0 + line * 29}, words.mid((line * 7) % 23, 48 - (line % 3) * 6));
    write(p, 28, QColor(40, 40, 40), {435, 1040}, QString::number(number));
    return image;
}

// A wide banner with five dots under it, the one of the shown slide filled.
QImage carousel(int shown)
{
    QImage image(1600, 900, QImage::Format_RGB32);
    image.fill(QColor(246, 246, 246));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.drawImage(QRect(100, 80, 1400, 650), Photos::photo(4, QSize(700, 325)));
    write(p, 34, QColor(30, 30, 30), {100, 800}, QStringLiteral("Summer collection"));
    for (int dot = 0; dot < 5; ++dot) {
        p.setPen(Qt::NoPen);
        p.setBrush(dot == shown ? QColor(40, 40, 40) : QColor(200, 200, 200));
        p.drawEllipse(QPointF(740 + dot * 30, 850), 5.5, 5.5);
    }
    return image;
}

// An app's icon with the count of what waits in its badge.
QImage appIcon(int count)
{
    QImage image(1000, 1000, QImage::Format_RGB32);
    image.fill(QColor(236, 238, 240));
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(70, 90, 120));
    p.drawRoundedRect(QRectF(300, 300, 400, 400), 80, 80);
    p.setBrush(QColor(250, 250, 250));
    p.drawEllipse(QPointF(420, 500), 60, 60);
    p.drawRect(QRectF(500, 440, 120, 120));
    p.setBrush(QColor(30, 30, 30));
    p.drawEllipse(QPointF(680, 320), 34, 34);
    write(p, 40, QColor(250, 250, 250), {668, 334}, QString::number(count));
    write(p, 36, QColor(40, 40, 40), {380, 780}, QStringLiteral("Messages"));
    return image;
}

struct Judged {
    CopyCheck::Likeness likeness;
    CopyCheck::Answer answer;
};

// What the check makes of two saved pictures once both are read again.
Judged judged(const QByteArray& a, const QByteArray& b)
{
    const CopyCheck::Prepared first = LookAlikePictures::prepared(a);
    const CopyCheck::Prepared second = LookAlikePictures::prepared(b);
    Judged made{CopyCheck::compare(first, second), CopyCheck::Answer::Different};
    FineMarks::weigh(made.likeness, first, second, FineMarks::ofImage(QImage::fromData(a)),
                     FineMarks::ofImage(QImage::fromData(b)));
    made.answer = CopyCheck::answer(made.likeness);
    return made;
}

std::string told(const Judged& judged)
{
    return "answer " + std::to_string(int(judged.answer)) + ", mark " + std::to_string(judged.likeness.mark) +
           ", finer mark " + (judged.likeness.fineMark ? std::to_string(*judged.likeness.fineMark) : "none");
}
} // namespace

TEST(FineMarksTest, PicturesThatDifferOnlyInADigitOrADotAreNotConfirmedAndTheirCopiesAre)
{
    struct Case {
        const char* name;
        QByteArray a;
        QByteArray b;
    };
    const QImage twelve = page(12), thirteen = page(13), three = page(3), eight = page(8);
    const QImage first = carousel(1), second = carousel(2);
    const QImage fewer = appIcon(3), more = appIcon(5);
    const QList<Case> different{
        {"pages 12 and 13", Photos::png(twelve), Photos::png(thirteen)},
        {"pages 3 and 8", Photos::png(three), Photos::jpeg(eight)},
        {"pages 12 and 13, one re-encoded", Photos::png(twelve), Photos::jpeg(thirteen, 40)},
        {"pages 12 and 13, one halved", Photos::png(twelve), Photos::jpeg(Photos::half(thirteen))},
        {"the second and the third dot filled", Photos::jpeg(first), Photos::jpeg(second)},
        {"the second and the third dot filled, one re-encoded", Photos::png(first), Photos::jpeg(second, 40)},
        {"a badge of 3 and of 5", Photos::png(fewer), Photos::png(more)},
        {"a badge of 3 and of 5, one darker", Photos::png(fewer), Photos::jpeg(Photos::darker(more))},
    };
    for (const Case& c : different) {
        const Judged pair = judged(c.a, c.b);
        EXPECT_FALSE(CopyCheck::confirms(pair.answer)) << c.name << ": " << told(pair);
    }
    // Each picture's copies by the edits the rest of the check confirms of
    // it: it refuses a crop of a page of small text, and cannot tell a grey
    // or sepia copy of the icon's blue from another colour's.
    enum Edit { Q40, Halved, Brighter, Darker, Grey, CutRight, CutLeft, Sepia, Warm, Cool };
    auto edited = [](const QImage& original, Edit edit) {
        switch (edit) {
        case Q40: return Photos::jpeg(original, 40);
        case Halved: return Photos::jpeg(Photos::half(original));
        case Brighter: return Photos::jpeg(Photos::brighter(original));
        case Darker: return Photos::jpeg(Photos::darker(original));
        case Grey: return Photos::jpeg(Photos::grey(original));
        case CutRight: return Photos::jpeg(original.copy(0, 0, original.width() * 98 / 100, original.height() * 98 / 100));
        case CutLeft: return Photos::jpeg(Photos::cropped(original, 3));
        case Sepia: return Photos::jpeg(filtered(original, Filter::Sepia));
        case Warm: return Photos::jpeg(filtered(original, Filter::Warm));
        case Cool: return Photos::jpeg(filtered(original, Filter::Cool));
        }
        return QByteArray();
    };
    struct Copies {
        const char* name;
        QImage original;
        QList<Edit> edits;
    };
    const QList<Copies> copies{
        {"page", twelve, {Q40, Halved, Brighter, Darker, Grey, Warm, Cool}},
        {"carousel", first, {Q40, Halved, Brighter, Darker, Grey, CutRight, Sepia, Warm, Cool}},
        {"icon", fewer, {Q40, Halved, Brighter, Darker, CutRight, CutLeft, Warm, Cool}},
    };
    for (const Copies& c : copies) {
        for (const Edit edit : c.edits) {
            const Judged pair = judged(Photos::png(c.original), edited(c.original, edit));
            EXPECT_TRUE(CopyCheck::confirms(pair.answer)) << "edit " << int(edit) << " of the " << c.name << ": " << told(pair);
        }
    }
}

TEST(FineMarksTest, APictureThatCannotBeReadAgainIsNotConfirmed)
{
    const QByteArray original = Photos::png(page(12));
    const QByteArray copy = Photos::jpeg(page(12), 40);
    const CopyCheck::Prepared first = LookAlikePictures::prepared(original);
    const CopyCheck::Prepared second = LookAlikePictures::prepared(copy);
    const FineMarks::Grey read = FineMarks::ofImage(QImage::fromData(original));
    ASSERT_FALSE(read.isEmpty());
    CopyCheck::Likeness likeness = CopyCheck::compare(first, second);
    ASSERT_TRUE(CopyCheck::isCopy(likeness));
    FineMarks::weigh(likeness, first, second, read, FineMarks::Grey());
    EXPECT_EQ(CopyCheck::answer(likeness), CopyCheck::Answer::CannotTell);

    EXPECT_FALSE(FineMarks::ofFile(QStringLiteral("/nonexistent/page.png"), {}));
    CancellationToken stopped;
    stopped.cancel();
    IndexedFolder folder;
    EXPECT_FALSE(FineMarks::ofFile(folder.write(QStringLiteral("page.png"), original), stopped));
}

TEST(FineMarksTest, ThePassShowsAPageOfAnotherNumberUntickedAndKeepsWhatItRead)
{
    IndexedFolder folder;
    const QImage twelve = page(12);
    folder.write(QStringLiteral("book/page 12.png"), Photos::png(twelve));
    folder.write(QStringLiteral("book/page 13.png"), Photos::png(page(13)));
    const QString q40 = folder.write(QStringLiteral("shared/page 12 q40.jpg"), Photos::jpeg(twelve, 40));
    folder.write(QStringLiteral("shared/page 12 half.jpg"), Photos::jpeg(Photos::half(twelve)));
    folder.index();
    auto pass = [&] {
        DuplicateScanner::Options options;
        options.threads = 3;
        return DuplicateScanner::similarPhotoGroups({}, folder.store(), DuplicateScanner::imageLimit,
                                                    DuplicateScanner::similarityThreshold, {}, options);
    };
    // The names of the members only alike, and of those ticked.
    auto split = [](const DuplicateGroup& group) {
        QStringList alike, ticked;
        for (const FileRecord& file : group.files) {
            if (file.id == group.keeper.id)
                continue;
            (group.onlyAlike.contains(file.id) ? alike : ticked).append(file.name);
        }
        alike.sort();
        ticked.sort();
        return std::pair{alike, ticked};
    };
    const QList<DuplicateGroup> groups = pass();
    ASSERT_EQ(groups.size(), 1);
    EXPECT_EQ(groups.first().keeper.name, QStringLiteral("page 12.png"));
    EXPECT_EQ(split(groups.first()),
              std::pair(QStringList{QStringLiteral("page 13.png")},
                        QStringList{QStringLiteral("page 12 half.jpg"), QStringLiteral("page 12 q40.jpg")}));

    // What was read is kept: the same pass again reads no file, so a copy
    // that no longer holds a picture stays what it was found to be ...
    {
        QFile broken(q40);
        ASSERT_TRUE(broken.open(QIODevice::WriteOnly | QIODevice::Truncate));
        broken.write("no longer a picture");
    }
    const QList<DuplicateGroup> again = pass();
    ASSERT_EQ(again.size(), 1);
    EXPECT_EQ(split(again.first()), split(groups.first()));
    // ... until the verdicts are made again, when it cannot be read again.
    folder.store().duplicateFacts().adoptCopyCheckVersion(CopyCheck::version + 1);
    const QList<DuplicateGroup> anew = pass();
    ASSERT_EQ(anew.size(), 1);
    EXPECT_EQ(split(anew.first()),
              std::pair(QStringList{QStringLiteral("page 12 q40.jpg"), QStringLiteral("page 13.png")},
                        QStringList{QStringLiteral("page 12 half.jpg")}));
}
