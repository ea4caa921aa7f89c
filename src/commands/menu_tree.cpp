/*
 * Holds the whole menu structure as one flat list, built on first use and unchanged afterwards.
 * buildTree lists each parent directly before its children, so position and level alone describe
 * the nesting. An entry's position also fixes its command identifier, which the lookup functions
 * convert to and from a control and index. Moving or adding an entry therefore shifts the
 * identifiers of those after it, which is why code should name entries by control and index.
 */
#include "commands/menu_tree.h"

#include <cassert>
#include <vector>

#include "core/mode_table.h"

namespace mirulex::commands {

namespace {

using enum MenuControl;
using enum Shown;
using enum CheckRule;

constexpr MenuEntry popup(MenuControl control, QStringView caption) {
    return {control, kNoIndex, caption, AsPopupOnly, 0};
}

// Defaults to a visible first-level entry without check rule or settings key; callers change the
// fields that differ. Caption and help are views and copy nothing, so the text passed in has to
// outlive the table, as string literals do.
constexpr MenuEntry entry(MenuControl control, int index, QStringView caption,
                          QStringView help = {}) {
    return {.control = control,
            .index = index,
            .caption = caption,
            .shown = Yes,
            .level = 1,
            .help = help};
}

// The caption "-" is what isSeparator tests, so no other entry may use it.
constexpr MenuEntry separator(int index) {
    return entry(mnuPopMenu, index, u"-");
}

// An option of the options menu: its check mark is its state, saved under its key.
constexpr MenuEntry option(int index, QStringView caption, QStringView key, QStringView help) {
    MenuEntry option = entry(mnuPopMenu, index, caption, help);
    option.checkRule = Invert;
    option.settingsKey = key;
    return option;
}

constexpr QStringView kAutoTranslationHelp = u"Mirulexの起動と同時に翻訳処理を行います";

// Both layouts have such a submenu under the same caption. The shown value tells which of the two
// belongs to Ex mode.
constexpr MenuEntry autoTranslationMenu(int index, Shown shown, QStringView help) {
    MenuEntry menu = entry(mnuPopMenu, index, u"起動時に自動翻訳", help);
    menu.shown = shown;
    return menu;
}

// The auto-translation submenu of one layout: its modes in table order, numbered from 1. In the
// normal layout only the translations have the help text.
void appendModeEntries(std::vector<MenuEntry>& tree, bool exMode) {
    // Counts only the modes that get an entry, so the numbers run from 1 without gaps even where
    // the mode table skips some. PopupMenus::elementsOf stops at the first missing number and
    // relies on this.
    int index = 0;
    for (const modes::Mode& mode : modes::kModes) {
        const modes::Placement placement = mode.placement(exMode);
        if (!modes::hasEntry(placement)) {
            continue;
        }
        const bool helped = exMode || mode.direction != modes::Direction::None;
        // A mode whose placement is not TabAndEntry is still added, but hidden, and takes a
        // number. Its siblings keep their numbers and the saved index can still refer to it.
        tree.push_back({.control = exMode ? mnuPopEx : mnuPopItem,
                        .index = ++index,
                        .caption = mode.caption,
                        .shown = placement == modes::Placement::TabAndEntry ? Yes : Never,
                        .level = 2,
                        .checkRule = ToggleExclusive,
                        .settingsKey = exMode ? u"Trans2" : u"Trans",
                        .help = helped ? kAutoTranslationHelp : QStringView()});
    }
}

// The recent lookups: each entry's caption is set from the history when the menu opens.
void appendHistoryEntries(std::vector<MenuEntry>& tree) {
    // The full number of entries is reserved whatever the history holds, so the identifiers of the
    // entries below do not depend on how many lookups there are.
    for (int index = 1; index <= menu::kHistoryEntries; ++index) {
        tree.push_back({.control = mnuHistoryItem,
                        .index = index,
                        .caption = u"",
                        .shown = Yes,
                        .level = 2,
                        .help = u"この語句をもう一度検索します"});
    }
}

// The levels share one settings key because they form a single choice: the number of the checked
// level stands for the whole submenu.
constexpr MenuEntry level(int index, QStringView caption) {
    return {.control = mnuTrans,
            .index = index,
            .caption = caption,
            .shown = Yes,
            .level = 2,
            .checkRule = ChooseExclusive,
            .settingsKey = u"Tp",
            .help = u"画面を半透明にします"};
}

// Order matters throughout: a second-level entry belongs to the nearest first-level entry before
// it, and a first-level entry to the nearest popup. Inserting a first-level entry between a
// submenu's opener and its children would hand those children to the wrong parent.
std::vector<MenuEntry> buildTree() {
    using namespace menu;
    std::vector<MenuEntry> tree{
        popup(mnuPop, u"ポップアップ"),
        autoTranslationMenu(kExAutoTranslation, InExMode, {}),
    };
    appendModeEntries(tree, true);
    // Has to come after the Ex entries and directly before its own modes, since both sets are
    // second-level entries and only their place in the list separates them.
    tree.push_back(autoTranslationMenu(kAutoTranslation, OutsideExMode, kAutoTranslationHelp));
    appendModeEntries(tree, false);
    // Has a settings key but no check rule: the setting is a size, not a mark, so the entry stays
    // uncheckable.
    MenuEntry fontSize = entry(mnuPopMenu, kFontSize, u"文字サイズ(&S)");
    fontSize.settingsKey = u"FontSize";
    tree.insert(
        tree.end(),
        {
            option(kBoot, u"起動時に文字取得(&G)", u"Boot",
                   u"Mirulexの起動と同時に選択文字列かマウス位置の文字を取得します"),
            option(kWeb, u"Webページ選択文字取得(&W)", u"Web",
                   u"Webページ上でドラッグ選択した文字を自動で取得します"),
            option(kActivate, u"ウィンドウ外クリックで終了(&C)", u"Activate",
                   u"非アクティブになるとMirulexを終了します"),
            option(kMousePos, u"マウス位置で起動(&M)", u"MousePos",
                   u"Mirulexをマウス位置で起動させます"),
            entry(mnuPopMenu, kTransparency, u"透明化(&T)"),
            level(1, u"10%"),
            level(2, u"20%"),
            level(3, u"30%"),
            level(4, u"40%"),
            level(5, u"50%"),
            level(6, u"60%"),
            level(7, u"70%"),
            level(8, u"80%"),
            level(9, u"90%"),
            level(kOpaque, u"100%"),
            fontSize,
            separator(kSeparatorBelowFontSize),
            entry(mnuPopMenu, kHistory, u"履歴", u"最近検索した語句を選んでもう一度検索します"),
        });
    // The block above ends with the history entry, so these become its children. The next block
    // starts at the first level again and thereby closes the submenu.
    appendHistoryEntries(tree);
    tree.insert(
        tree.end(),
        {
            entry(mnuPopMenu, kClearHistory, u"履歴を消去", u"検索の履歴をすべて消去します"),
            option(kKeepHistory, u"履歴を残す", u"History",
                   u"検索した語句を履歴に残します（オフにすると履歴を消去します）"),
            separator(kSeparatorBelowHistory),
            option(kEx, u"Exモード(&E)", u"Ex", u"日本語と外国語の自動判別翻訳を行うモード"),
            separator(kSeparatorBelowEx),
            entry(mnuPopMenu, kReadMe, u"ReadMeを開く(&R)...", u"ReadMe.txtを開きます"),
            // The help text follows the home page's address.
            entry(mnuPopMenu, kHomePage, u"作者のHPへ(&H)", u"を開きます"),
            entry(mnuPopMenu, kAbout, u"バージョン情報(&A)...", u"バージョン情報、作者情報の表示"),
            separator(kSeparatorBelowAbout),
            entry(mnuPopMenu, kUpdater, u"自動更新(&U)...", u"Mirulexの自動更新を行います"),
            separator(kSeparatorBelowUpdater),
            entry(mnuPopMenu, kExit, u"終了(&X)", u"Mirulexを終了します"),
            popup(mnuPop2, u"ポップアップ2"),
            entry(mnuPop2Item, kToJapanese, u"→日"),
            entry(mnuPop2Item, kFromJapanese, u"日→"),
            popup(mnuPop3, u"ポップアップ3"),
            entry(mnuPop3Item, kCopyInput, u"検索テキストコピー",
                  u"入力した文字をクリップボードにコピー"),
            entry(mnuPop3Item, kCopyResult, u"結果テキストコピー",
                  u"出力された文字をクリップボードにコピー"),
            entry(mnuPop3Item, kClear, u"クリア", u"文字をクリアします"),
            entry(mnuPop3Item, kSpeak, u"読み上げ", u"文字を音声で読み上げます"),
            {.control = mnuSpeakItem,
             .index = kSpeakInput,
             .caption = u"検索テキスト",
             .shown = Yes,
             .level = 2,
             .help = u"入力した文字を読み上げます"},
            {.control = mnuSpeakItem,
             .index = kSpeakResult,
             .caption = u"結果テキスト\tCtrl+Shift+S",
             .shown = Yes,
             .level = 2,
             .help = u"出力された文字を読み上げます"},
        });
    return tree;
}

const std::vector<MenuEntry>& tree() {
    // A local static is initialized once, on the first call, even with several threads. As the
    // vector never changes afterwards, the spans and references handed out stay valid while the
    // program runs.
    static const std::vector<MenuEntry> kTree = buildTree();
    return kTree;
}

// Identifier 1 is position 0. Identifier 0 would wrap to a huge position, so callers check the
// lower bound separately.
constexpr std::size_t positionOf(int commandId) {
    return static_cast<std::size_t>(commandId - 1);
}

}  // namespace

std::span<const MenuEntry> menuTree() {
    return tree();
}

// Searches from the front and returns the first match. The popup itself at position 0 gives
// identifier 1, and the Ex submenu's opener right after it gives 2. An index that does not exist
// is an ordinary answer, which PopupMenus uses to find the end of an array of entries.
std::optional<int> commandIdOf(MenuControl control, int index) {
    const auto& entries = tree();
    for (std::size_t position = 0; position < entries.size(); ++position) {
        if (entries[position].control == control && entries[position].index == index) {
            return static_cast<int>(position) + 1;
        }
    }
    return std::nullopt;
}

const MenuEntry& entryById(int commandId) {
    // The assertion disappears in builds with NDEBUG, so an identifier from outside has to be
    // range-checked before the call, as menuHelpText does.
    assert(commandId >= 1 && positionOf(commandId) < tree().size());
    return tree()[positionOf(commandId)];
}

bool opensSubmenu(int commandId) {
    // Children follow their parent directly, so one look at the next entry is enough. The
    // transparency entry at level 1 is followed by "10%" at level 2 and opens a submenu; "10%" is
    // followed by its sibling "20%" and does not. Popups at level 0 are excluded although they
    // have children, and the last entry has no next one to compare.
    const auto next = positionOf(commandId) + 1;
    return next < tree().size() && tree()[next].level > entryById(commandId).level &&
           entryById(commandId).level > 0;
}

}  // namespace mirulex::commands
