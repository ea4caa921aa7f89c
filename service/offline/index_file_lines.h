#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace mirulex::service::offline {

// The file whose lines a table keeps by where they start, as it was when the index was built: a
// file of another size or age no longer holds those lines there.
struct LineSource {
    std::string path;
    std::uint64_t size = 0;
    std::int64_t modified = 0;  // nanoseconds since the epoch
};

// A table of EDICT lines under their headwords and readings that keeps no text: the lines stay in
// the EDICT file, and the table holds their numbers, dealt into buckets by a hash of their keys
// (the gaps between the numbers of a bucket, Rice-coded), and where every sixteenth line starts.
// The keys themselves are not kept either: a line read for a key counts once for each of its
// headword and reading that is the key, so the other keys of its bucket are told apart by reading.
class LineTableWriter {
  public:
    explicit LineTableWriter(LineSource source) : source_(std::move(source)) {}

    // `offset`: where the line starts in the source.
    void add(std::string_view key, std::uint32_t offset);
    [[nodiscard]] std::size_t recordCount() const { return records_.size(); }
    // The table as it is stored. The source is read again for where its lines start; when it is
    // no longer the file described, the table holds no lines.
    [[nodiscard]] std::string bytes() const;

  private:
    LineSource source_;
    std::vector<std::pair<std::uint64_t, std::uint32_t>> records_;  // key hash, line start
};

// A stored line table read in place, its source opened and compared with what it was. Every read
// of the table and of the source is bounds-checked.
class LineTable {
  public:
    // The table in `stored` (which must outlive it), or none with `error` set when its layout is
    // bad.
    [[nodiscard]] static std::optional<LineTable> read(std::string_view stored, QString& error);
    LineTable(LineTable&& other) noexcept;
    LineTable& operator=(LineTable&&) = delete;
    LineTable(const LineTable&) = delete;
    LineTable& operator=(const LineTable&) = delete;
    ~LineTable();

    // Whether the source is the file the table was built from; it answers nothing otherwise.
    [[nodiscard]] bool sourceMatches() const { return source_ >= 0; }
    [[nodiscard]] const std::string& sourcePath() const { return path_; }
    // The lines of `key` in UTF-8, in the order of the file, a line as often as it has the key.
    [[nodiscard]] std::vector<std::string> lines(std::string_view key) const;

  private:
    LineTable() = default;
    [[nodiscard]] std::optional<std::string> lineAt(std::uint32_t number) const;

    std::string path_;
    int source_ = -1;
    std::uint64_t sourceSize_ = 0;
    std::uint32_t bucketMask_ = 0;
    unsigned rice_ = 0;  // the parameter the gaps between line numbers are coded with
    std::uint32_t lineCount_ = 0;
    const unsigned char* checkpoints_ = nullptr;  // where every so many lines start
    const unsigned char* groups_ = nullptr;
    std::string_view postings_;
};

}  // namespace mirulex::service::offline
