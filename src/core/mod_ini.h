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

// The file as read once, for the many keys read at start; a missing or unreadable file reads
// every key as missing. Later changes to the file are not seen.
class ProfileSnapshot {
  public:
    explicit ProfileSnapshot(const QString& path);

    // As readProfileInt and readProfileString below.
    [[nodiscard]] int readInt(QStringView section, QStringView key, int defaultValue) const;
    [[nodiscard]] QString readString(QStringView section, QStringView key,
                                     const QString& defaultValue) const;

  private:
    [[nodiscard]] std::optional<QByteArray> findValue(QStringView section, QStringView key) const;

    QByteArray text_;
};

// The key's value as an integer: optional blanks, an optional minus and the digits up to the
// first other character ("12.75" reads 12, "abc" and "" read 0). A missing key, section or file
// gives defaultValue.
[[nodiscard]] int readProfileInt(QStringView section, QStringView key, int defaultValue,
                                 const QString& path);

// The key's value with surrounding blanks and one pair of matching quotes removed.
[[nodiscard]] QString readProfileString(QStringView section, QStringView key,
                                        const QString& defaultValue, const QString& path);

// A run of writes to one file, applied to a copy in memory and put in place by one commit, so
// a close that writes many keys rewrites even a large file only once. Each write replaces the
// key's line in place or adds it after the section's last key line, creating the section when
// it is missing; with no value the key's line is removed. Every other line is kept byte for
// byte.
class ProfileEdit {
  public:
    explicit ProfileEdit(QString path);

    // False, and the copy unchanged, for names or a value that would break the line format, or
    // when the file exists but could not be read.
    bool write(QStringView section, QStringView key, const std::optional<QString>& value);

    // Replaces the file when a write changed it (see replaceFileContents); false when the file
    // was left as it was because it could not be written (read-only file or folder, full disk).
    [[nodiscard]] bool commit();

  private:
    QString path_;
    QByteArray text_;
    bool readable_ = false;
    bool changed_ = false;
};

// One write, committed at once; false when the file was left as it was.
bool writeProfileString(QStringView section, QStringView key, const std::optional<QString>& value,
                        const QString& path);

// A single-precision value as decimal text: no decimal point when integral (7305), the shortest
// exact decimal otherwise (12.75), never an exponent.
[[nodiscard]] QString measureText(float value);

namespace settings {
// The [Services] section, each missing or unusable value replaced by its default.
[[nodiscard]] ServiceAddresses readServiceAddresses(const ProfileSnapshot& settingsFile);
[[nodiscard]] ServiceAddresses readServiceAddresses(const QString& iniPath);
}  // namespace settings

}  // namespace mirulex
