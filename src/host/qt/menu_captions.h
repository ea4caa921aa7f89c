#pragma once

#include <QStringView>

namespace mirulex::host {

// The captions of the browsers' context menus that every browser offers.
inline constexpr QStringView kCopyCaption = u"コピー";
inline constexpr QStringView kCopyLinkCaption = u"リンクのアドレスをコピー";
inline constexpr QStringView kSelectAllCaption = u"すべてを選択";

}  // namespace mirulex::host
