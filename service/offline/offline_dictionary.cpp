#include "offline/offline_dictionary.h"

#include <algorithm>
#include <stdexcept>

#include "offline/index_builder.h"
#include "offline/latin_key.h"

namespace mirulex::service::offline {

namespace {

std::unique_ptr<IndexFile> build(const SourceFiles& sources, const QString& indexPath,
                                 const OfflineDictionary::Log& log) {
    const BuildReport report = buildIndex(sources, indexPath);
    if (!report.built) {
        throw std::runtime_error("cannot build the offline index: " + report.error.toStdString());
    }
    log(QStringLiteral("built %1 (%2 bytes) in %3 ms")
            .arg(indexPath)
            .arg(report.bytes)
            .arg(report.milliseconds));
    // Just written and renamed into place: its layout is checked, its checksum need not be.
    IndexFile::Opening opening =
        IndexFile::open(indexPath, sources.fingerprint(), IndexFile::Check::layoutOnly);
    if (opening.status != IndexFile::Status::opened) {
        throw std::runtime_error(opening.message.toStdString());
    }
    return std::move(opening.file);
}

}  // namespace

std::unique_ptr<OfflineDictionary> OfflineDictionary::open(const SourceFiles& sources,
                                                           const QString& indexPath,
                                                           const Log& log) {
    IndexFile::Opening opening =
        IndexFile::open(indexPath, sources.fingerprint(), IndexFile::Check::layoutOnly);
    if (opening.status == IndexFile::Status::opened) {
        return std::make_unique<OfflineDictionary>(std::move(opening.file), sources, indexPath,
                                                   log);
    }
    log(opening.message + QStringLiteral("; building it"));
    return std::make_unique<OfflineDictionary>(build(sources, indexPath, log), sources, indexPath,
                                               Log());
}

OfflineDictionary::OfflineDictionary(std::unique_ptr<IndexFile> index, SourceFiles sources,
                                     QString indexPath, Log log)
    : sources_(std::move(sources)),
      indexPath_(std::move(indexPath)),
      log_(std::move(log)),
      index_(std::move(index)) {
    // Without a log there is nothing to check: the index was built just now.
    if (log_) {
        checker_ = std::thread([this] { check(); });
    }
}

OfflineDictionary::~OfflineDictionary() {
    waitUntilChecked();
}

void OfflineDictionary::waitUntilChecked() {
    if (checker_.joinable()) {
        checker_.join();
    }
}

void OfflineDictionary::check() {
    if (index()->checksumMatches()) {
        return;
    }
    log_(QStringLiteral("index %1 is damaged: checksum mismatch; building it").arg(indexPath_));
    try {
        std::shared_ptr<const IndexFile> rebuilt = build(sources_, indexPath_, log_);
        const std::lock_guard lock(mutex_);
        index_ = std::move(rebuilt);
    } catch (const std::runtime_error& error) {
        // The damaged index stays: its reads are bounds-checked, so it answers wrongly at worst.
        log_(QString::fromUtf8(error.what()));
    }
}

std::shared_ptr<const IndexFile> OfflineDictionary::index() const {
    const std::lock_guard lock(mutex_);
    return index_;
}

std::vector<EdictEntry> OfflineDictionary::japaneseEntries(const QString& word) const {
    std::vector<EdictEntry> entries;
    for (const std::string_view line : index_->values(Table::japaneseEntries, word.toStdString())) {
        if (auto entry = parseEdictLine(
                QString::fromUtf8(line.data(), static_cast<qsizetype>(line.size())))) {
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
    const std::shared_ptr<const IndexFile> index = this->index();
    const std::vector<std::string_view> values = index->values(table, key);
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
