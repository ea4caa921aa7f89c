#include "commands/mode_tabs.h"

#include <gtest/gtest.h>

#include <QStringList>

namespace mirulex::commands {
namespace {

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

struct ItemTabCase {
    bool exMode;
    int item;
    std::optional<int> tab;
};

class AutoTranslationTabTest : public testing::TestWithParam<ItemTabCase> {};

TEST_P(AutoTranslationTabTest, MapsItemToTab) {
    EXPECT_EQ(tabForAutoTranslationItem(GetParam().exMode, GetParam().item), GetParam().tab);
}

std::vector<ItemTabCase> itemTabCases() {
    std::vector<ItemTabCase> cases;
    // Normal: 1-8 keep their position, 9 has no tab, 10-12 move to 9-11.
    const std::array<std::optional<int>, 12> normal{1, 2,  3, 4, 5, 6, 7, 8, std::nullopt,
                                                    9, 10, 11};
    for (int item = 1; item <= 12; ++item) {
        cases.push_back({false, item, normal[static_cast<std::size_t>(item - 1)]});
    }
    // Ex: 1-4 keep their position, 5 has no tab, 6-8 move to 5-7.
    const std::array<std::optional<int>, 8> ex{1, 2, 3, 4, std::nullopt, 5, 6, 7};
    for (int item = 1; item <= 8; ++item) {
        cases.push_back({true, item, ex[static_cast<std::size_t>(item - 1)]});
    }
    // Stored indices without an item (Trans = 99, 0).
    cases.push_back({false, 0, std::nullopt});
    cases.push_back({false, 13, std::nullopt});
    cases.push_back({false, 99, std::nullopt});
    cases.push_back({true, 9, std::nullopt});
    return cases;
}

INSTANTIATE_TEST_SUITE_P(Items, AutoTranslationTabTest, testing::ValuesIn(itemTabCases()));

struct DirectionCase {
    const char16_t* tab;
    std::optional<DirectionCaptions> captions;
};

class DirectionCaptionsTest : public testing::TestWithParam<DirectionCase> {};

TEST_P(DirectionCaptionsTest, UsesTheLastCharacterOfTheTab) {
    EXPECT_EQ(directionCaptions(GetParam().tab), GetParam().captions);
}

DirectionCaptions pair(const char* toJapanese, const char* fromJapanese) {
    return {QString::fromUtf8(toJapanese), QString::fromUtf8(fromJapanese)};
}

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
