// The offline index on a small dictionary of its own: what it answers, and that a damaged,
// truncated or outdated file is refused with a clear reason and rebuilt.
#include <gtest/gtest.h>
#include <zlib.h>

#include <QDir>
#include <QFile>
#include <QStringEncoder>
#include <QTemporaryDir>
#include <functional>
#include <stdexcept>

#include "offline/index_file.h"
#include "offline/offline_dictionary.h"

namespace mirulex::service::offline {
namespace {

const QString kEdict = QStringLiteral(
    "　？？？ /EDICT, fixture/\n"
    "傘 [からかさ] /(n) paper umbrella/\n"
    "傘 [かさ] /(n) (1) umbrella/parasol/(n) (2) shade (of a lamp)/(P)/\n"
    "猫 [ねこ] /(n) cat/(P)/\n");

QString base64Number(qint64 number) {
    static const QString alphabet =
        QStringLiteral("ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/");
    QString digits;
    do {
        digits.prepend(alphabet[static_cast<qsizetype>(number % 64)]);
        number /= 64;
    } while (number > 0);
    return digits;
}

class OfflineIndexTest : public testing::Test {
  protected:
    OfflineIndexTest() {
        const QString dir = scratch_.path();
        sources_ = {
            dir + QStringLiteral("/edict"),           dir + QStringLiteral("/eng-jpn.index"),
            dir + QStringLiteral("/eng-jpn.dict.dz"), dir + QStringLiteral("/jpn-fra.index"),
            dir + QStringLiteral("/jpn-fra.dict.dz"), dir + QStringLiteral("/fra-jpn.index"),
            dir + QStringLiteral("/fra-jpn.dict.dz")};
        indexPath_ = dir + QStringLiteral("/cache/offline.index");
        writeEdict(kEdict);
        writeDictd(
            sources_.englishJapaneseIndex, sources_.englishJapaneseDict,
            {{QStringLiteral("umbrella"),
              QStringLiteral("umbrella /ʌmˈbɹɛlə/ <n>\n蝙蝠傘, 傘\ncloth-covered frame\n")}});
        writeDictd(sources_.japaneseFrenchIndex, sources_.japaneseFrenchDict,
                   {{QStringLiteral("猫"),
                     QStringLiteral(" [ichi1]  猫 /x/,  [ichi1]  ねこ /y/\n(noun)\nchat\n")}});
        writeDictd(
            sources_.frenchJapaneseIndex, sources_.frenchJapaneseDict,
            {{QStringLiteral("chat"), QStringLiteral("chat /ʃa/ <n, masc>\n1. 猫\nFélin\n")}});
    }

    void writeEdict(const QString& text) const {
        QStringEncoder encoder("EUC-JP");
        QFile file(sources_.edict);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(encoder.encode(text));
    }

    static void writeDictd(const QString& indexPath, const QString& dictPath,
                           const std::vector<std::pair<QString, QString>>& articles) {
        QByteArray dict;
        QString index;
        for (const auto& [headword, text] : articles) {
            const QByteArray utf8 = text.toUtf8();
            index += headword + u'\t' + base64Number(dict.size()) + u'\t' +
                     base64Number(utf8.size()) + u'\n';
            dict += utf8;
        }
        QFile indexFile(indexPath);
        ASSERT_TRUE(indexFile.open(QIODevice::WriteOnly));
        indexFile.write(index.toUtf8());
        gzFile gz = gzopen(QFile::encodeName(dictPath).constData(), "wb");
        ASSERT_NE(gz, nullptr);
        ASSERT_EQ(gzwrite(gz, dict.constData(), static_cast<unsigned>(dict.size())), dict.size());
        gzclose(gz);
    }

    // Opened, with the background check of its checksum (and any rebuild) done.
    std::unique_ptr<OfflineDictionary> openDictionary() {
        auto dictionary = OfflineDictionary::open(
            sources_, indexPath_, [this](const QString& line) { log_.append(line); });
        dictionary->waitUntilChecked();
        return dictionary;
    }

    QTemporaryDir scratch_;
    SourceFiles sources_;
    QString indexPath_;
    QStringList log_;
};

TEST_F(OfflineIndexTest, BuiltOnceThenOpenedAndAnswers) {
    const auto built = openDictionary();
    ASSERT_EQ(log_.size(), 2);
    EXPECT_TRUE(log_[0].startsWith(QStringLiteral("no index at ")));
    EXPECT_TRUE(log_[1].startsWith(QStringLiteral("built ")));

    const auto dictionary = openDictionary();
    EXPECT_EQ(log_.size(), 2) << "an index up to date is opened without building";
    const std::vector<EdictEntry> entries = dictionary->japaneseEntries(QStringLiteral("傘"));
    ASSERT_EQ(entries.size(), 2U);
    EXPECT_EQ(entries[0].reading, QStringLiteral("かさ"));  // the common word first
    ASSERT_EQ(entries[0].senses.size(), 2U);
    EXPECT_EQ(entries[0].senses[0].glosses,
              (QStringList{QStringLiteral("umbrella"), QStringLiteral("parasol")}));
    EXPECT_EQ(dictionary->japaneseEntries(QStringLiteral("ねこ")).size(), 1U);
    // 傘 is common and glossed "umbrella" by the Japanese-English data, so it overtakes.
    EXPECT_EQ(dictionary->englishToJapanese(QStringLiteral("Umbrella")),
              (QStringList{QStringLiteral("傘"), QStringLiteral("蝙蝠傘")}));
    EXPECT_EQ(dictionary->englishToJapanese(QStringLiteral("cat")),
              QStringList{QStringLiteral("猫")});
    EXPECT_EQ(dictionary->japaneseToFrench(QStringLiteral("ねこ")),
              QStringList{QStringLiteral("chat")});
    EXPECT_EQ(dictionary->frenchToJapanese(QStringLiteral("chat")),
              QStringList{QStringLiteral("猫")});
    EXPECT_TRUE(dictionary->japaneseEntries(QStringLiteral("犬")).empty());
}

struct Damage {
    const char* name;
    std::function<void(QByteArray&)> apply;
    const char* reason;
};

class DamagedIndexTest : public OfflineIndexTest, public testing::WithParamInterface<Damage> {};

TEST_P(DamagedIndexTest, IsRefusedWithItsReasonAndRebuilt) {
    (void)openDictionary();
    QFile file(indexPath_);
    ASSERT_TRUE(file.open(QIODevice::ReadWrite));
    QByteArray bytes = file.readAll();
    GetParam().apply(bytes);
    ASSERT_TRUE(file.resize(0));
    ASSERT_TRUE(file.seek(0));
    ASSERT_EQ(file.write(bytes), bytes.size());
    file.close();

    const IndexFile::Opening opening = IndexFile::open(indexPath_, sources_.fingerprint());
    EXPECT_EQ(opening.status, IndexFile::Status::damaged);
    EXPECT_EQ(opening.file, nullptr);
    EXPECT_TRUE(opening.message.contains(indexPath_));
    EXPECT_TRUE(opening.message.contains(QString::fromUtf8(GetParam().reason)))
        << opening.message.toStdString();

    log_.clear();
    const auto rebuilt = openDictionary();
    ASSERT_EQ(log_.size(), 2);
    EXPECT_TRUE(log_[0].endsWith(QStringLiteral("; building it")));
    EXPECT_EQ(rebuilt->japaneseEntries(QStringLiteral("猫")).size(), 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Damages, DamagedIndexTest,
    testing::Values(
        Damage{"Empty", [](QByteArray& bytes) { bytes.clear(); }, "shorter than its header"},
        Damage{"CutInTheHeader", [](QByteArray& bytes) { bytes.truncate(20); },
               "shorter than its header"},
        Damage{"CutAtTheEnd", [](QByteArray& bytes) { bytes.chop(7); }, "bytes instead of"},
        Damage{"ByteFlippedInTheData",
               [](QByteArray& bytes) {
                   bytes[bytes.size() - 3] = static_cast<char>(~bytes[bytes.size() - 3]);
               },
               "checksum mismatch"},
        Damage{"ByteFlippedInTheRecords",
               [](QByteArray& bytes) { bytes[70] = static_cast<char>(bytes[70] ^ 0x40); },
               "checksum mismatch"},
        Damage{"NotAnIndex", [](QByteArray& bytes) { bytes = QByteArray(bytes.size(), 'x'); },
               "not an index file"}),
    [](const testing::TestParamInfo<Damage>& test) { return test.param.name; });

TEST_F(OfflineIndexTest, ChangedSourceMakesItRebuild) {
    (void)openDictionary();
    writeEdict(kEdict + QStringLiteral("犬 [いぬ] /(n) dog/(P)/\n"));
    EXPECT_EQ(IndexFile::open(indexPath_, sources_.fingerprint()).status, IndexFile::Status::stale);

    log_.clear();
    const auto rebuilt = openDictionary();
    EXPECT_EQ(log_.size(), 2);
    EXPECT_EQ(rebuilt->englishToJapanese(QStringLiteral("dog")), QStringList{QStringLiteral("犬")});
}

TEST_F(OfflineIndexTest, MissingJapaneseEnglishDictionaryIsAClearError) {
    ASSERT_TRUE(QFile::remove(sources_.edict));
    try {
        (void)openDictionary();
        FAIL() << "opened without its main dictionary";
    } catch (const std::runtime_error& error) {
        EXPECT_TRUE(QString::fromUtf8(error.what()).contains(sources_.edict)) << error.what();
    }
    EXPECT_FALSE(QFile::exists(indexPath_));
}

}  // namespace
}  // namespace mirulex::service::offline
