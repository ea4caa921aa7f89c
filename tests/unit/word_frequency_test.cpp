// The word frequencies read from a kana-kanji conversion dictionary, on small files laid out as
// the installed one is.
#include "offline/word_frequency.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QTemporaryDir>

namespace mirulex::service::offline {
namespace {

// Writes the most significant byte first, so 2 becomes 00 00 00 02.
QByteArray bigEndian(quint32 value) {
    QByteArray bytes;
    for (int shift = 24; shift >= 0; shift -= 8) {
        bytes += static_cast<char>((value >> shift) & 0xff);
    }
    return bytes;
}

// A directory of sections (name offset, name length, data offset), their names, then their data.
QByteArray dictionaryFile(const QByteArray& words, const QByteArray& after = "tables") {
    // The two names, of 8 and 7 bytes, run together without a separator; only the directory's
    // offsets and lengths tell them apart.
    const QByteArray names = "word_dicdep_dic";
    // The count takes 4 bytes and each of the two entries 12, so the names start at 28 and the
    // words at 28 + 15 = 43.
    const quint32 namesAt = 4 + 2 * 12;
    const auto wordsAt = static_cast<quint32>(namesAt + names.size());
    const auto afterAt = static_cast<quint32>(wordsAt + words.size());
    return bigEndian(2) + bigEndian(namesAt) + bigEndian(8) + bigEndian(wordsAt) +
           bigEndian(namesAt + 8) + bigEndian(7) + bigEndian(afterAt) + names + words + after;
}

// Records are NUL-separated; index tables lie between them.
QByteArray records(std::initializer_list<const char*> lines) {
    // The length is given because the bytes include a NUL, at which the text would otherwise end.
    // That NUL also separates these non-text bytes from the first record.
    QByteArray joined("\x01\x02\0", 3);
    for (const char* line : lines) {
        joined += QByteArray(line) + '\0';
    }
    return joined;
}

struct FrequencyCase {
    const char* name;
    QByteArray record;
    QString word;
    // The test turns a missing entry into -1, so a case can state both outcomes with one number.
    int frequency;  // -1: not listed
};

class WordFrequencyTest : public testing::TestWithParam<FrequencyCase> {};

TEST_P(WordFrequencyTest, WordGetsTheFrequencyOfItsDictionaryForm) {
    const WordFrequencies frequencies =
        parseWordFrequencies(dictionaryFile(records({GetParam().record.constData()})));
    EXPECT_EQ(frequencies.of(GetParam().word.toStdString()).value_or(-1), GetParam().frequency);
}

// The frequency stands after the star of a class and holds for the words up to the next class.
// Verbs and adjectives are stored as stems and listed with the ending of their class, so 行 under
// K5 is found as 行く. The class must be matched as a whole: T35 is a noun, but T5 is a verb,
// although both start like the noun class T.
INSTANTIATE_TEST_SUITE_P(
    Records, WordFrequencyTest,
    testing::Values(
        FrequencyCase{"Noun", "u#T*96 お金 #T*37 お兼", QStringLiteral("お金"), 96},
        FrequencyCase{"LaterWordOfTheRecord", "u#T*96 お金 #T*37 お兼", QStringLiteral("お兼"), 37},
        // Words after one class share its frequency.
        FrequencyCase{"SharedClass", "u#T*95 原 減 源", QStringLiteral("源"), 95},
        FrequencyCase{"NumberedNounClass", "u#T35*90 食肉", QStringLiteral("食肉"), 90},
        FrequencyCase{"GodanStem", "u#K5*98 行", QStringLiteral("行く"), 98},
        FrequencyCase{"IchidanStem", "u#KS*99 眺め", QStringLiteral("眺める"), 99},
        FrequencyCase{"TsuVerbIsNoNoun", "u#T5*98 打", QStringLiteral("打つ"), 98},
        FrequencyCase{"AdjectiveStem", "u#KY*99 赤", QStringLiteral("赤い"), 99},
        FrequencyCase{"SuruNoun", "u#SX*99 愛", QStringLiteral("愛する"), 99},
        FrequencyCase{"WholeKuruVerb", "u#kxuru*99 来る", QStringLiteral("来る"), 99},
        // Kanji listed one by one, affixes, conjugated forms and spelled-out compounds are no
        // words of their own; a negative frequency and a class without one rank nothing.
        FrequencyCase{"SingleKanji", "u#KJ*73 米", QStringLiteral("米"), -1},
        FrequencyCase{"ConjugatedForm", "u#kxi*99 来", QStringLiteral("来"), -1},
        FrequencyCase{"Compound", "u#T*12 #_4米軍_2用", QStringLiteral("米軍用"), -1},
        FrequencyCase{"NegativeFrequency", "u#KS*-78 ながめ", QStringLiteral("ながめる"), -1},
        FrequencyCase{"ClassWithoutFrequency", "u#T 長道", QStringLiteral("長道"), -1},
        FrequencyCase{"NotUtf8Record", "#T*96 お金", QStringLiteral("お金"), -1},
        FrequencyCase{"PersonName", "u#JN*90 先生", QStringLiteral("先生"), -1}),
    [](const testing::TestParamInfo<FrequencyCase>& test) { return test.param.name; });

TEST(WordFrequencies, MostUsualReadingOfAWordCounts) {
    // The highest of the three counts, here 95. It is neither the first nor the last, and it comes
    // from the second word of its record.
    const WordFrequencies frequencies =
        parseWordFrequencies(dictionaryFile(records({"u#T*75 言", "u#T*95 原 言", "u#T*40 言"})));
    EXPECT_EQ(frequencies.of(QStringLiteral("言").toStdString()), 95);
}

TEST(WordFrequencies, OnlyTheWordSectionIsRead) {
    const WordFrequencies frequencies = parseWordFrequencies(
        dictionaryFile(records({"u#T*96 お金"}), QByteArray("u#T*99 偽物\0", 11)));
    // The single entry is お金, from the word section.
    EXPECT_EQ(frequencies.size(), 1U);
}

TEST(WordFrequencies, DamagedFilesListNothing) {
    QByteArray cut = dictionaryFile(records({"u#T*96 お金"}));
    // The first entry ends at byte 16 and the second at 28, so a cut at 20 leaves the directory
    // incomplete.
    cut.truncate(20);
    QByteArray huge = dictionaryFile(records({"u#T*96 お金"}));
    // Claims 4294967295 sections; at 12 bytes each, the directory's size no longer fits in 32
    // bits, let alone in the file.
    huge.replace(0, 4, bigEndian(0xffffffff));
    for (const QByteArray& file : {QByteArray(), QByteArray("abc"), cut, huge}) {
        EXPECT_TRUE(parseWordFrequencies(file).empty());
    }
    QString error;
    // A file that cannot be read also gives an empty list; the error text is what tells the caller
    // why.
    EXPECT_TRUE(readWordFrequencies(QStringLiteral("/nonexistent/anthy.dic"), error).empty());
    EXPECT_FALSE(error.isEmpty());
}

}  // namespace
}  // namespace mirulex::service::offline
