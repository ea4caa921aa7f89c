#pragma once

#include <QString>
#include <cstdint>
#include <future>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "offline/bounded_cache.h"
#include "offline/index_file_lines.h"

struct ZSTD_DDict_s;

namespace mirulex::service::offline {

// The tables of the offline index. Keys and values are UTF-8 byte strings.
enum class Table : std::uint32_t {
    japaneseEntries = 1,  // headword or reading -> dictionary line, one record per entry (lines)
    englishToJapanese,    // lower-case English -> ranked Japanese equivalents, tab-separated
    japaneseToFrench,     // headword or reading -> French equivalents, tab-separated
    frenchToJapanese,     // lower-case French -> ranked Japanese equivalents, tab-separated
    frenchByJapanese,     // Japanese -> the French words that give it earliest, tab-separated
    englishToFrench,      // lower-case English -> French equivalents, tab-separated
    frenchToEnglish,      // lower-case French -> English equivalents, tab-separated
    wordFrequency,        // Japanese word -> how usual it is, 0 to 99 in decimal
};

// Collects records in memory and lays them out as one index file: a header, a table directory,
// each table's list of blocks with their first keys, and the blocks: runs of records sorted by
// key, each compressed on its own, their text packed (packedText) and each key stored as what it
// shares with the one before and the rest. Records of one key keep their order and share a
// block. A table of lines keeps only where its lines start in their source file (LineTable).
class IndexWriter {
  public:
    IndexWriter() = default;
    Q_DISABLE_COPY_MOVE(IndexWriter)
    ~IndexWriter();

    void add(Table table, std::string key, std::string value);
    // One value under several keys (a headword and its reading).
    void add(Table table, std::vector<std::string> keys, std::string value);
    // Makes `table` a table of lines of `source`, whose records are added by where they start.
    void addLines(Table table, const LineSource& source);
    void addLine(Table table, const std::vector<std::string>& keys, std::uint32_t offset);
    // No more records come for `table`: it is laid out in the background meanwhile.
    void finish(Table table);
    // The whole file; empty, with `error` set, when it cannot be laid out.
    [[nodiscard]] std::string bytes(const std::string& fingerprint, QString& error);

    // A run of records sorted by key, none of whose keys continues into the next block.
    struct Block {
        std::string firstKey;
        std::string raw;
        std::string packed;
    };

  private:
    struct Record {
        std::string key;
        std::size_t value;  // into the table's values
    };
    struct Records {
        std::vector<std::string> values;
        std::vector<Record> records;
    };
    [[nodiscard]] static std::vector<Block> blocksOf(const Records& table);

    std::map<Table, Records> tables_;
    std::map<Table, LineTableWriter> lineTables_;
    // Last: the tables being laid out are waited for before the records go.
    std::map<Table, std::future<std::vector<Block>>> laidOut_;
    std::map<Table, std::future<std::string>> linesLaidOut_;
};

// An index file opened read-only and memory-mapped. Opening checks what the path names (only a
// regular file of this user or of the system, never through a link, never waiting on a FIFO),
// the header and the layout, and by default a checksum of the whole file, so a truncated or
// damaged file is refused. Every read is bounds-checked as well, and a file cut short after the
// opening answers nothing rather than faulting.
class IndexFile {
  public:
    // foreign: something other than a regular file of ours (a link, a FIFO, a folder, another
    // user's file, a file that cannot be read); it is replaced, never followed.
    enum class Status { opened, missing, stale, damaged, foreign };
    enum class Check { whole, layoutOnly };
    struct Opening {
        Status status = Status::missing;
        QString message;  // for the log: why the file cannot be used
        // Also set when stale: a valid index of older sources can serve until its rebuild.
        std::unique_ptr<IndexFile> file;
    };

    // `fingerprint` describes the sources the index must have been built from.
    [[nodiscard]] static Opening open(const QString& path, const std::string& fingerprint,
                                      Check check = Check::whole);
    // The same for an open descriptor, which the file takes over (an index kept in memory).
    [[nodiscard]] static Opening open(int fd, const QString& name, const std::string& fingerprint,
                                      Check check);
    // Reads the file again and compares it with its checksum; false when it differs. The pages
    // read are let go, so only what lookups touch stays resident.
    [[nodiscard]] bool checksumMatches() const;

    Q_DISABLE_COPY_MOVE(IndexFile)
    ~IndexFile();

    // False once the file is no longer as long as it was (cut short in place): its mapping
    // would fault past the new end, so nothing is read from it any more.
    [[nodiscard]] bool intact() const;
    // Every value stored under `key`, in the order they were added. None when the file is no
    // longer intact, nor from a table of lines whose source is no longer the file it was.
    [[nodiscard]] std::vector<std::string> values(Table table, std::string_view key) const;
    [[nodiscard]] std::size_t recordCount(Table table) const;

  private:
    struct TableView {
        std::uint32_t recordCount = 0;  // of a table of lines too
        std::uint32_t blockCount = 0;
        std::uint64_t blocksAt = 0;  // the block list
    };
    IndexFile(QString path, int fd, const void* mapping, std::size_t size);
    [[nodiscard]] bool readLayout(QString& error);
    [[nodiscard]] std::string_view firstKey(const TableView& table, std::size_t block) const;
    // A block inflated, or none when it does not inflate to its size.
    [[nodiscard]] std::shared_ptr<const std::string> block(Table name, const TableView& table,
                                                           std::uint32_t number) const;

    QString path_;
    int fd_;
    const unsigned char* mapping_;
    std::size_t size_;
    std::string_view fingerprint_;
    struct FreeDictionary {
        void operator()(ZSTD_DDict_s* dictionary) const;
    };
    std::unique_ptr<ZSTD_DDict_s, FreeDictionary> dictionary_;  // none: blocks without one
    std::map<Table, TableView> tables_;
    std::map<Table, LineTable> lineTables_;
    // Blocks inflated lately: an answer reads a few dozen records, mostly of the same blocks.
    mutable BoundedCache<std::uint64_t, std::shared_ptr<const std::string>> blocks_;
};

}  // namespace mirulex::service::offline
