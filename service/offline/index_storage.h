#pragma once

#include <QString>
#include <string_view>

namespace mirulex::service::offline {

// Puts `bytes` at `path` through a new file renamed into place, so whatever entry was there (a
// link, a FIFO, an empty folder, a file of another user) is replaced itself and never written
// through; on failure that entry is left as it was.
[[nodiscard]] bool storeIndexFile(const QString& path, std::string_view bytes, QString& error);

// An anonymous file in memory holding `bytes`, for when no folder takes the index; -1 on failure.
[[nodiscard]] int memoryIndexFile(std::string_view bytes, QString& error);

}  // namespace mirulex::service::offline
