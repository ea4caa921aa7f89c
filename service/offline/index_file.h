#pragma once

#include <QString>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace mirulex::service::offline {

// The tables of the offline index. Keys and values are UTF-8 byte strings.
enum class Table : std::uint32_t {
    japaneseEntries = 1,  // headword or reading -> dictionary line, one record per entry
    englishToJapanese,    // lower-case English -> ranked Japanese equivalents, tab-separated
    japaneseToFrench,     // headword or reading -> French equivalents, tab-separated
    frenchToJapanese,     // lower-case French -> ranked Japanese equivalents, tab-separated
};

// Collects records in memory and writes them as one index file: a header, a table directory,
// the sorted records of each table and one pool of bytes. Records of one key keep their order.
class IndexWriter {
  public:
    void add(Table table, std::string key, std::string value);
    // One value under several keys (a headword and its reading) is stored once.
    void add(Table table, const std::vector<std::string>& keys, std::string value);
    // Replaces `path` atomically; on failure the old file is left as it was.
    [[nodiscard]] bool write(const QString& path, const std::string& fingerprint,
                             QString& error) const;

  private:
    struct Record {
        std::string key;
        std::size_t value;  // into values_
    };
    std::vector<std::string> values_;
    std::map<Table, std::vector<Record>> tables_;
};

// An index file opened read-only and memory-mapped. Opening checks the header and the layout,
// and by default a checksum of the whole file, so a truncated or damaged file is refused. Every
// read is bounds-checked as well: even a file damaged after the check never leads outside it.
class IndexFile {
  public:
    enum class Status { opened, missing, stale, damaged };
    enum class Check { whole, layoutOnly };
    struct Opening {
        Status status = Status::missing;
        QString message;  // for the log: why the file cannot be used
        std::unique_ptr<IndexFile> file;
    };

    // `fingerprint` describes the sources the index must have been built from.
    [[nodiscard]] static Opening open(const QString& path, const std::string& fingerprint,
                                      Check check = Check::whole);
    // Reads the file again and compares it with its checksum; false when it differs. The pages
    // read are let go, so only what lookups touch stays resident.
    [[nodiscard]] bool checksumMatches() const;

    Q_DISABLE_COPY_MOVE(IndexFile)
    ~IndexFile();

    // Every value stored under `key`, in the order they were added; views into the mapping.
    [[nodiscard]] std::vector<std::string_view> values(Table table, std::string_view key) const;
    [[nodiscard]] std::size_t recordCount(Table table) const;

  private:
    struct TableView {
        const unsigned char* records = nullptr;
        std::size_t count = 0;
    };
    IndexFile(QString path, const void* mapping, std::size_t size);
    [[nodiscard]] bool readLayout(QString& error);
    [[nodiscard]] std::string_view keyAt(const TableView& table, std::size_t at) const;
    [[nodiscard]] std::string_view valueAt(const TableView& table, std::size_t at) const;
    [[nodiscard]] std::string_view slice(std::uint32_t offset, std::uint32_t length) const;

    QString path_;
    const unsigned char* mapping_;
    std::size_t size_;
    std::string_view pool_;
    std::string_view fingerprint_;
    std::map<Table, TableView> tables_;
};

}  // namespace mirulex::service::offline
