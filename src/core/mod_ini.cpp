#include "core/mod_ini.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QFile>
#include <QFileInfo>
#include <algorithm>
#include <array>
#include <charconv>
#include <limits>
#include <utility>
#include <vector>

#include "core/settings_keys.h"
#include "host/file_replace.h"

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

// A UTF-8 byte-order mark before the first line is not part of it.
QByteArrayView withoutByteOrderMark(QByteArrayView firstLine) {
    constexpr QByteArrayView kByteOrderMark("\xEF\xBB\xBF");
    return firstLine.startsWith(kByteOrderMark) ? firstLine.sliced(kByteOrderMark.size())
                                                : firstLine;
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

QByteArray keyLine(QByteArrayView name, QByteArrayView value) {
    return name.toByteArray() + '=' + value.toByteArray();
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

// A line of the file in memory: where it starts and its bytes with the line break.
struct LineAt {
    qsizetype offset;
    QByteArrayView bytes;
};

ParsedLine parseLine(const LineAt& line) {
    return parseLine(line.offset == 0 ? withoutByteOrderMark(line.bytes) : line.bytes);
}

// Where a write changes the text, found by one pass over it.
struct WritePlan {
    std::vector<LineAt> keyLines;      // lines of the key in its section
    std::optional<LineAt> sectionEnd;  // the section's last key line, or its header
    QByteArray ending = "\n";          // the line break the file already uses
};

WritePlan planWrite(QByteArrayView text, QByteArrayView sectionName, QByteArrayView keyName) {
    WritePlan plan;
    bool inSection = false;
    bool endingKnown = false;
    for (qsizetype offset = 0; offset < text.size();) {
        const qsizetype breakAt = text.indexOf('\n', offset);
        const qsizetype next = breakAt < 0 ? text.size() : breakAt + 1;
        const LineAt line{offset, text.sliced(offset, next - offset)};
        offset = next;
        if (!endingKnown && !lineEnding(line.bytes).isEmpty()) {
            plan.ending = lineEnding(line.bytes).toByteArray();
            endingKnown = true;
        }
        const ParsedLine parsed = parseLine(line);
        if (parsed.kind == LineKind::kSection) {
            if (inSection) {
                break;  // only the first section of the name counts
            }
            inSection = !plan.sectionEnd && sameName(parsed.name, sectionName);
            if (inSection) {
                plan.sectionEnd = line;
            }
        } else if (inSection && parsed.kind == LineKind::kKey) {
            plan.sectionEnd = line;
            if (sameName(parsed.name, keyName)) {
                plan.keyLines.push_back(line);
            }
        }
    }
    return plan;
}

// The text with the planned change: the key's first line replaced (or, when deleting, all of
// its lines dropped), the key line added after the section's end, or the section added at the
// end of the file.
void applyWrite(QByteArray& text, const WritePlan& plan, QByteArrayView sectionName,
                QByteArrayView keyName, const std::optional<QByteArray>& value) {
    if (!value) {
        // From the last line back, so the earlier offsets stay valid. Written with iterators:
        // clang-tidy 14 cannot parse std::views::reverse of libstdc++ 12.
        // NOLINTNEXTLINE(modernize-loop-convert)
        for (auto line = plan.keyLines.rbegin(); line != plan.keyLines.rend(); ++line) {
            text.remove(line->offset, line->bytes.size());
        }
        return;
    }
    if (!plan.keyLines.empty()) {
        const LineAt& line = plan.keyLines.front();
        // The name keeps its spelling in the file.
        text.replace(line.offset, line.bytes.size(),
                     keyLine(parseLine(line).name, *value) + lineEnding(line.bytes).toByteArray());
        return;
    }
    const bool lastLineOpen = !text.isEmpty() && !text.endsWith('\n');
    if (plan.sectionEnd) {
        const LineAt& line = *plan.sectionEnd;
        const qsizetype after = line.offset + line.bytes.size();
        const QByteArray opening = lineEnding(line.bytes).isEmpty() ? plan.ending : QByteArray();
        text.insert(after, opening + keyLine(keyName, *value) + plan.ending);
        return;
    }
    if (lastLineOpen) {
        text.append(plan.ending);
    }
    text.append('[' + sectionName.toByteArray() + ']' + plan.ending + keyLine(keyName, *value) +
                plan.ending);
}

}  // namespace

ProfileSnapshot::ProfileSnapshot(const QString& path) {
    QFile file(path);
    if (file.open(QIODevice::ReadOnly)) {
        text_ = file.readAll();
        // A file that cannot be read whole reads as far as it was read.
    }
}

std::optional<QByteArray> ProfileSnapshot::findValue(QStringView section, QStringView key) const {
    const QByteArray sectionName = section.toUtf8().trimmed();
    const QByteArray keyName = key.toUtf8().trimmed();
    bool inSection = false;
    bool firstLine = true;
    for (qsizetype at = 0; at < text_.size();) {
        qsizetype end = text_.indexOf('\n', at);
        end = end < 0 ? text_.size() : end + 1;
        const QByteArray line = text_.sliced(at, end - at);
        at = end;
        const ParsedLine parsed =
            parseLine(std::exchange(firstLine, false) ? withoutByteOrderMark(line) : line);
        if (parsed.kind == LineKind::kSection) {
            // Only the first section of the name counts.
            if (inSection) {
                return std::nullopt;
            }
            inSection = sameName(parsed.name, sectionName);
        } else if (inSection && parsed.kind == LineKind::kKey && sameName(parsed.name, keyName)) {
            return parsed.value.toByteArray();
        }
    }
    return std::nullopt;
}

int ProfileSnapshot::readInt(QStringView section, QStringView key, int defaultValue) const {
    const std::optional<QByteArray> value = findValue(section, key);
    return value ? parseProfileInt(unquoted(*value)) : defaultValue;
}

QString ProfileSnapshot::readString(QStringView section, QStringView key,
                                    const QString& defaultValue) const {
    const std::optional<QByteArray> value = findValue(section, key);
    return value ? QString::fromUtf8(unquoted(*value)) : defaultValue;
}

int readProfileInt(QStringView section, QStringView key, int defaultValue, const QString& path) {
    return ProfileSnapshot(path).readInt(section, key, defaultValue);
}

QString readProfileString(QStringView section, QStringView key, const QString& defaultValue,
                          const QString& path) {
    return ProfileSnapshot(path).readString(section, key, defaultValue);
}

ProfileEdit::ProfileEdit(QString path) : path_(std::move(path)) {
    QFile file(path_);
    if (file.open(QIODevice::ReadOnly)) {
        text_ = file.readAll();
        // A file that cannot be read whole is never replaced: its lines would be lost.
        readable_ = file.error() == QFileDevice::NoError;
    } else {
        readable_ = !QFileInfo::exists(path_);
    }
}

bool ProfileEdit::write(QStringView section, QStringView key, const std::optional<QString>& value) {
    const QByteArray sectionName = section.toUtf8().trimmed();
    const QByteArray keyName = key.toUtf8().trimmed();
    const std::optional<QByteArray> valueBytes =
        value ? std::optional<QByteArray>(value->toUtf8()) : std::nullopt;
    if (!readable_ || !isUsableSectionName(sectionName) || !isUsableKeyName(keyName) ||
        (valueBytes && hasLineBreakOrNul(*valueBytes))) {
        return false;
    }
    const WritePlan plan = planWrite(text_, sectionName, keyName);
    if (!valueBytes && plan.keyLines.empty()) {
        return true;  // nothing to delete
    }
    applyWrite(text_, plan, sectionName, keyName, valueBytes);
    changed_ = true;
    return true;
}

bool ProfileEdit::commit() {
    if (!readable_) {
        return false;
    }
    if (!changed_) {
        return true;
    }
    changed_ = !replaceFileContents(path_, text_);
    return !changed_;
}

bool writeProfileString(QStringView section, QStringView key, const std::optional<QString>& value,
                        const QString& path) {
    ProfileEdit edit(path);
    return edit.write(section, key, value) && edit.commit();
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
    return readServiceAddresses(ProfileSnapshot(iniPath));
}

ServiceAddresses readServiceAddresses(const ProfileSnapshot& settingsFile) {
    const auto read = [&](const StringKey& key) {
        return settingsFile.readString(kServicesSection, key.name, key.defaultValue.toString());
    };
    // A time-out of zero or less would fail every request at once. User input is held back
    // while a request runs, so the longest wait is bounded too: five minutes, the response
    // time-out browsers use, which also keeps the milliseconds well inside a timer's range.
    constexpr int kLongestTimeoutSeconds = 300;
    const int timeout =
        std::min(settingsFile.readInt(kServicesSection, kTimeout.name, kTimeout.defaultValue),
                 kLongestTimeoutSeconds);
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
