/*
 * Picks the fixed notes about limited capture; the order of the capability tests decides which
 * one, if any, is given.
 */
#include "capture/capture_notes.h"

namespace mirulex {

QString desktopLimitNote(const host::DesktopCapabilities& capabilities) {
    if (capabilities.windows || !capabilities.accessibility) {
        return {};
    }
    if (capabilities.selectionChanges) {
        return QStringLiteral("選択文字のみ取得(マウス位置の文字は不可)");
    }
    return QStringLiteral("選択文字のみ取得(マウス位置・Web自動取得は不可)");
}

QString noSelectionFoundNote() {
    return QStringLiteral("選択文字なし(マウス位置の文字は取得できません)");
}

}  // namespace mirulex
