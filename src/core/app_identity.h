#pragma once

#include <QString>

#include "core/version.h"

namespace mirulex {

// The application title: the window caption and the title of every message box.
inline const QString kAppTitle = QStringLiteral("Mirulex");
// The installed desktop entry (and icon) name, also the AppStream component id.
inline const QString kDesktopEntryId = QStringLiteral("org.mirulex.Mirulex");

// The caption while a lookup runs.
[[nodiscard]] inline QString busyCaption() {
    return kAppTitle + QStringLiteral(" 翻訳中");
}

}  // namespace mirulex
