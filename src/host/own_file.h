#pragma once

#include <QByteArray>
#include <QString>

namespace mirulex {

enum class OwnFileStatus {
    Read,
    Missing,
    Foreign,   // a link, not a regular file, or somebody else's
    TooLarge,  // more than the reader's cap
    Failed,    // could not be opened or read
};

struct OwnFileContents {
    OwnFileStatus status = OwnFileStatus::Failed;
    QByteArray bytes;  // for Read only
};

// Reads a file this program keeps for the user, trusting nothing about what is there now: a
// symbolic link is not followed, and only a regular file of this user's of at most maxBytes is
// read.
[[nodiscard]] OwnFileContents readOwnFile(const QString& path, qint64 maxBytes);

}  // namespace mirulex
