#include "offline/word_frequency.h"

#include <QFile>
#include <QHash>
#include <algorithm>
#include <iterator>
#include <optional>
#include <string>
#include <vector>

#include "offline/parallel.h"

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
// classes that are no words of their own (single kanji, affixes, conjugated forms, compounds)
// or that only name people and products, whose common nouns are listed as nouns as well.
std::optional<QByteArray> endingOf(QByteArrayView code) {
    static const QHash<QByteArray, QByteArray> endings{
        {"K5", QByteArray("く")},   {"C5r", QByteArray("く")},  {"G5", QByteArray("ぐ")},
        {"S5", QByteArray("す")},   {"T5", QByteArray("つ")},   {"N5", QByteArray("ぬ")},
        {"B5", QByteArray("ぶ")},   {"M5", QByteArray("む")},   {"R5", QByteArray("る")},
        {"L5", QByteArray("る")},   {"W5", QByteArray("う")},   {"U5", QByteArray("う")},
        {"KS", QByteArray("る")},   {"aru", QByteArray("る")},  {"KY", QByteArray("い")},
        {"KYs", QByteArray("い")},  {"KYy", QByteArray("い")},  {"KYn", QByteArray("い")},
        {"KYii", QByteArray("い")}, {"SX", QByteArray("する")}, {"ZX", QByteArray("ずる")},
        {"KYU", QByteArray()},      {"kxuru", QByteArray()},    {"CJ", QByteArray()},
        {"RT", QByteArray()},       {"CN", QByteArray()}};
    if (const auto known = endings.constFind(code.toByteArray()); known != endings.constEnd()) {
        return *known;
    }
    // Nouns (T, T00 to T39) and adverbs (F00 to F14) are listed whole; "T5" is a verb class.
    const bool numbered =
        !code.isEmpty() && code.size() != 2 && (code.front() == 'T' || code.front() == 'F') &&
        std::all_of(code.begin() + 1, code.end(), [](char c) { return c >= '0' && c <= '9'; });
    return numbered ? std::optional<QByteArray>(QByteArray()) : std::nullopt;
}

std::optional<int> frequencyOf(QByteArrayView digits) {
    if (digits.isEmpty() || digits.size() > 3) {
        return std::nullopt;  // none, a negative one ("-78") or garbage
    }
    int value = 0;
    for (const char digit : digits) {
        if (digit < '0' || digit > '9') {
            return std::nullopt;
        }
        value = value * 10 + (digit - '0');
    }
    return value;
}

// One reading's candidates: "#T*96 お金 #T*37 お兼", each class and frequency followed by the
// words it applies to. A class without a frequency, or a negative one, ranks nothing.
using Listed = std::vector<std::pair<std::string, int>>;

void readRecord(QByteArrayView record, Listed& listed) {
    std::optional<QByteArray> ending;
    int frequency = -1;
    for (qsizetype at = 0; at < record.size();) {
        qsizetype end = record.indexOf(' ', at);
        end = end < 0 ? record.size() : end;
        const QByteArrayView token = record.sliced(at, end - at);
        at = end + 1;
        if (token.isEmpty()) {
            continue;
        }
        if (token.front() == '#') {
            ending.reset();
            frequency = -1;
            const qsizetype star = token.indexOf('*');
            // "#_4米軍_2用": a compound spelled out part by part
            if (star < 0 || token.startsWith("#_")) {
                continue;
            }
            if (const std::optional<int> value = frequencyOf(token.sliced(star + 1))) {
                ending = endingOf(token.sliced(1, star - 1));
                frequency = *value;
            }
            continue;
        }
        if (!ending) {
            continue;
        }
        std::string word(token.data(), static_cast<std::size_t>(token.size()));
        word.append(ending->constData(), static_cast<std::size_t>(ending->size()));
        listed.emplace_back(std::move(word), frequency);
    }
}

// The records of a stretch of the section, each ended by a NUL; candidate lists in UTF-8 start
// with "u", the section's tables between them do not.
Listed readRecords(QByteArrayView stretch) {
    Listed listed;
    for (qsizetype at = 0; at < stretch.size();) {
        qsizetype end = stretch.indexOf('\0', at);
        end = end < 0 ? stretch.size() : end;
        if (const QByteArrayView record = stretch.sliced(at, end - at); record.startsWith("u#")) {
            readRecord(record.sliced(1), listed);
        }
        at = end + 1;
    }
    return listed;
}

}  // namespace

WordFrequencies parseWordFrequencies(QByteArrayView file) {
    // Read in stretches side by side, cut after a NUL each.
    constexpr qsizetype kStretches = 8;
    const QByteArrayView section = wordSection(file);
    std::vector<QByteArrayView> stretches;
    for (qsizetype start = 0; start < section.size();) {
        const qsizetype cut = section.indexOf('\0', start + section.size() / kStretches);
        const qsizetype end = cut < 0 ? section.size() : cut + 1;
        stretches.push_back(section.sliced(start, end - start));
        start = end;
    }
    std::vector<Listed> parts(stretches.size());
    parallelFor(parts.size(), [&](std::size_t at) { parts[at] = readRecords(stretches[at]); });
    Listed all;
    for (Listed& part : parts) {
        std::move(part.begin(), part.end(), std::back_inserter(all));
    }
    // By word, the most usual reading first: the first of each word is kept.
    std::sort(all.begin(), all.end(), [](const auto& a, const auto& b) {
        return a.first != b.first ? a.first < b.first : a.second > b.second;
    });
    all.erase(std::unique(all.begin(), all.end(),
                          [](const auto& a, const auto& b) { return a.first == b.first; }),
              all.end());
    return WordFrequencies(std::move(all));
}

WordFrequencies::WordFrequencies(std::vector<std::pair<std::string, int>> sorted)
    : sorted_(std::move(sorted)) {}

std::optional<int> WordFrequencies::of(std::string_view word) const {
    const auto found = std::lower_bound(sorted_.begin(), sorted_.end(), word,
                                        [](const std::pair<std::string, int>& one,
                                           std::string_view key) { return one.first < key; });
    return found != sorted_.end() && found->first == word ? std::optional<int>(found->second)
                                                          : std::nullopt;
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
    if (frequencies.empty()) {
        error = QStringLiteral("%1 lists no words").arg(path);
    }
    return frequencies;
}

}  // namespace mirulex::service::offline
