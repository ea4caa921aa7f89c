/*
 * Checks the tab captions of the two modes and the pair of direction captions derived from a tab.
 * The lists are compared in full, so both wording and order count. The direction tests pass a
 * tab's caption and expect either two captions or an empty result.
 */
#include "commands/mode_tabs.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace mirulex::commands {
namespace {

// Copies the views into owned strings so that a list can be compared with a QStringList in one
// step.
QStringList captions(std::span<const QStringView> tabs) {
    QStringList list;
    for (const QStringView tab : tabs) {
        list.append(tab.toString());
    }
    return list;
}

TEST(TabListTest, ExAndNormalListsWithoutLanguageIdentification) {
    EXPECT_EQ(captions(tabList(true)), QStringList({"日⇔英", "日⇔仏", "日⇔韓", "日⇔中", "国語辞書",
                                                    "読み仮名", "Wikipedia"}));
    EXPECT_EQ(captions(tabList(false)),
              QStringList({"英→日", "日→英", "仏→日", "日→仏", "韓→日", "日→韓", "中→日", "日→中",
                           "国語辞書", "読み仮名", "Wikipedia"}));
}

// An empty optional marks a tab that offers no choice of direction.
struct DirectionCase {
    const char16_t* tab;
    std::optional<DirectionCaptions> captions;
};

class DirectionCaptionsTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionCaptionsTest, UsesTheLastCharacterOfTheTab) {
    EXPECT_EQ(directionCaptions(GetParam().tab), GetParam().captions);
}

// The direction into Japanese comes first; swapping the two would exchange the captions.
DirectionCaptions pair(const char* toJapanese, const char* fromJapanese) {
    return {QString::fromUtf8(toJapanese), QString::fromUtf8(fromJapanese)};
}

// 日⇔英 ends in 英, which gives 英→日 and 日→英. Tabs whose last character is no language, such as 国語辞書,
// give nothing, and neither does the empty tab, which has no last character to read.
INSTANTIATE_TEST_SUITE_P(Tabs, DirectionCaptionsTest,
                         testing::Values(DirectionCase{u"日⇔英", pair("英→日", "日→英")},
                                         DirectionCase{u"日⇔仏", pair("仏→日", "日→仏")},
                                         DirectionCase{u"日⇔韓", pair("韓→日", "日→韓")},
                                         DirectionCase{u"日⇔中", pair("中→日", "日→中")},
                                         DirectionCase{u"言語識別", std::nullopt},
                                         DirectionCase{u"国語辞書", std::nullopt},
                                         DirectionCase{u"読み仮名", std::nullopt},
                                         DirectionCase{u"Wikipedia", std::nullopt},
                                         DirectionCase{u"", std::nullopt}));

}  // namespace
}  // namespace mirulex::commands
