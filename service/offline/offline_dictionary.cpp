#include "offline/offline_dictionary.h"

#include <algorithm>
#include <stdexcept>

#include "offline/index_builder.h"
#include "offline/latin_key.h"

namespace mirulex::service::offline {

std::unique_ptr<OfflineDictionary> OfflineDictionary::open(const SourceFiles& sources,
                                                           const QString& indexPath,
                                                           const Log& log) {
    const std::string fingerprint = sources.fingerprint();
    IndexFile::Opening opening = IndexFile::open(indexPath, fingerprint);
    if (opening.status != IndexFile::Status::opened) {
        log(opening.message + QStringLiteral("; building it"));
        const BuildReport report = buildIndex(sources, indexPath);
        if (!report.built) {
            throw std::runtime_error("cannot build the offline index: " +
                                     report.error.toStdString());
        }
        log(QStringLiteral("built %1 (%2 bytes) in %3 ms")
                .arg(indexPath)
                .arg(report.bytes)
                .arg(report.milliseconds));
        opening = IndexFile::open(indexPath, fingerprint);
        if (opening.status != IndexFile::Status::opened) {
            throw std::runtime_error(opening.message.toStdString());
        }
    }
    return std::make_unique<OfflineDictionary>(std::move(opening.file));
}

std::vector<EdictEntry> OfflineDictionary::japaneseEntries(const QString& word) const {
    std::vector<EdictEntry> entries;
    for (const std::string_view line :
         index_->values(Table::japaneseEntries, word.toStdString())) {
        if (auto entry = parseEdictLine(QString::fromUtf8(line.data(),
                                                          static_cast<qsizetype>(line.size())))) {
            entries.push_back(std::move(*entry));
        }
    }
    std::stable_sort(entries.begin(), entries.end(),
                     [&word](const EdictEntry& a, const EdictEntry& b) {
                         if (a.common != b.common) {
                             return a.common;
                         }
                         return (a.headword == word) > (b.headword == word);
                     });
    return entries;
}

QStringList OfflineDictionary::list(Table table, const std::string& key) const {
    const std::vector<std::string_view> values = index_->values(table, key);
    if (values.empty()) {
        return {};
    }
    return QString::fromUtf8(values.front().data(), static_cast<qsizetype>(values.front().size()))
        .split(u'\t', Qt::SkipEmptyParts);
}

QStringList OfflineDictionary::englishToJapanese(const QString& english) const {
    return list(Table::englishToJapanese, latinKey(english));
}

QStringList OfflineDictionary::frenchToJapanese(const QString& french) const {
    return list(Table::frenchToJapanese, latinKey(french));
}

QStringList OfflineDictionary::japaneseToFrench(const QString& japanese) const {
    return list(Table::japaneseToFrench, japanese.trimmed().toStdString());
}

}  // namespace mirulex::service::offline
