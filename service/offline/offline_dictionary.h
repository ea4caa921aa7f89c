#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <vector>

#include "offline/edict_entry.h"
#include "offline/index_file.h"
#include "offline/source_files.h"

namespace mirulex::service::offline {

// The offline dictionaries, answered from the memory-mapped index.
class OfflineDictionary {
  public:
    using Log = std::function<void(const QString&)>;

    // Opens the index at `indexPath`; one that is missing, built from other sources, truncated
    // or damaged is (re)built from `sources` first. Throws std::runtime_error when no index
    // can be had.
    [[nodiscard]] static std::unique_ptr<OfflineDictionary> open(const SourceFiles& sources,
                                                                 const QString& indexPath,
                                                                 const Log& log);

    explicit OfflineDictionary(std::unique_ptr<IndexFile> index) : index_(std::move(index)) {}

    // The entries written or read as `word`: common words first, then those written so.
    [[nodiscard]] std::vector<EdictEntry> japaneseEntries(const QString& word) const;
    [[nodiscard]] QStringList englishToJapanese(const QString& english) const;
    [[nodiscard]] QStringList frenchToJapanese(const QString& french) const;
    [[nodiscard]] QStringList japaneseToFrench(const QString& japanese) const;

  private:
    [[nodiscard]] QStringList list(Table table, const std::string& key) const;

    std::unique_ptr<IndexFile> index_;
};

}  // namespace mirulex::service::offline
