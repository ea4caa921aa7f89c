/*
 * Relabels and hides the actions of a page from two constant tables: one pairs an action with its
 * caption, the other lists what must not be offered. prepareMenuActions walks both, changing the
 * QAction objects the page itself hands out, so the result belongs to that page and a further page
 * needs its own call. No action stands in both tables, so the order of the two passes does not
 * matter.
 */
#include "host/webengine/page_actions.h"

#include <QAction>
#include <QWebEnginePage>
#include <utility>

#include "host/qt/menu_captions.h"

namespace mirulex::host {

namespace {

using Action = QWebEnginePage::WebAction;

// An action missing from both tables keeps the engine's own text. The two reload actions share one
// caption, so actions cannot be told apart by their text.
constexpr std::pair<Action, QStringView> kCaptions[] = {
    {QWebEnginePage::Back, u"戻る"},
    {QWebEnginePage::Forward, u"進む"},
    {QWebEnginePage::Stop, u"中止"},
    {QWebEnginePage::Reload, u"再読み込み"},
    {QWebEnginePage::ReloadAndBypassCache, u"再読み込み"},
    {QWebEnginePage::Cut, u"切り取り"},
    {QWebEnginePage::Copy, kCopyCaption},
    {QWebEnginePage::Paste, u"貼り付け"},
    {QWebEnginePage::PasteAndMatchStyle, u"書式なしで貼り付け"},
    {QWebEnginePage::Undo, u"元に戻す"},
    {QWebEnginePage::Redo, u"やり直す"},
    {QWebEnginePage::SelectAll, kSelectAllCaption},
    {QWebEnginePage::Unselect, u"選択を解除"},
    {QWebEnginePage::OpenLinkInThisWindow, u"リンクを開く"},
    {QWebEnginePage::CopyLinkToClipboard, kCopyLinkCaption},
    {QWebEnginePage::CopyImageToClipboard, u"画像をコピー"},
    {QWebEnginePage::CopyImageUrlToClipboard, u"画像のアドレスをコピー"},
    {QWebEnginePage::CopyMediaUrlToClipboard, u"メディアのアドレスをコピー"},
    {QWebEnginePage::ToggleMediaControls, u"コントロールを表示"},
    {QWebEnginePage::ToggleMediaLoop, u"ループ再生"},
    {QWebEnginePage::ToggleMediaPlayPause, u"再生/一時停止"},
    {QWebEnginePage::ToggleMediaMute, u"ミュート"},
    {QWebEnginePage::ExitFullScreen, u"全画面表示を終了"},
    {QWebEnginePage::ToggleBold, u"太字"},
    {QWebEnginePage::ToggleItalic, u"斜体"},
    {QWebEnginePage::ToggleUnderline, u"下線"},
    {QWebEnginePage::ToggleStrikethrough, u"取り消し線"},
    {QWebEnginePage::AlignLeft, u"左揃え"},
    {QWebEnginePage::AlignCenter, u"中央揃え"},
    {QWebEnginePage::AlignRight, u"右揃え"},
    {QWebEnginePage::AlignJustified, u"両端揃え"},
    {QWebEnginePage::Indent, u"インデントを増やす"},
    {QWebEnginePage::Outdent, u"インデントを減らす"},
    {QWebEnginePage::InsertOrderedList, u"番号付きリスト"},
    {QWebEnginePage::InsertUnorderedList, u"箇条書き"},
};

// New windows are refused, and nothing here saves, downloads or inspects.
constexpr Action kUnavailable[] = {
    QWebEnginePage::OpenLinkInNewWindow,
    QWebEnginePage::OpenLinkInNewTab,
    QWebEnginePage::OpenLinkInNewBackgroundTab,
    QWebEnginePage::DownloadLinkToDisk,
    QWebEnginePage::DownloadImageToDisk,
    QWebEnginePage::DownloadMediaToDisk,
    QWebEnginePage::SavePage,
    QWebEnginePage::ViewSource,
    QWebEnginePage::InspectElement,
};

}  // namespace

void prepareMenuActions(QWebEnginePage& page) {
    for (const auto& [action, caption] : kCaptions) {
        page.action(action)->setText(caption.toString());
    }
    // A hidden QAction stays out of whatever menu it is added to, so no menu has to be filtered
    // when it opens.
    for (const Action action : kUnavailable) {
        page.action(action)->setVisible(false);
    }
}

}  // namespace mirulex::host
