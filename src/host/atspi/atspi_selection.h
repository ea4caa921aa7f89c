#pragma once

// Reading selected texts over the accessibility bus, for this folder's sources only.
#include <atspi/atspi.h>

#include <QString>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "host/atspi/atspi_query.h"

namespace mirulex::host::atspi {

// What a read learnt that spares steps of the next read in the same application: the object
// each embedded mark stood for (checked again at the next read, in the step that reads the
// texts) and the embedded objects that held the selection (read at once, beside the objects
// asked about, since a selection that changes mostly stays in them).
class SelectionMemory {
  public:
    struct Link {
        std::string hyperlink;
        std::string object;
    };

  private:
    friend class SelectionReader;
    std::string application_;
    // By the path of the object whose text holds the mark, and the mark's offset.
    std::map<std::pair<std::string, int>, Link> links_;
    // With their roles, which do not change.
    std::vector<std::pair<std::string, AtspiRole>> held_;
};

// The text of each object's selections, with each object embedded in them (a paragraph in a
// document) replaced by its own selected text, or by all of its text when the selection covers
// it whole. An object without text gives an empty one. The objects of one application are read
// together, a level of embedding at a time, with the calls of each step sent at once. The hint,
// when there is one, is an object that may hold the selection (the one an event came from): it
// is read beside them.
[[nodiscard]] std::vector<QString> selectedTexts(Query& query,
                                                 const std::vector<AtspiAccessible*>& objects,
                                                 SelectionMemory& memory,
                                                 AtspiAccessible* hint = nullptr);

}  // namespace mirulex::host::atspi
