#include "commands/menu_help.h"

#include <array>

#include "core/app_identity.h"
#include "core/window_words.h"

namespace mirulex::commands {

namespace {

struct HelpRange {
    int first;
    int last;
    QStringView text;
};

constexpr int kHomePageId = 44;

constexpr std::array kHelpTexts{
    HelpRange{3, 19, u"Mirulexの起動と同時に翻訳処理を行います"},
    HelpRange{24, 24, u"Mirulexの起動と同時に選択文字列かマウス位置の文字を取得します"},
    HelpRange{25, 25, u"Webページ上でドラッグ選択した文字を自動で取得します"},
    HelpRange{26, 26, u"非アクティブになるとMirulexを終了します"},
    HelpRange{27, 27, u"Mirulexをマウス位置で起動させます"},
    HelpRange{29, 38, u"画面を半透明にします"},
    HelpRange{41, 41, u"日本語と外国語の自動判別翻訳を行うモード"},
    HelpRange{43, 43, u"ReadMe.txtを開きます"},
    HelpRange{45, 45, u"バージョン情報、作者情報の表示"},
    HelpRange{47, 47, u"Mirulexの自動更新を行います"},
    HelpRange{49, 49, u"Mirulexを終了します"},
    HelpRange{54, 54, u"入力した文字をクリップボードにコピー"},
    HelpRange{55, 55, u"出力された文字をクリップボードにコピー"},
    HelpRange{56, 56, u"文字をクリアします"},
};

}  // namespace

std::int32_t menuSelectArgument(std::uint16_t flags, std::uint16_t commandId) {
    return static_cast<std::int32_t>((std::uint32_t{flags} << 16U) | commandId);
}

QString menuHelpText(int commandId, QStringView homePage) {
    if (commandId == kHomePageId) {
        return homePage.toString() + QStringLiteral("を開きます");
    }
    for (const auto& range : kHelpTexts) {
        if (commandId >= range.first && commandId <= range.last) {
            return range.text.toString();
        }
    }
    return kAppTitle;
}

WndProcAction fWndProc(std::uint32_t message, std::int32_t wParam, bool menuIsMenuBar,
                       const WndProcState& state) {
    using Kind = WndProcAction::Kind;
    if (message == kWmActivate) {
        if (wParam == 0 && !state.blnBusy && state.autoCloseChecked && !state.watcherChecked) {
            return {Kind::Close, {}};
        }
        return {};
    }
    if (message == kWmMenuSelect) {
        const std::int16_t flags = fHiWord(wParam);
        const std::int16_t id = fLoWord(wParam);
        if (flags == kPopupWithMouse || menuIsMenuBar) {
            return {Kind::SetCaption, kAppTitle};
        }
        return {Kind::SetCaption, menuHelpText(id, state.homePage)};
    }
    return {};
}

}  // namespace mirulex::commands
