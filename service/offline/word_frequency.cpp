#include "offline/word_frequency.h"

#include <QFile>
#include <algorithm>
#include <optional>

namespace mirulex::service::offline {
namespace {

constexpr qsizetype kMaxSections = 64;

std::optional<quint32> bigEndian(QByteArrayView bytes, qsizetype at) {
    if (at < 0 || at + 4 > bytes.size()) {
        return std::nullopt;
    }
    quint32 value = 0;
    for (qsizetype byte = 0; byte < 4; ++byte) {
        value = (value << 8) | static_cast<unsigned char>(bytes[at + byte]);
    }
    return value;
}

// The file starts with a directory of sections (name offset, name length, data offset, each a
// big-endian 32-bit number); the candidates are in the one named "word_dic", up to the next.
QByteArrayView wordSection(QByteArrayView file) {
    const std::optional<quint32> count = bigEndian(file, 0);
    if (!count || *count == 0 || *count > kMaxSections) {
        return {};
    }
    std::optional<qsizetype> begin;
    std::vector<qsizetype> starts;
    for (qsizetype section = 0; section < qsizetype{*count}; ++section) {
        const qsizetype entry = 4 + 12 * section;
        const auto name = bigEndian(file, entry);
        const auto length = bigEndian(file, entry + 4);
        const auto data = bigEndian(file, entry + 8);
        if (!name || !length || !data || qsizetype{*name} + qsizetype{*length} > file.size() ||
            qsizetype{*data} > file.size()) {
            return {};
        }
        starts.push_back(*data);
        if (file.sliced(*name, *length) == QByteArrayView("word_dic")) {
            begin = *data;
        }
    }
    if (!begin) {
        return {};
    }
    qsizetype end = file.size();
    for (const qsizetype start : starts) {
        if (start > *begin) {
            end = std::min(end, start);
        }
    }
    return file.sliced(*begin, end - *begin);
}

// What a word class adds to the stems it lists to make the dictionary form; nothing for
// classes that are no words of their own (single kanji, affixes, conjugated forms, compounds).
std::optional<QString> endingOf(QStringView code) {
    static const QHash<QString, QString> endings{{QStringLiteral("K5"), QStringLiteral("く")},
                                                 {QStringLiteral("C5r"), QStringLiteral("く")},
                                                 {QStringLiteral("G5"), QStringLiteral("ぐ")},
                                                 {QStringLiteral("S5"), QStringLiteral("す")},
                                                 {QStringLiteral("T5"), QStringLiteral("つ")},
                                                 {QStringLiteral("N5"), QStringLiteral("ぬ")},
                                                 {QStringLiteral("B5"), QStringLiteral("ぶ")},
                                                 {QStringLiteral("M5"), QStringLiteral("む")},
                                                 {QStringLiteral("R5"), QStringLiteral("る")},
                                                 {QStringLiteral("L5"), QStringLiteral("る")},
                                                 {QStringLiteral("W5"), QStringLiteral("う")},
                                                 {QStringLiteral("U5"), QStringLiteral("う")},
                                                 {QStringLiteral("KS"), QStringLiteral("る")},
                                                 {QStringLiteral("aru"), QStringLiteral("る")},
                                                 {QStringLiteral("KY"), QStringLiteral("い")},
                                                 {QStringLiteral("KYs"), QStringLiteral("い")},
                                                 {QStringLiteral("KYy"), QStringLiteral("い")},
                                                 {QStringLiteral("KYn"), QStringLiteral("い")},
                                                 {QStringLiteral("KYii"), QStringLiteral("い")},
                                                 {QStringLiteral("KYU"), QString()},
                                                 {QStringLiteral("SX"), QStringLiteral("する")},
                                                 {QStringLiteral("ZX"), QStringLiteral("ずる")},
                                                 {QStringLiteral("kxuru"), QString()},
                                                 {QStringLiteral("CJ"), QString()},
                                                 {QStringLiteral("RT"), QString()},
                                                 {QStringLiteral("CN"), QString()},
                                                 {QStringLiteral("JN"), QString()},
                                                 {QStringLiteral("KK"), QString()}};
    if (const auto known = endings.constFind(code.toString()); known != endings.constEnd()) {
        return *known;
    }
    // Nouns (T, T00 to T39) and adverbs (F00 to F14) are listed whole; "T5" is a verb class.
    const bool numbered =
        code.size() != 2 && (code.front() == u'T' || code.front() == u'F') &&
        std::all_of(code.begin() + 1, code.end(), [](QChar c) { return c.isDigit(); });
    return numbered ? std::optional<QString>(QString()) : std::nullopt;
}

// One reading's candidates: "u#T*96 お金 #T*37 お兼", each class and frequency followed by the
// words it applies to. A class without a frequency, or a negative one, ranks nothing.
void readRecord(QStringView record, WordFrequencies& frequencies) {
    std::optional<QString> ending;
    int frequency = -1;
    for (const QStringView token : record.split(u' ', Qt::SkipEmptyParts)) {
        if (token.startsWith(u'#')) {
            ending.reset();
            frequency = -1;
            if (token.startsWith(QLatin1String("#_"))) {
                continue;  // a compound spelled out part by part
            }
            const qsizetype star = token.indexOf(u'*');
            if (star < 0) {
                continue;
            }
            bool number = false;
            const int value = token.sliced(star + 1).toInt(&number);
            ending = endingOf(token.sliced(1, star - 1));
            frequency = number && value >= 0 ? value : -1;
            continue;
        }
        if (!ending || frequency < 0) {
            continue;
        }
        int& known = frequencies[token.toString() + *ending];
        known = std::max(known, frequency);
    }
}

}  // namespace

WordFrequencies parseWordFrequencies(QByteArrayView file) {
    WordFrequencies frequencies;
    const QByteArrayView section = wordSection(file);
    for (qsizetype at = 0; at < section.size();) {
        qsizetype end = section.indexOf('\0', at);
        end = end < 0 ? section.size() : end;
        // Candidate lists in UTF-8 start with "u"; the section's tables between them do not.
        const QByteArrayView record = section.sliced(at, end - at);
        if (record.startsWith("u#")) {
            const QString text = QString::fromUtf8(record.sliced(1));
            if (!text.contains(QChar::ReplacementCharacter)) {
                readRecord(text, frequencies);
            }
        }
        at = end + 1;
    }
    return frequencies;
}

WordFrequencies readWordFrequencies(const QString& path, QString& error) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) {
        error = QStringLiteral("cannot read %1").arg(path);
        return {};
    }
    const uchar* mapped = file.map(0, file.size());
    WordFrequencies frequencies = mapped != nullptr
                                      ? parseWordFrequencies(QByteArrayView(mapped, file.size()))
                                      : parseWordFrequencies(file.readAll());
    if (frequencies.isEmpty()) {
        error = QStringLiteral("%1 lists no words").arg(path);
    }
    return frequencies;
}

}  // namespace mirulex::service::offline
