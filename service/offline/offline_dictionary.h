#pragma once

#include <QString>
#include <QStringList>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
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
    // or of a bad layout is (re)built from `sources` first. Its checksum is compared in the
    // background, so the first answer need not wait for a read of the whole file; a mismatch is
    // logged and the index rebuilt and swapped in. Throws std::runtime_error when no index can
    // be had.
    [[nodiscard]] static std::unique_ptr<OfflineDictionary> open(const SourceFiles& sources,
                                                                 const QString& indexPath,
                                                                 const Log& log);

    OfflineDictionary(std::unique_ptr<IndexFile> index, SourceFiles sources, QString indexPath,
                      Log log);
    Q_DISABLE_COPY_MOVE(OfflineDictionary)
    ~OfflineDictionary();

    // Waits until the background check of the checksum (and any rebuild) is done.
    void waitUntilChecked();

    // The entries written or read as `word`: common words first, then those written so.
    [[nodiscard]] std::vector<EdictEntry> japaneseEntries(const QString& word) const;
    [[nodiscard]] QStringList englishToJapanese(const QString& english) const;
    [[nodiscard]] QStringList frenchToJapanese(const QString& french) const;
    [[nodiscard]] QStringList japaneseToFrench(const QString& japanese) const;

  private:
    void check();
    [[nodiscard]] std::shared_ptr<const IndexFile> index() const;
    [[nodiscard]] QStringList list(Table table, const std::string& key) const;

    const SourceFiles sources_;
    const QString indexPath_;
    const Log log_;
    mutable std::mutex mutex_;
    std::shared_ptr<const IndexFile> index_;
    std::thread checker_;
};

}  // namespace mirulex::service::offline
