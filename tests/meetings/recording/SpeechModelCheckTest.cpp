#include "meetings/recording/SpeechModelCheck.h"
#include "meetings/recording/StreamTranscriber.h"

#include "platform/SpeechDecoder.h"
#include "support/TempDir.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <gtest/gtest.h>

namespace {

const QString kInstalled = SpeechModel::defaultFolder() + QStringLiteral("/en-us");
const QString kRefusal = QStringLiteral("The English speech model is damaged and can't transcribe speech. "
                                        "Reinstall the pocketsphinx-en-us package to transcribe meetings.");

enum class Damage { Garbage, CutShort, Empty };

const char* nameOf(Damage damage)
{
    switch (damage) {
    case Damage::Garbage:
        return "garbage";
    case Damage::CutShort:
        return "cut short";
    case Damage::Empty:
        return "empty";
    }
    return "";
}

// A copy of the installed model in `models` (links to its files) with the
// one file `part` (relative to the model's folder) damaged as a full disk, a
// broken package or a stray write leaves it.
void damagedCopy(const TempDir& models, const QString& part, Damage damage)
{
    models.mkdir(QStringLiteral("en-us/en-us"));
    QStringList parts{QStringLiteral("en-us.lm.bin"), QStringLiteral("cmudict-en-us.dict")};
    for (const QString& name : QDir(kInstalled + QStringLiteral("/en-us")).entryList(QDir::Files))
        parts.append(QStringLiteral("en-us/") + name);
    ASSERT_TRUE(parts.contains(part)) << part.toStdString();
    for (const QString& name : std::as_const(parts)) {
        const QString from = kInstalled + QLatin1Char('/') + name;
        const QString to = models.file(QStringLiteral("en-us/") + name);
        if (name != part) {
            ASSERT_TRUE(QFile::link(from, to));
            continue;
        }
        QFile source(from);
        ASSERT_TRUE(source.open(QIODevice::ReadOnly));
        const QByteArray whole = source.readAll();
        QByteArray damaged;
        switch (damage) {
        case Damage::Garbage:
            damaged.resize(whole.size());
            QRandomGenerator(7).fillRange(reinterpret_cast<quint32*>(damaged.data()), damaged.size() / 4);
            break;
        case Damage::CutShort:
            damaged = whole.left(whole.size() / 2);
            break;
        case Damage::Empty:
            break;
        }
        models.write(QStringLiteral("en-us/") + name, damaged);
    }
}

} // namespace

TEST(SpeechModelCheck, AModelThatCannotTranscribeIsRefusedWithTheReinstallBanner)
{
    const struct {
        const char* part;
        Damage damage;
    } cases[] = {
        // A damaged dictionary loads without complaint and then hears little
        // or nothing at all.
        {"cmudict-en-us.dict", Damage::Garbage},
        {"cmudict-en-us.dict", Damage::CutShort},
        {"cmudict-en-us.dict", Damage::Empty},
        // Damaged acoustic model parts fail to load, or end the process
        // loading them.
        {"en-us/sendump", Damage::Garbage},
        {"en-us/mdef", Damage::CutShort},
        {"en-us/mdef", Damage::Empty},
        {"en-us/means", Damage::Garbage},
        {"en-us/variances", Damage::CutShort},
        {"en-us/transition_matrices", Damage::Empty},
        {"en-us/feat.params", Damage::Garbage},
        {"en-us.lm.bin", Damage::CutShort},
    };
    for (const auto& c : cases) {
        const QString part = QString::fromLatin1(c.part);
        SCOPED_TRACE(std::string(c.part) + ", " + nameOf(c.damage));
        TempDir models;
        damagedCopy(models, part, c.damage);
        try {
            StreamTranscriber::prepareModel(QStringLiteral("en_US"), models.path());
            ADD_FAILURE() << "the damaged model was accepted";
        } catch (const SpeechModelError& error) {
            EXPECT_EQ(error.errorDescription(), kRefusal);
        }
    }
}

TEST(SpeechModelCheck, TheInstalledModelTranscribesAndIsCheckedOnce)
{
    // A copy of its own, so that no other test has checked it before.
    TempDir models;
    const QString root = models.mkdir(QStringLiteral("en-us/en-us"));
    for (const QString& name : QDir(kInstalled + QStringLiteral("/en-us")).entryList(QDir::Files))
        ASSERT_TRUE(
            QFile::link(kInstalled + QStringLiteral("/en-us/") + name, root + QLatin1Char('/') + name));
    for (const char* name : {"en-us.lm.bin", "cmudict-en-us.dict"})
        ASSERT_TRUE(QFile::link(kInstalled + QLatin1Char('/') + QLatin1String(name),
                                models.file(QStringLiteral("en-us/") + QLatin1String(name))));
    const std::optional<SpeechModel> model = SpeechModel::installed(QStringLiteral("en-US"), models.path());
    ASSERT_TRUE(model);
    EXPECT_NO_THROW(SpeechModelCheck::verify(*model));

    // Once passed, the model is not checked again while its files stay as
    // they were: a check that would now refuse it is never run.
    qputenv("ONDREL_SPEECH_CHECK_HELPER", "/bin/false");
    EXPECT_NO_THROW(SpeechModelCheck::verify(*model));
    // A file that changes is checked again.
    QFile::remove(models.file(QStringLiteral("en-us/cmudict-en-us.dict")));
    EXPECT_TRUE(QFile::copy(kInstalled + QStringLiteral("/cmudict-en-us.dict"),
                            models.file(QStringLiteral("en-us/cmudict-en-us.dict"))));
    EXPECT_THROW(SpeechModelCheck::verify(*model), SpeechModelError);
    qunsetenv("ONDREL_SPEECH_CHECK_HELPER");
}
