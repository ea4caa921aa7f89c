#pragma once

#include <QByteArrayView>
#include <QString>

namespace mirulex {

// Replaces the file's whole content atomically: the bytes go to a new file in the same folder,
// every write is checked and synced, and only then is it renamed over the old one, so a failed
// write (a full disk) leaves the old file byte for byte and a crash leaves the old or the new.
// An existing file keeps its mode, owner and group; one whose attributes cannot be kept, or a
// file that is not a regular one, is left alone. A symbolic link is followed only when the link
// and its target both belong to this user, and the target is replaced in its own folder, so a
// link never turns into a copy nor lets a write reach somebody else's file. False when the file
// was left as it was.
[[nodiscard]] bool replaceFileContents(const QString& path, QByteArrayView contents);

// True when the file or folder exists and may be written: the process is allowed to, and the
// owner's write bit is set. The bit is checked on its own because it is what marks a file
// read-only to the user even for a process (root) that the system would let through.
[[nodiscard]] bool isWritableForSettings(const QString& path);

}  // namespace mirulex
