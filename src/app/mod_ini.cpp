#include "app/mod_ini.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <QSaveFile>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <vector>

#include "core/settings_keys.h"

namespace mirulex {

namespace {

bool isBlank(char c) {
    return c == ' ' || c == '\t' || c == '\r' || c == '\n';
}

QByteArrayView trimmed(QByteArrayView text) {
    while (!text.isEmpty() && isBlank(text.front())) {
        text = text.sliced(1);
    }
    while (!text.isEmpty() && isBlank(text.back())) {
        text.chop(1);
    }
    return text;
}

char asciiLower(char c) {
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

bool sameName(QByteArrayView left, QByteArrayView right) {
    return std::equal(left.begin(), left.end(), right.begin(), right.end(),
                      [](char l, char r) { return asciiLower(l) == asciiLower(r); });
}

// The bytes that end the line: "\n", "\r\n", or none for a last line without a break.
QByteArrayView lineEnding(QByteArrayView line) {
    if (line.endsWith("\r\n")) {
        return line.last(2);
    }
    if (line.endsWith('\n')) {
        return line.last(1);
    }
    return {};
}

enum class LineKind { kOther, kSection, kKey };

struct ParsedLine {
    LineKind kind = LineKind::kOther;
    QByteArrayView name;
    QByteArrayView value;
};

ParsedLine parseLine(QByteArrayView line) {
    const QByteArrayView text = trimmed(line);
    if (text.startsWith('[')) {
        const qsizetype close = text.indexOf(']');
        if (close > 0) {
            return {LineKind::kSection, trimmed(text.sliced(1, close - 1)), {}};
        }
    }
    if (text.startsWith(';')) {
        return {};
    }
    const qsizetype equals = text.indexOf('=');
    if (equals < 0) {
        return {};
    }
    return {LineKind::kKey, trimmed(text.first(equals)), trimmed(text.sliced(equals + 1))};
}

// Feeds the file to visit one line at a time until visit returns false; false on a read error.
template <typename Visit>
bool forEachLine(QFile& file, Visit visit) {
    while (!file.atEnd()) {
        const QByteArray line = file.readLine();
        if (line.isEmpty()) {
            return false;
        }
        if (!visit(line)) {
            break;
        }
    }
    return file.error() == QFileDevice::NoError;
}

std::optional<QByteArray> findValue(QStringView section, QStringView key, const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        return std::nullopt;
    }
    const QByteArray sectionName = section.toUtf8().trimmed();
    const QByteArray keyName = key.toUtf8().trimmed();
    bool inSection = false;
    std::optional<QByteArray> value;
    forEachLine(file, [&](const QByteArray& line) {
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineKind::kSection) {
            // Only the first section of the name counts.
            if (inSection) {
                return false;
            }
            inSection = sameName(parsed.name, sectionName);
        } else if (inSection && parsed.kind == LineKind::kKey && sameName(parsed.name, keyName)) {
            value = parsed.value.toByteArray();
            return false;
        }
        return true;
    });
    return value;
}

QByteArrayView unquoted(QByteArrayView value) {
    const bool quoted = value.size() >= 2 && (value.front() == '"' || value.front() == '\'') &&
                        value.back() == value.front();
    return quoted ? value.sliced(1, value.size() - 2) : value;
}

int parseProfileInt(QByteArrayView text) {
    qsizetype at = 0;
    while (at < text.size() && (text[at] == ' ' || text[at] == '\t')) {
        ++at;
    }
    const bool negative = at < text.size() && text[at] == '-';
    if (negative) {
        ++at;
    }
    // Digits beyond the range of an int saturate rather than wrap around.
    constexpr long long kLimit = std::numeric_limits<int>::max() + 1LL;
    long long magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = std::min(magnitude * 10 + (text[at] - '0'), kLimit);
    }
    return static_cast<int>(negative ? -magnitude : std::min(magnitude, kLimit - 1));
}

// Where a write changes the file, found by a first pass over it.
struct WritePlan {
    std::vector<qint64> keyLines;      // lines of the key in its section
    std::optional<qint64> sectionEnd;  // the section's last key line, or its header
    QByteArray ending = "\n";          // the line break the file already uses
    bool lastLineOpen = false;         // the file ends without a line break
};

bool planWrite(QFile& file, QByteArrayView sectionName, QByteArrayView keyName, WritePlan& plan) {
    bool inSection = false;
    bool endingKnown = false;
    qint64 index = 0;
    return forEachLine(file, [&](const QByteArray& line) {
        const QByteArrayView ending = lineEnding(line);
        if (!endingKnown && !ending.isEmpty()) {
            plan.ending = ending.toByteArray();
            endingKnown = true;
        }
        plan.lastLineOpen = ending.isEmpty();
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineKind::kSection) {
            inSection = !plan.sectionEnd && sameName(parsed.name, sectionName);
            if (inSection) {
                plan.sectionEnd = index;
            }
        } else if (inSection && parsed.kind == LineKind::kKey) {
            plan.sectionEnd = index;
            if (sameName(parsed.name, keyName)) {
                plan.keyLines.push_back(index);
            }
        }
        ++index;
        return true;
    });
}

QByteArray keyLine(QByteArrayView name, QByteArrayView value) {
    return name.toByteArray() + '=' + value.toByteArray();
}

// Copies the file into target with the planned change: the key's first line replaced (or, when
// deleting, all of its lines dropped), or the key line added after the section's end.
bool copyWithChange(QFile& source, QSaveFile& target, const WritePlan& plan, QByteArrayView keyName,
                    const std::optional<QByteArray>& value) {
    qint64 index = 0;
    return forEachLine(source, [&](const QByteArray& line) {
        const bool isKeyLine =
            std::find(plan.keyLines.begin(), plan.keyLines.end(), index) != plan.keyLines.end();
        if (value && isKeyLine && index == plan.keyLines.front()) {
            // The name keeps its spelling in the file.
            target.write(keyLine(parseLine(line).name, *value) + lineEnding(line).toByteArray());
        } else if (value || !isKeyLine) {
            target.write(line);
            if (value && plan.keyLines.empty() && plan.sectionEnd == index) {
                if (lineEnding(line).isEmpty()) {
                    target.write(plan.ending);
                }
                target.write(keyLine(keyName, *value) + plan.ending);
            }
        }
        ++index;
        return true;
    });
}

bool hasLineBreakOrNul(QByteArrayView text) {
    return text.contains('\n') || text.contains('\r') || text.contains('\0');
}

// Names that would not read back as themselves once written are refused.
bool isUsableSectionName(QByteArrayView name) {
    return !name.isEmpty() && !hasLineBreakOrNul(name) && !name.contains(']');
}

bool isUsableKeyName(QByteArrayView name) {
    return !name.isEmpty() && !hasLineBreakOrNul(name) && !name.contains('=') &&
           !name.startsWith('[') && !name.startsWith(';');
}

// The rename would replace a read-only file in a writable folder, so both are checked first.
bool canReplace(const QString& path, bool exists) {
    const QFileInfo info(path);
    if (exists && (!info.isFile() || !isWritableForSettings(path))) {
        return false;
    }
    const QString folder =
        exists ? QFileInfo(info.canonicalFilePath()).absolutePath() : info.absolutePath();
    return isWritableForSettings(folder);
}

}  // namespace

bool isWritableForSettings(const QString& path) {
    const QFileInfo info(path);
    return info.exists() && info.permissions().testFlag(QFileDevice::WriteOwner) &&
           info.isWritable();
}

int readProfileInt(QStringView section, QStringView key, int defaultValue, const QString& path) {
    const std::optional<QByteArray> value = findValue(section, key, path);
    return value ? parseProfileInt(unquoted(*value)) : defaultValue;
}

QString readProfileString(QStringView section, QStringView key, const QString& defaultValue,
                          const QString& path) {
    const std::optional<QByteArray> value = findValue(section, key, path);
    return value ? QString::fromUtf8(unquoted(*value)) : defaultValue;
}

bool writeProfileString(QStringView section, QStringView key, const std::optional<QString>& value,
                        const QString& path) {
    const QByteArray sectionName = section.toUtf8().trimmed();
    const QByteArray keyName = key.toUtf8().trimmed();
    const std::optional<QByteArray> valueBytes =
        value ? std::optional<QByteArray>(value->toUtf8()) : std::nullopt;
    if (!isUsableSectionName(sectionName) || !isUsableKeyName(keyName) ||
        (valueBytes && hasLineBreakOrNul(*valueBytes))) {
        return false;
    }

    QFile source(path);
    const bool exists = QFileInfo::exists(path);
    WritePlan plan;
    if (exists) {
        // A file that cannot be read is never replaced: its lines would be lost.
        if (!source.open(QIODevice::ReadOnly) || !planWrite(source, sectionName, keyName, plan) ||
            !source.seek(0)) {
            return false;
        }
    }
    if (!valueBytes && plan.keyLines.empty()) {
        return true;  // nothing to delete
    }
    if (!canReplace(path, exists)) {
        return false;
    }

    // QSaveFile writes a temporary file beside the old one, syncs it to disk on commit and
    // renames it over the old file.
    QSaveFile target(path);
    if (!target.open(QIODevice::WriteOnly)) {
        return false;
    }
    if (exists && !copyWithChange(source, target, plan, keyName, valueBytes)) {
        target.cancelWriting();
        return false;
    }
    if (!plan.sectionEnd) {
        if (plan.lastLineOpen) {
            target.write(plan.ending);
        }
        target.write('[' + sectionName + ']' + plan.ending + keyLine(keyName, *valueBytes) +
                     plan.ending);
    }
    return target.commit();
}

QString measureText(float value) {
    // Room for the longest fixed form of a float: FLT_TRUE_MIN has 45 decimals after "-0.".
    std::array<char, 64> text{};
    const std::to_chars_result result =
        std::to_chars(text.data(), text.data() + text.size(), value, std::chars_format::fixed);
    return QString::fromLatin1(text.data(), result.ptr - text.data());
}

namespace settings {

ServiceAddresses readServiceAddresses(const QString& iniPath) {
    const auto read = [&](const StringKey& key) {
        return readProfileString(kServicesSection, key.name, key.defaultValue.toString(), iniPath);
    };
    // A time-out of zero or less would fail every request at once.
    const int timeout =
        readProfileInt(kServicesSection, kTimeout.name, kTimeout.defaultValue, iniPath);
    return {read(kTranslationService),
            read(kDictionaryService),
            read(kLanguageIdentificationService),
            read(kEncyclopediaService),
            read(kHomePage),
            timeout > 0 ? timeout : kTimeout.defaultValue,
            read(kLocalService)};
}

}  // namespace settings

}  // namespace mirulex
