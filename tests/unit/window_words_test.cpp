/*
 * Checks two small helpers: the split of a 32-bit message value into signed 16-bit halves, and the
 * cut of a path before its last slash.
 */
#include "core/window_words.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace mirulex {
namespace {

// Message arguments arrive as signed 32-bit values, so the interesting inputs have the sign bit
// set in either half.
struct WordCase {
    std::uint32_t value;
    std::int16_t high;
    std::int16_t low;
};

class WordSplitTest : public testing::TestWithParam<WordCase> {};

TEST_P(WordSplitTest, SplitsIntoSignedHalves) {
    // Values from 0x80000000 up turn negative here, as they do in a real message argument.
    const auto value = static_cast<std::int32_t>(GetParam().value);
    EXPECT_EQ(fHiWord(value), GetParam().high);
    EXPECT_EQ(fLoWord(value), GetParam().low);
}

// 0x8090 is 32912, and 32912 - 65536 = -32624. In 0x00018000 the low half is negative but takes
// nothing from the high half, which stays 1.
INSTANTIATE_TEST_SUITE_P(
    Halves, WordSplitTest,
    testing::Values(WordCase{0x80901234U, -32624, 0x1234}, WordCase{0xFFFF0038U, -1, 56},
                    WordCase{0x00000038U, 0, 56}, WordCase{0x7FFFFFFFU, 32767, -1},
                    WordCase{0xFFFFFFFFU, -1, -1}, WordCase{0x00018000U, 1, -32768},
                    WordCase{0x00000000U, 0, 0}));

struct ParentCase {
    const char16_t* path;
    const char16_t* parent;
};

class ParentFolderTest : public testing::TestWithParam<ParentCase> {};

TEST_P(ParentFolderTest, TakesTheTextBeforeTheLastSeparator) {
    EXPECT_EQ(fGetParentFolder(GetParam().path), QString::fromUtf16(GetParam().parent));
}

INSTANTIATE_TEST_SUITE_P(
    Paths, ParentFolderTest,
    testing::Values(ParentCase{u"/app/ReadMe.txt", u"/app"}, ParentCase{u"/x.txt", u""},
                    ParentCase{u"/app/sub/", u"/app/sub"}, ParentCase{u"ReadMe.txt", u""},
                    ParentCase{u"", u""}, ParentCase{u"http://host/a", u"http://host"},
                    ParentCase{u"http://host", u"http:/"}, ParentCase{u"C:\\app\\ReadMe.txt", u""},
                    ParentCase{u"/フォルダ/辞書.txt", u"/フォルダ"}));

}  // namespace
}  // namespace mirulex
