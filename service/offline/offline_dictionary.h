#pragma once

#include <QString>
#include <QStringList>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "offline/bounded_cache.h"
#include "offline/edict_entry.h"
#include "offline/index_file.h"
#include "offline/source_files.h"

namespace mirulex::service::offline {

// Where the index may be, in the order it is looked for.
struct IndexPlaces {
    QString shared;  // built once for every user of the machine; only ever read
    QString own;     // the user's cache, where a build goes
    QString spare;   // where a build goes when `own` cannot take it ($XDG_RUNTIME_DIR)
};

// The offline dictionaries, answered from the memory-mapped index.
class OfflineDictionary {
  public:
    using Log = std::function<void(const QString&)>;

    // Returns at once; the index is opened in the background, its checksum compared, and one
    // that is missing, refused, damaged or of other sources is (re)built from `sources` into the
    // first place that takes it (`own`, `spare`, else memory). A valid index of other sources
    // answers until its rebuild is done. A file cut short while it is read is rebuilt as well.
    [[nodiscard]] static std::unique_ptr<OfflineDictionary> open(SourceFiles sources,
                                                                 IndexPlaces places, Log log);

    OfflineDictionary(SourceFiles sources, IndexPlaces places, Log log);
    Q_DISABLE_COPY_MOVE(OfflineDictionary)
    // Stops a build in progress between its steps.
    ~OfflineDictionary();

    // Waits until an index is open with its checksum compared and any rebuild done, or until no
    // index can be had.
    void waitUntilChecked() const;

    // Empty while the dictionaries answer; otherwise one Japanese line saying why they do not
    // (the index is being built, or no index can be had and why).
    [[nodiscard]] QString notice() const;

    // The entries written or read as `word`: common words first, then those written so.
    [[nodiscard]] std::vector<EdictEntry> japaneseEntries(const QString& word) const;
    [[nodiscard]] QStringList englishToJapanese(const QString& english) const;
    [[nodiscard]] QStringList frenchToJapanese(const QString& french) const;
    [[nodiscard]] QStringList japaneseToFrench(const QString& japanese) const;
    // The bridge through English, each in its dictionary's order.
    [[nodiscard]] QStringList englishToFrench(const QString& english) const;
    [[nodiscard]] QStringList frenchToEnglish(const QString& french) const;
    // How usual a Japanese word is, 0 to 99, higher for more usual words; nullopt for one the
    // conversion dictionary does not list (or without it).
    [[nodiscard]] std::optional<int> wordFrequency(const QString& word) const;
    // The French words whose French-Japanese article gives `japanese`, the earliest first.
    [[nodiscard]] QStringList frenchGiving(const QString& japanese) const;

    // Changes whenever another index starts to answer: what was worked out from the one before
    // is not to be reused.
    [[nodiscard]] std::uint64_t generation() const;

  private:
    // An index that answers, with what was read from it lately.
    struct Served {
        explicit Served(std::shared_ptr<const IndexFile> opened);
        std::shared_ptr<const IndexFile> file;
        // Entries of a word, parsed and ordered: an answer asks for the same few words often.
        mutable BoundedCache<QString, std::shared_ptr<const std::vector<EdictEntry>>> entries;
    };
    void work(const std::stop_token& stop);
    // Serves the first current index of the places; false when a build is needed.
    [[nodiscard]] bool openExisting();
    void build(const std::stop_token& stop);
    void serve(std::shared_ptr<const IndexFile> index);
    void settle(const QString& problem);
    // The index to read, or none.
    [[nodiscard]] std::shared_ptr<const Served> index() const;
    [[nodiscard]] std::vector<std::string> values(const IndexFile& index, Table table,
                                                  const std::string& key) const;
    [[nodiscard]] QStringList list(Table table, const std::string& key) const;

    const SourceFiles sources_;
    const IndexPlaces places_;
    const Log log_;
    mutable std::mutex mutex_;
    mutable std::condition_variable_any changed_;
    std::shared_ptr<const Served> index_;
    std::uint64_t generation_ = 0;
    bool looked_ = false;  // the places were tried: an index serves, or a build is needed
    bool settled_ = false;
    mutable bool rebuildAsked_ = false;
    QString problem_;      // why nothing can be served, when nothing is
    std::jthread worker_;  // last: stopped and joined before the rest goes
};

}  // namespace mirulex::service::offline
