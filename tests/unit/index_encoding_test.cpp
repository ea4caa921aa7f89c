// How the index stores numbers and text: what goes in comes out the same, and bytes that were
// never written that way are refused rather than read past.
#include "offline/index_encoding.h"

#include <gtest/gtest.h>

#include <limits>

#include "offline/index_file_text.h"

namespace mirulex::service::offline {
namespace {

TEST(IndexEncodingTest, RiceCodesComeBackAsWritten) {
    const struct {
        std::uint32_t number;
        unsigned k;
    } cases[] = {
        {0, 0},
        {1, 0},
        {30, 0},
        {31, 0},
        {32, 0},
        {62, 0},
        {63, 0},
        {0, 21},
        {(1U << 21) - 1, 21},
        {5U << 21, 21},
        {std::numeric_limits<std::uint32_t>::max(), 31},
    };
    BitWriter writer;
    writer.put(1, 1);  // every code starts off a byte boundary
    for (const auto& [number, k] : cases) {
        writer.putRice(number, k);
    }
    const std::string bytes = writer.bytes();
    EXPECT_EQ(bytes.size(), (writer.bitCount() + 7) / 8);
    BitReader reader(bytes, 1);
    for (const auto& [number, k] : cases) {
        std::uint32_t read = 0;
        ASSERT_TRUE(reader.takeRice(k, std::numeric_limits<std::uint32_t>::max(), read)) << number;
        EXPECT_EQ(read, number) << "k " << k;
    }
    // Past the end: the last byte's padding holds no whole code.
    std::uint32_t read = 0;
    EXPECT_FALSE(reader.takeRice(8, std::numeric_limits<std::uint32_t>::max(), read));
}

TEST(IndexEncodingTest, BadBitsAreRefused) {
    const std::string ones(4, '\xFF');
    std::uint32_t read = 0;
    EXPECT_FALSE(BitReader(ones, 0).takeUnary(40, read)) << "no zero ends the number";
    EXPECT_FALSE(BitReader(ones, 0).takeUnary(10, read)) << "longer than allowed";
    EXPECT_FALSE(BitReader(ones, 0).take(33, read)) << "more than a word";
    EXPECT_FALSE(BitReader(ones, 8).take(25, read)) << "past the end";
    // 10 11: 1 << 2 | 3
    EXPECT_FALSE(BitReader(std::string(1, '\xB0'), 0).takeRice(2, 6, read)) << "over the most";
    ASSERT_TRUE(BitReader(std::string(1, '\xB0'), 0).takeRice(2, 7, read));
    EXPECT_EQ(read, 7U);
}

TEST(IndexEncodingTest, TextComesBackAsItWas) {
    const std::string cases[] = {
        "",
        "umbrella (for rain)\t\x01",
        "傘\t蝙蝠傘\tからかさ\tカサ",                 // kana and kanji
        "d'accord\tà bientôt\tœuvre",                 // two-byte UTF-8
        "…—\xE2\x80\x8B",                             // before kana
        "ｶｻ！\xEF\xBF\xBF\xEA\x80\x80",               // after kanji, to the end of the plane
        "𠀋😀\xF4\x8F\xBF\xBF",                        // other planes
        "\xFF\xFE\xC0\x80\xE3\x81\xF0\x9F\x98 \x80",  // no valid UTF-8
        "\xED\xA0\x80 a lone surrogate",
        "\xE3\x81\x8B\xE3",  // cut short at the end
    };
    for (const std::string& text : cases) {
        std::string unpacked = "kept ";
        ASSERT_TRUE(unpackText(packedText(text), unpacked)) << text;
        EXPECT_EQ(unpacked, "kept " + text);
    }
    EXPECT_EQ(packedText("かさ傘").size(), 6U);
}

TEST(IndexEncodingTest, TextNeverPackedIsRefused) {
    using namespace std::string_literals;  // for the cases with NUL bytes in them
    const std::string cases[] = {
        "\xFC",
        "a\xFF",  // no such lead
        "\x89",
        "\xFB",  // cut short
        "\xF9\xA0",
        "\xFA\x10",  // cut short
        "\x80\x7F",  // a one-byte character in two
        "\x88\x07\xFF",
        "\x88\x30\x00"s,  // outside its range
        "\xF9\x9F\xFF",  "\xFA\x00\xFF\xFF"s, "\xFA\x11\x00\x00"s,
    };
    for (const std::string& packed : cases) {
        std::string unpacked;
        EXPECT_FALSE(unpackText(packed, unpacked)) << testing::PrintToString(packed);
    }
}

}  // namespace
}  // namespace mirulex::service::offline
