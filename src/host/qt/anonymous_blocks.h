#pragma once

#include <QString>

namespace mirulex::host {

// The markup with each run of inline content that follows a block element at the top level put
// in a block of its own. A page draws such a run on its own lines, while Qt's rich text would
// append it to the block before (a headword box would take the definition in).
[[nodiscard]] QString withAnonymousBlocks(const QString& markup);

}  // namespace mirulex::host
