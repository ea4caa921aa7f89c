// The lookup history: recording, the history menu and stepping through it from the input pane.
#include <QDateTime>

#include "app/frm_main.h"
#include "commands/popup_menus.h"
#include "core/mode_table.h"
#include "lookup/ansi_code_page.h"
#include "panes/web_text.h"

namespace mirulex {

namespace {

using commands::MenuControl;
namespace menu = commands::menu;

// The tab that runs an entry's mode in the layout shown: its own, or the tab of the same
// language in the other layout (a one-way entry in Ex mode, a two-way one outside it). -1 when
// the layout has neither.
int tabFor(const TabStrip& tabs, const history::HistoryEntry& entry) {
    const QStringList keys = tabs.keys();
    if (const auto own = keys.indexOf(entry.modeKey); own >= 0) {
        return static_cast<int>(own);
    }
    const std::optional<modes::Mode> mode = modes::findMode(entry.modeKey);
    if (!mode) {
        return -1;
    }
    const modes::Direction other = mode->direction != modes::Direction::TwoWay
                                       ? modes::Direction::TwoWay
                                   : fIsJapanese(entry.text) ? modes::Direction::FromJapanese
                                                             : modes::Direction::ToJapanese;
    const std::optional<modes::Mode> sibling = modes::sameLanguage(*mode, other);
    return sibling ? static_cast<int>(keys.indexOf(sibling->caption.toString())) : -1;
}

}  // namespace

void frmMain::openHistory() {
    const bool keep = readSetting(settings::kHistory) != 0;
    menus_->setChecked(MenuControl::mnuPopMenu, menu::kKeepHistory, keep);
    history_ = std::make_unique<history::LookupHistory>(history::historyFilePath(), keep);
    refreshHistoryMenu();
}

void frmMain::recordLookup(const QString& modeKey) {
    if (!modes::findMode(modeKey)) {
        return;
    }
    outputModeKey_ = modeKey;
    history_->record(modeKey, WebText1(0).Text(), QDateTime::currentDateTimeUtc());
    refreshHistoryMenu();
}

void frmMain::refreshHistoryMenu() {
    QStringList captions;
    const auto& entries = history_->entries();
    for (qsizetype i = 0; i < entries.size() && i < menu::kHistoryEntries; ++i) {
        captions << history::menuCaption(entries[i]);
    }
    menus_->setHistoryCaptions(captions);
}

void frmMain::onHistoryCommand(int index) {
    switch (index) {
        case menu::kClearHistory:
            history_->clear();
            break;
        case menu::kKeepHistory:
            history_->setRecording(menus_->isChecked(MenuControl::mnuPopMenu, index));
            break;
        default:
            return;
    }
    refreshHistoryMenu();
}

// The text and the tab come back; the lookup waits until the user asks for it.
void frmMain::stepHistory(bool back) {
    const auto entry = back
                           ? history_->stepBack({selectedTabKey(), WebText1(0).Text(), QDateTime()})
                           : history_->stepForward();
    if (entry) {
        showHistoryEntry(*entry);
    }
}

void frmMain::showHistoryEntry(const history::HistoryEntry& entry) {
    WebText1(0).setText(entry.text);
    if (const int tab = tabFor(*TabStrip1_, entry); tab >= 0) {
        TabStrip1_->selectTab(tab);
    }
}

void frmMain::rerunHistoryEntry(int index) {
    const auto& entries = history_->entries();
    if (index < 1 || index > entries.size()) {
        return;
    }
    // A copy: the lookup records itself, which reorders the entries.
    const history::HistoryEntry entry = entries[index - 1];
    showHistoryEntry(entry);
    QString key = entry.modeKey;
    sTranslate(-1, key);
}

}  // namespace mirulex
