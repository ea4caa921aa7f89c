#include "capture/capture_notes.h"

namespace mirulex {

QString desktopLimitNote(const host::DesktopCapabilities& capabilities) {
    if (capabilities.windows || !capabilities.accessibility) {
        return {};
    }
    return QStringLiteral(
        "このデスクトップでは選択した文字だけを取得できます(マウス位置の文字・"
        "Web選択の自動取得は使えません)");
}

QString noSelectionFoundNote() {
    return QStringLiteral(
        "選択された文字が見つかりません(このデスクトップではマウス位置の文字は"
        "取得できません)");
}

}  // namespace mirulex
