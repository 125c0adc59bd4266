#include "meetings/recording/SpeechModelCheck.h"
#include "meetings/recording/StreamTranscriber.h"

#include "platform/SpeechDecoder.h"
#include "support/TempDir.h"
#include "support/TestEnvironment.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRandomGenerator>
#include <gtest/gtest.h>

#include <algorithm>
#include <random>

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

const QString kUnchecked =
    QStringLiteral("The English speech model couldn't be checked because Ondrel's speech "
                   "check program is missing or broken. Reinstall Ondrel to transcribe "
                   "meetings.");

// A copy of the installed model in `models` made of links to its files, with
// the dictionary written anew as `dictionary`.
void modelWithDictionary(const TempDir& models, const QByteArray& dictionary)
{
    const QString root = models.mkdir(QStringLiteral("en-us/en-us"));
    for (const QString& name : QDir(kInstalled + QStringLiteral("/en-us")).entryList(QDir::Files))
        ASSERT_TRUE(
            QFile::link(kInstalled + QStringLiteral("/en-us/") + name, root + QLatin1Char('/') + name));
    ASSERT_TRUE(QFile::link(kInstalled + QStringLiteral("/en-us.lm.bin"),
                            models.file(QStringLiteral("en-us/en-us.lm.bin"))));
    models.write(QStringLiteral("en-us/cmudict-en-us.dict"), dictionary);
}

QByteArray installedDictionary()
{
    QFile file(kInstalled + QStringLiteral("/cmudict-en-us.dict"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The dictionary with the pronunciations of all its words dealt out again at
// random, except those of `kept`: a model that says those words right and
// every other word wrong.
QByteArray shuffledDictionary(const QSet<QByteArray>& kept)
{
    const QList<QByteArray> lines = installedDictionary().split('\n');
    QList<qsizetype> moved;
    QList<QByteArray> pronunciations;
    QList<QByteArray> words;
    for (const QByteArray& line : lines) {
        const qsizetype gap = line.indexOf(' ');
        words.append(gap < 0 ? line : line.left(gap));
        pronunciations.append(gap < 0 ? QByteArray() : line.mid(gap));
        const QByteArray word = words.last().left(words.last().indexOf('(') < 0 ? words.last().size()
                                                                                : words.last().indexOf('('));
        if (gap > 0 && !kept.contains(word))
            moved.append(words.size() - 1);
    }
    QList<QByteArray> dealt;
    for (qsizetype at : std::as_const(moved))
        dealt.append(pronunciations[at]);
    std::shuffle(dealt.begin(), dealt.end(), std::mt19937(7));
    for (qsizetype k = 0; k < moved.size(); ++k)
        pronunciations[moved[k]] = dealt[k];
    QByteArray out;
    for (qsizetype k = 0; k < words.size(); ++k)
        out += words[k] + pronunciations[k] + (k + 1 < words.size() ? "\n" : "");
    return out;
}

// The dictionary with the pronunciations of each pair of words traded.
QByteArray tradedDictionary(const QList<std::pair<QByteArray, QByteArray>>& pairs)
{
    QList<QByteArray> lines = installedDictionary().split('\n');
    const auto find = [&](const QByteArray& word) {
        return std::find_if(lines.begin(), lines.end(),
                            [&](const QByteArray& line) { return line.startsWith(word + ' '); });
    };
    for (const auto& [one, other] : pairs) {
        const auto a = find(one);
        const auto b = find(other);
        if (a == lines.end() || b == lines.end())
            return {};
        const QByteArray said = a->mid(one.size());
        *a = one + b->mid(other.size());
        *b = other + said;
    }
    return lines.join('\n');
}

// A package database whose list for the model package holds the installed
// package's sums, and the sum of the installed dictionary for the one in
// `models`, as if that package had installed it there.
void packageListing(const TempDir& database, const TempDir& models)
{
    QFile installed(QStringLiteral("/var/lib/dpkg/info/pocketsphinx-en-us.md5sums"));
    ASSERT_TRUE(installed.open(QIODevice::ReadOnly));
    QByteArray list = installed.readAll();
    const QByteArray dictionarySum =
        QCryptographicHash::hash(installedDictionary(), QCryptographicHash::Md5).toHex();
    const QString copy =
        QFileInfo(models.file(QStringLiteral("en-us/cmudict-en-us.dict"))).canonicalFilePath();
    list += dictionarySum + "  " + copy.mid(1).toUtf8() + "\n";
    database.write(QStringLiteral("info/pocketsphinx-en-us.md5sums"), list);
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
    // Without the package's sums, the helper tries the model.
    TempDir noPackages;
    noPackages.mkdir(QStringLiteral("info"));
    const ScopedEnvironment packages("DPKG_ADMINDIR", noPackages.path().toLocal8Bit());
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

TEST(SpeechModelCheck, AModelFileThatDiffersFromWhatItsPackageInstalledIsRefused)
{
    // Every pronunciation dealt out again but those of the check's own clip:
    // the clip is heard right, and everything else is heard as nonsense.
    TempDir models;
    modelWithDictionary(models,
                        shuffledDictionary({"the", "weather", "today", "is", "warm", "and", "sunny"}));
    TempDir database;
    packageListing(database, models);
    const ScopedEnvironment listed("DPKG_ADMINDIR", database.path().toLocal8Bit());
    try {
        StreamTranscriber::prepareModel(QStringLiteral("en_US"), models.path());
        ADD_FAILURE() << "the shuffled dictionary was accepted";
    } catch (const SpeechModelError& error) {
        EXPECT_EQ(error.errorDescription(), kRefusal);
    }
}

TEST(SpeechModelCheck, WithoutItsHelperOnlyAModelItsPackageVouchesForIsLoaded)
{
    TempDir missing;
    const ScopedEnvironment noHelper("ONDREL_SPEECH_CHECK_HELPER",
                                     missing.file(QStringLiteral("ondrel-speech-check")).toLocal8Bit());
    TempDir noPackages;
    noPackages.mkdir(QStringLiteral("info"));

    // The installed model, whose files the package manager lists, needs no helper.
    {
        TempDir models;
        modelWithDictionary(models, installedDictionary());
        QFile::remove(models.file(QStringLiteral("en-us/cmudict-en-us.dict")));
        ASSERT_TRUE(QFile::link(kInstalled + QStringLiteral("/cmudict-en-us.dict"),
                                models.file(QStringLiteral("en-us/cmudict-en-us.dict"))));
        EXPECT_NO_THROW(StreamTranscriber::prepareModel(QStringLiteral("en_US"), models.path()));
    }
    // A model nothing vouches for, damaged or not, is not loaded unchecked.
    const struct {
        const char* name;
        QByteArray dictionary;
        bool listed;
    } cases[] = {
        // Seen by its package's sums, helper or not.
        {"a dictionary cut short in the package's folder",
         installedDictionary().left(installedDictionary().size() / 2), true},
        {"a dictionary cut short outside any package",
         installedDictionary().left(installedDictionary().size() / 2), false},
        {"an intact copy outside any package", installedDictionary(), false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir models;
        modelWithDictionary(models, c.dictionary);
        TempDir database;
        if (c.listed)
            packageListing(database, models);
        const ScopedEnvironment packages("DPKG_ADMINDIR",
                                         (c.listed ? database : noPackages).path().toLocal8Bit());
        try {
            StreamTranscriber::prepareModel(QStringLiteral("en_US"), models.path());
            ADD_FAILURE() << "the model was loaded unchecked";
        } catch (const SpeechModelError& error) {
            EXPECT_EQ(error.errorDescription(), c.listed ? kRefusal : kUnchecked);
        }
    }
}

TEST(SpeechModelCheck, TheHelperWantsSixOfTheClipsSevenWordsHeard)
{
    // Pronunciations traded between a clip word and a word that sounds like
    // it make the model hear the other word: "funny" for "sunny", "tomorrow"
    // for "today".
    TempDir noPackages;
    noPackages.mkdir(QStringLiteral("info"));
    const ScopedEnvironment packages("DPKG_ADMINDIR", noPackages.path().toLocal8Bit());
    const struct {
        const char* name;
        QList<std::pair<QByteArray, QByteArray>> traded;
        bool transcribes;
    } cases[] = {
        {"6 of 7 heard", {{"sunny", "funny"}}, true},
        {"6 of 7 heard, another word lost", {{"today", "tomorrow"}}, true},
        {"5 of 7 heard", {{"sunny", "funny"}, {"today", "tomorrow"}}, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir models;
        const QByteArray dictionary = tradedDictionary(c.traded);
        ASSERT_FALSE(dictionary.isEmpty());
        modelWithDictionary(models, dictionary);
        const std::optional<SpeechModel> model =
            SpeechModel::installed(QStringLiteral("en-US"), models.path());
        ASSERT_TRUE(model);
        if (c.transcribes)
            EXPECT_NO_THROW(SpeechModelCheck::verify(*model));
        else
            EXPECT_THROW(SpeechModelCheck::verify(*model), SpeechModelError);
    }
}
