#pragma once

#include <QString>
#include <QStringView>
#include <optional>

#include "core/settings_keys.h"

namespace mirulex {

// Profile (INI) file access. The file is handled as bytes, one line at a time: "[name]" opens a
// section, "key=value" is a key line, a line starting with ";" is a comment, anything else is
// kept but carries no key. Section and key names compare without regard to ASCII case; the
// first section of a name counts, and keys before any section belong to none.

// The key's value as an integer: optional blanks, an optional minus and the digits up to the
// first other character ("12.75" reads 12, "abc" and "" read 0). A missing key, section or file
// gives defaultValue.
[[nodiscard]] int readProfileInt(QStringView section, QStringView key, int defaultValue,
                                 const QString& path);

// The key's value with surrounding blanks and one pair of matching quotes removed.
[[nodiscard]] QString readProfileString(QStringView section, QStringView key,
                                        const QString& defaultValue, const QString& path);

// Writes key=value, replacing the key's line in place or adding it after the section's last key
// line; creates the file and the section when they are missing. With no value the key's line is
// removed. Every other line is kept byte for byte, and the file is replaced atomically, so a
// crash leaves either the old or the new file. Returns false when the file was left as it was
// because it could not be written (read-only file or folder, names or value that would break
// the line format).
bool writeProfileString(QStringView section, QStringView key, const std::optional<QString>& value,
                        const QString& path);

// A single-precision value as decimal text: no decimal point when integral (7305), the shortest
// exact decimal otherwise (12.75), never an exponent.
[[nodiscard]] QString measureText(float value);

// True when the file or folder exists and may be written: the process is allowed to, and the
// owner's write bit is set. The bit is checked on its own because it is what marks a file
// read-only to the user even for a process (root) that the system would let through.
[[nodiscard]] bool isWritableForSettings(const QString& path);

namespace settings {
// The [Services] section, each missing or unusable value replaced by its default.
[[nodiscard]] ServiceAddresses readServiceAddresses(const QString& iniPath);
}  // namespace settings

}  // namespace mirulex
